// platform/string_table.cpp
#include "platform/string_table.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/codec.h"

namespace platform::strings {

namespace {

// Keeps a process-wide list of string tables and looks texts up by module name and id. A table's
// constructor adds it to the list and its destructor takes it out, both under the registry mutex.
// Named lookups hold that mutex and then take the table's own, so code holding a table's mutex
// must not wait for the registry's.
struct Registry {
    std::mutex mutex;
    std::vector<const Table*> tables;  // in the order the modules were loaded
};

Registry& registry() {
    // Never destroyed: modules may unregister while the process exits.
    static Registry* const instance = new Registry;
    return *instance;
}

}  // namespace

Table::Table(std::string_view module, std::initializer_list<std::span<const Entry>> parts)
    : module_(module), parts_(parts) {
    Registry& r = registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    r.tables.push_back(this);
}

Table::~Table() {
    Registry& r = registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    r.tables.erase(std::remove(r.tables.begin(), r.tables.end(), this), r.tables.end());
}

const std::string* Table::find(UINT id) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (const auto it = texts_.find(id); it != texts_.end()) return &it->second;
    for (const auto& part : parts_) {
        for (const Entry& entry : part) {
            // An entry with null text is passed over, so a later entry with the same id can still
            // supply the text.
            if (entry.id != id || entry.text == nullptr) continue;
            // The pointer is used after the mutex is released, so cached texts must not be erased
            // or changed.
            return &texts_.try_emplace(id, codec::to_cp932(reinterpret_cast<const char*>(entry.text))).first->second;
        }
    }
    return nullptr;
}

bool load_string(std::string_view module, UINT id, std::string& cp932) {
    Registry& r = registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    for (auto it = r.tables.rbegin(); it != r.tables.rend(); ++it) {
        if ((*it)->module() != module) continue;
        const std::string* text = (*it)->find(id);
        // An id missing from the newest table of that name ends the search; older namesakes are
        // not tried.
        if (text == nullptr) return false;
        // Copied under the registry lock, which ~Table also needs, so the table cannot go away
        // midway.
        cp932 = *text;
        return true;
    }
    return false;
}

}  // namespace platform::strings
