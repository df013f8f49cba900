// sim/state_place.h
#pragma once
#include <filesystem>
#include <string>

#include "sim/export.h"

// Where ncsim keeps what outlives a run of it: the parameters changed through
// the NC (the state file) and, when it runs in the background, what it has to
// say (the log). Both sit beside the machine file while its folder can be
// written, as in a build tree; an installed, read-only copy keeps them in the
// user's state folder instead, one pair per machine file.
namespace sim {

struct StatePlace {
    std::filesystem::path state;
    std::filesystem::path log;
};

// folder_writable: whether the machine file's folder takes new files;
// state_root: the user's state folder (platform::fs::user_state_dir()).
NCSIM_API StatePlace state_place(const std::filesystem::path& machine_file, bool folder_writable,
                                 const std::filesystem::path& state_root);

// Whether this process may create files in folder.
NCSIM_API bool folder_writable(const std::filesystem::path& folder);

// The place for machine_file in this process's environment.
NCSIM_API StatePlace state_place(const std::filesystem::path& machine_file);

}  // namespace sim
