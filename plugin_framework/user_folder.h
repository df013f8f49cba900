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

// The folder a stored relative path is taken against.
enum class PathBase { ProgramFolder = 0, UserDataFolder = 1 };

// A stored path made whole: a path with a drive (":\" or ":/") is kept;
// each leading "..\" climbs one folder of the base; a leading ".\" or a
// leading separator is dropped; the rest is joined to the base folder. '/'
// counts as a separator like '\'.
CString ResolveRelativePath(const char* path, PathBase base);

}  // namespace framework
