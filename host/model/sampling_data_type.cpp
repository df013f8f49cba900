// host/model/sampling_data_type.cpp
#include "host/model/sampling_data_type.h"

#include <algorithm>
#include <cmath>

#include "commfunc/common_calc.h"
#include "host/model/axis_unit_type.h"

// Answers what differs between signal kinds: display name, division step and auto scale value.
// CreateSamplingDataType turns an NC data-type id into a pointer to one of nine shared objects and
// reports a control number beside it. The six control inputs share one object and the six outputs
// another, so the caller has to keep that number and hand it back to GetName. The base class loads
// a fixed name, while the speed and control kinds use the loaded text as a format pattern.
CString CSamplingDataType::GetName(LONG /*unitId*/, LONG /*ctrlNo*/) const {
    CString name;
    name.LoadString(m_nNameStrID);
    return name;
}

double CSamplingDataType::GetOneDivUnit() const { return 0.5; }

// Takes the larger magnitude of the two points, so upper 3 and lower -7 are scaled by 7.
double CSamplingDataType::GetAutoScaleVal(const tagDPOINT& upper, const tagDPOINT& lower) const {
    const double largest = std::max(std::fabs(upper.y), std::fabs(lower.y));
    // Written as a negated comparison so that a NaN in upper.y also ends here, not only a wave
    // that is 0 throughout.
    if (!(largest > 0.0)) {
        return 10.0;
    }
    return CommFunc::CCommonCalc::CalcValidDigit(largest, 2);
}

namespace {

// A mask is the sum of the allowed conversion ids: 1 + 2 + 4 + 8 = 15.
constexpr DWORD kMaskPosition = 15;  // none, difference, speed, acceleration
constexpr DWORD kMaskPlain = 3;      // none, difference
// The bit extractions have ids 16 to 31, which all contain 16, so one mask bit admits the whole
// family.
constexpr DWORD kMaskBits = 16;      // the bit extractions
constexpr LONG kConvNone = 1;
// 28 is 16 + 12, the extraction of bit 12, shown as bitC.
constexpr LONG kConvBitC = 28;

// Current and position kinds: a fixed name.
class PlainKind final : public CSamplingDataType {
public:
    PlainKind(LONG group, LONG ncId, DWORD mask, UINT strId)
        : CSamplingDataType(group, ncId, kConvNone, mask, strId) {}
};

// Speed kinds: the name carries the unit text of the wave's axis.
class SpeedKind final : public CSamplingDataType {
public:
    SpeedKind(LONG ncId, UINT strId)
        : CSamplingDataType(model::kGroupSpeed, ncId, kConvNone, kMaskPlain, strId) {}
    CString GetName(LONG unitId, LONG /*ctrlNo*/) const override {
        CString pattern;
        pattern.LoadString(GetNameStrID());
        const CAxisUnitType* unit = GetAxisUnitType(unitId);
        // An unknown unit leaves the text empty, so the name keeps its brackets with nothing
        // between them.
        const CString unitText = unit != nullptr ? unit->GetUnitStr() : CString();
        CString name;
        name.Format(pattern, unitText.GetString());
        return name;
    }
};

// Control inputs and outputs: one object each, told apart by the wave's
// control number.
class ControlKind final : public CSamplingDataType {
public:
    ControlKind(LONG ncId, UINT strId)
        : CSamplingDataType(model::kGroupControl, ncId, kConvBitC, kMaskBits, strId) {}
    CString GetName(LONG /*unitId*/, LONG ctrlNo) const override {
        CString pattern;
        pattern.LoadString(GetNameStrID());
        CString name;
        // The cast matches the %d in the pattern; a variadic call does no conversion to the
        // expected type.
        name.Format(pattern, static_cast<int>(ctrlNo));
        return name;
    }
    double GetOneDivUnit() const override { return 1.0; }
    double GetAutoScaleVal(const tagDPOINT& /*upper*/, const tagDPOINT& /*lower*/) const override {
        return 1.2;
    }
};

}  // namespace

// The kinds as the NC names them; the class names of the system's kind table
// are kept as the object names.
const CSamplingDataType* CreateSamplingDataType(LONG ncDataTypeId, LONG& ctrlNo) {
    // Function-local statics are built on the first call and live until the program ends, which
    // keeps the returned pointers valid and comparable.
    static const PlainKind CSamplingDataTypeElecFd(model::kGroupCurrent, 0, kMaskPlain, 61526);
    static const PlainKind CSamplingDataTypeElecCmd(model::kGroupCurrent, 1, kMaskPlain, 61527);
    static const SpeedKind CSamplingDataTypeSpdFd(16, 61524);
    static const SpeedKind CSamplingDataTypeSpdCmd(17, 61525);
    static const PlainKind CSamplingDataTypePosFd(model::kGroupPosition, 32, kMaskPosition, 61522);
    static const PlainKind CSamplingDataTypePosCmd(model::kGroupPosition, 33, kMaskPosition, 61523);
    static const PlainKind CSamplingDataTypePosDrp(model::kGroupPosition, model::kDataTypePosDroop,
                                                   kMaskPlain, 61530);
    static const ControlKind CSamplingDataTypeCtrlIn(64, 61528);
    static const ControlKind CSamplingDataTypeCtrlOut(72, 61529);

    // Set before any return, so the control number is defined for plain kinds and for a null
    // result too.
    ctrlNo = 0;
    switch (ncDataTypeId) {
    case 0: return &CSamplingDataTypeElecFd;
    case 1: return &CSamplingDataTypeElecCmd;
    case 16: return &CSamplingDataTypeSpdFd;
    case 17: return &CSamplingDataTypeSpdCmd;
    case 32: return &CSamplingDataTypePosFd;
    case 33: return &CSamplingDataTypePosCmd;
    case model::kDataTypePosDroop: return &CSamplingDataTypePosDrp;
    default: break;
    }
    // Id 66 gives control number 3. Ids 70 and 71 lie between the two ranges and end in null.
    if (ncDataTypeId >= 64 && ncDataTypeId <= 69) {
        ctrlNo = ncDataTypeId - 63;
        return &CSamplingDataTypeCtrlIn;
    }
    if (ncDataTypeId >= 72 && ncDataTypeId <= 77) {
        ctrlNo = ncDataTypeId - 71;
        return &CSamplingDataTypeCtrlOut;
    }
    return nullptr;
}
