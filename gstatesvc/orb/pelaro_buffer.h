// gstatesvc/orb/pelaro_buffer.h
#pragma once
#include "gstatesvc/orb/export.h"
#include "gstatesvc/orb/pelaro_exception.h"
#include "gstatesvc/orb/pelaro_socket.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class PelaroEnv;

// GIOP message types.
enum PelaroMessageType : std::uint8_t {
    GIOP_Request = 0,
    GIOP_Reply = 1,
    GIOP_CancelRequest = 2,
    GIOP_LocateRequest = 3,
    GIOP_LocateReply = 4,
    GIOP_CloseConnection = 5,
    GIOP_MessageError = 6,
};

constexpr std::size_t kGiopHeaderSize = 12;

// A CDR byte block: written always little-endian, read in either order.
// Alignment counts from the first byte, which is the first byte of the GIOP
// message (or of the encapsulation being read). Writes and reads that fail
// leave a sticky flag, so a caller can write or read a whole header and
// check once.
class GSTATEORB_API PelaroBuffer {
public:
    explicit PelaroBuffer(std::size_t initial_capacity = 1430);
    // A copy of received bytes, positioned at their start, for reading.
    PelaroBuffer(const std::uint8_t* data, std::size_t size);

    // Writing.
    void BeginMessage(std::uint8_t type);
    void WriteOctet(std::uint8_t v);
    void WriteBoolean(bool v) { WriteOctet(v ? 1 : 0); }
    void WriteChar(char v) { WriteOctet(static_cast<std::uint8_t>(v)); }
    void WriteShort(std::int16_t v) { WriteUShort(static_cast<std::uint16_t>(v)); }
    void WriteUShort(std::uint16_t v);
    void WriteLong(std::int32_t v) { WriteULong(static_cast<std::uint32_t>(v)); }
    void WriteULong(std::uint32_t v);
    void WriteString(std::string_view text);
    void WriteOctetSeq(const std::uint8_t* data, std::size_t size);
    void WriteOctetSeq(const std::vector<std::uint8_t>& data) { WriteOctetSeq(data.data(), data.size()); }
    // The inner block, which starts with its own byte-order octet.
    void WriteEncapsulation(const PelaroBuffer& inner);
    void WriteRaw(const void* data, std::size_t size);
    bool WriteFailed() const { return m_bWriteFailed; }
    void RaiseWriteError(PelaroEnv& env, std::uint32_t completed = COMPLETED_MAYBE) const;

    // Reading. Every count and length is checked against the bytes that
    // remain before anything is allocated.
    bool ReadOctet(std::uint8_t& v);
    bool ReadBoolean(bool& v);
    bool ReadChar(char& v);
    bool ReadShort(std::int16_t& v);
    bool ReadUShort(std::uint16_t& v);
    bool ReadLong(std::int32_t& v);
    bool ReadULong(std::uint32_t& v);
    bool ReadString(std::string& text);
    bool ReadOctetSeq(std::vector<std::uint8_t>& data);
    // A sequence count whose elements (each at least min_element_size bytes)
    // can still be in the message.
    bool ReadSequenceLength(std::uint32_t& count, std::size_t min_element_size);
    bool ReadEncapsulation(PelaroBuffer& inner);
    bool Skip(std::size_t size);
    enum class ReadError { None, Marshal, NoMemory };
    ReadError LastReadError() const { return m_eReadError; }
    bool ReadFailed() const { return m_eReadError != ReadError::None; }
    // MARSHAL (or NO_MEMORY) minor -2815 for the first failed read.
    void RaiseReadError(PelaroEnv& env, std::uint32_t completed = COMPLETED_MAYBE) const;

    // The block.
    std::size_t Length() const { return m_data.size(); }
    std::size_t Position() const { return m_nPos; }
    std::size_t Remaining() const { return m_data.size() - m_nPos; }
    void SetPosition(std::size_t pos) { m_nPos = pos <= m_data.size() ? pos : m_data.size(); }
    bool Swapped() const { return m_bSwap; }
    void SetSwapped(bool swap) { m_bSwap = swap; }
    const std::uint8_t* Data() const { return m_data.data(); }
    const std::vector<std::uint8_t>& Bytes() const { return m_data; }
    // Makes the block exactly size bytes long, keeping its start; false when
    // that cannot be allocated.
    bool Resize(std::size_t size);
    // Makes room for capacity bytes without changing the length; false when
    // that cannot be allocated.
    bool Reserve(std::size_t capacity);
    std::size_t Capacity() const { return m_data.capacity(); }
    std::uint8_t* MutableData() { return m_data.data(); }
    void Clear();

    // Fills in the header's size field and sends the whole message.
    bool Send(int fd, pelaro::net::Deadline deadline, int cancel_fd = -1);

private:
    bool Align(std::size_t n);              // writing: pads with zeros
    bool AlignRead(std::size_t n);
    bool Grow(std::size_t extra);
    bool Need(std::size_t n);               // reading: n bytes remain
    bool Fail(ReadError e);
    template <typename T> bool ReadUnsigned(T& v);

    std::vector<std::uint8_t> m_data;
    std::size_t m_nPos = 0;
    bool m_bSwap = false;                   // data in big-endian order
    bool m_bWriteFailed = false;
    ReadError m_eReadError = ReadError::None;
};

// The fixed 12-byte MessageError message.
GSTATEORB_API const PelaroBuffer& pelaro_message_error();
