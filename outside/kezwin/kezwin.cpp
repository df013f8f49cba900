// outside/kezwin/kezwin.cpp
#include "outside/kezwin/kezwin.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "outside/kezcfg/kezcfg.h"
#include "platform/message_box.h"
#include "platform/named_objects.h"

extern char** environ;

namespace {

// A mutex handle: a named mutex of its own, or a member of a mutex group.
// Names of the form "<n>.<k>" (n a decimal number, k from 0 to 511, the
// names of the modal-data areas' item mutexes) are member k of the group
// "<n>": the 512 mutexes of one area then take one descriptor, not 512.
struct MutexEntry {
    HANDLE handle = nullptr;
    std::shared_ptr<platform::named::MutexGroup> group;
    std::size_t member = 0;
};

class MutexTable {
public:
    KezMutex Add(MutexEntry entry) {
        std::lock_guard<std::mutex> lock(m_lock);
        const KezMutex id = m_next++;
        m_entries.emplace(id, std::move(entry));
        return id;
    }
    std::optional<MutexEntry> Find(KezMutex id) {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_entries.find(id);
        if (it == m_entries.end()) return std::nullopt;
        return it->second;
    }
    std::optional<MutexEntry> Remove(KezMutex id) {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_entries.find(id);
        if (it == m_entries.end()) return std::nullopt;
        MutexEntry entry = std::move(it->second);
        m_entries.erase(it);
        return entry;
    }
    // The group of that name, shared by every handle of this process to it.
    std::shared_ptr<platform::named::MutexGroup> Group(const std::string& name, bool& created) {
        std::lock_guard<std::mutex> lock(m_lock);
        created = false;
        if (auto group = m_groups[name].lock()) return group;
        std::error_code error;
        std::shared_ptr<platform::named::MutexGroup> group =
            platform::named::MutexGroup::create(name, kKezGroupMembers, created, error);
        if (group) m_groups[name] = group;
        return group;
    }

private:
    std::mutex m_lock;
    KezMutex m_next = 1;   // never reused
    std::map<KezMutex, MutexEntry> m_entries;
    std::map<std::string, std::weak_ptr<platform::named::MutexGroup>> m_groups;
};

MutexTable& mutex_table() {
    static auto* table = new MutexTable;   // lives as long as any handle may
    return *table;
}

// "<n>.<k>" with n a signed decimal and k from 0 to kKezGroupMembers - 1.
bool group_member_name(const std::string& name, std::string& group, std::size_t& member) {
    const std::size_t dot = name.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 >= name.size()) return false;
    auto decimal = [](const std::string& text, bool sign) {
        std::size_t i = sign && text[0] == '-' ? 1 : 0;
        if (i >= text.size() || text.size() - i > 10) return false;
        for (; i < text.size(); ++i) {
            if (text[i] < '0' || text[i] > '9') return false;
        }
        return true;
    };
    const std::string n = name.substr(0, dot);
    const std::string k = name.substr(dot + 1);
    if (!decimal(n, true) || !decimal(k, false)) return false;
    const unsigned long index = std::strtoul(k.c_str(), nullptr, 10);
    if (index >= kKezGroupMembers || k != std::to_string(index)) return false;
    group = n + ".items";
    member = index;
    return true;
}

// The system's shutdown: only when the configuration allows it, and only
// through a fixed command line.
int system_shutdown(int mode) {
    if (!kezcfg::shutdown_allowed()) return -1;
    if (mode != 0 && mode != 1) return -1;
    char program[] = "systemctl";
    char poweroff[] = "poweroff";
    char reboot[] = "reboot";
    char* argv[] = {program, mode == 0 ? poweroff : reboot, nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : -1;
}

std::mutex g_actionLock;
kezwin::ShutdownAction g_action;

}  // namespace

KezMutex KezWinCreateMutex(const char* name, int initially_owned) {
    MutexEntry entry;
    std::string group;
    if (name != nullptr && group_member_name(name, group, entry.member)) {
        bool created = false;
        entry.group = mutex_table().Group(group, created);
        if (!entry.group) return kKezNoMutex;
        // As with a mutex of its own: initial ownership only for its creator.
        if (created && initially_owned) entry.group->wait(entry.member, 0);
    } else {
        entry.handle = CreateMutex(nullptr, initially_owned ? TRUE : FALSE, name);
        if (entry.handle == nullptr) return kKezNoMutex;
    }
    return mutex_table().Add(std::move(entry));
}

int KezWinCloseMutex(KezMutex mutex) {
    std::optional<MutexEntry> entry = mutex_table().Remove(mutex);
    if (!entry) return -1;
    if (entry->handle != nullptr) return CloseHandle(entry->handle) ? 0 : -1;
    return 0;   // the group closes with its last handle
}

int KezWinWaitMutex(KezMutex mutex, std::uint32_t timeout_ms) {
    std::optional<MutexEntry> entry = mutex_table().Find(mutex);
    if (!entry) return -1;
    DWORD result = WAIT_FAILED;
    if (entry->handle != nullptr) {
        result = WaitForSingleObject(entry->handle, timeout_ms);
    } else {
        switch (entry->group->wait(entry->member, timeout_ms)) {
        case platform::named::WaitResult::signalled: result = WAIT_OBJECT_0; break;
        case platform::named::WaitResult::abandoned: result = WAIT_ABANDONED; break;
        case platform::named::WaitResult::timeout: result = WAIT_TIMEOUT; break;
        default: break;
        }
    }
    switch (result) {
    case WAIT_OBJECT_0:
    case WAIT_ABANDONED: return 0;
    case WAIT_TIMEOUT: return 1;
    default: return -1;
    }
}

int KezWinReleaseMutex(KezMutex mutex) {
    std::optional<MutexEntry> entry = mutex_table().Find(mutex);
    if (!entry) return -1;
    if (entry->handle != nullptr) return ReleaseMutex(entry->handle) ? 0 : -1;
    return entry->group->release(entry->member) ? 0 : -1;
}

int KezWinMessageBox(void* owner, const char* text, const char* caption, unsigned style) {
    platform::message_box::Box box;
    box.text = text != nullptr ? text : "";
    box.caption = caption != nullptr ? caption : "";
    box.style = style;
    box.owner = static_cast<HWND>(owner);
    return platform::message_box::show(std::move(box));
}

int KezWinShutdownPc(int mode) {
    kezwin::ShutdownAction action;
    {
        std::lock_guard<std::mutex> lock(g_actionLock);
        action = g_action;
    }
    return action ? action(mode) : system_shutdown(mode);
}

namespace kezwin {

ShutdownAction set_shutdown_action(ShutdownAction action) {
    std::lock_guard<std::mutex> lock(g_actionLock);
    ShutdownAction old = std::move(g_action);
    g_action = std::move(action);
    return old;
}

}  // namespace kezwin
