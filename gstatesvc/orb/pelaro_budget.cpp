// gstatesvc/orb/pelaro_budget.cpp
#include "gstatesvc/orb/pelaro_budget.h"

#include <algorithm>
#include <utility>

namespace pelaro {

// Keeps account of how many bytes each connection's partial message holds and makes room by
// evicting others when the total would pass the limit. Grow charges a holder, Release gives its
// share back, and both eviction and release add to the count that TakeReleased hands out and
// resets. One mutex guards all of it. Lowering the limit evicts nothing by itself; the next real
// growth does.
void PartialBudget::SetLimit(std::size_t limit) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_nLimit = limit;
}

void PartialBudget::SetEvict(Evict evict) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_evict = std::move(evict);
}

bool PartialBudget::Grow(PelaroConnection& holder, std::size_t size) {
    std::lock_guard<std::mutex> lock(m_lock);
    auto mine = m_holders.find(&holder);
    const std::size_t held = mine != m_holders.end() ? mine->second : 0;
    if (size <= held) {
        return true;
    }
    const std::size_t need = size - held;
    m_refused.clear();
    // With a limit of 100, A holding 30 and B 50, A growing to 60 needs 30 more. 80 + 30 is too
    // much, so B is evicted and the total ends at 60.
    while (m_nUsed + need > m_nLimit) {
        // The largest partial message of another connection gives way first:
        // it frees the most for one closed connection.
        auto largest = m_holders.end();
        for (auto it = m_holders.begin(); it != m_holders.end(); ++it) {
            if (it->first == &holder || std::find(m_refused.begin(), m_refused.end(), it->first) != m_refused.end()) {
                continue;
            }
            if (largest == m_holders.end() || it->second > largest->second) {
                largest = it;
            }
        }
        if (largest == m_holders.end() || !m_evict) {
            return false;
        }
        // Runs with m_lock held, so the callback must not call back into this budget. The evicted
        // share is deducted below.
        if (!m_evict(*largest->first)) {
            // Remembering the refusal keeps the loop from asking the same holder forever.
            m_refused.push_back(largest->first);
            continue;
        }
        m_nUsed -= largest->second;
        m_nReleased += largest->second;
        m_holders.erase(largest);
    }
    m_nUsed += need;
    m_nPeak = std::max(m_nPeak, m_nUsed);
    m_holders[&holder] = size;
    return true;
}

void PartialBudget::Release(PelaroConnection& holder) {
    std::lock_guard<std::mutex> lock(m_lock);
    auto mine = m_holders.find(&holder);
    if (mine == m_holders.end()) {
        return;
    }
    m_nUsed -= mine->second;
    m_nReleased += mine->second;
    m_holders.erase(mine);
}

std::size_t PartialBudget::Used() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_nUsed;
}

std::size_t PartialBudget::Peak() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_nPeak;
}

std::size_t PartialBudget::Limit() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_nLimit;
}

std::size_t PartialBudget::TakeReleased() {
    std::lock_guard<std::mutex> lock(m_lock);
    // Reads and zeroes the count under one lock, so no released byte is reported twice.
    return std::exchange(m_nReleased, 0);
}

}  // namespace pelaro
