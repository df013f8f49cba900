// zpklink/nc_replies.h
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "zpklink/frame.h"

// What the NC's replies carry, read out of a received frame: the changed
// values of a poll on the reader's link, the entries of a folder listing and
// the bytes of a file transfer. Every read stays inside the reply as received
// and inside the caller's area, whatever the reply's own counts say.
namespace zpklink::replies {

// The reader's cache: records of 28 bytes from offset 16, one per NC index.
constexpr std::size_t kCacheArea = 13312;
constexpr std::size_t kRecordsAt = 16;
constexpr std::size_t kRecordSize = 28;
constexpr int kNoCachedValue = 1;  // the value must be read directly

// True when a record of the NC index lies inside the cache area.
bool RecordFits(std::int32_t nc_index);

// Copies the value blocks of a poll reply (a count at 32, then per block an
// offset, a length and the bytes) into the cache of kCacheArea bytes. A block
// beyond the cache or the reply ends the blocks.
void ApplyPollBlocks(const frame::Frame& reply, std::size_t reply_size, std::uint8_t* cache);

// The cached value of an NC index into the caller's value of the wanted type:
// the conversion's result, or kNoCachedValue when the record is not valid or
// points outside the cache.
int ReadCachedValue(const std::uint8_t* cache, std::int32_t nc_index, void* value, int type);

// Listing options: which fields follow the name.
constexpr int kListSize = 0x1;
constexpr int kListTime = 0x2;
constexpr int kListFourth = 0x4;
constexpr std::size_t kListingLineMax = 1024;  // a line with its end, as a reader's buffer takes it

// The lines of one listing reply: per entry four zero-terminated texts (name,
// size, date, fourth field); the name and the fields the option asks for, each
// after a tab, and CR LF. False (and no lines) when the area is negative or a
// line would not fit kListingLineMax.
bool ListingLines(const frame::Frame& reply, std::size_t reply_size, int option, std::string& lines);

// The bytes of one transfer reply (a count at 38, the bytes from 40); false
// when the count is negative, above a block of max_block bytes or beyond the reply.
bool TransferBytes(const frame::Frame& reply, std::size_t reply_size, std::size_t max_block,
                   std::span<const std::uint8_t>* bytes);

}  // namespace zpklink::replies
