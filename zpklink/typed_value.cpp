// zpklink/typed_value.cpp
#include "zpklink/typed_value.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "zpklink/result_codes.h"
#include "zpklink/zpklink.h"

namespace zpklink::value {
namespace {

// Carries NC data values between the byte form used in frames and the caller's variables and
// records. ToFrame writes a caller's value for a request. Store goes the other way: SameTypeCopy
// handles equal types, and other pairs pass through an Interim in three steps, ReadNcValue,
// Convert and StoreConverted, where the first failure ends the work. The text parsers return codes
// of their own, which ParserCode turns into result codes. No state is kept between calls.
bool IsText(int type) { return type >= ZPK_TYPE_TEXT && type <= ZPK_TYPE_BINARY; }

// The result 0 means "not a fixed-size value", and SameTypeCopy and ToFrame rely on it to go on to
// the text and record types.
std::size_t ScalarSize(int type) {
    switch (type) {
        case ZPK_TYPE_I8: return 1;
        case ZPK_TYPE_I16: return 2;
        case ZPK_TYPE_I32: return 4;
        // Having a size here lets the raw type be copied, while its absence from ReadNcValue and
        // Convert keeps it from being converted.
        case ZPK_TYPE_RAW8:
        case ZPK_TYPE_DOUBLE: return 8;
        default: return 0;
    }
}

// Copies the bytes because a frame offset need not be aligned for an integer. There is no bounds
// test, so callers check the size first.
std::int32_t ReadI32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    std::int32_t v = 0;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

std::int16_t ReadI16(std::span<const std::uint8_t> bytes, std::size_t offset) {
    std::int16_t v = 0;
    std::memcpy(&v, bytes.data() + offset, 2);
    return v;
}

// Whatever is not one of the two failures counts as success, so a new parser failure needs its own
// line here.
int ParserCode(int parsed) {
    if (parsed == kParseTooLong) return code::kValueTooLong;
    if (parsed == kParseBadByte) return code::kValueBadByte;
    return code::kOk;
}

// The text of a type 16 to 19 value in frame form: {i32 length; characters}.
bool FrameText(std::span<const std::uint8_t> frame, std::string* text) {
    if (frame.size() < 4) return false;
    const std::int32_t length = ReadI32(frame, 0);
    // The sign is tested before the cast, which would turn a negative length into a huge one. A
    // 10-byte frame can hold at most 6 characters; bytes beyond the stated length are ignored.
    if (length < 0 || static_cast<std::size_t>(length) > frame.size() - 4) return false;
    text->assign(reinterpret_cast<const char*>(frame.data() + 4), static_cast<std::size_t>(length));
    return true;
}

// A type 20 value in frame form: {i16 W; i16 D; u8 flags; i32 size; text at 12}.
struct FrameFormatted {
    int w = 0;
    int d = 0;
    std::string text;
};

// Leaves out the flags at offset 4, since the caller's own flags decide how the number is filled
// and signed.
bool ReadFormatted(std::span<const std::uint8_t> frame, FrameFormatted* out) {
    if (frame.size() < 12) return false;
    out->w = ReadI16(frame, 0);
    out->d = ReadI16(frame, 2);
    const std::int32_t size = ReadI32(frame, 8);
    // Refusing negative widths here lets later code cast w and d to unsigned sizes without testing
    // them again.
    if (out->w < 0 || out->d < 0 || size < 0 ||
        static_cast<std::size_t>(size) > frame.size() - 12) {
        return false;
    }
    out->text.assign(reinterpret_cast<const char*>(frame.data() + 12), static_cast<std::size_t>(size));
    return true;
}

// Copies text into the caller's buffer of the given capacity, terminated; the
// text must be shorter than the capacity.
int CopyTerminated(const std::string& text, char* buffer, int capacity) {
    // Equal size is refused too, because the terminator needs a place: 5 characters require a
    // capacity of 6. Nothing is written on failure.
    if (buffer == nullptr || capacity <= 0 || text.size() >= static_cast<std::size_t>(capacity)) {
        return code::kValueTooLong;
    }
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return code::kOk;
}

// One sign column and w digits, then the point and d decimals if there are any: W 4, D 2 gives 8
// characters, W 4, D 0 gives 5. Both arguments must already be known not to be negative.
std::size_t FormattedWidth(int w, int d) {
    return static_cast<std::size_t>(w) + 1 + (d > 0 ? static_cast<std::size_t>(d) + 1 : 0);
}

// Refits the NC's text to the caller's columns without parsing it. For NC W 3, D 3 and the text "
// 12.500", a caller with W 4, D 2 first gets one more leading blank, then loses the third decimal,
// giving "   12.50"; without the zero flag the last 0 becomes a blank.
int CopyFormatted(std::span<const std::uint8_t> frame, ZpkFormatted* caller) {
    FrameFormatted nc;
    if (!ReadFormatted(frame, &nc)) return code::kValueTooLong;
    // Decimals may be cut but integer columns may not, so a caller with a smaller W is refused.
    if (caller->w < nc.w || caller->d < 0) return code::kValueTooLong;
    const int cw = caller->w;
    const int cd = caller->d;
    const std::size_t width = FormattedWidth(cw, cd);
    // Padding on the left by the difference in W puts the NC's point in the caller's point column,
    // cw + 1.
    std::string text(static_cast<std::size_t>(cw - nc.w), ' ');
    // Fewer caller decimals cut the NC's text after them.
    const std::size_t keep = cd >= nc.d ? nc.text.size()
                                        : std::min(nc.text.size(), static_cast<std::size_t>(nc.w) + 2 + static_cast<std::size_t>(cd));
    text.append(nc.text, 0, keep);
    // The null characters mark places the NC's text did not reach; they are turned into blanks at
    // the end.
    text.resize(std::max(text.size(), width), '\0');
    // With no caller decimals the kept text still includes the point, one character past the
    // width, and this drops it.
    text.resize(width);

    const bool zeros = (caller->flags & 1) != 0;
    const bool plus = (caller->flags & 2) != 0;
    const auto first_digit = text.find_first_of("0123456789");
    // The column before the first digit follows the caller's plus flag, so a plus sent by the NC
    // is blanked when the flag is off. A minus is kept.
    if (first_digit != std::string::npos && first_digit > 0 && text[first_digit - 1] != '-') {
        text[first_digit - 1] = plus ? '+' : ' ';
    }
    if (cd > 0) {
        // Unused decimal places, from the last one back to a non-zero digit,
        // never past the point.
        const std::size_t point = static_cast<std::size_t>(cw) + 1;
        for (std::size_t i = width - 1; i > point; --i) {
            if (text[i] >= '1' && text[i] <= '9') break;
            text[i] = zeros ? '0' : ' ';
        }
    }
    // A null character left inside would end the caller's string early.
    std::replace(text.begin(), text.end(), '\0', ' ');
    return CopyTerminated(text, caller->text, caller->capacity);
}

// The type alone tells what value points to, so the caller must pass the matching variable or
// record. A frame too short for its type also gives kValueTooLong.
int SameTypeCopy(int type, std::span<const std::uint8_t> frame, void* value) {
    if (const std::size_t size = ScalarSize(type); size != 0) {
        if (frame.size() < size) return code::kValueTooLong;
        std::memcpy(value, frame.data(), size);
        return code::kOk;
    }
    if (IsText(type)) {
        std::string text;
        if (!FrameText(frame, &text)) return code::kValueTooLong;
        auto* record = static_cast<ZpkText*>(value);
        return CopyTerminated(text, record->text, record->n);
    }
    switch (type) {
        case ZPK_TYPE_FORMATTED: return CopyFormatted(frame, static_cast<ZpkFormatted*>(value));
        // These two types carry no data here: nothing is stored and the call succeeds, and ToFrame
        // likewise gives them 0 bytes.
        case 256:
        case 257: return code::kOk;
        case 258: {
            // {i32 number; i32 length or capacity; characters from offset 8}
            if (frame.size() < 8) return code::kValueTooLong;
            const std::int32_t length = ReadI32(frame, 4);
            if (length < 0 || static_cast<std::size_t>(length) > frame.size() - 8) return code::kValueTooLong;
            // Here the characters lie inside the caller's record, not behind a pointer, and the
            // caller must have set the capacity at offset 4 beforehand.
            auto* bytes = static_cast<char*>(value);
            std::int32_t capacity = 0;
            std::memcpy(&capacity, bytes + 4, 4);
            if (capacity <= length) return code::kValueTooLong;
            // Only the number is copied from the header. The caller's capacity stays in place, and
            // the text's length shows only through its terminator.
            std::memcpy(bytes, frame.data(), 4);
            std::memcpy(bytes + 8, frame.data() + 8, static_cast<std::size_t>(length));
            bytes[8 + length] = '\0';
            return code::kOk;
        }
        default: return code::kValueUnknownType;
    }
}

// The value between reading the NC's form and storing the caller's.
struct Interim {
    // Names the member that holds the value now; the others may be left over from an earlier step.
    enum Kind { Integer, Real, Text, Formatted } kind = Integer;
    std::int32_t x = 0;
    double real = 0.0;
    std::string text;
    FrameFormatted formatted;
};

// The wanted type matters only for decimal, hexadecimal and binary texts: they stay texts when a
// text is wanted and are parsed into an integer otherwise.
int ReadNcValue(int nc_type, std::span<const std::uint8_t> frame, int wanted, Interim* v) {
    switch (nc_type) {
        case ZPK_TYPE_I8:
        case ZPK_TYPE_I16:
        case ZPK_TYPE_I32: {
            const std::size_t size = ScalarSize(nc_type);
            if (frame.size() < size) return code::kValueTooLong;
            v->kind = Interim::Integer;
            // The cast to a signed byte keeps the sign: a byte of 0xFF becomes -1, not 255.
            if (nc_type == ZPK_TYPE_I8) v->x = static_cast<std::int8_t>(frame[0]);
            if (nc_type == ZPK_TYPE_I16) v->x = ReadI16(frame, 0);
            if (nc_type == ZPK_TYPE_I32) v->x = ReadI32(frame, 0);
            return code::kOk;
        }
        case ZPK_TYPE_DOUBLE:
            if (frame.size() < 8) return code::kValueTooLong;
            v->kind = Interim::Real;
            std::memcpy(&v->real, frame.data(), 8);
            return code::kOk;
        case ZPK_TYPE_TEXT:
            v->kind = Interim::Text;
            return FrameText(frame, &v->text) ? code::kOk : code::kValueTooLong;
        case ZPK_TYPE_DECIMAL:
        case ZPK_TYPE_HEX:
        case ZPK_TYPE_BINARY: {
            std::string text;
            if (!FrameText(frame, &text)) return code::kValueTooLong;
            // Passing the characters on unparsed keeps details such as leading zeros and avoids
            // the parsers' length limits.
            if (wanted == ZPK_TYPE_TEXT) {
                v->kind = Interim::Text;
                v->text = std::move(text);
                return code::kOk;
            }
            v->kind = Interim::Integer;
            int parsed = kParseOk;
            if (nc_type == ZPK_TYPE_DECIMAL) {
                Parsed p;
                parsed = ParseDecimal(text.data(), text.size(), &p);
                v->x = p.value;
            } else if (nc_type == ZPK_TYPE_HEX) {
                parsed = ParseHex(text.data(), text.size(), &v->x);
            } else {
                parsed = ParseBinary(text.data(), text.size(), &v->x);
            }
            return ParserCode(parsed);
        }
        case ZPK_TYPE_FORMATTED:
            v->kind = Interim::Formatted;
            return ReadFormatted(frame, &v->formatted) ? code::kOk : code::kValueTooLong;
        default: return code::kValueUnknownType;
    }
}

// The integer columns of a formatted number (sign and digits, W + 1 characters).
int FormattedInteger(const FrameFormatted& f, Parsed* out) {
    // The NC's text may be shorter than its columns. With W 4, "  -12.50" is cut to "  -12", which
    // parses to -12.
    const std::size_t count = std::min(f.text.size(), static_cast<std::size_t>(f.w) + 1);
    return ParserCode(ParseDecimal(f.text.data(), count, out));
}

// Parses the digits on each side of the point as integers and joins them. With W 4, D 3 and "
// -12.5  " the whole part is -12, the decimals "5  " become "500", 500 is scaled by 0.1 three
// times to about 0.5, and the result is about -12.5.
int FormattedReal(const FrameFormatted& f, double* out) {
    Parsed whole;
    if (const int rc = FormattedInteger(f, &whole); rc != code::kOk) return rc;
    // Skips the sign column, the W digits and the point.
    const std::size_t start = static_cast<std::size_t>(f.w) + 2;
    std::string decimals = start < f.text.size() ? f.text.substr(start, static_cast<std::size_t>(f.d)) : "";
    // Unused places are blank; they stand for zeros, not for missing digits.
    decimals.resize(static_cast<std::size_t>(f.d), '0');
    std::replace(decimals.begin(), decimals.end(), ' ', '0');
    double fraction = 0.0;
    if (!decimals.empty()) {
        Parsed part;
        // The parser's limits hold for the decimals too, so more than ten of them, or a value
        // above 2147483647, fail as too long.
        if (const int rc = ParserCode(ParseDecimal(decimals.data(), decimals.size(), &part)); rc != code::kOk) {
            return rc;
        }
        fraction = part.value;
        for (int i = 0; i < f.d; ++i) fraction *= 0.1;
    }
    // Magnitude and sign are kept apart because the whole part of -0.25 is 0 and has no sign of
    // its own, and because adding a fraction to -12 would move it towards zero.
    const double magnitude = std::fabs(static_cast<double>(whole.value)) + fraction;
    *out = whole.negative ? -magnitude : magnitude;
    return code::kOk;
}

bool Truncate(double d, std::int32_t* x) {
    // The cast drops the fraction, so values up to one beyond the integer range still fit:
    // 2147483647.9 becomes 2147483647. The test is written as a negation so that NaN, which fails
    // both comparisons, is refused before a cast that would be undefined.
    if (!(d > -2147483649.0 && d < 2147483648.0)) return false;
    *x = static_cast<std::int32_t>(d);
    return true;
}

// Step 2: the value in the wanted type's terms (an integer, a double or a text).
int Convert(int wanted, Interim* v) {
    switch (wanted) {
        case ZPK_TYPE_I8:
        case ZPK_TYPE_I16:
        case ZPK_TYPE_I32:
        case ZPK_TYPE_DECIMAL:
        case ZPK_TYPE_HEX:
        case ZPK_TYPE_BINARY:
            // Reals are cut towards zero and not rounded: 12.9 gives 12 and -12.9 gives -12.
            if (v->kind == Interim::Real) {
                if (!Truncate(v->real, &v->x)) return code::kValueTooLong;
            } else if (v->kind == Interim::Formatted) {
                Parsed p;
                if (const int rc = FormattedInteger(v->formatted, &p); rc != code::kOk) return rc;
                v->x = p.value;
            } else if (v->kind == Interim::Text) {
                // Only a plain text gets here, since ReadNcValue has already parsed the number
                // texts for these wanted types.
                return code::kValueNoConversion;
            }
            v->kind = Interim::Integer;
            return code::kOk;
        case ZPK_TYPE_DOUBLE:
            if (v->kind == Interim::Integer) {
                v->real = v->x;
            } else if (v->kind == Interim::Formatted) {
                if (const int rc = FormattedReal(v->formatted, &v->real); rc != code::kOk) return rc;
            } else if (v->kind == Interim::Text) {
                return code::kValueNoConversion;
            }
            v->kind = Interim::Real;
            return code::kOk;
        case ZPK_TYPE_TEXT:
            if (v->kind == Interim::Formatted) {
                v->text = v->formatted.text.substr(0, static_cast<std::size_t>(v->formatted.w));
            } else if (v->kind != Interim::Text) {
                return code::kValueNoConversion;
            }
            v->kind = Interim::Text;
            return code::kOk;
        // A number on its way to a formatted record becomes a text first; StoreFormatted then lays
        // it out in the caller's columns.
        case ZPK_TYPE_FORMATTED: {
            char buffer[kTextBuffer + 1];
            int n = 0;
            if (v->kind == Interim::Integer) {
                n = std::snprintf(buffer, sizeof buffer, "%ld", static_cast<long>(v->x));
            } else if (v->kind == Interim::Real) {
                n = std::snprintf(buffer, sizeof buffer, "%lf", v->real);
            } else {
                return code::kValueNoConversion;
            }
            // snprintf returns the length the full text would need, so a very large double that
            // was cut off in the buffer is caught here.
            if (n < 0 || static_cast<std::size_t>(n) > kTextBuffer) return code::kValueTooLong;
            std::string text(buffer, static_cast<std::size_t>(n));
            if (v->kind == Interim::Real && text.find('.') != std::string::npos) {
                // Removes trailing zeros but leaves the point: 12.500000 becomes "12.5" and
                // 3.000000 becomes "3.". The places after it are then filled according to the
                // caller's flags.
                text.erase(text.find_last_not_of('0') + 1);
            }
            v->text = std::move(text);
            v->kind = Interim::Text;
            return code::kOk;
        }
        default: return code::kValueNoConversion;
    }
}

int StoreBinary(std::int32_t x, ZpkText* record) {
    if (record->text == nullptr || record->n <= 0) return code::kValueTooLong;
    const auto bits = static_cast<std::uint32_t>(x);
    std::string digits;
    if (x >= 0) {
        // Finds the highest set bit so that leading zeros are dropped: 5 gives "101". Stopping at
        // bit 0 makes 0 come out as "0".
        int top = 31;
        while (top > 0 && ((bits >> top) & 1u) == 0) --top;
        for (int i = top; i >= 0; --i) digits.push_back(((bits >> i) & 1u) ? '1' : '0');
    } else {
        // Two's complement over the whole width; a leading one must show the sign.
        const int width = record->n - 1;
        // The highest zero bit tells how many digits the number needs, since the ones above it
        // only repeat the sign.
        int highest_zero = -1;
        for (int i = 30; i >= 0; --i) {
            if (((bits >> i) & 1u) == 0) {
                highest_zero = i;
                break;
            }
        }
        // One leading one must fit above that zero. For -3 the highest zero is bit 1, so 3 digits
        // are needed, "101"; a width of 8 gives "11111101".
        if (width < highest_zero + 2) return code::kValueTooLong;
        // Positions above 31 repeat the sign, and testing them first avoids a shift by 32 or more,
        // which is undefined.
        for (int i = width - 1; i >= 0; --i) digits.push_back(i > 31 || ((bits >> i) & 1u) ? '1' : '0');
    }
    return CopyTerminated(digits, record->text, record->n);
}

// Expects the text Convert made: an optional minus, digits, and perhaps a point with decimals.
// "-12.5" with W 4, D 3 and the zero flag becomes "  -12.500".
int StoreFormatted(const std::string& text, ZpkFormatted* record) {
    const int w = record->w;
    const int d = record->d;
    if (w < 0 || d < 0) return code::kValueTooLong;
    const std::size_t width = FormattedWidth(w, d);
    if (record->text == nullptr || record->capacity <= 0 ||
        static_cast<std::size_t>(record->capacity) <= width) {
        return code::kValueTooLong;
    }
    const bool negative = !text.empty() && text[0] == '-';
    const std::size_t point = text.find('.');
    const std::string whole = text.substr(negative ? 1 : 0, point == std::string::npos ? std::string::npos
                                                                                      : point - (negative ? 1 : 0));
    // The sign has its own column, so only the digits count against W. This also keeps the start
    // position computed below from going under zero.
    if (whole.size() > static_cast<std::size_t>(w)) return code::kValueTooLong;
    std::string out(width, ' ');
    std::string integer = whole;
    if (negative) integer.insert(0, 1, '-');
    else if (record->flags & 2) integer.insert(0, 1, '+');
    // Right-aligns sign and digits so that the last digit stands in column W, just before the
    // point.
    out.replace(static_cast<std::size_t>(w) + 1 - integer.size(), integer.size(), integer);
    if (d > 0) {
        const std::size_t at = static_cast<std::size_t>(w) + 1;
        out[at] = '.';
        std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(at) + 1, d, (record->flags & 1) ? '0' : ' ');
        if (point != std::string::npos) {
            // Surplus decimals are cut without rounding: "0.129" with D 2 gives "12". Places the
            // text does not fill keep the zeros or blanks set above.
            const std::string decimals = text.substr(point + 1, static_cast<std::size_t>(d));
            out.replace(at + 1, decimals.size(), decimals);
        }
    }
    return CopyTerminated(out, record->text, record->capacity);
}

// Step 3: the converted value into the caller's form.
int StoreConverted(int wanted, const Interim& v, void* value) {
    switch (wanted) {
        case ZPK_TYPE_I8: *static_cast<std::int8_t*>(value) = static_cast<std::int8_t>(v.x); return code::kOk;
        case ZPK_TYPE_I16: *static_cast<std::int16_t*>(value) = static_cast<std::int16_t>(v.x); return code::kOk;
        case ZPK_TYPE_I32: *static_cast<std::int32_t*>(value) = v.x; return code::kOk;
        case ZPK_TYPE_DOUBLE: std::memcpy(value, &v.real, 8); return code::kOk;
        case ZPK_TYPE_TEXT: {
            auto* record = static_cast<ZpkText*>(value);
            return CopyTerminated(v.text, record->text, record->n);
        }
        case ZPK_TYPE_DECIMAL:
        case ZPK_TYPE_HEX: {
            char buffer[32];
            if (wanted == ZPK_TYPE_DECIMAL) {
                std::snprintf(buffer, sizeof buffer, "%ld", static_cast<long>(v.x));
            } else {
                // Going through the 32-bit unsigned type makes -1 print as FFFFFFFF even where
                // long has 64 bits.
                std::snprintf(buffer, sizeof buffer, "%lX", static_cast<unsigned long>(static_cast<std::uint32_t>(v.x)));
            }
            auto* record = static_cast<ZpkText*>(value);
            return CopyTerminated(buffer, record->text, record->n);
        }
        case ZPK_TYPE_BINARY: return StoreBinary(v.x, static_cast<ZpkText*>(value));
        // Reads the text and not the number, because Convert has already turned the value into
        // characters.
        case ZPK_TYPE_FORMATTED: return StoreFormatted(v.text, static_cast<ZpkFormatted*>(value));
        default: return code::kValueNoConversion;
    }
}

}  // namespace

// Skips leading blanks, takes one optional sign, then gathers digits up to a control character or
// the end. "  -12" gives -12 with negative set. On failure out is left as it was.
int ParseDecimal(const char* text, std::size_t count, Parsed* out) {
    std::size_t i = 0;
    // A formatted number carries its sign right before its digits.
    while (i < count && text[i] == ' ') ++i;
    bool negative = false;
    std::size_t limit = 10;
    if (i < count && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        limit = 11;
        ++i;
    }
    // The limit counts the whole text, blanks included: 10 characters, or 11 when a sign was read.
    if (count > limit) return kParseTooLong;
    std::int64_t value = 0;
    for (; i < count; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20) break;
        if (c >= 0x80) return kParseBadByte;
        if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            // Checked after each digit, so the 64-bit value cannot overflow. The sign is applied
            // later, which means -2147483648 is refused as well.
            if (value > 2147483647) return kParseTooLong;
        }
    }
    out->value = static_cast<std::int32_t>(negative ? -value : value);
    out->negative = negative;
    return kParseOk;
}

namespace {

// Digits of one base accumulate; a control character ends the text, a byte of
// 128 or above is refused, anything else is skipped.
int ParseDigits(const char* text, std::size_t count, std::size_t max_count, int base, std::int32_t* out) {
    // The callers' limits also keep the 32-bit value from overflowing: 4 hexadecimal or 16 binary
    // digits reach at most 65535.
    if (count > max_count) return kParseTooLong;
    std::int32_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20) break;
        if (c >= 0x80) return kParseBadByte;
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        // A digit too large for the base is skipped like any other character: "102" in base 2
        // reads as "10", which is 2.
        if (digit >= 0 && digit < base) value = value * base + digit;
    }
    *out = value;
    return kParseOk;
}

}  // namespace

// Results are never negative: "FFFF" gives 65535, not -1.
int ParseHex(const char* text, std::size_t count, std::int32_t* out) { return ParseDigits(text, count, 4, 16, out); }

int ParseBinary(const char* text, std::size_t count, std::int32_t* out) { return ParseDigits(text, count, 16, 2, out); }

int ToFrame(int type, const void* value, std::span<std::uint8_t> out, std::size_t* size) {
    *size = 0;
    if (const std::size_t scalar = ScalarSize(type); scalar != 0) {
        if (out.size() < scalar) return code::kValueTooLong;
        std::memcpy(out.data(), value, scalar);
        *size = scalar;
        return code::kOk;
    }
    if (IsText(type)) {
        const auto* record = static_cast<const ZpkText*>(value);
        // When writing, n is the text's length. An empty text may have a null pointer, but a null
        // pointer with a length above 0 is refused.
        if (record->n < 0 || (record->n > 0 && record->text == nullptr) ||
            static_cast<std::size_t>(record->n) + 4 > out.size()) {
            return code::kValueTooLong;
        }
        std::memcpy(out.data(), &record->n, 4);
        // The length in front delimits the text, so no terminator is written.
        if (record->n > 0) std::memcpy(out.data() + 4, record->text, static_cast<std::size_t>(record->n));
        *size = 4 + static_cast<std::size_t>(record->n);
        return code::kOk;
    }
    if (type == ZPK_TYPE_FORMATTED) {
        const auto* record = static_cast<const ZpkFormatted*>(value);
        // The text ends at its terminator or at the capacity, whichever comes first; a missing
        // buffer counts as an empty text.
        const std::size_t length = (record->text == nullptr || record->capacity <= 0)
                                       ? 0
                                       : strnlen(record->text, static_cast<std::size_t>(record->capacity));
        // The 12-byte header is tested first because the subtraction is unsigned and would wrap
        // for a smaller buffer.
        if (out.size() < 12 || length > out.size() - 12) return code::kValueTooLong;
        const auto text_size = static_cast<std::int32_t>(length);
        std::memcpy(out.data(), &record->w, 2);
        std::memcpy(out.data() + 2, &record->d, 2);
        out[4] = record->flags;
        std::memcpy(out.data() + 8, &text_size, 4);
        if (length != 0) std::memcpy(out.data() + 12, record->text, length);
        *size = 12 + length;
        return code::kOk;
    }
    // These types succeed with a size of 0, and value is not read.
    if (type >= 256 && type <= 258) return code::kOk;
    return code::kValueUnknownType;
}

// The value pointer must suit wanted_type, or nc_type when wanted_type is 0. The caller's memory
// is not touched until the last step, so a failure in reading or converting leaves it unchanged.
int Store(int nc_type, std::span<const std::uint8_t> frame_value, int wanted_type, void* value) {
    // Equal types skip the parsers and their limits, and this is the only path for the raw type
    // and types 256 to 258.
    if (wanted_type == 0 || wanted_type == nc_type) return SameTypeCopy(nc_type, frame_value, value);
    Interim v;
    if (const int rc = ReadNcValue(nc_type, frame_value, wanted_type, &v); rc != code::kOk) return rc;
    if (const int rc = Convert(wanted_type, &v); rc != code::kOk) return rc;
    return StoreConverted(wanted_type, v, value);
}

}  // namespace zpklink::value
