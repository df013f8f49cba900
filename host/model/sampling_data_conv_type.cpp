// host/model/sampling_data_conv_type.cpp
#include "host/model/sampling_data_conv_type.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "graph/plot.h"
#include "commfunc/common_calc.h"
#include "host/model/axis_no_info.h"
#include "host/model/sampling_data_item.h"
#include "host/model/sampling_data_type.h"

// Turns the stored points of one or two waves into the points a plot slot shows: unchanged, as a
// difference, speed, acceleration, a single bit, or folded into a width. The conversions are
// constant objects in one null-terminated table, which both the list and the search by id walk.
// Speed, acceleration and bit read the wave into a work plot, check it, and then size and fill the
// target; folding works in place on a plot that another conversion has filled. The name text is
// loaded once and then kept.
CString CSamplingDataConvType::GetName() const {
    if (m_strName.IsEmpty()) {
        m_strName.LoadString(m_nNameStrID);
    }
    return m_strName;
}

// A conversion takes no second wave unless it overrides this, as the difference does.
bool CSamplingDataConvType::CheckTwoWave(const CSamplingDataItem& /*wave1*/,
                                         const CSamplingDataItem& /*wave2*/) const {
    return false;
}

bool CSamplingDataConvType::IsEnable(const CSamplingDataType* type) const {
    // Tests the kind bit, not the id, so the 16 bit conversions are enabled or disabled together.
    return type != nullptr && (static_cast<DWORD>(m_lKind) & type->GetEnableConvMask()) > 0;
}

namespace {

using model::kConvKindAccel;
using model::kConvKindBit;
using model::kConvKindDiff;
using model::kConvKindDroopReturn;
using model::kConvKindNone;
using model::kConvKindSpd;

// Reads wave into work; false when it cannot be read or has no point.
bool read_points(const CSamplingDataItem& wave, CPlot& work) {
    // The size test rejects a file that reads well but holds no points, so callers may write to
    // point 0 without a check.
    return wave.ReadLocalTempFile(work) && work.GetDPointArraySize() > 0;
}

// The time base of the derived conversions: the first sample interval. A
// zero (or non-finite) interval would fill the plot with inf or NaN.
bool first_interval(const CPlot& work, double& dt) {
    // A single point has no interval but is still accepted: the callers then write just point 0
    // and never use dt.
    if (work.GetDPointArraySize() < 2) {
        dt = 0.0;
        return true;
    }
    // Speed and acceleration use this one interval for the whole wave, so they expect evenly
    // spaced samples.
    dt = work.m_DPointAry[1].x - work.m_DPointAry[0].x;
    return dt != 0.0 && std::isfinite(dt);
}

void resize(CPlot& plot, LONG n) {
    // The old points are of no use to the new result, so they are dropped before the size is set.
    plot.ClearDPointArray();
    plot.SetDPointArraySize(n);
}

class CSamplingDataConvTypeNone final : public CSamplingDataConvType {
public:
    CSamplingDataConvTypeNone() : CSamplingDataConvType(kConvKindNone, 61521) {}
    bool Convert(CWaveBaseInfo& out, const CSamplingDataItem& wave1, const CSamplingDataItem& /*wave2*/,
                 CPlot& plot, double /*returnWidth*/) const override {
        out = wave1.GetWaveBaseInfo();
        plot.ClearDPointArray();
        return wave1.ReadLocalTempFile(plot);
    }
};

class CSamplingDataConvTypeDiff final : public CSamplingDataConvType {
public:
    CSamplingDataConvTypeDiff() : CSamplingDataConvType(kConvKindDiff, 61493) {}
    // Both data types must allow the difference, and group and axis unit must match, so that the
    // two y values can be subtracted.
    bool CheckTwoWave(const CSamplingDataItem& wave1, const CSamplingDataItem& wave2) const override {
        return wave1.CheckEnableConvType(this) && wave2.CheckEnableConvType(this) &&
               wave1.IsEqualGroupType(wave2) && wave1.GetAxisUnitID() == wave2.GetAxisUnitID();
    }
    bool Convert(CWaveBaseInfo& out, const CSamplingDataItem& wave1, const CSamplingDataItem& wave2,
                 CPlot& plot, double /*returnWidth*/) const override {
        out = wave1.GetWaveBaseInfo();
        // A second item without a data type means that no second wave is chosen; wave 1 is then
        // shown as it is.
        if (wave2.GetSamplingDataType() == nullptr) {
            plot.ClearDPointArray();
            return wave1.ReadLocalTempFile(plot);
        }
        CPlot a;
        CPlot b;
        if (!wave1.ReadLocalTempFile(a) || !wave2.ReadLocalTempFile(b)) {
            return false;
        }
        const LONG c1 = a.GetDPointArraySize();
        const LONG c2 = b.GetDPointArraySize();
        // The result is as long as the longer wave, and the missing points of the shorter one
        // count as 0.
        const LONG c = std::max(c1, c2);
        if (c == 0) {
            return false;
        }
        resize(plot, c);
        // Read through const: the waves' points are shared with the stored
        // waves, and a change would copy them first.
        const CDPointArray& pointsA = a.m_DPointAry;
        const CDPointArray& pointsB = b.m_DPointAry;
        const tagDPOINT origin{0.0, 0.0};
        for (LONG i = 0; i < c; ++i) {
            const tagDPOINT& pa = i < c1 ? pointsA[i] : origin;
            const tagDPOINT& pb = i < c2 ? pointsB[i] : origin;
            // x comes from the longer wave, or from wave 1 at equal length. With 3 and 5 points,
            // point 4 has the x of wave 2 and y = 0 - pb.y.
            plot.m_DPointAry[i] = tagDPOINT{c1 < c2 ? pb.x : pa.x, pa.y - pb.y};
        }
        return true;
    }
};

class CSamplingDataConvTypeSpd final : public CSamplingDataConvType {
public:
    CSamplingDataConvTypeSpd() : CSamplingDataConvType(kConvKindSpd, 61494) {}
    bool Convert(CWaveBaseInfo& out, const CSamplingDataItem& wave1, const CSamplingDataItem& /*wave2*/,
                 CPlot& plot, double /*returnWidth*/) const override {
        CPlot work;
        double dt = 0.0;
        if (!read_points(wave1, work) || !first_interval(work, dt)) {
            return false;
        }
        const LONG n = work.GetDPointArraySize();
        resize(plot, n);
        const CDPointArray& points = work.m_DPointAry;  // shared with the stored wave: read only
        // A speed needs a point before it, so the first one is set to 0.
        plot.m_DPointAry[0] = tagDPOINT{0.0, 0.0};
        for (LONG i = 1; i < n; ++i) {
            const tagDPOINT& p = points[i];
            plot.m_DPointAry[i] = tagDPOINT{p.x, CommFunc::CCommonCalc::Calc2PointSpeed(points[i - 1], p, dt) * 60.0};
        }
        // Changes the unit in place instead of copying the information from wave1, so out has to
        // describe the wave's axis on entry. A failed read returns earlier and leaves it
        // unchanged.
        out.m_AxisNoInfo.ConvertUnitOnSpd();
        return true;
    }
};

class CSamplingDataConvTypeAccel final : public CSamplingDataConvType {
public:
    CSamplingDataConvTypeAccel() : CSamplingDataConvType(kConvKindAccel, 61495) {}
    bool Convert(CWaveBaseInfo& out, const CSamplingDataItem& wave1, const CSamplingDataItem& /*wave2*/,
                 CPlot& plot, double /*returnWidth*/) const override {
        CPlot work;
        double dt = 0.0;
        if (!read_points(wave1, work) || !first_interval(work, dt)) {
            return false;
        }
        // As with speed, out is changed in place, and only once the points have passed the checks.
        out.m_AxisNoInfo.ConvertUnitOnAccel();
        const LONG n = work.GetDPointArraySize();
        resize(plot, n);
        plot.m_DPointAry[0] = tagDPOINT{0.0, 0.0};
        // An acceleration needs three points, so the first two are 0; a wave of one point has no
        // second one to write.
        if (n > 1) {
            plot.m_DPointAry[1] = tagDPOINT{dt, 0.0};
        }
        for (LONG i = 2; i < n; ++i) {
            // Bound as const because indexing for writing would first copy points shared with the
            // stored wave.
            const CDPointArray& p = work.m_DPointAry;
            plot.m_DPointAry[i] = tagDPOINT{
                p[i].x, CommFunc::CCommonCalc::CalcAcceleration(p[i - 2], p[i - 1], p[i], dt)};
        }
        return true;
    }
};

// Truncation toward zero as the processor does it: values outside the 32-bit
// range (and NaN) give the lowest value.
std::int32_t truncate_to_int32(double y) {
    // Written as a negated range test so that NaN, for which both comparisons are false, is caught
    // too. The lower limit is one below the smallest 32-bit value because -2147483648.5 still
    // truncates into range.
    if (!(y > -2147483649.0 && y < 2147483648.0)) {
        return INT32_MIN;
    }
    return static_cast<std::int32_t>(y);
}

class CSamplingDataConvTypeBit : public CSamplingDataConvType {
public:
    // The id is kind 16 plus the bit number, so bits 0 to 15 take ids 16 to 31 and stay clear of
    // the next kind, 32.
    explicit CSamplingDataConvTypeBit(LONG bitNo) : CSamplingDataConvType(kConvKindBit, 61533, bitNo) {}
    // The 16 objects share one text with a place for the number, so the name is formatted on each
    // call and the base class's stored name is not used.
    CString GetName() const override {
        CString pattern;
        pattern.LoadString(GetNameStrID());
        CString name;
        name.Format(pattern, static_cast<unsigned>(GetBitNo()));
        return name;
    }
    bool Convert(CWaveBaseInfo& out, const CSamplingDataItem& wave1, const CSamplingDataItem& /*wave2*/,
                 CPlot& plot, double /*returnWidth*/) const override {
        CPlot work;
        if (!read_points(wave1, work)) {
            return false;
        }
        const LONG n = work.GetDPointArraySize();
        resize(plot, n);
        const auto mask = static_cast<std::uint32_t>(1u << GetBitNo());
        const CDPointArray& points = work.m_DPointAry;  // shared with the stored wave: read only
        for (LONG i = 0; i < n; ++i) {
            const tagDPOINT& p = points[i];
            // Going through the signed value keeps the two's complement bits of negative data: -1
            // has all bits set. For y = 5.9 the value is 5, so bits 0 and 2 give 1.0 and bit 1
            // gives 0.0.
            const auto v = static_cast<std::uint32_t>(truncate_to_int32(p.y));
            plot.m_DPointAry[i] = tagDPOINT{p.x, (v & mask) != 0 ? 1.0 : 0.0};
        }
        // Set last, so a failed read leaves the slot's information as it was.
        out = wave1.GetWaveBaseInfo();
        return true;
    }
};

template <LONG Bit>
class CSamplingDataConvTypeBitN final : public CSamplingDataConvTypeBit {
public:
    // Fixes the bit number in the type, so the constants below need no arguments.
    CSamplingDataConvTypeBitN() : CSamplingDataConvTypeBit(Bit) {}
};

class CSamplingDataConvTypeDroopReturn final : public CSamplingDataConvType {
public:
    CSamplingDataConvTypeDroopReturn() : CSamplingDataConvType(kConvKindDroopReturn, 61521) {}
    // Folds the points the slot's own conversion has just made.
    bool Convert(CWaveBaseInfo& /*out*/, const CSamplingDataItem& /*wave1*/,
                 const CSamplingDataItem& /*wave2*/, CPlot& plot, double returnWidth) const override {
        // Neither wave is read here, so another conversion must have filled plot first; an empty
        // plot is reported as a failure.
        const LONG n = plot.GetDPointArraySize();
        if (n == 0) {
            return false;
        }
        // Zero, a negative width and NaN all end here: the points stay as they are and the call
        // succeeds.
        if (!(returnWidth > 0.0)) {
            return true;
        }
        for (LONG i = 0; i < n; ++i) {
            tagDPOINT& p = plot.m_DPointAry[i];
            // The result keeps the sign of y: with a width of 360, 725 becomes 5 and -725 becomes
            // -5.
            p.y = std::fmod(p.y, returnWidth);
        }
        return true;
    }
};

const CSamplingDataConvTypeNone kNone;
const CSamplingDataConvTypeDiff kDiff;
const CSamplingDataConvTypeSpd kSpd;
const CSamplingDataConvTypeAccel kAccel;
const CSamplingDataConvTypeBitN<0> kBit0;
const CSamplingDataConvTypeBitN<1> kBit1;
const CSamplingDataConvTypeBitN<2> kBit2;
const CSamplingDataConvTypeBitN<3> kBit3;
const CSamplingDataConvTypeBitN<4> kBit4;
const CSamplingDataConvTypeBitN<5> kBit5;
const CSamplingDataConvTypeBitN<6> kBit6;
const CSamplingDataConvTypeBitN<7> kBit7;
const CSamplingDataConvTypeBitN<8> kBit8;
const CSamplingDataConvTypeBitN<9> kBit9;
const CSamplingDataConvTypeBitN<10> kBitA;
const CSamplingDataConvTypeBitN<11> kBitB;
const CSamplingDataConvTypeBitN<12> kBitC;
const CSamplingDataConvTypeBitN<13> kBitD;
const CSamplingDataConvTypeBitN<14> kBitE;
const CSamplingDataConvTypeBitN<15> kBitF;
const CSamplingDataConvTypeDroopReturn kDroopReturn;

// The null at the end stops the loops over the table, so a new conversion goes before it and needs
// an id of its own, as the search takes the first match.
const CSamplingDataConvType* const kTable[] = {
    &kNone, &kDiff, &kSpd,  &kAccel, &kBit0, &kBit1, &kBit2, &kBit3, &kBit4, &kBit5, &kBit6,
    &kBit7, &kBit8, &kBit9, &kBitA,  &kBitB, &kBitC, &kBitD, &kBitE, &kBitF, &kDroopReturn,
    nullptr};

}  // namespace

const CSamplingDataConvType* const* GetSamplingDataConvTypeTable() { return kTable; }

CSamplingDataConvTypeList& GetSamplingDataConvTypeList() {
    static CSamplingDataConvTypeList list;
    // The caller gets the list itself and may change it; if it is emptied, the next call fills it
    // again. It holds pointers to the constants above and does not own them.
    if (list.IsEmpty()) {
        list.SetSize(0, 10);
        for (const CSamplingDataConvType* const* p = kTable; *p != nullptr; ++p) {
            list.Add(*p);
        }
    }
    return list;
}

const CSamplingDataConvType* FindSamplingDataConvType(LONG id) {
    // Walks the table rather than the list, so changes to the list do not affect the search.
    for (const CSamplingDataConvType* const* p = kTable; *p != nullptr; ++p) {
        if ((*p)->GetID() == id) {
            return *p;
        }
    }
    return nullptr;
}
