// platform/dynamic_library.h
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/export.h"
#include "platform/types.h"

// Shared objects loaded at run time. Only absolute paths are loaded, never a
// name looked up on the search path or in the current folder, and every
// library is opened with RTLD_NOW | RTLD_LOCAL, so a library with a missing
// symbol fails to load and libraries never see each other's symbols.
namespace platform::dl {

// The loaded library, or null (then last_error() says why).
PLATFORM_API void* open(const std::filesystem::path& absolute_path);
// The address of an exported symbol, or null.
PLATFORM_API void* symbol(void* library, const char* name);
// Drops one reference; false when the loader refuses.
PLATFORM_API bool close(void* library);
// The loader's text for the last failure on this thread.
PLATFORM_API std::string last_error();
// How many objects the process has loaded since it started (the loader's own
// count, which every load that maps a new object raises).
PLATFORM_API unsigned long long objects_loaded();

}  // namespace platform::dl

struct HINSTANCE__;
using HMODULE = HINSTANCE__*;
using HINSTANCE = HMODULE;
// void (*)() converts to any function type without a cast warning.
using FARPROC = void (*)();

// The same over the system's CP932 path texts.
PLATFORM_API HMODULE LoadLibrary(LPCSTR fileName);
PLATFORM_API FARPROC GetProcAddress(HMODULE module, LPCSTR name);
PLATFORM_API BOOL FreeLibrary(HMODULE module);
