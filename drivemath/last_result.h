// drivemath/last_result.h
#pragma once
#include <memory>
#include <mutex>

namespace drivemath {

// The last value made for a key, kept for the next call with the same key:
// tables of one length and kind are the common case, and they cost a cosine
// or more per entry to make. Safe to call from several threads; callers
// that miss at the same time each make the value, and the last one made is
// kept.
template <class Key, class Value>
class LastResult {
public:
    template <class Make>
    std::shared_ptr<const Value> Get(const Key& key, Make&& make) {
        {
            std::lock_guard lock(m_mutex);
            if (m_value && m_key == key) {
                return m_value;
            }
        }
        std::shared_ptr<const Value> value = make();
        std::lock_guard lock(m_mutex);
        m_key = key;
        m_value = value;
        return value;
    }

private:
    std::mutex m_mutex;
    Key m_key{};
    std::shared_ptr<const Value> m_value;
};

}  // namespace drivemath
