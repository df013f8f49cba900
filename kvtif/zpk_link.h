// kvtif/zpk_link.h
#pragma once
#include <string>

#include "zpklink/zpklink.h"

// Keeps ZpkLink loaded while this library is loaded and calls its exports,
// each looked up by name at every call. Every call gives -1 when the module
// is not loaded or lacks the export.
class CZPKLINK {
public:
    CZPKLINK();
    virtual ~CZPKLINK();
    CZPKLINK(const CZPKLINK&) = delete;
    CZPKLINK& operator=(const CZPKLINK&) = delete;

    bool loaded() const { return m_hModule != nullptr; }

    int zpkOpenDirectory(int zero, const char* folder, int mode);
    int zpkReadDirectory(int zero, int handle, char* buffer, int size);
    int zpkCloseDirectory(int zero, int handle);
    int zpkDeleteFile(int zero, const char* path);
    int zpkCopyFile(int zero, const char* source, const char* destination);
    int zpkWriteData(int zero, unsigned address, int major, int minor, void* value, int type);
    int zpkIoctl(int zero, unsigned address, int code, void* data);
    int zpkSelectExecPrg(int zero, unsigned address, void* program, int size, int a, int b);
    int zpkReadData(int zero, unsigned address, int major, int minor, void* value, int type);
    int kezCommActivate(int zero, unsigned address, int mode);
    // The current alarm message of the part system in the address word.
    int zpkGetCurrentAlarmMsg(int zero, unsigned address, int messageClass, int c, ZpkText* message, int type);
    // The calling thread's last error code, and setting it (0 clears it).
    int zpkGetLastError();
    int kezSetLastError(int code);

private:
    template <typename F> F find(const char* name) const;
    void* m_hModule = nullptr;
};

namespace kvtif {
CZPKLINK& zpk();
}
