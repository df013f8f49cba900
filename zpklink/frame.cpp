// zpklink/frame.cpp
#include "zpklink/frame.h"

#include <algorithm>
#include <cstring>

namespace zpklink::frame {

// Encodes and decodes little-endian frame fields and reassembles one frame from a byte stream. The
// field accessors pass through Fits before touching memory and handle multi-byte values byte by
// byte, so host byte order and alignment do not matter. Begin must precede the field writes,
// because it zeroes the area they fill. The only state Reader changes is its count of received
// bytes; Check rereads the length word from the area on every call.
void Frame::Begin(std::uint16_t command, std::uint16_t length) {
    std::fill(m_area.begin(), m_area.end(), std::uint8_t{0});
    PutU16(kOffsetLength, length);
    PutU16(kOffsetCommand, command);
}

bool Frame::PutU8(std::size_t offset, std::uint8_t value) {
    if (!Fits(offset, 1)) return false;
    m_area[offset] = value;
    return true;
}

bool Frame::PutU16(std::size_t offset, std::uint16_t value) {
    if (!Fits(offset, 2)) return false;
    m_area[offset] = static_cast<std::uint8_t>(value & 0xFF);
    m_area[offset + 1] = static_cast<std::uint8_t>(value >> 8);
    return true;
}

bool Frame::PutI32(std::size_t offset, std::int32_t value) {
    if (!Fits(offset, 4)) return false;
    const auto bits = static_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i) {
        m_area[offset + i] = static_cast<std::uint8_t>((bits >> (8 * i)) & 0xFF);
    }
    return true;
}

bool Frame::PutBytes(std::size_t offset, const void* data, std::size_t size) {
    if (!Fits(offset, size)) return false;
    // memcpy must not be given a null pointer even for zero bytes, so an empty write skips it.
    if (size != 0) std::memcpy(m_area.data() + offset, data, size);
    return true;
}

bool Frame::PutText(std::size_t offset, std::string_view text, std::size_t field_size) {
    // The >= reserves the terminator's byte: a 16-byte field takes at most 15 characters.
    if (text.size() >= field_size || !Fits(offset, field_size)) return false;
    std::memcpy(m_area.data() + offset, text.data(), text.size());
    std::fill_n(m_area.begin() + static_cast<std::ptrdiff_t>(offset + text.size()),
                field_size - text.size(), std::uint8_t{0});
    return true;
}

std::uint8_t Frame::U8(std::size_t offset) const { return Fits(offset, 1) ? m_area[offset] : 0; }

std::uint16_t Frame::U16(std::size_t offset) const {
    if (!Fits(offset, 2)) return 0;
    return static_cast<std::uint16_t>(m_area[offset] | (m_area[offset + 1] << 8));
}

std::int32_t Frame::I32(std::size_t offset) const {
    if (!Fits(offset, 4)) return 0;
    std::uint32_t bits = 0;
    // Widening to 32 bits first keeps a top byte of 0x80 or more from being shifted into the sign
    // bit of an int.
    for (std::size_t i = 0; i < 4; ++i) bits |= std::uint32_t{m_area[offset + i]} << (8 * i);
    return static_cast<std::int32_t>(bits);
}

std::span<const std::uint8_t> Frame::Bytes(std::size_t offset, std::size_t size) const {
    if (!Fits(offset, size)) return {};
    return std::span<const std::uint8_t>(m_area.data() + offset, size);
}

// The length limit is clamped so that L + 2 always fits the area: 32768 bytes allow at most 32766.
Reader::Reader(std::span<std::uint8_t> area, std::uint16_t max_length, std::size_t min_size)
    : m_area(area),
      m_maxLength(static_cast<std::uint16_t>(
          std::min<std::size_t>(max_length, area.size() < 2 ? 0 : area.size() - 2))),
      m_minSize(std::max<std::size_t>(min_size, 2)) {}

Reader::State Reader::Check() const {
    if (m_received < 2) return State::Incomplete;
    const std::size_t length = Frame(m_area).Length();
    // Limits are tested before completeness, so a bad length is refused as soon as its two bytes
    // are in.
    if (length > m_maxLength) return State::TooLong;
    if (length + 2 < m_minSize) return State::TooShort;
    return m_received >= length + 2 ? State::Complete : State::Incomplete;
}

std::span<std::uint8_t> Reader::Want() const {
    if (m_received < 2) return m_area.subspan(m_received, 2 - m_received);
    if (Check() != State::Incomplete) return {};
    const std::size_t total = std::size_t{Frame(m_area).Length()} + 2;
    // Ends at this frame's last byte, leaving the next frame's bytes to the caller.
    return m_area.subspan(m_received, total - m_received);
}

Reader::State Reader::Advance(std::size_t count) {
    m_received += std::min(count, m_area.size() - m_received);
    return Check();
}

}  // namespace zpklink::frame
