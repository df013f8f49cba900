// kvtif/drive_operations.h
#pragma once
#include <cstdint>

// The servo drives behind the NC come in two generations: a kind 0 drive is
// programmed through a few NC data items, a kind 2 drive through numbered
// parameter registers that the NC relays with a request/acknowledge
// handshake. Every axis gets one operation table by its drive kind at
// set-up; the sampling, M-sequence and information code call the drive by
// slot through the calls below and never see which kind it is.
namespace kvtif {

constexpr int kDriveKindItems = 0;       // kind 0: NC data items
constexpr int kDriveKindRegisters = 2;   // kind 2: parameter registers

// Slot numbers, the same in every table.
constexpr int kSlotEndAtQuit = 1;
constexpr int kSlotStartExcitation = 2;
constexpr int kSlotSelectSignal = 3;
constexpr int kSlotMsequenceChannels = 4;
constexpr int kSlotEndSampling = 5;
constexpr int kSlotRegisterStages = 6;
constexpr int kSlotRegisterStartState = 7;
constexpr int kSlotGenerationExponent = 8;
constexpr int kSlotSamplingExponent = 9;
constexpr int kSlotSettingLimits = 10;
constexpr int kSlotInjectionPoint = 11;
constexpr int kSlotConversionFactor = 12;
constexpr int kSlotExcitationGain = 13;
constexpr int kSlotInformation = 14;
constexpr int kSlotUnpackSampledLine = 15;
constexpr int kSlotUnpackMeasurementLine = 16;
constexpr int kSlotSelectMeasurementSignal = 17;

// Unpacks one line of sampled values into a zeroed 64-byte buffer, 8 bytes per value.
using UnpackLineOperation = int (*)(int system, int axis, int count, const std::int64_t* values,
                                    unsigned char* out);
using UnitUnpackLineOperation = int (*)(int unit, int count, const std::int64_t* values, unsigned char* out);

// One table per drive kind; a null entry is an operation the kind does not have.
struct DriveOperationTable {
    int (*end_at_quit)(int system, int axis);                                         // 1
    int (*start_excitation)(int system, int axis, int tandem);                        // 2
    int (*select_signal)(int system, int axis, int signal);                           // 3
    int (*msequence_channels)(int system, int axis, int keep);                        // 4
    int (*end_sampling)(int system, int axis);                                        // 5
    int (*register_stages)(int system, int axis, int value);                          // 6
    int (*register_start_state)(int system, int axis, int value);                     // 7
    int (*generation_exponent)(int system, int axis, int value);                      // 8
    int (*sampling_exponent)(int system, int axis, int value);                        // 9
    int (*setting_limits)(int system, int axis, const char* name, int* first, int* second);  // 10
    int (*injection_point)(int system, int axis, int position);                       // 11
    int (*conversion_factor)(int system, int axis, int selector, double* factor);     // 12
    int (*excitation_gain)(int system, int axis, int gain);                           // 13
    int (*information)(int system, int axis, int code, void* out);                    // 14
    UnpackLineOperation unpack_sampled_line;                                          // 15
    UnpackLineOperation unpack_measurement_line;                                      // 16
    int (*select_measurement_signal)(int system, int axis, int signal, int position); // 17
};

// The table of the measurement sampling units (one per spindle); the unit
// number comes first.
struct UnitOperationTable {
    int (*end_sampling)(int unit);                                                    // 1
    UnitUnpackLineOperation unpack_measurement_line;                                  // 2
    int (*select_signal)(int unit, int signal);                                       // 3
};

// One entry per (part system, axis), indexed system x 8 + axis.
struct DriveOperationsEntry {
    std::int16_t kind = 0;
    const DriveOperationTable* table = nullptr;
};

constexpr int kDriveSystems = 9;
constexpr int kDriveAxes = 8;
constexpr int kMeasurementUnitCount = 7;

// The per-kind tables and the unit table; every table is constant.
extern const DriveOperationTable kDriveKind0Table;
extern const DriveOperationTable kDriveKind2Table;
extern const UnitOperationTable kGenericUnitTable;

// The entry of (system, axis); null outside 9 x 8.
const DriveOperationsEntry* drive_operations(int system, int axis);

// Binds every axis of the layout to the table of its drive kind (kind 0 and
// 2; any other kind gets none). 0 or the failing lookup or NC code.
int BuildDriveOperations();
// Resets the seven measurement sampling units and gives the first
// `spindles` of them the generic unit table; -1 for more than seven.
int ResetMeasurementUnits(int spindles);

// Kind 2 register handshake over items 81 to 84.
// Write: 0, -1 for an unreadable acknowledge, -3 after 10 s without it, or
// the code of a failed request write.
int WriteDriveRegister(int system, int axis, int reg, int value);
// Read (lower 16 bits, zero-extended): 0, -1 after more failed attempts than
// the transfer retry count, or the code of a failed request write.
int ReadDriveRegister(int system, int axis, int reg, int* value);

// The slot calls. Each returns the operation's result. An axis outside the
// table, or an operation its drive does not have, is refused with an error
// line and -1; but the two ends (slots 1 and 5), which the library makes for
// every axis, return 0 on an axis whose drive has no table: there is nothing
// to end.
int DriveEndAtQuit(int system, int axis);
int DriveStartExcitation(int system, int axis, int tandem);
int DriveSelectSignal(int system, int axis, int signal);
int DriveMsequenceChannels(int system, int axis, int keep);
int DriveEndSampling(int system, int axis);
int DriveRegisterStages(int system, int axis, int value);
int DriveRegisterStartState(int system, int axis, int value);
int DriveGenerationExponent(int system, int axis, int value);
int DriveSamplingExponent(int system, int axis, int value);
int DriveSettingLimits(int system, int axis, const char* name, int* first, int* second);
int DriveInjectionPoint(int system, int axis, int position);
int DriveConversionFactor(int system, int axis, int selector, double* factor);
int DriveExcitationGain(int system, int axis, int gain);
// `out` receives a double for codes 1, 8 to 14, 20 and 21, an int for codes
// 2 to 7, 15 to 19 and 23, and the 4 bytes of a 32-bit pattern for code 22.
int DriveInformation(int system, int axis, int code, void* out);
int DriveUnpackSampledLine(int system, int axis, int count, const std::int64_t* values, unsigned char* out);
int DriveUnpackMeasurementLine(int system, int axis, int count, const std::int64_t* values, unsigned char* out);
int DriveSelectMeasurementSignal(int system, int axis, int signal, int position);

// The unit operation calls; a unit outside 0 to 6 or without a table is
// refused with an error line and -1, but operation 1 (end of sampling) gives
// 0 on a unit without a table.
int UnitEndSampling(int unit);
int UnitUnpackMeasurementLine(int unit, int count, const std::int64_t* values, unsigned char* out);
int UnitSelectSignal(int unit, int signal);

// What the per-kind operations share.
namespace drive {

// The axis's plain serial number.
int plain_serial(int system, int axis);
// Item access with an error line on every failure; the code is returned.
int write_word(int item, int system_word, int axis_word, int value);
int read_word(int item, int system_word, int axis_word, int& value);
// Writes an NC-wide item at its minor class plus `offset`.
int write_word_at(int item, int offset, int value);

}  // namespace drive
}  // namespace kvtif
