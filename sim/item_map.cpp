// sim/item_map.cpp
#include "sim/item_map.h"

#include <array>
#include <map>
#include <mutex>
#include <utility>

namespace sim {
namespace {

struct Row {
    int item;
    ItemClass type0;
    ItemClass type1;
};

constexpr ItemClass kNone{0, 0, 0};

// Part-system variant, every item.
constexpr std::array<Row, kItemCount> kSystemRows{{
    {0, {1, 2, 3}, {1, 20000, 3}},       {1, {2, 1, 3}, {1, 20001, 3}},
    {2, {2, 2, 3}, {1, 20003, 3}},       {3, {2, 5, 3}, {1, 20004, 3}},
    {4, {35, 10, 16}, {23, 24, 2}},      {5, {35, 11, 2}, {23, 30, 2}},
    {6, {56, 0, 3}, {10318, 0, 3}},      {7, {59, 38, 16}, {27, 20200, 16}},
    {8, {59, 42, 16}, {27, 20204, 16}},  {9, {59, 44, 16}, {27, 20206, 16}},
    {10, {59, 209, 2}, {27, 20208, 2}},  {11, {67, 1, 16}, {1, 40001, 16}},
    {12, {74, 1, 3}, {1, 31100, 3}},     {13, {74, 2, 3}, {1, 31102, 3}},
    {14, {74, 3, 3}, {1, 31103, 3}},     {15, {74, 4, 3}, kNone},
    {16, {74, 5, 3}, kNone},             {17, {74, 20, 3}, {1, 31120, 3}},
    {18, {74, 41, 3}, {1, 31141, 3}},    {19, {74, 50, 3}, kNone},
    {20, {74, 51, 3}, {1, 31151, 3}},    {21, {74, 53, 3}, {1, 31153, 3}},
    {22, {74, 54, 3}, {1, 31154, 3}},    {23, {74, 60, 3}, {1, 31160, 3}},
    {24, {74, 62, 3}, {1, 31162, 3}},    {25, {74, 63, 3}, {1, 31163, 3}},
    {26, {74, 64, 3}, {1, 31164, 3}},    {27, {74, 65, 3}, {1, 31165, 3}},
    {28, {74, 66, 3}, {1, 31166, 3}},    {29, {74, 67, 3}, {1, 31167, 3}},
    {30, {74, 68, 3}, {1, 31168, 3}},    {31, {74, 69, 3}, {1, 31169, 3}},
    {32, {74, 70, 3}, {1, 31170, 3}},    {33, {74, 71, 3}, {1, 31171, 3}},
    {34, {74, 72, 3}, {1, 31172, 3}},    {35, {74, 73, 3}, {1, 31173, 3}},
    {36, {74, 74, 3}, {1, 31174, 3}},    {37, {74, 75, 3}, {1, 31175, 3}},
    {38, {74, 76, 3}, {1, 31176, 3}},    {39, {74, 77, 3}, {1, 31177, 3}},
    {40, {96, 1, 2}, {2, 42201, 2}},     {41, {102, 0, 2}, {3, 0, 2}},
    {42, {126, 1, 16}, {1, 41001, 1}},   {43, {126, 11, 16}, {1, 41026, 16}},
    {44, {126, 12, 16}, {1, 41027, 16}}, {45, {126, 13, 16}, {1, 41028, 16}},
    {46, {126, 24, 16}, {1, 41041, 16}}, {47, {126, 201, 16}, {1, 41206, 16}},
    {48, {126, 202, 16}, {1, 41207, 16}}, {49, {126, 1568, 16}, {1, 41568, 16}},
    {50, {126, 1569, 16}, {1, 41569, 16}}, {51, {127, 1, 16}, {2, 41013, 16}},
    {52, {127, 3, 16}, {2, 41014, 16}},  {53, {127, 6, 16}, {2, 41017, 2}},
    {54, {127, 9, 16}, {2, 41020, 2}},   {55, {127, 1010, 16}, {1, 41003, 16}},
    {56, {127, 2001, 16}, {2, 42001, 16}}, {57, {127, 2002, 16}, {2, 42002, 16}},
    {58, {127, 2004, 16}, {2, 42004, 16}}, {59, {127, 2005, 16}, {2, 42005, 16}},
    {60, {127, 2007, 16}, {2, 42007, 16}}, {61, {127, 2008, 16}, {2, 42008, 16}},
    {62, {127, 2010, 16}, {2, 42010, 16}}, {63, {127, 2011, 2}, {2, 42011, 2}},
    {64, {127, 2012, 2}, {2, 42012, 2}}, {65, {127, 2068, 16}, {2, 42068, 16}},
    {66, {127, 2139, 16}, {2, 42139, 16}}, {67, {127, 10000, 1}, {2, 0, 1}},
    {68, {200, 1, 3}, {27, 22001, 3}},   {69, {200, 2, 3}, {27, 22002, 3}},
    {70, {200, 3, 3}, {27, 22003, 3}},   {71, {200, 4, 3}, {27, 22004, 3}},
    {72, {200, 101, 3}, {27, 22101, 3}}, {73, {200, 102, 3}, {27, 22102, 3}},
    {74, {200, 103, 3}, {27, 22103, 3}}, {75, {200, 104, 3}, {27, 22104, 3}},
    {76, {200, 105, 3}, {27, 22105, 3}}, {77, {200, 106, 3}, {27, 22106, 3}},
    {78, {200, 107, 3}, {27, 22107, 3}}, {79, {200, 108, 3}, {27, 22108, 3}},
    {80, {200, 199, 3}, {27, 22199, 3}}, {81, {200, 200, 3}, {27, 22200, 3}},
    {82, {200, 202, 3}, {27, 22202, 3}}, {83, {200, 203, 3}, {27, 22203, 3}},
    {84, {200, 212, 3}, {27, 22212, 3}}, {85, {200, 213, 3}, {27, 22213, 3}},
    {86, {200, 221, 2}, kNone},          {87, {126, 20, 16}, {1, 41037, 1}},
    {88, {126, 76, 16}, {1, 41076, 1}},  {89, {126, 5, 16}, {1, 41003, 16}},
    {90, {63, 27, 16}, {26, 20200, 16}}, {91, {2, 4, 3}, {1, 20005, 3}},
    {92, {127, 2003, 2}, {2, 42003, 2}}, {93, {59, 205, 16}, {27, 20207, 3}},
    {94, {59, 40, 16}, {27, 20202, 16}}, {95, {63, 29, 16}, {26, 20202, 16}},
    {96, kNone, kNone},                  {97, {2, 105, 1}, {1, 22000, 3}},
    {98, {67, 20, 16}, {1, 40001, 16}},  {99, {127, 108, 3}, {2, 41068, 3}},
    {100, {55, 0, 3}, {10218, 0, 3}},    {101, {74, 45, 3}, {1, 31145, 3}},
    {102, {126, 1164, 1}, {1, 41164, 1}}, {103, {126, 307, 3}, {1, 41224, 1}},
    {104, {127, 8, 3}, {2, 41019, 2}},   {105, {74, 52, 3}, {1, 31152, 3}},
    {106, {74, 55, 3}, {1, 31155, 3}},   {107, {74, 56, 16}, {1, 31156, 16}},
    {108, {74, 78, 3}, {1, 31178, 3}},   {109, {74, 100, 3}, {1, 31213, 3}},
    {110, {74, 110, 3}, {1, 31210, 3}},  {111, {74, 61, 3}, {1, 31211, 3}},
    {112, {74, 80, 3}, {1, 31214, 3}},   {113, {74, 81, 3}, {1, 31212, 3}},
    {114, kNone, {1, 31221, 3}},         {115, {68, 2, 16}, {1, 40011, 16}},
    {116, {74, 57, 3}, {1, 31157, 3}},   {117, {74, 58, 3}, {1, 31158, 3}},
    {118, {74, 59, 3}, {1, 31159, 3}},   {119, {68, 3, 16}, {1, 40010, 16}},
    {120, {74, 82, 3}, kNone},           {121, {126, 152, 1}, {1, 41152, 1}},
    {122, {127, 7, 3}, {2, 41018, 2}},
}};

// Rows in which the PLC-axis variant differs from the part-system variant.
constexpr Row kPlcRows[] = {
    {7, {60, 38, 16}, {38, 20200, 16}},  {8, {60, 42, 16}, {38, 20204, 16}},
    {9, {60, 44, 16}, {38, 20206, 16}},  {10, {60, 209, 2}, {38, 20208, 2}},
    {40, {132, 1, 2}, {38, 42201, 2}},   {51, {130, 1, 16}, {38, 41013, 16}},
    {52, {130, 3, 16}, {38, 41014, 16}}, {53, {130, 6, 16}, {2, 41017, 2}},
    {54, {130, 9, 16}, {2, 41020, 2}},   {55, {130, 1010, 16}, {38, 41003, 16}},
    {63, {130, 2011, 2}, {2, 42011, 2}}, {64, {130, 2012, 2}, {2, 42012, 2}},
    {68, {200, 1, 3}, {38, 22001, 3}},   {69, {200, 2002, 3}, {38, 22002, 3}},
    {70, {200, 3, 3}, {38, 22003, 3}},   {71, {200, 4, 3}, {38, 22004, 3}},
    {72, {200, 101, 3}, {38, 22101, 3}}, {73, {200, 102, 3}, {38, 22102, 3}},
    {74, {200, 103, 3}, {38, 22103, 3}}, {75, {200, 104, 3}, {38, 22104, 3}},
    {76, {200, 105, 3}, {38, 22105, 3}}, {77, {200, 106, 3}, {38, 22106, 3}},
    {78, {200, 107, 3}, {38, 22107, 3}}, {79, {200, 108, 3}, {38, 22108, 3}},
    {80, {200, 2199, 3}, {38, 22199, 3}}, {81, {200, 2200, 3}, {38, 22200, 3}},
    {82, {200, 2202, 3}, {38, 22202, 3}}, {83, {200, 2203, 3}, {38, 22203, 3}},
    {84, {200, 2212, 3}, {38, 22212, 3}}, {85, {200, 2213, 3}, {38, 22213, 3}},
    {93, {60, 205, 16}, {38, 20207, 3}}, {94, {60, 40, 16}, {38, 20202, 16}},
    {99, {130, 108, 3}, {38, 41068, 3}}, {104, {130, 8, 3}, {38, 41019, 2}},
    {122, {130, 7, 3}, {38, 41018, 2}},
};

// Rows in which the spindle variant differs from the part-system variant.
constexpr Row kSpindleRows[] = {
    {7, {63, 27, 16}, {26, 20200, 16}},  {8, {59, 42, 16}, {26, 20204, 16}},
    {9, {59, 44, 16}, {26, 20206, 16}},  {10, {59, 209, 2}, {26, 20208, 2}},
    {55, kNone, kNone},                  {68, {200, 1, 3}, {26, 22001, 3}},
    {69, {200, 1002, 3}, {26, 22002, 3}}, {70, {200, 3, 3}, {26, 22003, 3}},
    {71, {200, 4, 3}, {26, 22004, 3}},   {72, {200, 101, 3}, {26, 22101, 3}},
    {73, {200, 102, 3}, {26, 22102, 3}}, {74, {200, 103, 3}, {26, 22103, 3}},
    {75, {200, 104, 3}, {26, 22104, 3}}, {76, {200, 105, 3}, {26, 22105, 3}},
    {77, {200, 106, 3}, {26, 22106, 3}}, {78, {200, 107, 3}, {26, 22107, 3}},
    {79, {200, 108, 3}, {26, 22108, 3}}, {80, {200, 1199, 3}, {26, 22199, 3}},
    {81, {200, 1200, 3}, {26, 22200, 3}}, {82, {200, 1202, 3}, {26, 22202, 3}},
    {83, {200, 1203, 3}, {26, 22203, 3}}, {84, {200, 1212, 3}, {26, 22212, 3}},
    {85, {200, 1213, 3}, {26, 22213, 3}}, {93, {59, 205, 16}, {26, 20207, 3}},
    {94, {59, 40, 16}, {26, 20202, 16}}, {96, {97, 35, 16}, {2, 43035, 16}},
};

const ItemClass& pick(const Row& row, int controller_type) {
    return controller_type == 0 ? row.type0 : row.type1;
}

template <std::size_t N>
const Row* find_row(const Row (&rows)[N], int item) {
    for (const Row& row : rows) {
        if (row.item == item) {
            return &row;
        }
    }
    return nullptr;
}

using ReverseMap = std::map<std::pair<int, int>, ItemRef>;

// Part-system rows first, so that a pair the variants share keeps that variant.
ReverseMap build_reverse(int controller_type) {
    ReverseMap map;
    auto add = [&](const Row& row, Variant variant) {
        const ItemClass& c = pick(row, controller_type);
        if (c.major == 0 && c.minor == 0 && c.type == 0) {
            return;
        }
        map.emplace(std::make_pair(c.major, c.minor), ItemRef{row.item, variant});
    };
    for (const Row& row : kSystemRows) {
        add(row, Variant::system);
    }
    for (const Row& row : kPlcRows) {
        add(row, Variant::plc);
    }
    for (const Row& row : kSpindleRows) {
        add(row, Variant::spindle);
    }
    return map;
}

const ReverseMap& reverse_map(int controller_type) {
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
        if (major == 56) return ItemRef{6, Variant::system};
        if (major == 55) return ItemRef{100, Variant::system};
        if (major == 102) return ItemRef{41, Variant::system};
        if (major == 96) return ItemRef{40, Variant::system};
        if (major == 132) return ItemRef{40, Variant::plc};
        if (major == 74) return ItemRef{-1, Variant::system};  // a sampling register
        if (major == 200) {
            if (minor >= 2000) return ItemRef{-1, Variant::plc};
            if (minor >= 1000) return ItemRef{-1, Variant::spindle};
            return ItemRef{-1, Variant::system};
        }
        return std::nullopt;
    }
    if (major == 10318) return ItemRef{6, Variant::system};
    if (major == 10218) return ItemRef{100, Variant::system};
    if (major == 3) return ItemRef{41, Variant::system};
    if (major == 2 && minor > 42200 && minor < 43000) return ItemRef{40, Variant::system};
    if (major == 38 && minor > 42200 && minor < 43000) return ItemRef{40, Variant::plc};
    if (major == 1 && minor >= 31100 && minor < 31300) return ItemRef{-1, Variant::system};
    if (major == 27 && minor >= 22000 && minor < 23000) return ItemRef{-1, Variant::system};
    if (major == 38 && minor >= 22000 && minor < 23000) return ItemRef{-1, Variant::plc};
    if (major == 26 && minor >= 22000 && minor < 23000) return ItemRef{-1, Variant::spindle};
    return std::nullopt;
}

}  // namespace

std::optional<ItemClass> item_class(int controller_type, Variant variant, int item) {
    if (item < 0 || item >= kItemCount || (controller_type != 0 && controller_type != 1)) {
        return std::nullopt;
    }
    const Row* row = &kSystemRows[static_cast<std::size_t>(item)];
    if (variant == Variant::plc) {
        if (const Row* r = find_row(kPlcRows, item)) row = r;
    } else if (variant == Variant::spindle) {
        if (const Row* r = find_row(kSpindleRows, item)) row = r;
    }
    const ItemClass& c = pick(*row, controller_type);
    if (c.major == 0 && c.minor == 0 && c.type == 0) {
        return std::nullopt;
    }
    return c;
}

std::optional<ItemRef> find_item(int controller_type, int major, int minor) {
    if (controller_type != 0 && controller_type != 1) {
        return std::nullopt;
    }
    const ReverseMap& map = reverse_map(controller_type);
    if (auto it = map.find({major, minor}); it != map.end()) {
        return it->second;
    }
    return find_family(controller_type, major, minor);
}

}  // namespace sim
