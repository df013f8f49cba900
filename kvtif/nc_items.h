// kvtif/nc_items.h
#pragma once
#include <cstdint>

#include "ncwire/nc_item_numbers.h"

// NC data items: the item table that turns an item number into the NC's
// address classes for the controller type and system kind in use, and the
// read and write of one item through CtrlLink32 (type 0) or ZpkLink (type 1).
namespace kvtif {

constexpr int kItemCount = nc_item::kItemCount;
constexpr int kSystemKindNc = 0;
constexpr int kSystemKindPlc = 1;
constexpr int kSystemKindSpindle = 2;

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

// Reads or writes one item of the table at (system field, axis field) with
// its table data type; the lookup's failure is returned with an error line.
int read_item(int item, int system, int axis, void* value);
int write_item(int item, int system, int axis, void* value);
// The same with the value given as a 32-bit integer, converted to the
// item's width.
int read_int(int item, int system, int axis, int& value);
int write_int(int item, int system, int axis, int value);
// Reads a text item into a zeroed buffer of `size` bytes.
int read_text(int item, int system, int axis, char* buffer, int size);
// The run status (item 4) of a system field: 0, 1 emergency stop, 2 reset, or a failure.
constexpr int kRunStatusEmergency = 1;
constexpr int kRunStatusReset = 2;
int run_status(int system);

}  // namespace kvtif
