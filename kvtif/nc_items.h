// kvtif/nc_items.h
#pragma once
#include <cstdint>

#include "ncwire/nc_item_numbers.h"

// NC data items: the item table that turns an item number into the NC's
// address classes for the controller type and system kind in use, and the
// read and write of one item through CtrlLink32 (type 0) or ZpkLink (type 1).
namespace kvtif {

constexpr int kItemCount = nc_item::kItemCount;
constexpr int kRunStatusEmergency = 1;
constexpr int kRunStatusReset = 2;
constexpr int kSystemKindNc = 0;
constexpr int kSystemKindPlc = 1;
constexpr int kSystemKindSpindle = 2;

// The data types of an item access. The type says what the caller's value
// is: an integer of the type's width, a double, or (text types) a TextRecord.
constexpr int kDataTypeInt8 = 1;
constexpr int kDataTypeInt16 = 2;
constexpr int kDataTypeInt32 = 3;
constexpr int kDataTypeDouble = 5;
constexpr int kDataTypeText = 16;
constexpr bool is_text_type(int type) { return type == 16 || type == 17 || type == 18; }

// A text or data value: its length (the capacity when reading) and the bytes.
struct TextRecord {
    std::int32_t length;
    char* text;
};

// The system kind the item lookup uses; every function that addresses a
// system sets it first.
int current_system_kind();
void set_current_system_kind(int kind);

// True for the classes a controller of type 1 answers as a number that the
// item access hands back as decimal text in the caller's text record.
bool r31_reads_number_as_text(int major, int minor);
// The run state (item 4) of controller type 1: a status word, bits 0 and 1
// set while the NC is in order, bit 5 while a reset is on.
bool r31_reads_status_word(int major, int minor);
// The run status such a status word gives: 0, kRunStatusEmergency or kRunStatusReset.
int r31_run_status(unsigned word);

// Settings of [LinkConfig] NCConnectCheck in KVT.ini.
int ReadNcConnectCheck();
void WriteNcConnectCheck(int value);

}  // namespace kvtif

int LookupNcDataAddress(int item, int* major, int* minor, int* type);
int NcReadItem(int machine, int system, int axis, int major, int minor, void* value, int type);
int NcWriteItem(int machine, int system, int axis, int major, int minor, void* value, int type);
// 0 normal, 1 emergency stop, 2 reset, or the read's failure.
int GetRunStatus(int machine, int system, int axis, int major, int minor, void* value, int type);

namespace kvtif {

// An integer read into a zeroed 32-bit buffer, taken at the data type's
// width (sign-extended).
std::int32_t of_width(std::int32_t raw, int type);

// Reads or writes one item of the table at (system field, axis field) with
// its table data type; the lookup's failure is returned with an error line.
int read_item(int item, int system, int axis, void* value);
int write_item(int item, int system, int axis, void* value);
// The same with the value given as a 32-bit integer, converted to the
// item's width.
int read_int(int item, int system, int axis, int& value);
int write_int(int item, int system, int axis, int value);
// Reads a text item into a zeroed buffer of `size` bytes; an item that is a
// number on this controller gives its decimal text.
int read_text(int item, int system, int axis, char* buffer, int size);
// The run status (item 4) of a system field: 0, 1 emergency stop, 2 reset, or a failure.
int run_status(int system);

}  // namespace kvtif
