// sim/sampled_file.cpp
#include "sim/sampled_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <set>
#include <utility>

namespace sim::sampled_file {
namespace {

// Turns an axis's servo signals into the integers of a sampled line. A signal passes through
// physical(), which brings it to the unit of a conversion code, and then through raw(), which
// scales it to a count; raw_of() chains the two. For ordinary lines, a kind-2 drive narrows or
// packs those counts into one value per position, while a kind-0 drive gives one byte-rotated
// value per drive item. M-sequence lines of a kind-2 drive are built from 16-bit samples packed in
// fours. No state is kept between calls.
constexpr double kMillimetresPerMetre = 1000.0;

// Masking before the shift keeps the sign bits of a negative field out of its neighbours, so
// fields can be joined with |: bits(-1, 16, 16) is 0xFFFF0000. Width 64 has its own mask because a
// shift by 64 is undefined.
std::int64_t bits(std::int64_t v, int width, int at) {
    const std::uint64_t mask = width >= 64 ? ~0ull : ((1ull << width) - 1);
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(v) & mask) << at);
}
std::int64_t low32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

// Both steps must get the same code, since physical() picks the unit that raw() then scales. The
// signals are dereferenced, so the pointer must be set.
std::int64_t raw_of(int signal, int code, const Axis& a) {
    return raw(code, physical(signal, code, *a.signals, a.conversion), a.conversion);
}

// A kind-2 drive's value for a servo-signal selection word.
std::int64_t kind2_value(std::uint32_t base, const Axis& a) {
    switch (base) {
    case kDriveWord:
        switch (a.mode) {
        case kModeSpeedCommand: return low32(raw_of(6, 4, a));
        case kModePositionCommand: return raw_of(9, 7, a);
        case kModeMeasurement:
            // The measurement takes both currents as they stand, in percent.
            return bits(raw_of(1, 0, a), 16, 48) | bits(raw_of(2, 0, a), 16, 32) | bits(raw_of(6, 8, a), 32, 0);
        default:
            // A mode without a case of its own, 0 included, gets this layout.
            return bits(raw_of(5, 3, a), 32, 32) | bits(raw_of(1, 2, a), 16, 16) | bits(raw_of(2, 1, a), 16, 0);
        }
    case kPositionFeedback: return raw_of(8, 7, a);
    case kDroop: return low32(raw_of(10, 7, a));
    case kCurrentFeedback:
        // The current feedback in percent, as it stands (the library takes it
        // without conversion): one signed 16-bit value, sign-extended.
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(raw_of(1, 0, a)));
    case kSpeedFeedback: return low32(raw_of(5, 8, a));
    default: return 0;
    }
}

// A measurement word's value: control words and spindle positions.
std::int64_t measurement_value(int t, const Axis& a) {
    if (t >= 64 && t <= 69) return a.signals->control_in[static_cast<std::size_t>(t - 64)];
    if (t >= 72 && t <= 77) return a.signals->control_out[static_cast<std::size_t>(t - 72)];
    if (t == 0) return raw_of(8, 9, a);
    if (t == 1) return raw_of(9, 9, a);
    return 0;
}

// The kind-0 drive items a servo-signal selection word stands for.
std::vector<int> kind0_items(std::uint32_t base, const Axis& a, bool next_empty, bool last) {
    switch (base) {
    case kDriveWord:
        switch (a.mode) {
        case kModeSpeedCommand: return {6};
        case kModePositionCommand: return {10, 8};
        default:
            // The two tests cannot both hold, because a position past the end does not count as
            // empty.
            if (next_empty) return {5, 1, 2};
            if (last) return {1, 2, 5};
            return {1, 2};
        }
    case kPositionFeedback: return {8};
    case kDroop: return {10};
    default: return {};
    }
}

std::int64_t kind0_item_value(int item, const Axis& a) {
    switch (item) {
    case 1: return kind0_value(raw_of(1, 2, a), 2);
    case 2: return kind0_value(raw_of(2, 1, a), 2);
    case 5: return kind0_value(raw_of(5, 5, a), 4);
    case 6: return kind0_value(raw_of(6, 3, a), 4);
    case 8: return kind0_value(raw_of(8, 7, a), 4);
    case 10: return kind0_value(raw_of(10, 7, a), 4);
    default: return 0;
    }
}

}  // namespace

double unit_scale(char letter) {
    switch (letter) {
    case 'A': return 200000.0;
    case 'C': return 2e7;
    case 'D': return 2e8;
    case 'E': return 2e9;
    default: return 2e6;
    }
}

// A zero pitch, PC1 or current factor is replaced by 1 so that no division by zero arises. With a
// factor of 2048, 50 % under code 1 becomes 50 x 65536 / 2048 = 1600.
std::int64_t raw(int code, double value, const Conversion& c) {
    const double pit = c.pit != 0 ? c.pit : 1, pc1 = c.pc1 != 0 ? c.pc1 : 1, factor = c.factor != 0 ? c.factor : 1;
    double r = value;
    switch (code) {
    case 1: case 2: r = value * 65536.0 / factor; break;
    case 3: r = value * c.vfb * c.tv * c.vdm * 1000.0 / pit * c.pc2 / pc1; break;
    case 4: r = value * c.vfb * c.tv * c.vdm / 60.0; break;
    case 5: r = value * 6e6 / pit; break;
    case 6: {
        // Counts per pitch: with RNG1 = 100 this is 1e8 for an extension of 0, 100000 for -1, and
        // (100 + 65536) x 1000 = 65636000 for 1.
        const double counts = c.rng1ex == 0    ? c.rng1 * 1e6
                              : c.rng1ex == -1 ? c.rng1 * 1000.0
                                               : (c.rng1 + std::abs(c.rng1ex) * 65536.0) * 1000.0;
        r = value * counts / pit;
        break;
    }
    case 7: case 9: case 12: r = value * c.scale; break;
    case 8: r = value * 100.0; break;
    default: break;
    }
    // llround has no defined result outside the 64-bit range, so a non-finite value gives 0 and a
    // huge one saturates just short of the limits.
    if (!std::isfinite(r)) return 0;
    if (r >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    if (r <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
    return std::llround(r);
}

double physical(int signal, int code, const ServoSignals& s, const Conversion& c) {
    // Feed codes give the table's speed, the others the motor's. The library
    // reads lengths in metres (spindle angles in degrees / 1000) where the
    // plant works in millimetres (degrees).
    const bool feed = code == 3 || code == 5;
    // The pitch and PC1/PC2 used here cancel against those in raw() under code 3, so codes 3 and 4
    // give the same count when none of them is zero. With the default gains, 3000 r/min gives 1111
    // either way.
    const double metres_per_turn = c.pit / kMillimetresPerMetre * c.pc1 / (c.pc2 != 0 ? c.pc2 : 1);
    auto speed = [&](double rpm) { return feed ? rpm / 60.0 * metres_per_turn : rpm; };
    switch (signal) {
    case 1: return s.current_feedback;
    case 2: return s.current_command;
    case 3: return s.current_command - s.current_feedback;
    case 5: return speed(s.speed_feedback);
    case 6: return speed(s.speed_command);
    case 7: return speed(s.speed_command - s.speed_feedback);
    case 8: return s.position_feedback / kMillimetresPerMetre;
    case 9: return s.position_command / kMillimetresPerMetre;
    case 10: return s.droop / kMillimetresPerMetre;
    default: return 0;
    }
}

// The result can be longer or shorter than the list of positions, because a kind-0 word yields one
// value per item and some positions yield none. Callers must take the line length from the result.
std::vector<std::int64_t> ordinary_line(const std::vector<Selection>& positions, const AxisLookup& axes) {
    std::vector<std::int64_t> values;
    std::set<std::pair<int, int>> kind0_seen;  // (axis, item)
    int previous_kind = 2;
    auto empty = [&](std::size_t q) {
        return q < positions.size() && !positions[q].use_measurement && positions[q].word == 0;
    };
    for (std::size_t q = 0; q < positions.size(); ++q) {
        const Selection& sel = positions[q];
        if (sel.use_measurement) {
            const std::uint32_t w = sel.measurement;
            // A word below 0x10000 names an NC axis, a larger one a spindle: 0x0240 gives id 1 and
            // t 64, while 0x10001 gives id 256 and t 1.
            const int id = w < 0x10000 ? static_cast<int>(w >> 8) - 1 : 256 + static_cast<int>(w >> 16) - 1;
            const int t = static_cast<int>(w < 0x10000 ? (w & 0xFF) : (w & 0xFFFF));
            const Axis* a = axes(id);
            if (a && a->drive_kind == 0) continue;  // a kind-0 drive records no measurement signal
            values.push_back(a ? measurement_value(t, *a) : 0);
            continue;
        }
        if (sel.word == 0) {
            // The second signal of a pair whose value the word before carries.
            if (previous_kind != 0) values.push_back(0);
            continue;
        }
        const int id = static_cast<int>(sel.word & 0xFFFF) - 1;
        const std::uint32_t base = sel.word >> 16;
        const Axis* a = axes(id);
        if (!a || !a->signals) {
            // An unknown axis still fills its column with 0, and resetting the kind makes an empty
            // position after it record 0 too.
            values.push_back(0);
            previous_kind = 2;
            continue;
        }
        previous_kind = a->drive_kind;
        if (a->drive_kind != 0) {
            values.push_back(kind2_value(base, *a));
            continue;
        }
        for (int item : kind0_items(base, *a, empty(q + 1), q + 1 == positions.size())) {
            // An item already written for this axis is left out, not replaced by 0, so the later
            // values move left.
            if (kind0_seen.insert({id, item}).second) values.push_back(kind0_item_value(item, *a));
        }
    }
    return values;
}

// Moves the low byte to the top: the 16-bit 1600 (0x0640) becomes 0x40000006, and the 32-bit
// 0x12345678 becomes 0x78123456. A low byte of 0x80 or more makes the result negative.
std::int64_t kind0_value(std::int64_t raw_value, int bytes) {
    const auto x = static_cast<std::uint32_t>(raw_value);
    if (bytes == 2) return low32(static_cast<std::int64_t>(((x >> 8) & 0xFFu) | ((x & 0xFFu) << 24)));
    return low32(static_cast<std::int64_t>((x >> 8) | (x << 24)));
}

// Keeps the order of the codes and skips those without an item. Unlike in ordinary_line(),
// repeated items stay: codes 3, 4, 3 give 1, 5, 2.
std::vector<int> kind0_channel_items(const std::vector<int>& channel_codes) {
    std::vector<int> items;
    bool current_seen = false;
    for (int code : channel_codes) {
        switch (code) {
        case 3:
            // The current signals select both current items, feedback first.
            items.push_back(current_seen ? 2 : 1);
            current_seen = true;
            break;
        case 4: items.push_back(5); break;
        case 10: items.push_back(6); break;
        case 0: items.push_back(8); break;
        case 1: items.push_back(10); break;
        default: break;
        }
    }
    return items;
}

std::vector<std::int64_t> kind0_items_line(const std::vector<int>& items, const Axis& axis) {
    std::vector<std::int64_t> values;
    values.reserve(items.size());
    for (int item : items) values.push_back(kind0_item_value(item, axis));
    return values;
}

std::int16_t msequence_sample(const Channel& channel, const Axis& axis) {
    int signal = 0, code = 0;
    switch (channel.source) {
    case 2: signal = 1; code = 2; break;
    case 0: signal = 2; code = 1; break;
    case 1: signal = 3; code = 1; break;
    case 101: signal = 5; code = 3; break;
    case 100: signal = 6; code = 3; break;
    case 102: signal = 7; code = 3; break;
    case 201: signal = 8; code = 6; break;
    case 200: signal = 9; code = 7; break;
    case 202: signal = 10; code = 7; break;
    default: return 0;
    }
    const std::int64_t r = raw_of(signal, code, axis);
    // The shift count is clamped because a negative one or one of 64 and more is undefined. The
    // mask applies after the sign: 1000 with shift 3 and sign -1 gives -125, masked to 0xFF83 and
    // read back as -125.
    const std::int64_t shifted = (r >> std::clamp(channel.shift, 0, 62)) * (channel.sign < 0 ? -1 : 1);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(shifted & channel.mask));
}

// Reads exactly four elements from the pointer. Samples 1, -1, 0, 0 give 0xFFFF0001.
std::int64_t pack_samples(const std::int16_t* four) {
    std::int64_t v = 0;
    for (int k = 0; k < 4; ++k) v |= bits(four[k], 16, 16 * k);
    return v;
}

// Adds to the text already in the string; an empty list still adds its LF.
void append_line(std::string& file, const std::vector<std::int64_t>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) file += ',';
        file += std::to_string(values[i]);
    }
    file += '\n';
}

}  // namespace sim::sampled_file
