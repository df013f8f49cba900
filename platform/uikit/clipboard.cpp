// platform/uikit/clipboard.cpp
#include "platform/uikit/clipboard.h"

#include <mutex>

namespace platform::uikit::clipboard {

// Defined out of line so that the class's vtable has one home, in this library.
Provider::~Provider() = default;

namespace {

class LocalStore final : public Provider {
public:
    std::optional<std::string> text() override {
        std::lock_guard lock(m_mutex);
        return m_text;
    }
    void set_text(std::string_view cp932) override {
        std::lock_guard lock(m_mutex);
        m_text = std::string(cp932);
    }
    void clear() {
        std::lock_guard lock(m_mutex);
        m_text.reset();
    }

private:
    std::mutex m_mutex;
    std::optional<std::string> m_text;
};

LocalStore& local_store() {
    // Built on first use, so the store works even when called during static initialisation.
    static LocalStore store;
    return store;
}

Provider* g_provider = nullptr;

Provider& current() { return g_provider != nullptr ? *g_provider : local_store(); }

}  // namespace

// The pointer is stored, not owned: the provider must outlive its installation. A nullptr result
// means the built-in store was active, and passing it back restores that.
Provider* set_provider(Provider* provider) {
    Provider* previous = g_provider;
    g_provider = provider;
    return previous;
}

std::optional<std::string> text() { return current().text(); }

void set_text(std::string_view cp932) { current().set_text(cp932); }

void clear() { local_store().clear(); }

}  // namespace platform::uikit::clipboard
