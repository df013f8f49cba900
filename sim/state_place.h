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
    // The user's state folder the two lie in, which ncsim makes its user's
    // alone (make_state_folder); empty beside the machine file.
    std::filesystem::path folder;
};

// folder_writable: whether the machine file's folder takes new files;
// state_folder: the user's ncsim state folder (state_folder()).
NCSIM_API StatePlace state_place(const std::filesystem::path& machine_file, bool folder_writable,
                                 const std::filesystem::path& state_folder);

// Whether this process may create files in folder.
NCSIM_API bool folder_writable(const std::filesystem::path& folder);

// The user's ncsim state folder: $XDG_STATE_HOME/axiotune/ncsim, else
// ~/.local/state/axiotune/ncsim, else, with neither set, a folder of the
// user's in the temporary folder, <temporary folder>/axiotune-ncsim-<uid>.
NCSIM_API std::filesystem::path state_folder();

// The place for machine_file in this process's environment.
NCSIM_API StatePlace state_place(const std::filesystem::path& machine_file);

// Makes the state folder (and what is missing above it) and makes sure it is
// the user's alone: a folder of the user's that others may enter is closed to
// them (mode 0700); a link, anything but a folder, or another user's folder is
// refused, with the reason in error.
NCSIM_API bool make_state_folder(const std::filesystem::path& folder, std::string& error);

// True when nothing is at file, or the user's own plain file; false with the
// reason for a link (which ncsim never follows) or another user's file.
NCSIM_API bool own_file_or_none(const std::filesystem::path& file, std::string& error);

// Opens the log for appending, made 0600 when new: never through a link, and
// only the user's own plain file of one name (a hard link another user made
// to some file of the user's is refused). -1 with the reason in error.
NCSIM_API int open_log(const std::filesystem::path& file, std::string& error);

}  // namespace sim
