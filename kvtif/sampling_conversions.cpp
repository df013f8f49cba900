// kvtif/sampling_conversions.cpp
#include "kvtif/sampling_conversions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "kvtif/axis_numbering.h"
#include "kvtif/drive_operations.h"
#include "kvtif/kvtif.h"
#include "kvtif/nc_items.h"
#include "kvtif/nc_layout.h"
#include "kvtif/parameter_access.h"
#include "kvtif/state.h"
#include "kvtif/trace_log.h"

namespace kvtif {

namespace {

// Turns raw sampled numbers into physical values with constants read from the NC and the drives.
// ReadSamplingConversions empties the two tables, fills one record per present axis through
// SmpConvertReadPara and then one scale per spindle unit through ReadUnitScale.
// ConvertSampledValue works from these tables alone, apart from one axis lookup, so the reads must
// have succeeded before values are converted: several codes divide by the stored constants. Each
// NC read runs under a KindScope for the system it concerns.
constexpr int kUnits = 7;
constexpr int kInformationType = 2;

SamplingConversion g_records[kMaxSerialAxes];
double g_unit_scale[kUnits];

// The result is a divisor: with 'C', a raw 2e7 becomes 1.0. A letter without its own case, 'B'
// included, takes 2e6, so an unexpected unit is not reported as an error.
double scale_of_letter(char letter) {
    switch (letter) {
    case 'A': return 200000.0;
    case 'C': return 2e7;
    case 'D': return 2e8;
    case 'E': return 2e9;
    default: return 2e6;
    }
}

// Passes the code through the error check and hands it back unchanged, so that a check and an
// early return fit in one statement.
int failed(int code) {
    KVTIF_ERROR_CHECK(code);
    return code;
}

// The systems whose axes carry conversion records: the spindle group (and
// on type 0 without PLC axes also the PLC group) are left out.
int systems_visited() {
    const int count = layout().system_count;
    switch (state().controller_type) {
    case kControllerR31: return count - 1;
    // The groups left out sit at the end of the layout. With one part system, a PLC group and a
    // spindle group the count is 3: two systems are visited with PLC support and one without.
    case kControllerR5qt: return state().plc_support == 1 ? count - 1 : count - 2;
    default: return count;
    }
}

// An information answer of the axis; on the PLC-axis group a failure turns
// the PLC-axis support off and leaves the value 0.
template <typename T> int read_information(int system, int axis, const char* name, T* out) {
    const int r = GetInformation(system, axis, name, out, kInformationType);
    if (r == 0) return kOk;
    if (layout().system_kind[system] == kSystemKindPlc) {
        state().plc_support = 0;
        *out = T{};
        return kOk;
    }
    return failed(r);
}

}  // namespace

// The reference points into the table itself, so reading the same axis again changes what a holder
// of the reference sees.
const SamplingConversion& sampling_conversion(int serial) {
    static const SamplingConversion kNone{};
    return serial >= 0 && serial < kMaxSerialAxes ? g_records[serial] : kNone;
}

double unit_scale(int unit) { return unit >= 0 && unit < kUnits ? g_unit_scale[unit] : 0.0; }

}  // namespace kvtif

using namespace kvtif;

// The record is built in a local and stored as the last step, so a failure at any read leaves the
// axis's earlier record untouched.
int SmpConvertReadPara(int serial) {
    if (serial < 0 || serial >= kMaxSerialAxes) return failed(kFailed);
    int system = 0;
    int axis = 0;
    GetSystemAxisOfPlainSerial(serial, &system, &axis);
    // Checked before the index is used on the layout, since a serial within the range need not
    // belong to an axis.
    if (system < 0 || system >= layout().system_count) return failed(kFailed);
    const KindScope kind(system);
    SamplingConversion record;

    char unit[8];
    if (const int r = read_text(nc_item::kUnit, system_field(system), axis + 1, unit, sizeof unit); r != 0)
        return failed(r);
    record.scale = scale_of_letter(unit[0]);

    struct Named {
        const char* name;
        int* value;
    };
    const Named parameters[] = {{"PC1", &record.pc1},   {"PC2", &record.pc2},       {"PIT", &record.pit},
                                {"RNG2", &record.rng2}, {"RNG1", &record.rng1},     {"SSF4", &record.ssf4},
                                {"RNG1ex", &record.rng1ex}, {"RNG2ex", &record.rng2ex}};
    for (const Named& p : parameters) {
        if (const int r = ReadServoParameter(system, axis, p.name, p.value); r != 0) return failed(r);
        // Comparing addresses singles out PC2 among the eight values. It is the divisor of
        // conversion code 3, so zero stops the loop before the next parameter is read.
        if (p.value == &record.pc2 && record.pc2 == 0) return failed(kFailed);
    }
    // Code 6 divides by RNG1 alone when RNG1ex is 0, so both being zero would leave it without a
    // divisor.
    if (record.rng1 == 0 && record.rng1ex == 0) {
        WriteTraceLine("SmpConvertReadPara()_ERROR:SerialAxis=%ld,  RNG1=%d, RNG1ex=%d\n", static_cast<long>(serial),
                       record.rng1, record.rng1ex);
        return kFailed;
    }
    if (record.rng2 == 0 && record.rng2ex == 0) {
        WriteTraceLine("SmpConvertReadPara()_ERROR:SerialAxis=%ld,  RNG2=%d, RNG2ex=%d\n", static_cast<long>(serial),
                       record.rng2, record.rng2ex);
        return kFailed;
    }

    double factor = 0.0;
    if (const int r = DriveConversionFactor(system, axis, 0, &factor); r != 0) return failed(r);
    record.factor = static_cast<int>(factor);

    // A drive that has no answer for the speed-feedback gain and resolution
    // (kind 0) leaves them neutral rather than dividing by zero.
    record.vfb = 1;
    record.vdm = 1;
    int drv_tv = 0;
    double base_t = 0.0;
    if (const int r = read_information(system, axis, "V_F_B_GAIN", &record.vfb); r != 0) return r;
    if (const int r = read_information(system, axis, "V_D_M_RES", &record.vdm); r != 0) return r;
    if (const int r = read_information(system, axis, "DRV_TV", &drv_tv); r != 0) return r;
    if (const int r = read_information(system, axis, "BASE_T", &base_t); r != 0) return r;
    // DRV_TV is an exponent of two: DRV_TV 3 and BASE_T 250 give 8 x 250 / 1000 = 2.0.
    record.tv = std::pow(2.0, drv_tv) * base_t / 1000.0;
    g_records[serial] = record;
    return kOk;
}

// The caller sets the KindScope. The NC counts units from 1, hence unit + 1, while the table
// counts from 0.
int ReadUnitScale(int unit) {
    if (unit < 0 || unit >= kUnits) return failed(kFailed);
    char letter[8];
    if (const int r = read_text(nc_item::kSpindleUnit, 0, unit + 1, letter, sizeof letter); r != 0) return failed(r);
    g_unit_scale[unit] = scale_of_letter(letter[0]);
    return kOk;
}

int ReadSamplingConversions() {
    for (auto& record : g_records) record = SamplingConversion{};
    for (double& scale : g_unit_scale) scale = 0.0;
    const NcSystemLayout& l = layout();
    // Taken once before the loop: an axis read may clear plc_support, and that must not move the
    // loop's end or the kind used for the units.
    const int visited = std::max(systems_visited(), 0);
    for (int i = 0; i < visited && i < l.system_count; ++i) {
        for (int j = 0; j < l.axis_count[i]; ++j) {
            // A skipped axis keeps the zero record written above.
            if (l.excluded[i][j] != 0 || l.axis_state[i][j] != 0) continue;
            int serial = 0;
            GetPlainSerialAxis(i, j, &serial);
            const KindScope kind(i);
            if (SmpConvertReadPara(serial) != 0) return kFailed;
        }
    }
    // The units are read with the kind of the system after the last one visited.
    const int after = visited;
    for (int u = 0; u < l.spindle_count && u < kUnits; ++u) {
        if (l.spindle_flags[u] != 0) continue;
        const KindScope kind(after);
        if (ReadUnitScale(u) != 0) return kFailed;
    }
    return kOk;
}

double ConvertSampledValue(int group, int code, double raw) {
    const SamplingConversion& c = sampling_conversion(group);
    const double pit = c.pit;
    switch (code) {
    case 1:
    // 2^-16 scales the factor: factor 2048 and raw 32 give 65536 / 65536 = 1.0.
    case 2: return raw * c.factor * std::ldexp(1.0, -16);
    // The cast keeps PC1 / PC2 from being an integer division, where 1 / 2 would give 0.
    case 3: return raw * (1.0 / c.vfb) * (1.0 / c.tv) * (1.0 / c.vdm) * (pit / 1000.0) * (double(c.pc1) / c.pc2);
    case 4: return raw * (1.0 / c.vfb) * (1.0 / c.tv) * (1.0 / c.vdm) * 60.0;
    case 5: return pit * raw / 1000.0 / 60.0 / 100.0;
    case 6:
        if (c.rng1ex == 0) return pit / c.rng1 / 1e6 * raw;
        if (c.rng1ex == -1) return pit / c.rng1 / 1000.0 * raw;
        // RNG1ex extends RNG1 in steps of 65536: RNG1 5 and RNG1ex 2 give the divisor 131077.
        return pit / (c.rng1 + std::abs(c.rng1ex) * 65536.0) / 1000.0 * raw;
    case 7: return raw / c.scale;
    case 8: return raw / 100.0;
    case 9: return raw / unit_scale(group - 32);
    // The group is an axis serial here, not 32 + unit, so the axis's index within its system picks
    // the unit scale.
    case 12: {
        int system = 0;
        int axis = 0;
        GetSystemAxisOfPlainSerial(group, &system, &axis);
        return raw / unit_scale(axis);
    }
    default: return raw;
    }
}
