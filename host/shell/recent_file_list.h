// host/shell/recent_file_list.h
#pragma once
#include <vector>

#include "host/model/export.h"
#include "platform/string.h"

namespace shell {

// The program's list of recently opened files, kept in the settings profile
// under [Recent File List] File1 .. FileN, newest first. The menus show no
// items of it; the program opens a file named on its command line into it.
class AXIOTUNE_API RecentFileList {
public:
    explicit RecentFileList(int size);

    // Reads the entries of the profile; missing keys leave empty entries.
    void Load(const CString& profile);
    // Writes the entries that are not empty and removes the keys of the
    // empty ones.
    void Save(const CString& profile) const;
    // Puts the path at the head; an entry of the same path moves there, and
    // the oldest entry falls off a full list.
    void Add(const CString& path);

    int GetSize() const { return static_cast<int>(m_Entries.size()); }
    const CString& operator[](int index) const { return m_Entries[static_cast<size_t>(index)]; }

private:
    std::vector<CString> m_Entries;
};

// The length of the list the program keeps.
constexpr int kRecentFileCount = 4;

}  // namespace shell
