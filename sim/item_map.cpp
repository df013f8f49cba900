// sim/item_map.cpp
#include "sim/item_map.h"

#include <map>
#include <mutex>
#include <utility>

namespace sim {
namespace {

using nc_item::Row;

// Translates both ways between an item number and the major/minor class pair that names it on one
// controller type. The forward direction indexes a row table by item number. The reverse direction
// searches a map built once from the same tables, then falls back to rules on major class and
// minor range for pairs the tables do not hold. Item -1 in a result marks an address that has a
// variant but no item number.
ItemClass pick(const Row& row, int controller_type) {
    const nc_item::Classes& c = controller_type == 0 ? row.r5qt : row.r31;
    return ItemClass{c.major, c.minor, c.type};
}

// A row whose three numbers are all zero stands for an item that this controller type lacks, so it
// must not enter the reverse map.
bool exists(const ItemClass& c) { return c.major != 0 || c.minor != 0 || c.type != 0; }

const Row (&rows_of(Variant variant))[kItemCount] {
    switch (variant) {
    case Variant::plc: return nc_item::kPlcRows;
    case Variant::spindle: return nc_item::kSpindleRows;
    default: return nc_item::kSystemRows;
    }
}

using ReverseMap = std::map<std::pair<int, int>, ItemRef>;

// Part-system rows first, so that a pair the variants share keeps that variant.
ReverseMap build_reverse(int controller_type) {
    ReverseMap map;
    auto add = [&](const Row& row, Variant variant) {
        const ItemClass c = pick(row, controller_type);
        if (!exists(c)) {
            return;
        }
        // emplace leaves an existing key alone, so the first row to claim a pair wins. The data
        // type is not part of the key.
        map.emplace(std::make_pair(c.major, c.minor), ItemRef{row.item, variant});
    };
    for (Variant variant : {Variant::system, Variant::plc, Variant::spindle}) {
        for (const Row& row : rows_of(variant)) {
            add(row, variant);
        }
    }
    return map;
}

const ReverseMap& reverse_map(int controller_type) {
    // Both maps are built on the first call, whichever type asks, and are only read afterwards.
    static const ReverseMap maps[2] = {build_reverse(0), build_reverse(1)};
    return maps[controller_type == 0 ? 0 : 1];
}

// Families whose minor class is computed by the caller (an index or a number
// added to a base): they resolve by major class and minor range.
std::optional<ItemRef> find_family(int controller_type, int major, int minor) {
    const int soft_major = controller_type == 0 ? 127 : 2, soft_minor = controller_type == 0 ? 2013 : 42013;
    if (major == soft_major && minor == soft_minor) return ItemRef{kItemSoftMinus, Variant::system};
    if (major == soft_major && minor == soft_minor + 1) return ItemRef{kItemSoftPlus, Variant::system};
    if (controller_type == 0) {
        if (major == nc_item::kAlarmMessageR5qt.major && minor == nc_item::kAlarmMessageR5qt.minor) {
            return ItemRef{kItemAlarmMessage, Variant::system};
        }
        if (major == 56) return ItemRef{nc_item::kCompensationWords, Variant::system};
        if (major == 55) return ItemRef{nc_item::kAxisMask, Variant::system};
        if (major == 102) return ItemRef{nc_item::kCompensationBlock, Variant::system};
        if (major == 96) return ItemRef{nc_item::kServoParameter, Variant::system};
        if (major == 132) return ItemRef{nc_item::kServoParameter, Variant::plc};
        if (major == 74) return ItemRef{-1, Variant::system};  // a sampling register
        // The higher bound has to be tested first: minor 2500 goes to the PLC axes, 1500 to the
        // spindles and 500 to the part system.
        if (major == 200) {
            if (minor >= 2000) return ItemRef{-1, Variant::plc};
            if (minor >= 1000) return ItemRef{-1, Variant::spindle};
            return ItemRef{-1, Variant::system};
        }
        return std::nullopt;
    }
    if (major == 10318) return ItemRef{nc_item::kCompensationWords, Variant::system};
    if (major == 10218) return ItemRef{nc_item::kAxisMask, Variant::system};
    if (major == 3) return ItemRef{nc_item::kCompensationBlock, Variant::system};
    // Minor 42200 itself is left out because the parameter number is the minor less 42200 and
    // counts from 1: 42201 is parameter 1.
    if (major == 2 && minor > 42200 && minor < 43000) return ItemRef{nc_item::kServoParameter, Variant::system};
    if (major == 38 && minor > 42200 && minor < 43000) return ItemRef{nc_item::kServoParameter, Variant::plc};
    if (major == 1 && minor >= 31100 && minor < 31300) return ItemRef{-1, Variant::system};
    if (major == 27 && minor >= 22000 && minor < 23000) return ItemRef{-1, Variant::system};
    // Major 38 also carries the PLC axes' servo parameters above; the two minor ranges do not
    // overlap.
    if (major == 38 && minor >= 22000 && minor < 23000) return ItemRef{-1, Variant::plc};
    if (major == 26 && minor >= 22000 && minor < 23000) return ItemRef{-1, Variant::spindle};
    return std::nullopt;
}

}  // namespace

std::optional<ItemClass> item_class(int controller_type, Variant variant, int item) {
    if (item < 0 || item >= kItemCount || (controller_type != 0 && controller_type != 1)) {
        return std::nullopt;
    }
    // The item number is used directly as the row index, so the bounds check above must come
    // first.
    const ItemClass c = pick(rows_of(variant)[item], controller_type);
    if (!exists(c)) {
        return std::nullopt;
    }
    return c;
}

std::optional<ItemRef> find_item(int controller_type, int major, int minor) {
    if (controller_type != 0 && controller_type != 1) {
        return std::nullopt;
    }
    const ReverseMap& map = reverse_map(controller_type);
    // An exact table pair takes precedence over the family rules.
    if (auto it = map.find({major, minor}); it != map.end()) {
        return it->second;
    }
    return find_family(controller_type, major, minor);
}

}  // namespace sim
