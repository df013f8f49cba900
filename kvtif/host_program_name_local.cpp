// kvtif/host_program_name_local.cpp
// The processing-program name kept in this library, for builds without the
// host's common data.
#include <cstring>
#include <string>

#include "kvtif/host_program_name.h"

namespace kvtif::host {
namespace {
std::string g_name;
}

void set_processing_program_name(const char* name) { g_name = name ? name : ""; }

bool get_processing_program_name(char* buffer) {
    if (g_name.empty()) return false;
    const std::size_t n = std::min<std::size_t>(g_name.size(), 639);
    std::memcpy(buffer, g_name.data(), n);
    buffer[n] = '\0';
    return true;
}

void clear_processing_program_name() { g_name.clear(); }

}  // namespace kvtif::host
