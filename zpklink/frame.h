// zpklink/frame.h
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// The frames ZpkLink exchanges with an NC: a little-endian u16 length word L
// (the bytes that follow it), a u16 command code, a 32-byte header and the
// command's parameters. Both sides of the link use this codec: the library
// builds requests and reads replies, an NC (or a simulated one) reads requests
// and builds replies. The codec holds no state of its own.
namespace zpklink::frame {

constexpr std::size_t kRequestArea = 2048;    // room for the largest request
constexpr std::size_t kReplyArea = 32768;     // room for the largest reply
constexpr std::uint16_t kMaxLength = 32766;   // the largest L a reply may carry
constexpr std::size_t kHeaderSize = 32;       // parameters and payloads start here

constexpr std::size_t kOffsetLength = 0;
constexpr std::size_t kOffsetCommand = 2;
constexpr std::size_t kOffsetStatus = 4;      // replies: i32 status

// Typed access to the bytes of one frame. Writes and reads outside the area are
// refused (writes return false, reads give 0), so a short or hostile frame can
// never reach memory beyond it.
class Frame {
public:
    explicit Frame(std::span<std::uint8_t> area) : m_area(area) {}

    std::span<std::uint8_t> bytes() const { return m_area; }
    std::size_t capacity() const { return m_area.size(); }

    // Clears the whole area and writes the length word and the command code.
    void Begin(std::uint16_t command, std::uint16_t length);

    std::uint16_t Length() const { return U16(kOffsetLength); }
    std::uint16_t Command() const { return U16(kOffsetCommand); }
    std::int32_t Status() const { return I32(kOffsetStatus); }
    std::size_t WireSize() const { return std::size_t{Length()} + 2; }

    bool PutU8(std::size_t offset, std::uint8_t value);
    bool PutU16(std::size_t offset, std::uint16_t value);
    bool PutI16(std::size_t offset, std::int16_t value) {
        return PutU16(offset, static_cast<std::uint16_t>(value));
    }
    bool PutI32(std::size_t offset, std::int32_t value);
    bool PutU32(std::size_t offset, std::uint32_t value) {
        return PutI32(offset, static_cast<std::int32_t>(value));
    }
    bool PutBytes(std::size_t offset, const void* data, std::size_t size);
    // A zero-terminated text in a field of field_size bytes; refused (nothing
    // written) when the text and its terminator do not fit the field.
    bool PutText(std::size_t offset, std::string_view text, std::size_t field_size);

    std::uint8_t U8(std::size_t offset) const;
    std::uint16_t U16(std::size_t offset) const;
    std::int16_t I16(std::size_t offset) const { return static_cast<std::int16_t>(U16(offset)); }
    std::int32_t I32(std::size_t offset) const;
    std::uint32_t U32(std::size_t offset) const { return static_cast<std::uint32_t>(I32(offset)); }
    // The bytes [offset, offset + size) when they lie inside the area, else empty.
    std::span<const std::uint8_t> Bytes(std::size_t offset, std::size_t size) const;

private:
    bool Fits(std::size_t offset, std::size_t size) const {
        return offset <= m_area.size() && size <= m_area.size() - offset;
    }
    std::span<std::uint8_t> m_area;
};

// Collects one frame from a byte stream: first the length word, then the rest.
// The caller receives into Want() and reports what arrived with Advance().
class Reader {
public:
    enum class State { Incomplete, Complete, TooLong, TooShort };

    // max_length: the largest L accepted; min_size: the smallest whole frame
    // (length word included) that is accepted.
    Reader(std::span<std::uint8_t> area, std::uint16_t max_length, std::size_t min_size);

    void Reset() { m_received = 0; }
    std::size_t Received() const { return m_received; }
    // Where the next bytes go: the rest of the length word, then the rest of
    // the frame. Empty once the frame is complete or refused.
    std::span<std::uint8_t> Want() const;
    State Advance(std::size_t count);
    State Check() const;

private:
    std::span<std::uint8_t> m_area;
    std::uint16_t m_maxLength;
    std::size_t m_minSize;
    std::size_t m_received = 0;
};

}  // namespace zpklink::frame
