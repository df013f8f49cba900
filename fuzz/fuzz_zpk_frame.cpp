// Feeds bytes from an NC through the reply side of the ZpkLink codec: the
// stream reader (length word, then the rest, in chunks of any size) and the
// typed-value store for every type a caller can ask for, with small caller
// buffers whose guard bytes must never change.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "zpklink/frame.h"
#include "zpklink/typed_value.h"
#include "zpklink/zpklink.h"

namespace {

constexpr unsigned char kGuard = 0xA5;

void CheckGuard(const unsigned char* guard, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        if (guard[i] != kGuard) {
            std::abort();
        }
    }
}

void StoreEveryType(int nc_type, std::span<const std::uint8_t> value, int capacity) {
    static const int kWanted[] = {0,
                                  ZPK_TYPE_I8,
                                  ZPK_TYPE_I16,
                                  ZPK_TYPE_I32,
                                  ZPK_TYPE_RAW8,
                                  ZPK_TYPE_DOUBLE,
                                  ZPK_TYPE_TEXT,
                                  ZPK_TYPE_DECIMAL,
                                  ZPK_TYPE_HEX,
                                  ZPK_TYPE_BINARY,
                                  ZPK_TYPE_FORMATTED};
    for (int wanted : kWanted) {
        // Room for the largest plain value, followed by guard bytes.
        unsigned char plain[16 + 16];
        std::memset(plain, kGuard, sizeof plain);
        std::vector<char> text(static_cast<std::size_t>(capacity) + 16, static_cast<char>(kGuard));
        ZpkText t{capacity, text.data()};
        ZpkFormatted f{static_cast<short>(capacity % 12), static_cast<short>(capacity % 5), 3,
                       capacity, text.data()};
        void* target = plain;
        if (wanted >= ZPK_TYPE_TEXT && wanted <= ZPK_TYPE_BINARY) {
            target = &t;
        } else if (wanted == ZPK_TYPE_FORMATTED) {
            target = &f;
        } else if (wanted == 0 && nc_type >= ZPK_TYPE_TEXT) {
            target = nc_type == ZPK_TYPE_FORMATTED ? static_cast<void*>(&f) : static_cast<void*>(&t);
        }
        zpklink::value::Store(nc_type, value, wanted, target);
        CheckGuard(plain + 16, 16);
        CheckGuard(reinterpret_cast<const unsigned char*>(text.data()) + capacity, 16);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    // First two bytes choose the chunk size of the stream and the caller's capacity.
    const std::size_t chunk = 1 + data[0] % 64;
    const int capacity = 1 + data[1] % 40;
    data += 2;
    size -= 2;

    std::vector<std::uint8_t> area(zpklink::frame::kReplyArea);
    zpklink::frame::Reader reader(area, zpklink::frame::kMaxLength, zpklink::frame::kHeaderSize + 2);
    std::size_t used = 0;
    auto state = zpklink::frame::Reader::State::Incomplete;
    while (state == zpklink::frame::Reader::State::Incomplete && used < size) {
        auto want = reader.Want();
        if (want.empty()) {
            break;
        }
        const std::size_t n = std::min({want.size(), chunk, size - used});
        std::memcpy(want.data(), data + used, n);
        used += n;
        state = reader.Advance(n);
    }
    if (state != zpklink::frame::Reader::State::Complete) {
        return 0;
    }

    const zpklink::frame::Frame reply(std::span<std::uint8_t>(area.data(), reader.Received()));
    const int nc_type = reply.U8(zpklink::frame::kHeaderSize) % 24;
    const std::size_t start = zpklink::frame::kHeaderSize + 1;
    if (reply.WireSize() > start) {
        StoreEveryType(nc_type, reply.Bytes(start, reply.WireSize() - start), capacity);
    }
    zpklink::value::Parsed parsed;
    std::int32_t number = 0;
    const auto* text = reinterpret_cast<const char*>(area.data());
    zpklink::value::ParseDecimal(text, reader.Received(), &parsed);
    zpklink::value::ParseHex(text, reader.Received(), &number);
    zpklink::value::ParseBinary(text, reader.Received(), &number);
    return 0;
}
