// kvtif/sampled_lines.cpp
#include "kvtif/sampled_lines.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "kvtif/nc_items.h"

namespace kvtif::sampled {

namespace {

bool is_sign(int c) { return c == '+' || c == '-'; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
// A 0xFF byte ends the data just as the real end of the file does.
bool ends_data(int c) { return c == EOF || c == 0xFF; }

// Needs at least one digit after an optional sign, which read_line has made sure of. A number too
// large for 64 bits becomes the nearest limit instead of wrapping.
std::int64_t to_int64(const char* text, int length) {
    constexpr std::uint64_t kMaxPositive = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    int i = 0;
    const bool negative = text[0] == '-';
    if (is_sign(text[0])) i = 1;
    // The negative range reaches one further than the positive one.
    const std::uint64_t limit = negative ? kMaxPositive + 1 : kMaxPositive;
    std::uint64_t magnitude = 0;
    for (; i < length; ++i) {
        const auto digit = static_cast<std::uint64_t>(text[i] - '0');
        // Tested before multiplying, so the sum cannot pass the limit. 9223372036854775808 is cut
        // to the positive maximum, while the same digits after a minus sign are kept exactly.
        if (magnitude > (limit - digit) / 10) {
            magnitude = limit;
            break;
        }
        magnitude = magnitude * 10 + digit;
    }
    if (!negative) return static_cast<std::int64_t>(magnitude);
    // The smallest value has no positive counterpart in 64 bits, so it cannot be made by negation.
    return magnitude == kMaxPositive + 1 ? std::numeric_limits<std::int64_t>::min()
                                         : -static_cast<std::int64_t>(magnitude);
}

// Written byte by byte, so the order is low byte first on any host, as load_le expects.
void store_le(std::int64_t value, unsigned char* out) {
    auto bits = static_cast<std::uint64_t>(value);
    for (int b = 0; b < 8; ++b) out[b] = static_cast<unsigned char>(bits >> (8 * b));
}

std::int64_t load_le(const unsigned char* in, int bytes) {
    std::uint64_t bits = 0;
    for (int b = 0; b < bytes; ++b) bits |= static_cast<std::uint64_t>(in[b]) << (8 * b);
    if (bytes < 8) {
        const std::uint64_t sign = std::uint64_t{1} << (8 * bytes - 1);
        // Extends the sign of a short value: the bytes FE FF read as 0xFFFE, become 0x7FFE after
        // the exclusive or, and -2 after the subtraction.
        bits = (bits ^ sign) - sign;
    }
    return static_cast<std::int64_t>(bits);
}

std::int64_t high_half(std::int64_t x) { return x >> 32; }
std::int64_t top_16(std::int64_t x) { return x >> 48; }

int clamp_count(int count) { return std::clamp(count, 0, kValues); }

// A position without a value in the line reads as 0 rather than past the array.
std::int64_t value_at(const std::int64_t* values, int count, int index) {
    return index >= 0 && index < count ? values[index] : 0;
}

}  // namespace

// Reads exactly count numbers parted by commas, the line closed by LF or CR LF. A line cut short
// by the end of the data, even one lacking just its line end, is reported as the end, so its
// values must not be used.
int read_line(ByteSource& source, int count, std::int64_t* values) {
    if (count < 1 || count > kValues) return kMalformed;
    char text[kMaxValueChars];
    for (int k = 0; k < count; ++k) {
        int length = 0;
        int c = source.get();
        for (; is_digit(c) || is_sign(c); c = source.get()) {
            if (is_sign(c) && length > 0) return kMalformed;
            if (length == kMaxValueChars) return kMalformed;
            text[length++] = static_cast<char>(c);
        }
        // Comes before the check for an empty number, since at the end of the file the number is
        // empty without the line being malformed.
        if (ends_data(c)) return kEndOfData;
        if (length == 0 || (length == 1 && is_sign(text[0]))) return kMalformed;
        const bool last = k == count - 1;
        if (last && c == '\r') {
            c = source.get();
            if (ends_data(c)) return kEndOfData;
        }
        if (c != (last ? '\n' : ',')) return kMalformed;
        values[k] = to_int64(text, length);
    }
    return kLineRead;
}

// Only the low 32 bits of a value count. 0x11223344 is stored as 11 44 33 22, top byte first and
// then the rest from the lowest up; the slot's other four bytes keep the zeros of the buffer.
void unpack_kind0(int count, const std::int64_t* values, unsigned char* out) {
    const int n = clamp_count(count);
    for (int p = 0; p < n; ++p) {
        const auto v = static_cast<std::uint32_t>(values[p]);
        unsigned char* slot = out + 8 * p;
        slot[0] = static_cast<unsigned char>(v >> 24);
        slot[1] = static_cast<unsigned char>(v);
        slot[2] = static_cast<unsigned char>(v >> 8);
        slot[3] = static_cast<unsigned char>(v >> 16);
    }
}

int unpack_kind2_ordinary(int pattern, const int* targets, int target_count, int count,
                          const std::int64_t* values, unsigned char* out) {
    if (pattern < 1 || pattern > 7) return -1;
    const int n = clamp_count(count);
    int pair = 0;
    std::int64_t remembered = 0;
    for (int p = 0; p < n; ++p) {
        const std::int64_t v = values[p];
        // Positions beyond the target table get -1, which matches no target, so patterns 4 and 7
        // pass their value on unchanged.
        const int t = p < target_count ? targets[p] : -1;
        std::int64_t x = v;
        if (pattern == 1) {
            x = v >> 16;
        } else if (pattern == 4) {
            // One NC value carries speed (upper half) and current feedback (bits 16-31).
            const std::int64_t source = pair == 0 ? v : remembered;
            // Shifting by 16 brings the current feedback to the bottom but leaves the speed bits
            // above it; the item's width decides how many bytes are read. From 0x0000000500070000
            // the speed is 5 and the low two bytes of the other result are 7.
            if (t == 16) x = high_half(source);
            else if (t == 0) x = source >> 16;
            if (pair == 0) remembered = v;
            pair = 1;
        } else if (pattern == 7) {
            // Speed (upper half) and current command share the value of the pair's first position.
            if (pair == 0) {
                // The first speed or current position opens a pair and the next one closes it,
                // taking its part from the remembered value and ignoring its own. With targets 16
                // and 1, the value 0x0000000300000009 gives 3, then the whole value, whose low 32
                // bits are 9. Other targets in between leave the pair open.
                if (t == 16 || t == 1) {
                    x = t == 16 ? high_half(v) : v;
                    remembered = v;
                    pair = 1;
                }
            } else if (t == 16 || t == 1) {
                x = t == 16 ? high_half(remembered) : remembered;
                pair = 0;
            }
        }
        store_le(x, out + 8 * p);
    }
    return 0;
}

// Turns the NC's order, two values of four samples for each item, into eight sets with one sample
// per item. For set 5 and lane 1 the source is value 3, sample 1: bytes 26 and 27 move to bytes 42
// and 43.
void unpack_kind2_samples(int count, const std::int64_t* values, unsigned char* out) {
    unsigned char stored[kBytes] = {};
    const int n = clamp_count(count);
    for (int p = 0; p < n; ++p) store_le(values[p], stored + 8 * p);
    for (int k = 0; k < kValues; ++k) {
        for (int lane = 0; lane < kSampleLanes; ++lane) {
            const int value = 2 * lane + (k < 4 ? 0 : 1);
            const int pair = k % 4;
            std::memcpy(out + 8 * k + 2 * lane, stored + 8 * value + 2 * pair, 2);
        }
    }
}

// s counts the shared positions passed so far, so j - s is the next value of the line not yet
// used. With shared indexes -1, 0, -1, position 0 takes value 0, position 1 its part of value 0,
// and position 2 value 1.
void unpack_measurement(const MeasurementLine& line, int count, const std::int64_t* values, unsigned char* out) {
    const int positions = clamp_count(line.positions);
    int s = 0;
    for (int j = 0; j < positions; ++j) {
        const int signal = line.signal[j];
        const int k = line.shared[j];
        // A spindle system's current feedback comes in the top bits of its drive word.
        const bool spindle_current = signal == 1 && line.system_kind[j] == kSystemKindSpindle;
        std::int64_t x = 0;
        if (k < 0) {
            const std::int64_t v = value_at(values, count, j - s);
            if (signal == 2) x = high_half(v);
            else if (spindle_current)
                x = top_16(v);
            else x = v;
        } else {
            const std::int64_t v = value_at(values, count, k);
            if (signal == 2) x = high_half(v);
            else if (spindle_current)
                x = top_16(v);
            else if (signal == 6) x = v;
            ++s;
        }
        store_le(x, out + 8 * j);
    }
}

// Steps through the line as unpack_measurement does, but picks the bits by target code and not by
// signal and system kind.
void unpack_unit(const MeasurementLine& line, int count, const std::int64_t* values, unsigned char* out) {
    const int positions = clamp_count(line.positions);
    int s = 0;
    for (int j = 0; j < positions; ++j) {
        const int k = line.shared[j];
        std::int64_t x = 0;
        if (k >= 0) {
            const int t = line.target[std::max(j - s, 0)];
            const std::int64_t v = value_at(values, count, k);
            if (t == 1) x = top_16(v);
            else if (t == 17) x = v;
            ++s;
        } else {
            const std::int64_t v = value_at(values, count, j - s);
            x = line.target[j] == 1 ? top_16(v) : v;
        }
        store_le(x, out + 8 * j);
    }
}

// An unknown width gives 0 bytes, which decode_set turns into a raw value of 0.
int width_bytes(int width) {
    switch (width) {
    case 2: return 1;
    case 4: return 2;
    case 8: return 4;
    case 16: return 8;
    default: return 0;
    }
}

// Each item takes a full 8-byte slot however few bytes it reads, so the third item starts at byte
// 16.
bool add_wide_item(SetPlan& plan, int group, int width, int conversion) {
    if (plan.item_count >= kMaxItems) return false;
    PlanItem& item = plan.items[plan.item_count];
    item = PlanItem{group, conversion, 8 * plan.item_count, width_bytes(width), 1.0};
    ++plan.item_count;
    plan.stride += 8;
    plan.def_size += 8;
    return true;
}

bool add_sample_item(SetPlan& plan, int group, int conversion, int scale_a, int scale_d, int scale_b) {
    if (plan.item_count >= kSampleLanes) return false;
    // The channel's shift comes back as (1 << b) / d x (1 << a); a triple
    // that no channel set-up wrote (d = 0) leaves the sample as it is.
    double scale = 1.0;
    if (scale_d != 0 && scale_a >= 0 && scale_a < 31 && scale_b >= 0 && scale_b < 31) {
        // The division is done in integers and drops its remainder: b = 4, d = 3, a = 2 give 16 /
        // 3 = 5, times 4 = 20. With both shifts below 31 the product fits in 64 bits.
        const std::int64_t factor = ((std::int64_t{1} << scale_b) / scale_d) * (std::int64_t{1} << scale_a);
        scale = static_cast<double>(factor);
    }
    PlanItem& item = plan.items[plan.item_count];
    item = PlanItem{group, conversion, 2 * plan.item_count, 2, scale};
    ++plan.item_count;
    // The stride is set, not added to, because all the lanes lie in one 8-byte group. def_size
    // still grows by 4 for each 2-byte sample, as the callers divide by half of it.
    plan.stride = 8;
    plan.def_size += 4;
    return true;
}

bool add_channel(SetPlan& plan, int combination, int a, int b) {
    if (plan.channel_count >= kMaxChannels) return false;
    if (a < 0 || a >= plan.item_count) return false;
    // b is checked only for the sum and the difference, the two combinations that read it.
    if ((combination == 1 || combination == 2) && (b < 0 || b >= plan.item_count)) return false;
    plan.channels[plan.channel_count++] = Channel{combination, a, b};
    return true;
}

int sets_that_fit(const SetPlan& plan) {
    if (plan.item_count == 0 || plan.stride <= 0) return 0;
    // A set spans its stride at least, so no set starts past the line.
    int end = plan.stride;
    for (int i = 0; i < plan.item_count; ++i) end = std::max(end, plan.items[i].offset + plan.items[i].bytes);
    if (end > kBytes) return 0;
    // Three wide items have a stride of 24, so (64 - 24) / 24 + 1 = 2 sets fit.
    return (kBytes - end) / plan.stride + 1;
}

// The set must be below sets_that_fit, or the reads pass the end of the line. Scaling comes before
// the conversion, and channels are combined from converted values.
void decode_set(const SetPlan& plan, const unsigned char* line, int set, Converter convert, void* context,
                double* channels) {
    double raw[kMaxItems];
    const int base = set * plan.stride;
    for (int i = 0; i < plan.item_count; ++i) {
        const PlanItem& item = plan.items[i];
        // load_le must not be called with 0 bytes, as its sign shift would be negative.
        const std::int64_t value = item.bytes > 0 ? load_le(line + base + item.offset, item.bytes) : 0;
        raw[i] = convert(item.group, item.conversion, static_cast<double>(value) * item.scale, context);
    }
    for (int c = 0; c < plan.channel_count; ++c) {
        const Channel& ch = plan.channels[c];
        if (ch.combination == 1) channels[c] = raw[ch.a] + raw[ch.b];
        else if (ch.combination == 2) channels[c] = raw[ch.a] - raw[ch.b];
        else channels[c] = raw[ch.a];
    }
}

}  // namespace kvtif::sampled
