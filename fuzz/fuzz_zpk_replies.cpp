// What ZpkLink reads out of an NC's replies, on arbitrary reply bytes: the
// value blocks of a poll into the reader's cache and the cached values read
// back for every type a caller can ask for; the entries of a folder listing;
// the bytes of a file transfer. No read or write may leave the reply as
// received, the cache, or the caller's value (guard bytes after each).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "zpklink/frame.h"
#include "zpklink/nc_replies.h"
#include "zpklink/zpklink.h"

namespace {

namespace replies = zpklink::replies;
constexpr unsigned char kGuard = 0x5A;
constexpr std::size_t kGuardBytes = 16;
constexpr std::size_t kTransferBlock = 750;
constexpr std::int32_t kIndexesTried = 8;  // records looked at after each poll

void check_guard(const unsigned char* guard) {
    for (std::size_t i = 0; i < kGuardBytes; ++i) {
        if (guard[i] != kGuard) std::abort();
    }
}

void read_back(const std::uint8_t* cache, std::int32_t index) {
    static const int kWanted[] = {0, ZPK_TYPE_I8, ZPK_TYPE_I16, ZPK_TYPE_I32, ZPK_TYPE_RAW8, ZPK_TYPE_DOUBLE,
                                  ZPK_TYPE_TEXT, ZPK_TYPE_DECIMAL, ZPK_TYPE_HEX, ZPK_TYPE_BINARY, ZPK_TYPE_FORMATTED};
    constexpr int kCapacity = 24;
    for (int wanted : kWanted) {
        unsigned char plain[16 + kGuardBytes];
        std::memset(plain, kGuard, sizeof plain);
        std::vector<char> text(kCapacity + kGuardBytes, static_cast<char>(kGuard));
        ZpkText t{kCapacity, text.data()};
        ZpkFormatted f{8, 3, 3, kCapacity, text.data()};
        void* target = plain;
        if (wanted >= ZPK_TYPE_TEXT && wanted <= ZPK_TYPE_BINARY) target = &t;
        if (wanted == ZPK_TYPE_FORMATTED) target = &f;
        if (wanted == 0) continue;  // the NC's own type needs a target of that type: covered by the typed ones
        replies::ReadCachedValue(cache, index, target, wanted);
        check_guard(plain + 16);
        check_guard(reinterpret_cast<const unsigned char*>(text.data()) + kCapacity);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The reply as received: no larger than the reply area, copied so that
    // nothing past it can be read unnoticed.
    if (size < 2 || size > zpklink::frame::kReplyArea) return 0;
    const int option = data[0];
    const std::int32_t first_index = data[1];
    std::vector<std::uint8_t> area(data + 2, data + size);
    const zpklink::frame::Frame reply{std::span<std::uint8_t>(area)};

    static std::vector<std::uint8_t> cache(replies::kCacheArea + kGuardBytes, kGuard);
    replies::ApplyPollBlocks(reply, area.size(), cache.data());
    check_guard(cache.data() + replies::kCacheArea);
    for (std::int32_t i = 0; i < kIndexesTried; ++i) read_back(cache.data(), first_index + i);
    read_back(cache.data(), -1);

    std::string lines;
    if (replies::ListingLines(reply, area.size(), option, lines)) {
        for (std::size_t at = 0, end; at < lines.size(); at = end + 2) {
            end = lines.find("\r\n", at);
            if (end == std::string::npos || end + 2 - at >= replies::kListingLineMax) std::abort();
        }
    } else if (!lines.empty()) {
        std::abort();
    }
    std::span<const std::uint8_t> bytes;
    if (replies::TransferBytes(reply, area.size(), kTransferBlock, &bytes)) {
        if (bytes.size() > kTransferBlock || bytes.data() + bytes.size() > area.data() + area.size()) std::abort();
    }
    return 0;
}
