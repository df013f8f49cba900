// plugin_libs/test_program_model/program_files.h
#pragma once
#include <filesystem>

#include "platform/string.h"
#include "platform/types.h"

// Where the test programs and project files lie: the program root in the
// per-user data folder, one folder per project below it. Path texts are the
// system's (CP932, '\' or '/'); folder and file names are matched without
// regard to letter case, as on the file system the programs were made for.
namespace pathwriter {

// The per-user data folder + "Program\", ending with a separator.
CString GetProgramRoot();

// A name the user gives that becomes one folder of a program path (a
// project, an axis added by hand): not empty, none of the characters
// \ / : , ; * ? " < > |, and not a name of dots alone (which would step
// out of the folder it is put in).
bool IsValidFolderName(const char* name);
// A project name as the user may give it: a valid folder name.
bool IsValidProjectName(const char* name);

// Program root + name, without a trailing separator; false for a name that
// is not a valid project name.
bool GetProjectFolder(const char* projectName, CString& folder);

// The project file of a project folder: [Machine] MachineInfo (0 lathe,
// 1 machining centre) and [GCode] Number (G-code system index 0 to 5, the
// system number less 2).
BOOL WriteProjectFile(const char* projectFolder, int machineType, int gcodeIndex);
// Reads both keys; an absent key (or file) reads as -1.
void ReadProjectFile(const char* projectFolder, int& machineType, int& gcodeIndex);

// The scratch copy of a program while it is sent to the NC: program root +
// "test.eia". Saving creates the program root when it is missing.
CString GetScratchProgramPath();
BOOL SaveScratchProgram(const CString& text, CString& path);
BOOL RemoveScratchProgram();

}  // namespace pathwriter

namespace pathwriter::files {

// The Linux path of a stored path text, each existing component taken as it
// is on disk when it matches without regard to letter case. Components below
// the first one that does not exist are kept as given.
std::filesystem::path resolve(const CString& path);

// Creates the folder and its missing parents (matched as in resolve).
bool make_folder(const CString& path);

// a + "\" + b.
CString join(const CString& a, const CString& b);

}  // namespace pathwriter::files
