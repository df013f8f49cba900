// gstatesvc/service_log.cpp
#include "gstatesvc/service_log.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/paths.h"

namespace gstatesvc {

void log_line(const std::string& text, bool to_stderr) {
    if (to_stderr) std::fprintf(stderr, "gstatesvc: %s\n", text.c_str());
    std::error_code error;
    const std::filesystem::path folder = platform::fs::user_state_dir();
    std::filesystem::create_directories(folder, error);
    std::ofstream log(folder / "gstatesvc.log", std::ios::app);
    if (!log) return;
    const std::time_t now = std::time(nullptr);
    char stamp[32] = "";
    std::tm local{};
    if (::localtime_r(&now, &local) != nullptr) std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    log << stamp << " gstatesvc: " << text << "\n";
}

}  // namespace gstatesvc
