// plugin_framework/user_folder.h
#pragma once
#include "platform/string.h"
#include "platform/types.h"

namespace framework {

// The per-user data folder as a path text that always ends with a separator.
// Not created here.
CString GetUserDataFolder();

// Creates a folder and every missing folder above it. 1 when it exists
// already; otherwise the result of creating the folder itself (non-zero on
// success). Paths longer than 259 characters are refused with 0.
int CreateDirectoryTree(const char* path);

}  // namespace framework
