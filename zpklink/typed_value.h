// zpklink/typed_value.h
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

// NC data values in their two forms: the caller's (an integer, a double or a
// record pointing at the caller's text buffer, see zpklink.h) and the frame's
// (the bytes inside a request or reply). Copies and conversions never write
// past the capacity the caller states and always terminate texts.
namespace zpklink::value {

constexpr std::size_t kFrameValueSize = 258;   // room for a value in a write request
constexpr std::size_t kTextBuffer = 256;       // conversions pass through a text of this size

// Parser results, as the parsers report them before they become result codes.
constexpr int kParseOk = 0;
constexpr int kParseTooLong = 150;
constexpr int kParseBadByte = 154;

struct Parsed {
    std::int32_t value = 0;
    bool negative = false;   // a minus sign was read (also for a value of 0)
};

// Decimal digits with an optional sign; blanks and other characters between
// digits are skipped; a control character ends the text.
int ParseDecimal(const char* text, std::size_t count, Parsed* out);
int ParseHex(const char* text, std::size_t count, std::int32_t* out);
int ParseBinary(const char* text, std::size_t count, std::int32_t* out);

// Writes the caller's value of the given type in frame form into out; *size
// receives the bytes it takes. 0, kValueTooLong when it does not fit out, or
// kValueUnknownType.
int ToFrame(int type, const void* value, std::span<std::uint8_t> out, std::size_t* size);

// Stores an NC value (frame form, of nc_type) into the caller's value of
// wanted_type, copying when the types agree (or wanted_type is 0) and
// converting otherwise. 0 or a value result code.
int Store(int nc_type, std::span<const std::uint8_t> frame_value, int wanted_type, void* value);

}  // namespace zpklink::value
