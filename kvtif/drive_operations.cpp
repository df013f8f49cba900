// kvtif/drive_operations.cpp
// The per-axis choice of the drive's operation table, the slot calls, the
// measurement sampling units and their generic table.
#include "kvtif/drive_operations.h"

#include <cstdint>

#include "kvtif/axis_numbering.h"
#include "kvtif/nc_items.h"
#include "kvtif/nc_layout.h"
#include "kvtif/sampled_data.h"
#include "kvtif/sampling_items.h"
#include "kvtif/state.h"
#include "kvtif/trace_log.h"

namespace kvtif {
namespace {

// Routes a request for an axis or a measurement sampling unit to the function table bound to it.
// BuildDriveOperations binds the axes from the NC layout and ResetMeasurementUnits binds the
// units; until they have run, the static entries hold null tables. The public wrappers name a slot
// and the code for a missing operation, then go through call_slot or call_unit, which check the
// index, the table and the slot before forwarding the arguments. The drive namespace at the end
// holds helpers for the per-kind operations.
DriveOperationsEntry g_drive_operations[kDriveSystems * kDriveAxes];

struct MeasurementUnit {
    std::int16_t state = 0;
    std::int32_t flag = 1;
    // Null means the unit is not in use: call_unit then gives the caller's `missing` code instead
    // of calling through it.
    const UnitOperationTable* table = nullptr;
};
MeasurementUnit g_units[kMeasurementUnitCount];

int refuse() {
    KVTIF_ERROR_CHECK(kFailed);
    return kFailed;
}

// A kind without a table is not an error here; the null result is stored in the entry and dealt
// with when a slot is called.
const DriveOperationTable* table_of(int kind) {
    if (kind == kDriveKindItems) return &kDriveKind0Table;
    if (kind == kDriveKindRegisters) return &kDriveKind2Table;
    return nullptr;
}

// Calls an operation of the axis's table; a table or operation that is not
// there gives `missing`.
template <typename Op, typename... A>
int call_slot(int system, int axis, Op DriveOperationTable::*slot, int missing, A... args) {
    const DriveOperationsEntry* entry = drive_operations(system, axis);
    // An index outside the table is refused whatever `missing` says, so even the two end calls
    // return kFailed for system 9 or axis 8.
    if (!entry) return refuse();
    // The table is tested before the slot is read through it; the order matters because an axis of
    // an unknown kind has a null table.
    if (!entry->table || !(entry->table->*slot)) {
        // With `missing` set to kOk the absence is a normal outcome, so no error line is written.
        if (missing != kOk) KVTIF_ERROR_CHECK(missing);
        return missing;
    }
    return (entry->table->*slot)(system, axis, args...);
}

// The unit counterpart of call_slot. It checks the range itself because it indexes g_units
// directly, with no accessor that returns null.
template <typename Op, typename... A> int call_unit(int unit, Op UnitOperationTable::*operation, int missing, A... args) {
    if (unit < 0 || unit >= kMeasurementUnitCount) return refuse();
    const UnitOperationTable* table = g_units[unit].table;
    if (!table || !(table->*operation)) {
        if (missing != kOk) KVTIF_ERROR_CHECK(missing);
        return missing;
    }
    return (table->*operation)(unit, args...);
}

// Fills the end-of-sampling slot of the generic table, so ending a bound unit succeeds without
// doing anything.
int unit_none(int) { return kOk; }

// A spindle signal of a measurement sampling unit, as one single channel.
int unit_select_signal(int unit, int signal) {
    constexpr int kUnitWidth = kWidth8;
    constexpr int kUnitConversion = 9;
    // Only signals 15 and 16 are accepted; the check comes first so that a refused signal leaves
    // the sampling items untouched.
    if (signal != 15 && signal != 16) return refuse();
    SamplingItemTable& items = sampling_items();
    // The unit number is added to the first unit group, so unit 2 selects from group
    // kFirstUnitGroup + 2 and units do not share a group.
    const int index = items.select(kFirstUnitGroup + unit, signal, kUnitWidth, kUnitConversion);
    // A negative index means the selection failed; the short-circuit keeps it from reaching
    // add_channel.
    if (index < 0 || !items.add_channel(kChannelSingle, index)) return refuse();
    return kOk;
}

}  // namespace

// The initialisers follow the member order of UnitOperationTable. The extern declaration in the
// header gives this const object external linkage.
const UnitOperationTable kGenericUnitTable = {unit_none, unpack_unit_line, unit_select_signal};

const DriveOperationsEntry* drive_operations(int system, int axis) {
    // Both indexes need their own check: (0, 8) would otherwise compute entry 8, which belongs to
    // (1, 0).
    if (system < 0 || system >= kDriveSystems || axis < 0 || axis >= kDriveAxes) return nullptr;
    return &g_drive_operations[system * kDriveAxes + axis];
}

int BuildDriveOperations() {
    // Clearing first drops bindings from an earlier set-up, so after a failed lookup no axis has a
    // table. If a later read fails, the axes already visited stay bound and the rest stay empty.
    for (auto& entry : g_drive_operations) entry = DriveOperationsEntry{};
    int major = 0, minor = 0, type = 0;
    int looked_up = 0;
    {
        const KindScope nc = KindScope::OfKind(kSystemKindNc);
        looked_up = LookupNcDataAddress(nc_item::kDriveKind, &major, &minor, &type);
    }
    if (looked_up != 0) {
        KVTIF_ERROR_CHECK(looked_up);
        return looked_up;
    }
    const int ct = state().controller_type;
    const NcSystemLayout& l = layout();
    // The layout's counts are also capped by the table's size, so a larger layout cannot write
    // past the array.
    for (int i = 0; i < l.system_count && i < kDriveSystems; ++i) {
        for (int j = 0; j < l.axis_count[i] && j < kDriveAxes; ++j) {
            // Register drives are the default; only NC axes on a kControllerR5qt controller have
            // their kind read from the NC, and the others are bound without any item access.
            std::int16_t kind = kDriveKindRegisters;
            if (ct == kControllerR5qt && l.system_kind[i] == kSystemKindNc) {
                std::int32_t raw = 0;
                // The layout counts systems and axes from 0 while the item is addressed from 1, so
                // entry (0, 2) is read as system 1, axis 3.
                const int r = NcReadItem(1, i + 1, j + 1, major, minor, &raw, type);
                if (r != 0) {
                    KVTIF_ERROR_CHECK(r);
                    return r;
                }
                // Only the low 16 bits carry the kind here: a raw value of 0x00010002 gives kind
                // 2.
                kind = static_cast<std::int16_t>(raw & 0xFFFF);
            }
            DriveOperationsEntry& entry = g_drive_operations[i * kDriveAxes + j];
            entry.kind = kind;
            // The kind is kept even when no table matches it; such an axis then refuses its
            // operations but accepts the two end calls.
            entry.table = table_of(kind);
        }
    }
    return kOk;
}

int ResetMeasurementUnits(int spindles) {
    // Checked before the reset, so a bad count leaves the existing unit bindings as they were.
    // Zero is valid and unbinds every unit.
    if (spindles < 0 || spindles > kMeasurementUnitCount) return kFailed;
    for (auto& unit : g_units) unit = MeasurementUnit{};
    for (int i = 0; i < spindles; ++i) {
        g_units[i].state = 0;
        g_units[i].table = &kGenericUnitTable;
    }
    return kOk;
}

int DriveEndAtQuit(int system, int axis) {
    return call_slot(system, axis, &DriveOperationTable::end_at_quit, kOk);
}
int DriveStartExcitation(int system, int axis, int tandem) {
    return call_slot(system, axis, &DriveOperationTable::start_excitation, kFailed, tandem);
}
int DriveSelectSignal(int system, int axis, int signal) {
    return call_slot(system, axis, &DriveOperationTable::select_signal, kFailed, signal);
}
int DriveMsequenceChannels(int system, int axis, int keep) {
    return call_slot(system, axis, &DriveOperationTable::msequence_channels, kFailed, keep);
}
// As with DriveEndAtQuit, kOk also covers a table whose own end slot is null, not just an axis
// without a table.
int DriveEndSampling(int system, int axis) {
    return call_slot(system, axis, &DriveOperationTable::end_sampling, kOk);
}
int DriveRegisterStages(int system, int axis, int value) {
    return call_slot(system, axis, &DriveOperationTable::register_stages, kFailed, value);
}
int DriveRegisterStartState(int system, int axis, int value) {
    return call_slot(system, axis, &DriveOperationTable::register_start_state, kFailed, value);
}
int DriveGenerationExponent(int system, int axis, int value) {
    return call_slot(system, axis, &DriveOperationTable::generation_exponent, kFailed, value);
}
int DriveSamplingExponent(int system, int axis, int value) {
    return call_slot(system, axis, &DriveOperationTable::sampling_exponent, kFailed, value);
}
int DriveSettingLimits(int system, int axis, const char* name, int* first, int* second) {
    return call_slot(system, axis, &DriveOperationTable::setting_limits, kFailed, name, first, second);
}
int DriveInjectionPoint(int system, int axis, int position) {
    return call_slot(system, axis, &DriveOperationTable::injection_point, kFailed, position);
}
int DriveConversionFactor(int system, int axis, int selector, double* factor) {
    return call_slot(system, axis, &DriveOperationTable::conversion_factor, kFailed, selector, factor);
}
int DriveExcitationGain(int system, int axis, int gain) {
    return call_slot(system, axis, &DriveOperationTable::excitation_gain, kFailed, gain);
}
int DriveInformation(int system, int axis, int code, void* out) {
    return call_slot(system, axis, &DriveOperationTable::information, kFailed, code, out);
}
int DriveUnpackSampledLine(int system, int axis, int count, const std::int64_t* values, unsigned char* out) {
    return call_slot(system, axis, &DriveOperationTable::unpack_sampled_line, kFailed, count, values, out);
}
int DriveUnpackMeasurementLine(int system, int axis, int count, const std::int64_t* values, unsigned char* out) {
    return call_slot(system, axis, &DriveOperationTable::unpack_measurement_line, kFailed, count, values, out);
}
int DriveSelectMeasurementSignal(int system, int axis, int signal, int position) {
    return call_slot(system, axis, &DriveOperationTable::select_measurement_signal, kFailed, signal, position);
}

int UnitEndSampling(int unit) { return call_unit(unit, &UnitOperationTable::end_sampling, kOk); }
int UnitUnpackMeasurementLine(int unit, int count, const std::int64_t* values, unsigned char* out) {
    return call_unit(unit, &UnitOperationTable::unpack_measurement_line, kFailed, count, values, out);
}
int UnitSelectSignal(int unit, int signal) {
    return call_unit(unit, &UnitOperationTable::select_signal, kFailed, signal);
}

namespace drive {

int plain_serial(int system, int axis) {
    int serial = 0;
    GetPlainSerialAxis(system, axis, &serial);
    return serial;
}

int write_word(int item, int system_word, int axis_word, int value) {
    const int r = write_int(item, system_word, axis_word, value);
    if (r != 0) KVTIF_ERROR_CHECK(r);
    return r;
}

int read_word(int item, int system_word, int axis_word, int& value) {
    const int r = read_int(item, system_word, axis_word, value);
    if (r != 0) KVTIF_ERROR_CHECK(r);
    return r;
}

int write_word_at(int item, int offset, int value) {
    int major = 0, minor = 0, type = 0;
    // The lookup supplies the major class, the minor class and the type; nothing is written if it
    // fails.
    if (const int r = LookupNcDataAddress(item, &major, &minor, &type); r != 0) {
        KVTIF_ERROR_CHECK(r);
        return r;
    }
    std::int32_t raw = value;
    // The offset moves only the minor class: a looked-up minor of 100 with offset 3 writes minor
    // 103. System and axis are 0 because the item is NC-wide.
    const int r = NcWriteItem(1, 0, 0, major, minor + offset, &raw, type);
    if (r != 0) KVTIF_ERROR_CHECK(r);
    return r;
}

}  // namespace drive
}  // namespace kvtif
