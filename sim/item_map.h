// sim/item_map.h
#pragma once
#include <optional>

#include "ncwire/nc_item_table.h"
#include "sim/export.h"

// The NC's data-item address map: which major/minor class pair of each
// controller type names which item, and in which of the three variants
// (part system, PLC-axis group, spindle group). The item numbers are those the
// NC interface library uses, so one number names one NC value on both types.
namespace sim {

enum class Variant { system = 0, plc = 1, spindle = 2 };

struct ItemClass {
    int major = 0;
    int minor = 0;
    int type = 0;  // the item's own data type: 1, 2, 3 (integers) or 16 (text)
};

struct ItemRef {
    int item = -1;
    Variant variant = Variant::system;
};

constexpr int kItemCount = nc_item::kItemCount;
// Axis parameters outside KVTIF's item table that its information queries
// read by their classes: the soft limits (mm, as text).
constexpr int kItemSoftMinus = 123, kItemSoftPlus = 124;
// A part system's current alarm message (text, "" when none), read on
// controller type 0 by its classes (nc_item::kAlarmMessageR5qt).
constexpr int kItemAlarmMessage = 125;

// The classes of an item on a controller type (0 or 1); none when the item
// does not exist there.
NCSIM_API std::optional<ItemClass> item_class(int controller_type, Variant variant, int item);

// The item a major/minor pair names. Pairs that several variants share resolve
// to the part-system variant; the address fields then tell the group apart.
// Families addressed by a computed minor class (compensation words, axis
// masks, servo parameters, sampling and drive registers) resolve here too.
NCSIM_API std::optional<ItemRef> find_item(int controller_type, int major, int minor);

}  // namespace sim
