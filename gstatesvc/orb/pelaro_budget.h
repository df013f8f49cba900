// gstatesvc/orb/pelaro_budget.h
#pragma once
#include "gstatesvc/orb/export.h"

#include <cstddef>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <vector>

class PelaroConnection;

namespace pelaro {

// The room that messages still arriving may take, summed over every
// connection of a server. One connection may hold a partial message up to
// the largest message size; without a common bound, many connections that
// each start a big message and stall could take all the memory there is.
// A connection that needs more than is left makes the largest idle partial
// message give way; when none can, its own growth is refused.
class GSTATEORB_API PartialBudget {
public:
    // Asked, under the budget's lock, to drop a holder's partial message;
    // true when it did (the holder is then closed), false when the holder is
    // busy and keeps it.
    using Evict = std::function<bool(PelaroConnection&)>;

    explicit PartialBudget(std::size_t limit = 0) : m_nLimit(limit) {}
    PartialBudget(const PartialBudget&) = delete;
    PartialBudget& operator=(const PartialBudget&) = delete;

    void SetLimit(std::size_t limit);
    void SetEvict(Evict evict);

    // Raises the holder's share to size bytes (a share never shrinks but by
    // Release); false when no room can be made.
    bool Grow(PelaroConnection& holder, std::size_t size);
    // Gives back everything the holder has.
    void Release(PelaroConnection& holder);

    std::size_t Used() const;
    std::size_t Peak() const;
    std::size_t Limit() const;
    // Bytes given back since the last call: how much the heap may return.
    std::size_t TakeReleased();

private:
    mutable std::mutex m_lock;
    std::size_t m_nLimit;
    std::size_t m_nUsed = 0;
    std::size_t m_nPeak = 0;
    std::size_t m_nReleased = 0;
    Evict m_evict;
    std::unordered_map<PelaroConnection*, std::size_t> m_holders;
    std::vector<PelaroConnection*> m_refused;   // scratch: holders that kept theirs in this Grow
};

}  // namespace pelaro
