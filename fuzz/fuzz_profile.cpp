// Settings-file parser and editor on arbitrary bytes: every read and write
// must stay inside its buffer, and a written file must read back the value.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "fuzz/fuzz_files.h"
#include "platform/profile.h"

namespace {

std::string file_name() {
    static const std::string name = (fuzzing::scratch_dir() / "f.ini").string();
    return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = file_name();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    // Names taken from the input itself reach sections and keys that exist.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string section = text.substr(0, text.find_first_of("\r\n\0", 0, 3)).substr(0, 16);
    char list[64];
    char value[8];
    GetPrivateProfileSectionNames(list, sizeof list, path.c_str());
    GetPrivateProfileString(section.c_str(), nullptr, "d", list, sizeof list, path.c_str());
    GetPrivateProfileSection(section.c_str(), list, 5, path.c_str());
    GetPrivateProfileString(section.c_str(), list, "default", value, sizeof value, path.c_str());
    GetPrivateProfileInt(section.c_str(), list, 7, path.c_str());

    if (WritePrivateProfileString(section.c_str(), "Fuzz", "v", path.c_str())) {
        char back[4];
        GetPrivateProfileString(section.c_str(), "fuzz", "", back, sizeof back, path.c_str());
        if (std::strcmp(back, "v") != 0) std::abort();
    }
    WritePrivateProfileString(section.c_str(), "Fuzz", nullptr, path.c_str());
    WritePrivateProfileSection(section.c_str(), "a=1\0b=2\0\0", path.c_str());
    WritePrivateProfileString(section.c_str(), nullptr, nullptr, path.c_str());
    return 0;
}
