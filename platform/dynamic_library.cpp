// platform/dynamic_library.cpp
#include "platform/dynamic_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

#include "platform/paths.h"

namespace platform::dl {
namespace {

// Per thread, as dlerror() is; a plain buffer needs no destructor at thread exit.
thread_local char t_error[512];

void remember(const char* text) {
    std::snprintf(t_error, sizeof t_error, "%s", text != nullptr ? text : "unknown loader error");
}

}  // namespace

void* open(const std::filesystem::path& absolute_path) {
    if (!absolute_path.is_absolute()) {
        remember(("refused to load a library by a relative name: " + absolute_path.string()).c_str());
        return nullptr;
    }
    void* library = ::dlopen(absolute_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) remember(::dlerror());
    return library;
}

void* symbol(void* library, const char* name) {
    if (library == nullptr || name == nullptr) {
        remember("no library or no symbol name");
        return nullptr;
    }
    ::dlerror();
    void* address = ::dlsym(library, name);
    if (address == nullptr) remember(::dlerror());
    return address;
}

bool close(void* library) {
    if (library == nullptr) {
        remember("no library");
        return false;
    }
    if (::dlclose(library) != 0) {
        remember(::dlerror());
        return false;
    }
    return true;
}

std::string last_error() { return t_error; }

}  // namespace platform::dl

HMODULE LoadLibrary(LPCSTR fileName) {
    if (fileName == nullptr) return nullptr;
    return static_cast<HMODULE>(platform::dl::open(platform::fs::from_system_path(fileName)));
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
    return reinterpret_cast<FARPROC>(platform::dl::symbol(module, name));
}

BOOL FreeLibrary(HMODULE module) { return platform::dl::close(module) ? TRUE : FALSE; }
