// kvtif/nc_programs.h
#pragma once
#include <string>

// Files between the PC and the NC, and the program slot a run uses.
namespace kvtif {

// The local file is written on the host: a write that fails for a full disk
// leaves the thread's last error at ERROR_DISK_FULL (KeepFullDiskError).
int CopyNcFileToPc(const char* nc_path, const char* local_path);
int CopyPcFileToNc(const char* local_path, const char* nc_path);
int DeleteNcFileWithRetry(const char* nc_path, int retries);
// Uploads the program into a free slot of the NC and selects it; the slot's
// NC path goes to `slot`. 0, -1, -6 or an NC code.
int UploadProgramToFreeSlot(const char* program_file, int option, bool keep_name, std::string& slot);

}  // namespace kvtif
