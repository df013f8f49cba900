// kvtif/zpk_link.cpp
#include "kvtif/zpk_link.h"

#include <dlfcn.h>
#include <filesystem>

#include "platform/dynamic_library.h"
#include "zpklink/zpklink.h"

namespace {

// Loads libZpkLink.so from the folder of this library and forwards calls to its exports. The
// constructor opens the module and sends the start code, and the destructor sends the stop code
// before closing it. In between, each wrapper resolves its export through find and gives -1 when
// that yields null. kvtif::zpk hands out one shared instance, made on its first call.
constexpr unsigned kMachine1 = 0x01000000u;
constexpr int kStartSockets = 13;
constexpr int kStopSockets = 14;

// ZpkLink lies beside this library, as the two are installed together.
std::filesystem::path own_folder() {
    // dladdr on this function's own address names the module that contains it. A failure gives an
    // empty path, which makes the constructor leave the link unloaded.
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&own_folder), &info) == 0 || !info.dli_fname) return {};
    return std::filesystem::absolute(info.dli_fname).parent_path();
}

}  // namespace

CZPKLINK::CZPKLINK() {
    const auto folder = own_folder();
    if (folder.empty()) return;
    m_hModule = platform::dl::open(folder / "libZpkLink.so");
    if (m_hModule) {
        int buffer = 0;
        // Needs m_hModule already set, because zpkIoctl looks its export up in it. The result is
        // not examined, so loaded() tells only that the module was opened.
        zpkIoctl(0, kMachine1, kStartSockets, &buffer);
    }
}

CZPKLINK::~CZPKLINK() {
    if (!m_hModule) return;
    int buffer = 0;
    // Must come before the close, since the stop call runs code inside the module.
    zpkIoctl(0, kMachine1, kStopSockets, &buffer);
    platform::dl::close(m_hModule);
    m_hModule = nullptr;
}

// Gives null both when the module is not loaded and when the name is missing, so the wrappers need
// a single test. F must be a function pointer type.
template <typename F> F CZPKLINK::find(const char* name) const {
    if (!m_hModule) return nullptr;
    return reinterpret_cast<F>(platform::dl::symbol(m_hModule, name));
}

// ZpkLink's first argument is a channel pointer; this library always passes
// none. Each export is called through a pointer of its own declared type:
// a call through any other function type is undefined.
#define ZPK_EXPORT(name) find<decltype(&::name)>(#name)

int CZPKLINK::zpkOpenDirectory(int, const char* folder, int mode) {
    auto f = ZPK_EXPORT(zpkOpenDirectory);
    return f ? f(nullptr, folder, mode) : -1;
}
int CZPKLINK::zpkReadDirectory(int, int handle, char* buffer, int size) {
    auto f = ZPK_EXPORT(zpkReadDirectory);
    return f ? f(nullptr, handle, buffer, size) : -1;
}
int CZPKLINK::zpkCloseDirectory(int, int handle) {
    auto f = ZPK_EXPORT(zpkCloseDirectory);
    return f ? f(nullptr, handle) : -1;
}
int CZPKLINK::zpkDeleteFile(int, const char* path) {
    auto f = ZPK_EXPORT(zpkDeleteFile);
    return f ? f(nullptr, path) : -1;
}
int CZPKLINK::zpkCopyFile(int, const char* source, const char* destination) {
    auto f = ZPK_EXPORT(zpkCopyFile);
    return f ? f(nullptr, source, destination) : -1;
}
int CZPKLINK::zpkWriteData(int, unsigned address, int major, int minor, void* value, int type) {
    auto f = ZPK_EXPORT(zpkWriteData);
    return f ? f(nullptr, address, major, minor, value, type) : -1;
}
int CZPKLINK::zpkIoctl(int, unsigned address, int code, void* data) {
    auto f = ZPK_EXPORT(zpkIoctl);
    return f ? f(nullptr, address, code, data) : -1;
}
// The export takes a ZpkProgramName pointer, so program must point to data of that type even
// though the parameter is void*.
int CZPKLINK::zpkSelectExecPrg(int, unsigned address, void* program, int size, int a, int b) {
    auto f = ZPK_EXPORT(zpkSelectExecPrg);
    return f ? f(nullptr, address, static_cast<const ZpkProgramName*>(program), size, a, b) : -1;
}
int CZPKLINK::zpkReadData(int, unsigned address, int major, int minor, void* value, int type) {
    auto f = ZPK_EXPORT(zpkReadData);
    return f ? f(nullptr, address, major, minor, value, type) : -1;
}
// Unlike the channel calls, this export takes an integer first, and zero is passed on as given.
int CZPKLINK::kezCommActivate(int zero, unsigned address, int mode) {
    auto f = ZPK_EXPORT(kezCommActivate);
    return f ? f(zero, address, mode) : -1;
}
int CZPKLINK::zpkGetCurrentAlarmMsg(int, unsigned address, int messageClass, int c, ZpkText* message, int type) {
    auto f = ZPK_EXPORT(zpkGetCurrentAlarmMsg);
    return f ? f(nullptr, address, messageClass, c, message, type) : -1;
}

int CZPKLINK::zpkGetLastError() {
    auto f = ZPK_EXPORT(zpkGetLastError);
    return f ? f() : -1;
}
int CZPKLINK::kezSetLastError(int code) {
    auto f = ZPK_EXPORT(kezSetLastError);
    return f ? f(code) : -1;
}

#undef ZPK_EXPORT

namespace kvtif {
// Built on the first call, with concurrent first calls waiting for the one construction, and
// destroyed during static destruction, which sends the stop code and closes the module.
CZPKLINK& zpk() {
    static CZPKLINK link;
    return link;
}
}  // namespace kvtif
