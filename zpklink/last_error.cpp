// zpklink/last_error.cpp
#include "zpklink/last_error.h"

#include <unistd.h>

#include <mutex>

namespace zpklink::last_error {
namespace {

// Keeps one process-wide circle of codes under a single mutex. Storing overwrites the oldest slot
// whichever thread filled it, so a busy thread can push out another's code, and that thread's
// lookup then gives 0.
struct Record {
    std::uint32_t thread = 0;
    std::int32_t code = 0;
    bool used = false;
};

struct Ring {
    std::mutex mutex;
    Record records[kRecords];
    int next = 0;
};

Ring& TheRing() {
    static Ring ring;
    return ring;
}

std::uint32_t ThisThread() { return static_cast<std::uint32_t>(::gettid()); }

}  // namespace

void Store(std::int32_t code) {
    Ring& ring = TheRing();
    std::lock_guard<std::mutex> lock(ring.mutex);
    ring.records[ring.next] = Record{ThisThread(), code, true};
    ring.next = (ring.next + 1) % kRecords;
}

std::int32_t Newest() {
    const std::uint32_t self = ThisThread();
    Ring& ring = TheRing();
    std::lock_guard<std::mutex> lock(ring.mutex);
    for (int i = 1; i <= kRecords; ++i) {
        // Adding kRecords keeps the index from going negative: with next at 0, step 1 gives slot
        // 1023.
        const Record& record = ring.records[(ring.next - i + kRecords) % kRecords];
        if (record.used && record.thread == self) return record.code;
    }
    return 0;
}

}  // namespace zpklink::last_error
