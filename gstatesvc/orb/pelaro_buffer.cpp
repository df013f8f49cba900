// gstatesvc/orb/pelaro_buffer.cpp
#include "gstatesvc/orb/pelaro_buffer.h"

#include "gstatesvc/orb/pelaro_env.h"

#include <cstring>
#include <new>

// Builds and parses messages in one growing byte vector: writes append at the end, reads advance
// m_nPos. Numbers are written little-endian and padded to their size, counted from the start of
// the buffer. Failures are latched rather than thrown, so a caller can run a series of writes or
// reads and check once at the end. A message starts with BeginMessage, which clears the buffer and
// writes the header, and Send fills in its size last.
PelaroBuffer::PelaroBuffer(std::size_t initial_capacity) {
    try {
        m_data.reserve(initial_capacity);
    } catch (const std::bad_alloc&) {
        m_bWriteFailed = true;
    }
}

PelaroBuffer::PelaroBuffer(const std::uint8_t* data, std::size_t size) {
    try {
        m_data.assign(data, data + size);
    } catch (const std::bad_alloc&) {
        m_eReadError = ReadError::NoMemory;
    }
}

// Drops both latched errors and the byte order along with the contents. The vector keeps its
// capacity for the next message.
void PelaroBuffer::Clear() {
    m_data.clear();
    m_nPos = 0;
    m_bSwap = false;
    m_bWriteFailed = false;
    m_eReadError = ReadError::None;
}

// Reports lack of memory only through its result; neither error latch is set, so the caller must
// check.
bool PelaroBuffer::Resize(std::size_t size) {
    try {
        m_data.resize(size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Shrinking may cut off bytes already read; the position must stay within the data for
    // Remaining to hold.
    if (m_nPos > size) {
        m_nPos = size;
    }
    return true;
}

bool PelaroBuffer::Reserve(std::size_t capacity) {
    try {
        m_data.reserve(capacity);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Grows by 4 KiB while small, then doubles, so long messages are copied
// only a few times.
bool PelaroBuffer::Grow(std::size_t extra) {
    if (m_bWriteFailed) {
        return false;
    }
    const std::size_t needed = m_data.size() + extra;
    if (needed <= m_data.capacity()) {
        return true;
    }
    std::size_t capacity = m_data.capacity();
    while (capacity < needed) {
        // For 5000 bytes from an empty buffer, capacity goes from 0 to 4096, then doubles to 8192.
        capacity = capacity <= 4095 ? capacity + 4096 : capacity * 2;
    }
    try {
        m_data.reserve(capacity);
    } catch (const std::bad_alloc&) {
        // From here on every Grow fails, so later values cannot be appended behind a gap.
        m_bWriteFailed = true;
        return false;
    }
    return true;
}

bool PelaroBuffer::Align(std::size_t n) {
    // At size 13 with n = 4 the pad is 3, giving 16. At size 16 the inner term is 4, and the outer
    // modulo turns it into 0.
    const std::size_t pad = (n - m_data.size() % n) % n;
    if (!Grow(pad)) {
        return false;
    }
    m_data.insert(m_data.end(), pad, 0);
    return true;
}

void PelaroBuffer::WriteRaw(const void* data, std::size_t size) {
    if (!Grow(size)) {
        return;
    }
    const auto* p = static_cast<const std::uint8_t*>(data);
    // Grow has already reserved the room, so this insert does not allocate.
    m_data.insert(m_data.end(), p, p + size);
}

void PelaroBuffer::BeginMessage(std::uint8_t type) {
    Clear();
    // The octet before type is 1 to match the little-endian writes. The last four stay zero until
    // Send stores the body size there.
    const std::uint8_t header[kGiopHeaderSize] = {'G', 'I', 'O', 'P', 1, 0, 1, type, 0, 0, 0, 0};
    WriteRaw(header, sizeof header);
}

void PelaroBuffer::WriteOctet(std::uint8_t v) { WriteRaw(&v, 1); }

void PelaroBuffer::WriteUShort(std::uint16_t v) {
    if (!Align(2)) {
        return;
    }
    // Shifting the bytes out makes the result independent of the host's byte order.
    const std::uint8_t b[2] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
    WriteRaw(b, 2);
}

void PelaroBuffer::WriteULong(std::uint32_t v) {
    if (!Align(4)) {
        return;
    }
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    WriteRaw(b, 4);
}

void PelaroBuffer::WriteString(std::string_view text) {
    // The length includes the closing NUL, so an empty string is sent with length 1.
    WriteULong(static_cast<std::uint32_t>(text.size() + 1));
    if (!Grow(text.size() + 1)) {
        return;
    }
    WriteRaw(text.data(), text.size());
    WriteOctet(0);
}

void PelaroBuffer::WriteOctetSeq(const std::uint8_t* data, std::size_t size) {
    WriteULong(static_cast<std::uint32_t>(size));
    if (Grow(size)) {   // one capacity check for the whole sequence
        WriteRaw(data, size);
    }
}

// inner is written as a buffer of its own because alignment inside it counts from its own start.
// Its write failure is taken over here, so a truncated part is not sent as whole.
void PelaroBuffer::WriteEncapsulation(const PelaroBuffer& inner) {
    if (inner.WriteFailed()) {
        m_bWriteFailed = true;
        return;
    }
    WriteOctetSeq(inner.Data(), inner.Length());
}

void PelaroBuffer::RaiseWriteError(PelaroEnv& env, std::uint32_t completed) const {
    env.RaiseSystem(PelaroSystemKind::NO_MEMORY, pelaro::kMinorWriteGrow, completed);
}

bool PelaroBuffer::Fail(ReadError e) {
    // Only the first error is kept, since later ones merely follow from it.
    if (m_eReadError == ReadError::None) {
        m_eReadError = e;
    }
    return false;
}

// Gate for the reads: after an error it refuses even a length of 0, so nothing more is taken from
// a broken message.
bool PelaroBuffer::Need(std::size_t n) {
    if (m_eReadError != ReadError::None) {
        return false;
    }
    if (n > Remaining()) {
        return Fail(ReadError::Marshal);
    }
    return true;
}

bool PelaroBuffer::AlignRead(std::size_t n) {
    const std::size_t pad = (n - m_nPos % n) % n;
    if (!Need(pad)) {
        return false;
    }
    m_nPos += pad;
    return true;
}

bool PelaroBuffer::Skip(std::size_t size) {
    if (!Need(size)) {
        return false;
    }
    m_nPos += size;
    return true;
}

template <typename T>
bool PelaroBuffer::ReadUnsigned(T& v) {
    if (!AlignRead(sizeof(T)) || !Need(sizeof(T))) {
        return false;
    }
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        // Bytes 12 34 (hex) read as a 16-bit value give 0x3412 normally and 0x1234 when swapped,
        // as the first byte then gets the highest shift.
        const std::size_t byte = m_bSwap ? sizeof(T) - 1 - i : i;
        value = static_cast<T>(value | static_cast<T>(static_cast<T>(m_data[m_nPos + i]) << (8 * byte)));
    }
    m_nPos += sizeof(T);
    // v is assigned only after a full read, so a failed one leaves the caller's value as it was.
    v = value;
    return true;
}

bool PelaroBuffer::ReadOctet(std::uint8_t& v) {
    if (!Need(1)) {
        return false;
    }
    v = m_data[m_nPos++];
    return true;
}

bool PelaroBuffer::ReadBoolean(bool& v) {
    std::uint8_t octet = 0;
    if (!ReadOctet(octet)) {
        return false;
    }
    // Only 1 counts as true; other octets read as false without an error.
    v = octet == 1;
    return true;
}

bool PelaroBuffer::ReadChar(char& v) {
    std::uint8_t octet = 0;
    if (!ReadOctet(octet)) {
        return false;
    }
    v = static_cast<char>(octet);
    return true;
}

bool PelaroBuffer::ReadUShort(std::uint16_t& v) { return ReadUnsigned(v); }
bool PelaroBuffer::ReadULong(std::uint32_t& v) { return ReadUnsigned(v); }

bool PelaroBuffer::ReadShort(std::int16_t& v) {
    std::uint16_t u = 0;
    if (!ReadUnsigned(u)) {
        return false;
    }
    v = static_cast<std::int16_t>(u);
    return true;
}

bool PelaroBuffer::ReadLong(std::int32_t& v) {
    std::uint32_t u = 0;
    if (!ReadUnsigned(u)) {
        return false;
    }
    v = static_cast<std::int32_t>(u);
    return true;
}

bool PelaroBuffer::ReadSequenceLength(std::uint32_t& count, std::size_t min_element_size) {
    std::uint32_t n = 0;
    if (!ReadULong(n)) {
        return false;
    }
    // Multiplied in 64 bits: 0x40000000 elements of 4 bytes would wrap to 0 in 32 bits and pass
    // the check. Refusing here keeps a false count from causing a huge allocation.
    const std::uint64_t bytes = static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(min_element_size);
    if (bytes > Remaining()) {
        return Fail(ReadError::Marshal);
    }
    count = n;
    return true;
}

bool PelaroBuffer::ReadString(std::string& text) {
    std::uint32_t length = 0;
    if (!ReadULong(length)) {
        return false;
    }
    // The length counts the NUL, which must lie inside the message.
    if (length == 0 || length > Remaining() || m_data[m_nPos + length - 1] != 0) {
        return Fail(ReadError::Marshal);
    }
    try {
        // Leaves out the NUL: a length of 3 gives two characters, while m_nPos below moves on by
        // all 3.
        text.assign(reinterpret_cast<const char*>(&m_data[m_nPos]), length - 1);
    } catch (const std::bad_alloc&) {
        return Fail(ReadError::NoMemory);
    }
    m_nPos += length;
    return true;
}

bool PelaroBuffer::ReadOctetSeq(std::vector<std::uint8_t>& data) {
    std::uint32_t count = 0;
    if (!ReadSequenceLength(count, 1)) {
        return false;
    }
    try {
        data.assign(m_data.begin() + static_cast<std::ptrdiff_t>(m_nPos),
                    m_data.begin() + static_cast<std::ptrdiff_t>(m_nPos + count));
    } catch (const std::bad_alloc&) {
        return Fail(ReadError::NoMemory);
    }
    m_nPos += count;
    return true;
}

bool PelaroBuffer::ReadEncapsulation(PelaroBuffer& inner) {
    std::uint32_t length = 0;
    if (!ReadSequenceLength(length, 1)) {
        return false;
    }
    if (length == 0) {
        return Fail(ReadError::Marshal);   // not even a byte-order octet
    }
    // Resets the position and byte order left from earlier use, so inner can be used again.
    inner.Clear();
    if (!inner.Resize(length)) {
        return Fail(ReadError::NoMemory);
    }
    std::memcpy(inner.MutableData(), &m_data[m_nPos], length);
    m_nPos += length;
    std::uint8_t order = 1;
    // The order octet stays in inner and reading goes on at position 1, which keeps alignment
    // counted from the start of the encapsulation. Its byte order may differ from that of the
    // outer message.
    inner.ReadOctet(order);
    inner.SetSwapped(order != 1);
    return true;
}

void PelaroBuffer::RaiseReadError(PelaroEnv& env, std::uint32_t completed) const {
    // Everything but NoMemory becomes MARSHAL, even no error at all, so callers test ReadFailed
    // first.
    const auto kind = m_eReadError == ReadError::NoMemory ? PelaroSystemKind::NO_MEMORY
                                                          : PelaroSystemKind::MARSHAL;
    env.RaiseSystem(kind, pelaro::kMinorReadValue, completed);
}

bool PelaroBuffer::Send(int fd, pelaro::net::Deadline deadline, int cancel_fd) {
    if (m_bWriteFailed || m_data.size() < kGiopHeaderSize) {
        return false;
    }
    // The size field excludes the header: 40 bytes in all give 28, stored as 1C 00 00 00 (hex)
    // from index 8.
    const auto size = static_cast<std::uint32_t>(m_data.size() - kGiopHeaderSize);
    for (int i = 0; i < 4; ++i) {
        m_data[8 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    }
    return pelaro::net::send_all(fd, m_data.data(), m_data.size(), deadline, cancel_fd) ==
           pelaro::net::IoResult::Ok;
}

// Built once on first use and then shared. It has no body, so the zero size written by
// BeginMessage is already right.
const PelaroBuffer& pelaro_message_error() {
    static const PelaroBuffer message = [] {
        PelaroBuffer b(kGiopHeaderSize);
        b.BeginMessage(GIOP_MessageError);
        return b;
    }();
    return message;
}
