// host/shell/recent_file_list.cpp
#include "host/shell/recent_file_list.h"

#include <algorithm>

#include "platform/profile.h"

namespace shell {

namespace {

// Keeps a fixed number of path slots in memory and copies them from and to numbered keys of a
// profile section. Unused slots stay in the list as empty strings, so its size does not change
// after construction. Changes made by adding a path reach the profile only when the list is saved.
constexpr const char* kSection = "Recent File List";
constexpr int kPathBytes = 1024;

CString key_of(int index) {
    CString key;
    key.Format("File%d", index + 1);
    return key;
}

}  // namespace

RecentFileList::RecentFileList(int size) : m_Entries(static_cast<size_t>(std::max(size, 0))) {}

void RecentFileList::Load(const CString& profile) {
    for (int i = 0; i < GetSize(); ++i) {
        char buffer[kPathBytes] = {};
        GetPrivateProfileString(kSection, key_of(i), "", buffer, sizeof buffer, profile);
        m_Entries[static_cast<size_t>(i)] = buffer;
    }
}

void RecentFileList::Save(const CString& profile) const {
    for (int i = 0; i < GetSize(); ++i) {
        const CString& entry = m_Entries[static_cast<size_t>(i)];
        // A null value deletes the key, where an empty string would leave it behind with no text.
        WritePrivateProfileString(kSection, key_of(i), entry.IsEmpty() ? nullptr : static_cast<const char*>(entry),
                                  profile);
    }
}

void RecentFileList::Add(const CString& path) {
    if (m_Entries.empty() || path.IsEmpty()) return;
    auto same = std::find_if(m_Entries.begin(), m_Entries.end(), [&](const CString& e) { return e.Compare(path) == 0; });
    // The entry of the same path, or else the oldest, makes room at the head.
    if (same == m_Entries.end()) same = m_Entries.end() - 1;
    // Only the slots up to the match shift: adding C to A, B, C, D gives C, A, B, D, while adding
    // E gives E, A, B, C.
    std::rotate(m_Entries.begin(), same, same + 1);
    m_Entries.front() = path;
}

}  // namespace shell
