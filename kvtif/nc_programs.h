// kvtif/nc_programs.h
#pragma once
#include <string>
#include <system_error>

// Files between the PC and the NC, and the program slot a run uses.
namespace kvtif {

// The local file is written on the host: a write that fails for a full disk
// leaves the thread's last error at ERROR_DISK_FULL (keep_full_disk_cause).
int CopyNcFileToPc(const char* nc_path, const char* local_path);
int CopyPcFileToNc(const char* local_path, const char* nc_path);
// Leaves the calling thread's last error (GetLastError) at ERROR_DISK_FULL
// when a write on the host failed for want of room (the disk or the user's
// quota full), so that the caller can name that in words; any other error
// leaves it as it stands.
void keep_full_disk_cause(const std::error_code& error);
int DeleteNcFileWithRetry(const char* nc_path, int retries);
// Uploads the program into a free slot of the NC and selects it; the slot's
// NC path goes to `slot`. 0, -1, -6 or an NC code.
int UploadProgramToFreeSlot(const char* program_file, int option, bool keep_name, std::string& slot);

}  // namespace kvtif
