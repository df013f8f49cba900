// gstatesvc/service.h
#pragma once
#include <string>
#include <vector>

// The modal-data service's entry routine and what it needs to start.
namespace gstatesvc {

// Exit codes of the service.
enum ServiceExit {
    kExitNormal = 0,
    kExitNoObject = -2,
    kExitWatchStart = -3,
    kExitBrokerInit = -4,
    kExitAdapterInit = -5,
    kExitReference = -6,
    kExitAreas = -7,   // the device-use table is in use but its areas cannot be made
    kExitLoop = -9,
};

constexpr std::size_t kCommandLineLimit = 260;

// The command line's words: split at single blanks, empty words dropped, no
// quoting; a text longer than the limit is cut to its first 259 characters.
std::vector<std::string> split_command_line(const std::string& text);

}  // namespace gstatesvc

// Runs the service from start-up to its end; the exit code.
int GStateSvcMain(const std::string& command_line);
