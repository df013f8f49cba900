// platform/number_text.h
#pragma once
#include <cstdarg>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/export.h"
#include "platform/types.h"

// Numbers as text, always in the C locale ('.' as the decimal point, no digit
// grouping) whatever locale the process runs in: every file, setting and
// label the system writes or reads is in that form.
namespace platform::numtext {

// printf formatting in the C locale.
PLATFORM_API std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
PLATFORM_API std::string vformat(const char* fmt, va_list args);
PLATFORM_API void append_vformat(std::string& out, const char* fmt, va_list args);

// printf formatting as the Windows C run time does it: exponents of %e, %E, %g
// and %G have at least three digits ("1.000000e+000", "1.5e-005"), and field
// widths count the longer text. %n writes nothing.
PLATFORM_API std::string crt_format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
PLATFORM_API std::string vcrt_format(const char* fmt, va_list args);
// Appends what crt_format("%.*e", precision, value) gives, without a format
// to interpret or a string to make: for tables of many numbers.
PLATFORM_API void append_crt_exponent(std::string& out, double value, int precision);

// Strict parsers: the whole text, apart from blanks around it, must be one
// number in range, else there is no result. Integers take an optional sign
// (and "0x" in base 16); doubles are decimal ("1", "-2.5", ".5", "1e-3"),
// never hexadecimal, infinity or NaN. A double too large for the type fails;
// one too small becomes 0 or the nearest subnormal.
PLATFORM_API std::optional<int> parse_int(std::string_view text, int base = 10);
PLATFORM_API std::optional<LONG> parse_long(std::string_view text, int base = 10);
PLATFORM_API std::optional<double> parse_double(std::string_view text);

// Lax forms of the C functions: leading white space, then the longest number
// at the start of the text; 0 when there is none. Integers saturate at the
// limits of their 32-bit type. `consumed` receives the bytes used (0 when no
// number was found), `out_of_range` whether the value was clipped.
PLATFORM_API int atoi(std::string_view text);
PLATFORM_API LONG atol(std::string_view text);
PLATFORM_API double atof(std::string_view text);
PLATFORM_API LONG strtol(std::string_view text, int base, std::size_t* consumed = nullptr,
                         bool* out_of_range = nullptr);
PLATFORM_API double strtod(std::string_view text, std::size_t* consumed = nullptr,
                           bool* out_of_range = nullptr);

}  // namespace platform::numtext
