// platform/number_text.cpp
#include "platform/number_text.h"

#include <locale.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>

#include "platform/mbcs.h"

namespace platform::numtext {

namespace {

// CLocaleScope and strtod both take their locale from here. A static inside a function is
// initialised once even when several threads arrive together, so no other lock is needed.
locale_t c_locale() {
    // Made once and kept for the life of the process.
    static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Runs the C library's formatting with this thread in the C locale.
class CLocaleScope {
public:
    // uselocale changes the locale of the calling thread alone and returns the one it replaces, so
    // other threads go on formatting as before.
    CLocaleScope() : previous_(::uselocale(c_locale())) {}
    // The previous locale is put back on every way out of the scope, early returns included.
    ~CLocaleScope() { ::uselocale(previous_); }
    // A copy would restore the old locale a second time, possibly in the middle of another scope,
    // so copying is ruled out.
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t previous_;
};

// Appends printf-style text in up to two passes: first into a stack buffer, then, when that is too
// short, straight into the grown string. The caller must already hold a CLocaleScope, and its args
// stay unread because both passes walk copies.
void append_vformat_in_c_locale(std::string& out, const char* fmt, va_list args) {
    char small[256];
    va_list copy;
    // A va_list that has been walked cannot be walked again, so each vsnprintf call gets its own
    // copy.
    va_copy(copy, args);
    const int needed = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    // A negative result means the text could not be encoded; out is then left as it was.
    if (needed < 0) return;
    // The count leaves out the terminator, so the test must be strict: a text of exactly 256
    // characters would have lost its last one in this buffer.
    if (static_cast<std::size_t>(needed) < sizeof small) {
        out.append(small, static_cast<std::size_t>(needed));
        return;
    }
    const std::size_t at = out.size();
    // vsnprintf also writes a terminator, so one extra byte is made here and cut off again after
    // the second pass.
    out.resize(at + static_cast<std::size_t>(needed) + 1);
    va_copy(copy, args);
    std::vsnprintf(out.data() + at, static_cast<std::size_t>(needed) + 1, fmt, copy);
    va_end(copy);
    out.resize(at + static_cast<std::size_t>(needed));
}

// Narrows the view from both ends without copying, so the result points into the caller's bytes.
// Text of nothing but blanks comes back empty.
std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && mbcs::is_space(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && mbcs::is_space(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Letters of either case go on from 10, so 'z' is 35, the highest digit of base 36. The 99 for
// anything else is above every base that strtol admits and so ends its digit loop.
int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

std::size_t skip_space(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && mbcs::is_space(static_cast<unsigned char>(text[i]))) ++i;
    return i;
}

// The length of the decimal number at the start of text (sign included), or 0.
std::size_t decimal_length(std::string_view text) {
    // For "-1.5e3x" the result is 6, for ".5" it is 2, and for "." or "-" it is 0, since digits
    // counts both sides of the point and at least one is needed.
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < text.size() && is_digit(text[i])) { ++i; ++digits; }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_digit(text[i])) { ++i; ++digits; }
    }
    if (digits == 0) return 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        // The exponent is looked at through a second index, and i moves only once a digit is
        // found. In "2e+" the number therefore ends after the 2 and the length is 1.
        std::size_t e = i + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
        if (e < text.size() && is_digit(text[e])) {
            while (e < text.size() && is_digit(text[e])) ++e;
            i = e;
        }
    }
    return i;
}

// --- Windows C run-time formatting ---

struct Spec {
    std::string flags;
    // Here and for the precision, -1 means not given, which spec_text leaves out; a precision of 0
    // is a real request and is written.
    int width = -1;
    int precision = -1;
    std::string length;  // C form: "", "hh", "h", "l", "ll", "L", "z", "j", "t"
    char conversion = 0;
};

bool has_flag(const Spec& s, char f) { return s.flags.find(f) != std::string::npos; }

// Parses one conversion after its '%'; returns the position after it, or npos.
std::size_t parse_spec(std::string_view fmt, std::size_t i, Spec& spec, va_list* args) {
    while (i < fmt.size() && std::string_view("-+ #0").find(fmt[i]) != std::string_view::npos) {
        spec.flags += fmt[i++];
    }
    if (i < fmt.size() && fmt[i] == '*') {
        // A width given as '*' comes from the argument list ahead of the value itself. A negative
        // one means left-justified in its absolute width, so -8 becomes the '-' flag and 8.
        spec.width = va_arg(*args, int);
        if (spec.width < 0) {
            spec.flags += '-';
            spec.width = -spec.width;
        }
        ++i;
    } else if (i < fmt.size() && is_digit(fmt[i])) {
        spec.width = 0;
        while (i < fmt.size() && is_digit(fmt[i])) spec.width = spec.width * 10 + (fmt[i++] - '0');
    }
    if (i < fmt.size() && fmt[i] == '.') {
        ++i;
        // A point with no digits after it means precision 0. A negative precision from '*' stays
        // negative, and spec_text then drops it, as if none had been given.
        spec.precision = 0;
        if (i < fmt.size() && fmt[i] == '*') {
            spec.precision = va_arg(*args, int);
            ++i;
        } else {
            while (i < fmt.size() && is_digit(fmt[i])) {
                spec.precision = spec.precision * 10 + (fmt[i++] - '0');
            }
        }
    }
    const std::string_view rest = fmt.substr(i);
    // The two-letter lengths must be tried first; otherwise "hhd" would be taken as length "h"
    // with a second 'h' as its conversion.
    if (rest.starts_with("hh") || rest.starts_with("ll")) {
        spec.length = rest.substr(0, 2);
        i += 2;
    }
    else if (!rest.empty() && std::string_view("hlLzjtq").find(rest[0]) != std::string_view::npos) {
        // The length 'q' is stored as "ll", so append_crt_conversion needs no case of its own for
        // it.
        spec.length = rest[0] == 'q' ? "ll" : std::string(1, rest[0]);
        ++i;
    }
    // The format ended before a conversion letter. npos tells vcrt_format to copy the unfinished
    // piece as plain text.
    if (i >= fmt.size()) return std::string_view::npos;
    spec.conversion = fmt[i];
    return i + 1;
}

// Rebuilds the conversion for snprintf, with any '*' already replaced by its number. Without the
// width, '-' and '0' go too, as they only steer padding: "%-10.2e" becomes "%.2e", and
// append_crt_float does the padding itself.
std::string spec_text(const Spec& s, bool with_width) {
    std::string out = "%";
    for (const char f : s.flags) {
        if (with_width || (f != '-' && f != '0')) out += f;
    }
    if (with_width && s.width >= 0) out += std::to_string(s.width);
    if (s.precision >= 0) out += "." + std::to_string(s.precision);
    out += s.length;
    out += s.conversion;
    return out;
}

// The value passes through snprintf's variable arguments, so T must be the very type that the
// length and conversion in spec call for; nothing here converts it.
template <typename T>
void append_one(std::string& out, const std::string& spec, T value) {
    char small[128];
    const int needed = std::snprintf(small, sizeof small, spec.c_str(), value);
    if (needed < 0) return;
    if (static_cast<std::size_t>(needed) < sizeof small) {
        out.append(small, static_cast<std::size_t>(needed));
        return;
    }
    std::string big(static_cast<std::size_t>(needed) + 1, '\0');
    std::snprintf(big.data(), big.size(), spec.c_str(), value);
    out.append(big.data(), static_cast<std::size_t>(needed));
}

// Widens a two-digit exponent to three digits.
void widen_exponent(std::string& number) {
    // "1.5e+05" has two digits after the sign, so one zero goes in and gives "1.5e+005"; "1e+100"
    // stays as it is. A %g result written without an exponent has no 'e' and is not touched.
    const std::size_t e = number.find_first_of("eE");
    if (e == std::string::npos || e + 1 >= number.size()) return;
    const std::size_t digits = e + 2;  // after the sign
    if (number.size() - digits < 3) number.insert(digits, 3 - (number.size() - digits), '0');
}

// The steps must keep this order: format without width, widen the exponent, then pad. For "%10.2e"
// and 1.5 the text grows from "1.50e+00" to "1.50e+000" and gets one blank; padding first would
// have made it 11 characters long.
void append_crt_float(std::string& out, const Spec& spec, long double value, bool is_long) {
    std::string number;
    const std::string text = spec_text(spec, false);
    if (is_long) append_one(number, text, value);
    else append_one(number, text, static_cast<double>(value));
    if (std::isfinite(value)) widen_exponent(number);
    const std::size_t width = spec.width > 0 ? static_cast<std::size_t>(spec.width) : 0;
    if (number.size() < width) {
        const std::size_t pad = width - number.size();
        // The '-' flag wins over '0', and infinities and NaNs are filled with blanks even when '0'
        // was asked for.
        if (has_flag(spec, '-')) {
            number.append(pad, ' ');
        } else if (has_flag(spec, '0') && std::isfinite(value)) {
            // Zeros belong between the sign and the digits: -1500 under "%012.1e" becomes
            // "-0001.5e+003".
            const bool sign = !number.empty() && (number[0] == '-' || number[0] == '+' || number[0] == ' ');
            number.insert(sign ? 1 : 0, pad, '0');
        } else {
            number.insert(0, pad, ' ');
        }
    }
    out += number;
}

// Each case must take from the list exactly the type the caller passed, or every later argument is
// misread. That is why args is a pointer: the list moves on for the next conversion too.
void append_crt_conversion(std::string& out, const Spec& spec, va_list* args) {
    const std::string text = spec_text(spec, true);
    const std::string& len = spec.length;
    switch (spec.conversion) {
    // Arguments of lengths "h" and "hh" arrive promoted to int and so take the last branch; the
    // length kept in text makes snprintf narrow them.
    case 'd': case 'i':
        if (len == "ll") append_one(out, text, va_arg(*args, long long));
        else if (len == "l") append_one(out, text, va_arg(*args, long));
        else if (len == "j") append_one(out, text, va_arg(*args, std::intmax_t));
        else if (len == "z" || len == "t") append_one(out, text, va_arg(*args, std::ptrdiff_t));
        else append_one(out, text, va_arg(*args, int));
        break;
    case 'o': case 'u': case 'x': case 'X':
        if (len == "ll") append_one(out, text, va_arg(*args, unsigned long long));
        else if (len == "l") append_one(out, text, va_arg(*args, unsigned long));
        else if (len == "j") append_one(out, text, va_arg(*args, std::uintmax_t));
        else if (len == "z" || len == "t") append_one(out, text, va_arg(*args, std::size_t));
        else append_one(out, text, va_arg(*args, unsigned));
        break;
    case 'c':
        if (len == "l") append_one(out, text, va_arg(*args, std::wint_t));
        else append_one(out, text, va_arg(*args, int));
        break;
    case 's':
        if (len == "l") {
            append_one(out, text, va_arg(*args, const wchar_t*));
        } else {
            // A null narrow string is replaced by a real text, so width and precision still apply
            // to it: "%.3s" gives "(nu".
            const char* s = va_arg(*args, const char*);
            append_one(out, text, s != nullptr ? s : "(null)");
        }
        break;
    case 'p':
        append_one(out, text, va_arg(*args, void*));
        break;
    case 'e': case 'E': case 'g': case 'G':
        if (len == "L") append_crt_float(out, spec, va_arg(*args, long double), true);
        else append_crt_float(out, spec, va_arg(*args, double), false);
        break;
    // These need no widening: 'f' writes no exponent and 'a' writes a binary one after 'p', so
    // snprintf can do the width as well.
    case 'f': case 'F': case 'a': case 'A':
        if (len == "L") append_one(out, text, va_arg(*args, long double));
        else append_one(out, text, va_arg(*args, double));
        break;
    // The pointer is still taken from the list, so that later conversions read their own
    // arguments.
    case 'n':
        // Writing through an argument is refused, as the Windows run time does.
        (void)va_arg(*args, void*);
        break;
    default:
        // An unknown conversion is written out as text and takes no value from the list.
        out += text;
        break;
    }
}

}  // namespace

void append_vformat(std::string& out, const char* fmt, va_list args) {
    if (fmt == nullptr) return;
    CLocaleScope scope;
    append_vformat_in_c_locale(out, fmt, args);
}

std::string vformat(const char* fmt, va_list args) {
    std::string out;
    append_vformat(out, fmt, args);
    return out;
}

std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string out = vformat(fmt, args);
    va_end(args);
    return out;
}

// Copies the plain stretches and sends each conversion on its own through parse_spec and
// append_crt_conversion, because the exponent has to be changed before the padding. A null format
// gives an empty string.
std::string vcrt_format(const char* fmt, va_list args) {
    std::string out;
    if (fmt == nullptr) return out;
    CLocaleScope scope;
    // One copy serves the whole format, since each conversion carries on where the last one
    // stopped; the caller's list is not moved.
    va_list copy;
    va_copy(copy, args);
    const std::string_view f(fmt);
    std::size_t i = 0;
    while (i < f.size()) {
        const std::size_t percent = f.find('%', i);
        if (percent == std::string_view::npos) {
            out.append(f.substr(i));
            break;
        }
        out.append(f.substr(i, percent - i));
        // "%%" is settled here and takes no argument, so parse_spec never sees it.
        if (percent + 1 < f.size() && f[percent + 1] == '%') {
            out += '%';
            i = percent + 2;
            continue;
        }
        Spec spec;
        const std::size_t next = parse_spec(f, percent + 1, spec, &copy);
        if (next == std::string_view::npos) {
            // A format such as "50%" ends inside a conversion; the rest is kept from its '%' on,
            // giving "50%".
            out.append(f.substr(percent));
            break;
        }
        append_crt_conversion(out, spec, &copy);
        i = next;
    }
    va_end(copy);
    return out;
}

namespace {

// Room for a sign, the digits, the point and a three-digit exponent.
constexpr int kLongestPrecision = 40;
// Most digits that scaled_digits gives: below 10^13 the extended type's 64
// bits leave 20 for the fraction that decides the rounding.
constexpr int kScaledDigits = 13;
// How near half a unit the scaled fraction may come before extended
// precision can no longer tell which way it rounds: the scaling errs by a
// few units of 2^-20, some 300 times less.
constexpr long double kTieBand = 1e-3L;

// 10^k in extended precision for k from -kPowerBias on.
constexpr int kPowerBias = 340;
// Filled once, on first use, with 10^k at index k + kPowerBias. The largest k that scaled_digits
// asks for is 336, from 13 digits of a value near 10^-324, so more digits there would need a wider
// table.
const long double* powers_of_ten() {
    static const auto* table = [] {
        auto* t = new long double[2 * kPowerBias + 1];
        for (int k = -kPowerBias; k <= kPowerBias; ++k) t[k + kPowerBias] = ::powl(10.0L, k);
        return t;
    }();
    return table;
}

// The `count` leading decimal digits of a positive finite value, correctly
// rounded, and its decimal exponent: the value scaled by a power of ten in
// extended precision, whose error is far below what decides the rounding
// except within kTieBand of half a unit, where it gives up (false).
bool scaled_digits(double value, int count, char* kept, int& exponent) {
    // Where long double is no wider than double there are no spare bits to judge the rounding
    // with, so every value is left to append_exact_exponent.
    if constexpr (std::numeric_limits<long double>::digits < 64) {
        return false;
    }
    const long double* power = powers_of_ten();
    long double top = 1.0L;  // 10^count
    for (int i = 0; i < count; ++i) top *= 10.0L;
    int binary = 0;
    std::frexp(value, &binary);
    // log10 of the value lies in [(binary - 1) log10 2, binary log10 2).
    exponent = static_cast<int>(std::floor((binary - 1) * 0.30102999566398119521));
    // Scaling puts the wanted digits before the point. For 1234.5 and three digits the exponent is
    // 3, the power is 10^-1 and scaled is 123.45, which yields 123.
    long double scaled = value * power[count - 1 - exponent + kPowerBias];
    // The estimate rests on the lower end of the value's binary range and can be one too small.
    // For 1000 it gives 2, and three digits then scale to 1000, which has four; with exponent 3
    // they scale to 100.
    if (scaled >= top) {
        ++exponent;
        scaled = value * power[count - 1 - exponent + kPowerBias];
    }
    auto whole = static_cast<std::uint64_t>(scaled);
    const long double fraction = scaled - static_cast<long double>(whole);
    // A fraction of 0.4995 is only 0.0005 from the half, inside the band, so the caller must use a
    // slower but exact way.
    if (std::fabs(fraction - 0.5L) < kTieBand) return false;
    if (fraction > 0.5L) ++whole;
    if (static_cast<long double>(whole) >= top) {
        whole /= 10;  // 9.99.. rounded up: 1.00.. of the next decade
        ++exponent;
    }
    // Digits are split off from the last to the first. kept receives exactly count characters and
    // no terminator.
    for (int i = count - 1; i >= 0; --i) {
        kept[i] = static_cast<char>('0' + whole % 10);
        whole /= 10;
    }
    return true;
}

// The `count` leading decimal digits of a positive normal value, correctly
// rounded (half to even, as printf rounds the exact binary value), and its
// decimal exponent, in integers only: with the value M x 2^E (M of 53 bits)
// and the scale 10^k, M x 10^k fits 128 bits for k up to 22 and the rounding
// is that of a binary shift. False outside that range (values of 10^count
// and more, or far below 1), which the other ways take.
#if defined(__SIZEOF_INT128__)
constexpr int kExactScaleLimit = 22;
constexpr int kExactDigits = 16;  // 10^16 < 2^63: the digits fit 64 bits

bool exact_digits(double value, int count, char* kept, int& exponent) {
    __extension__ using Wide = unsigned __int128;
    static constexpr std::uint64_t kPowers[20] = {
        1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull,
        100000000ull, 1000000000ull, 10000000000ull, 100000000000ull, 1000000000000ull,
        10000000000000ull, 100000000000000ull, 1000000000000000ull, 10000000000000000ull,
        100000000000000000ull, 1000000000000000000ull, 10000000000000000000ull};
    constexpr int kLargestPower = 19;
    constexpr int kFractionBits = 52;
    constexpr int kExponentBias = 1075;  // the value is mantissa x 2^(biased - this)
    // Zero, subnormals, infinities and NaNs are refused, because the leading one bit added to the
    // mantissa below exists only for normal values.
    if (count > kExactDigits || !std::isnormal(value)) return false;
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const int biased = static_cast<int>((bits >> kFractionBits) & 0x7FF);
    const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << kFractionBits) - 1)) |
                                   (std::uint64_t{1} << kFractionBits);
    const int shift = kExponentBias - biased;  // value = mantissa / 2^shift
    // A shift of 128 or more is undefined for a 128-bit integer, and the half computed below needs
    // a shift of at least 1.
    if (shift <= 0 || shift >= 128) return false;
    const int binary = biased - 1022;  // value in [2^(binary-1), 2^binary)
    const std::uint64_t top = kPowers[count];
    exponent = static_cast<int>(std::floor((binary - 1) * 0.30102999566398119521));
    std::uint64_t whole = 0;
    // The second round serves a result that has reached 10^count. With 9.9996 and three digits,
    // scale 2 rounds 999.96 up to 1000; the exponent becomes 1, scale 1 rounds 99.996 to 100, and
    // the digits are "100".
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int scale = count - 1 - exponent;
        if (scale < 0 || scale > kExactScaleLimit) return false;
        // The table ends at 10^19, so a scale of 20 to 22 is applied in two multiplications, both
        // in 128 bits.
        Wide n = static_cast<Wide>(mantissa) * kPowers[std::min(scale, kLargestPower)];
        if (scale > kLargestPower) n *= kPowers[scale - kLargestPower];
        const Wide quotient = n >> shift;
        const Wide rest = n - (quotient << shift);
        const Wide half = Wide{1} << (shift - 1);
        Wide rounded = quotient;
        // An exact half goes to the even neighbour: 0.125 to two digits is 12.5 after scaling and
        // stays 12, while 3.5 to one digit becomes 4.
        if (rest > half || (rest == half && (quotient & 1) != 0)) ++rounded;
        if (rounded < top) {
            whole = static_cast<std::uint64_t>(rounded);
            break;
        }
        ++exponent;  // a decade more: 9.99.. rounded up, or the estimate one low
        if (attempt == 1) return false;
    }
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    int i = count;
    while (i >= 2) {
        // Two digits are taken per division; a pair's characters start at twice its value, so 42
        // is found at 84 and 85.
        const auto pair = static_cast<std::size_t>(whole % 100) * 2;
        whole /= 100;
        kept[--i] = kPairs[pair + 1];
        kept[--i] = kPairs[pair];
    }
    // An odd count leaves one leading digit, which the pair loop cannot write.
    if (i == 1) kept[0] = static_cast<char>('0' + whole % 10);
    return true;
}
#else
// Without a 128-bit integer this way always declines, and append_crt_exponent goes on to
// scaled_digits.
bool exact_digits(double, int, char*, int&) { return false; }
#endif

void append_exact_exponent(std::string& out, double value, int precision) {
    // At the longest precision of 40 the text needs a sign, a digit, the point, 40 digits and up
    // to five characters of exponent: 48 of these 56. Callers must keep the precision within that
    // limit.
    char text[kLongestPrecision + 16];
    // to_chars rounds as printf does, in no locale at all.
    const auto [end, error] = std::to_chars(text, text + sizeof text, value,
                                            std::chars_format::scientific, precision);
    if (error != std::errc{}) {
        out += crt_format("%.*e", precision, value);
        return;
    }
    const std::size_t length = static_cast<std::size_t>(end - text);
    // Infinities and NaNs have no exponent to widen.
    if (!std::isfinite(value)) {
        out.append(text, length);
        return;
    }
    // A two-digit exponent ("e+05") is widened after its sign ("e+005").
    const std::size_t sign = length - 3;
    // The third character from the end is the sign only when the exponent has two digits. In
    // "1.5e+100" it is the '1', and the text is copied unchanged.
    if (text[sign] == '+' || text[sign] == '-') {
        out.append(text, sign + 1);
        out += '0';
        out.append(text + sign + 1, 2);
    } else {
        out.append(text, length);
    }
}

}  // namespace

// Writes what crt_format gives for "%.*e", trying the cheap ways first: integers in exact_digits,
// then extended precision in scaled_digits, then to_chars. Each of the first two returns false
// when it cannot be sure of the digits, so a new shortcut must do the same.
void append_crt_exponent(std::string& out, double value, int precision) {
    if (precision < 0 || precision > kLongestPrecision) {
        out += crt_format("%.*e", precision, value);
        return;
    }
    // Precisions up to 12 go on to the quick ways, since the digit before the point counts towards
    // the 13.
    if (!std::isfinite(value) || precision + 1 > kScaledDigits) {
        append_exact_exponent(out, value, precision);
        return;
    }
    // signbit also sees the minus of -0.0, which a comparison with zero would miss.
    const bool negative = std::signbit(value);
    const int wanted = precision + 1;
    char kept[kLongestPrecision + 1];
    int exponent = 0;
    // Zero has no leading digit to scale to, so its digits are set directly and the exponent stays
    // 0: precision 2 gives "0.00e+000".
    if (value == 0.0) {
        std::memset(kept, '0', static_cast<std::size_t>(wanted));
    } else if (!exact_digits(std::fabs(value), wanted, kept, exponent) &&
               !scaled_digits(std::fabs(value), wanted, kept, exponent)) {
        append_exact_exponent(out, value, precision);
        return;
    }
    char text[kLongestPrecision + 16];
    char* w = text;
    if (negative) *w++ = '-';
    *w++ = kept[0];
    if (wanted > 1) {
        *w++ = '.';
        std::memcpy(w, kept + 1, static_cast<std::size_t>(wanted - 1));
        w += wanted - 1;
    }
    *w++ = 'e';
    *w++ = exponent < 0 ? '-' : '+';
    // A finite double's decimal exponent lies between -324 and 308, so three digits always hold
    // it.
    const int magnitude = exponent < 0 ? -exponent : exponent;
    *w++ = static_cast<char>('0' + magnitude / 100);
    *w++ = static_cast<char>('0' + magnitude / 10 % 10);
    *w++ = static_cast<char>('0' + magnitude % 10);
    out.append(text, static_cast<std::size_t>(w - text));
}

std::string crt_format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string out = vcrt_format(fmt, args);
    va_end(args);
    return out;
}

LONG strtol(std::string_view text, int base, std::size_t* consumed, bool* out_of_range) {
    // Both results are set before any return, so a caller can rely on them even when no number is
    // found.
    if (consumed != nullptr) *consumed = 0;
    if (out_of_range != nullptr) *out_of_range = false;
    if (base != 0 && (base < 2 || base > 36)) return 0;
    std::size_t i = skip_space(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // The prefix counts only with a hexadecimal digit behind it. "0xg" is therefore read as the
    // number 0 with one character consumed, and the 'x' is left over.
    const bool hex_prefix = i + 2 < text.size() && text[i] == '0' &&
                            (text[i + 1] == 'x' || text[i + 1] == 'X') &&
                            digit_value(text[i + 2]) < 16;
    if ((base == 16 || base == 0) && hex_prefix) {
        i += 2;
        base = 16;
    } else if (base == 0) {
        // With base 0 a leading zero means octal: "010" is 8 and "10" is 10.
        base = i < text.size() && text[i] == '0' ? 8 : 10;
    }
    // The negative side reaches one further than the positive. The minimum is widened before its
    // sign is changed, as its magnitude does not fit a LONG.
    const std::int64_t limit = negative ? -static_cast<std::int64_t>(std::numeric_limits<LONG>::min())
                                        : std::numeric_limits<LONG>::max();
    std::int64_t value = 0;
    bool clipped = false;
    const std::size_t first_digit = i;
    while (i < text.size() && digit_value(text[i]) < base) {
        value = value * base + digit_value(text[i++]);
        // Clipping at each step keeps value far inside 64 bits however many digits follow. The
        // loop still runs to the last digit, so consumed covers the whole number.
        if (value > limit) {
            value = limit;
            clipped = true;
        }
    }
    // Blanks or a sign without digits count as no number, and consumed stays 0.
    if (i == first_digit) return 0;
    if (consumed != nullptr) *consumed = i;
    if (out_of_range != nullptr) *out_of_range = clipped;
    return static_cast<LONG>(negative ? -value : value);
}

// Only decimal text is taken: decimal_length finds no digits in "inf" or "nan" and stops after the
// 0 of "0x10".
double strtod(std::string_view text, std::size_t* consumed, bool* out_of_range) {
    if (consumed != nullptr) *consumed = 0;
    if (out_of_range != nullptr) *out_of_range = false;
    const std::size_t start = skip_space(text);
    const std::size_t length = decimal_length(text.substr(start));
    if (length == 0) return 0.0;
    // The number's text is known to be decimal, which from_chars reads to
    // the same correctly rounded value as strtod; it takes no '+' and leaves
    // values out of range or below the normal ones to strtod, which reports
    // them.
    const char* first = text.data() + start;
    const char* last = first + length;
    if (*first == '+') ++first;
    double quick = 0.0;
    if (const auto [end, error] = std::from_chars(first, last, quick);
        error == std::errc{} && end == last && (quick == 0.0 || std::isnormal(quick))) {
        // start + length covers the blanks and the sign, including a '+' that was stepped over for
        // from_chars.
        if (consumed != nullptr) *consumed = start + length;
        return quick;
    }
    // strtod_l needs a terminated string, which a view does not promise; the copy also ends the
    // text where decimal_length did.
    const std::string number(text.substr(start, length));
    // The library sets errno on failure but does not clear it on success, so an old ERANGE would
    // otherwise be taken for this call's.
    errno = 0;
    const double value = ::strtod_l(number.c_str(), nullptr, c_locale());
    if (errno == ERANGE && out_of_range != nullptr) *out_of_range = true;
    if (consumed != nullptr) *consumed = start + length;
    return value;
}

// The three short forms report nothing: text without a number gives 0, and the integer ones clip a
// value that is too large to the nearest limit.
int atoi(std::string_view text) { return strtol(text, 10); }
LONG atol(std::string_view text) { return strtol(text, 10); }
double atof(std::string_view text) { return strtod(text); }

// Stricter than strtol: apart from blanks at the ends, the whole text must be one number in range.
// "12x", an empty text and a clipped value all give nullopt, as does an invalid base, for which
// consumed stays 0.
std::optional<LONG> parse_long(std::string_view text, int base) {
    text = trim_blanks(text);
    if (text.empty()) return std::nullopt;
    std::size_t consumed = 0;
    bool clipped = false;
    const LONG value = strtol(text, base, &consumed, &clipped);
    if (consumed != text.size() || clipped) return std::nullopt;
    return value;
}

std::optional<int> parse_int(std::string_view text, int base) {
    // The LONG is narrowed to int without a check, which keeps its value only while the two have
    // the same size.
    static_assert(sizeof(int) == sizeof(LONG));
    return parse_long(text, base);
}

std::optional<double> parse_double(std::string_view text) {
    text = trim_blanks(text);
    if (text.empty()) return std::nullopt;
    std::size_t consumed = 0;
    bool range = false;
    const double value = strtod(text, &consumed, &range);
    // Overflow is recognised by the infinite value, so "1e999" is refused, while a number too
    // small to represent, such as "1e-400", is accepted as the value strtod gives.
    if (consumed != text.size() || std::isinf(value)) return std::nullopt;
    return value;
}

}  // namespace platform::numtext
