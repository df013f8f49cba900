// zpklink/nc_replies.cpp
#include "zpklink/nc_replies.h"

#include <algorithm>
#include <string_view>

#include "zpklink/typed_value.h"

namespace zpklink::replies {
namespace {

// Takes apart replies, and the cache they fill, at fixed byte offsets, holding the counts and
// lengths found in the data to the bytes present before copying or viewing. Poll replies are
// copied into the cache block by block; ReadCachedValue later finds a value through its record
// there. Listing and transfer replies are used directly, without the cache.
constexpr std::size_t kPollBlockCount = 32;
constexpr std::size_t kPollBlocks = 34;
constexpr std::uint16_t kValidBits = 0x3;
constexpr std::size_t kValueMax = 260;
constexpr std::size_t kListingArea = 34;
constexpr std::size_t kListingEntries = 40;
constexpr std::size_t kTransferCount = 38;
constexpr std::size_t kTransferBytes = 40;

}  // namespace

bool RecordFits(std::int32_t nc_index) {
    return nc_index >= 0 && kRecordsAt + kRecordSize * static_cast<std::size_t>(nc_index) + kRecordSize <= kCacheArea;
}

void ApplyPollBlocks(const frame::Frame& reply, std::size_t reply_size, std::uint8_t* cache) {
    const std::size_t blocks = reply.U16(kPollBlockCount);
    std::size_t at = kPollBlocks;
    // Each block is a 4 byte header, offset and length, followed by its data: with 10 data bytes
    // the next block starts at 34 + 4 + 10 = 48. A block that would overrun the cache or the reply
    // ends the loop, and earlier ones stay applied.
    for (std::size_t b = 0; b < blocks && at + 4 <= reply_size; ++b) {
        const std::size_t offset = reply.U16(at);
        const std::size_t length = reply.U16(at + 2);
        if (offset + length > kCacheArea || at + 4 + length > reply_size) break;
        std::copy_n(reply.Bytes(at + 4, length).data(), length, cache + offset);
        at += 4 + length;
    }
}

int ReadCachedValue(const std::uint8_t* cache, std::int32_t nc_index, void* value, int type) {
    if (!RecordFits(nc_index)) return kNoCachedValue;
    const std::size_t record = kRecordsAt + kRecordSize * static_cast<std::size_t>(nc_index);
    // The frame view reads the cache; it writes nothing.
    const frame::Frame area(std::span<std::uint8_t>(const_cast<std::uint8_t*>(cache), kCacheArea));
    if ((area.U16(record + 8) & kValidBits) != kValidBits) return kNoCachedValue;
    const std::int32_t offset = area.I32(record + 12);
    const std::int32_t size = area.I32(record + 16);
    // Negative numbers are refused first, since as std::size_t they would turn huge and the sum
    // could wrap.
    if (offset < 0 || size < 0 || static_cast<std::size_t>(size) > kValueMax ||
        static_cast<std::size_t>(offset) + static_cast<std::size_t>(size) > kCacheArea) {
        return kNoCachedValue;
    }
    return value::Store(area.I32(record + 20),
                        std::span<const std::uint8_t>(cache + offset, static_cast<std::size_t>(size)), type, value);
}

bool ListingLines(const frame::Frame& reply, std::size_t reply_size, int option, std::string& lines) {
    lines.clear();
    const int area = reply.I16(kListingArea);
    if (area < 0) return false;
    // The stated length is cut to what arrived: 20 stated bytes in a 50 byte reply end at 50, not
    // 60.
    const std::size_t end = std::min<std::size_t>(kListingEntries + static_cast<std::size_t>(area), reply_size);
    const auto bytes = end > kListingEntries ? reply.Bytes(kListingEntries, end - kListingEntries)
                                             : std::span<const std::uint8_t>{};
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::size_t at = 0;
    while (at < text.size()) {
        std::string_view fields[4];
        for (std::string_view& field : fields) {
            // The last string may lack a terminator, which leaves at one past the end; the clamp
            // then makes the remaining fields empty.
            const std::size_t from = std::min(at, text.size());
            const std::size_t stop = std::min(text.find('\0', from), text.size());
            field = text.substr(from, stop - from);
            at = stop + 1;
        }
        std::string line(fields[0]);
        const int bits[3] = {kListSize, kListTime, kListFourth};
        for (int i = 0; i < 3; ++i) {
            if (option & bits[i]) (line += '\t') += fields[i + 1];
        }
        line += "\r\n";
        // One overlong line fails the whole listing, with nothing kept of the lines before it.
        if (line.size() >= kListingLineMax) {
            lines.clear();
            return false;
        }
        lines += line;
    }
    return true;
}

bool TransferBytes(const frame::Frame& reply, std::size_t reply_size, std::size_t max_block,
                   std::span<const std::uint8_t>* bytes) {
    // bytes is set only on success and points into the reply, so it is valid only as long as that
    // buffer.
    const int count = reply.I16(kTransferCount);
    if (count < 0 || static_cast<std::size_t>(count) > max_block ||
        kTransferBytes + static_cast<std::size_t>(count) > reply_size) {
        return false;
    }
    *bytes = reply.Bytes(kTransferBytes, static_cast<std::size_t>(count));
    return true;
}

}  // namespace zpklink::replies
