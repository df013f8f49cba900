// platform/dynamic_library.cpp
#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/paths.h"

namespace platform::dl {
namespace {

// Per thread, as dlerror() is; a plain buffer needs no destructor at thread exit.
thread_local char t_error[512];

// Keeps the first 511 characters of the text and a terminator, cutting off a longer one. dlerror()
// returns null when it has nothing to report, so null is accepted here and replaced by a fixed
// text.
void remember(const char* text) {
    std::snprintf(t_error, sizeof t_error, "%s", text != nullptr ? text : "unknown loader error");
}

// Succeeds only when all size bytes were read. pread() may return fewer than asked, so the loop
// goes on from where it stopped; an error or the end of the file before that is a failure.
bool read_at(int fd, void* into, std::size_t size, off_t offset) {
    auto* bytes = static_cast<char*>(into);
    while (size > 0) {
        const ssize_t n = ::pread(fd, bytes, size, offset);
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

// The loader maps a module's segments from its file and would fault on a page
// past the end of a cut-short file (a copy that broke off, a full disk), so the
// file must hold every segment its program headers name. Empty when it does.
std::string check_module_file(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};  // the loader gives its own reason
    struct stat st {};
    ElfW(Ehdr) header{};
    std::string fault;
    const auto size = [&] { return static_cast<std::uint64_t>(st.st_size); };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // not a plain file: left to the loader
    } else if (!read_at(fd, &header, sizeof header, 0) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
        fault = "not a shared object or cut short before its header";
    } else if (header.e_phentsize != sizeof(ElfW(Phdr)) ||
               header.e_phoff > size() || header.e_phnum > (size() - header.e_phoff) / sizeof(ElfW(Phdr))) {
        fault = "cut short inside its program headers";
    } else {
        // The count is already known to fit in the file. With no program headers the read of zero
        // bytes succeeds, the loop has nothing to check and the file passes.
        std::vector<ElfW(Phdr)> segments(header.e_phnum);
        if (!read_at(fd, segments.data(), segments.size() * sizeof(ElfW(Phdr)), static_cast<off_t>(header.e_phoff))) {
            fault = "cannot read its program headers";
        }
        for (const auto& s : segments) {
            if (!fault.empty()) break;
            // Subtracting after the first comparison cannot wrap, where adding offset and length
            // could. With a file of 4096 bytes, a segment at 4000 with 200 bytes has only 96 left
            // and fails: it would end at byte 4200.
            if (s.p_offset > size() || s.p_filesz > size() - s.p_offset) {
                fault = "cut short: a segment ends at byte " + std::to_string(s.p_offset + s.p_filesz) +
                        " of a file of " + std::to_string(size());
            }
        }
    }
    ::close(fd);
    return fault.empty() ? fault : path.string() + ": " + fault;
}

}  // namespace

void* open(const std::filesystem::path& absolute_path) {
    if (!absolute_path.is_absolute()) {
        remember(("refused to load a library by a relative name: " + absolute_path.string()).c_str());
        return nullptr;
    }
    if (const std::string fault = check_module_file(absolute_path); !fault.empty()) {
        remember(fault.c_str());
        return nullptr;
    }
    // Opening a library that is already loaded gives the same handle with one more reference, so
    // each successful open needs its own close().
    void* library = ::dlopen(absolute_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) remember(::dlerror());
    return library;
}

// The dlerror() call before the lookup drops any older message, so the text read afterwards
// belongs to this lookup. A symbol whose address really is null leaves no message and is reported
// as "unknown loader error".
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

// A success does not clear the text, so it means something only right after a call that failed. It
// is empty until the thread's first failure.
std::string last_error() { return t_error; }

unsigned long long objects_loaded() {
    unsigned long long adds = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* out) {
            *static_cast<unsigned long long*>(out) = info->dlpi_adds;
            // The count is the same for the whole process, so the first object visited is enough;
            // a nonzero result ends the walk.
            return 1;
        },
        &adds);
    return adds;
}

}  // namespace platform::dl

// The converted path must be absolute, or open() refuses it.
HMODULE LoadLibrary(LPCSTR fileName) {
    if (fileName == nullptr) return nullptr;
    return static_cast<HMODULE>(platform::dl::open(platform::fs::from_system_path(fileName)));
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
    return reinterpret_cast<FARPROC>(platform::dl::symbol(module, name));
}

BOOL FreeLibrary(HMODULE module) { return platform::dl::close(module) ? TRUE : FALSE; }
