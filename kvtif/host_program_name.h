// kvtif/host_program_name.h
#pragma once

// The processing-program name the host keeps in its common data: the NC
// program a time-series run uploaded, until it is deleted from the NC.
namespace kvtif::host {

void set_processing_program_name(const char* name);
// Copies the name into a buffer of 640 bytes; false when no name is stored.
bool get_processing_program_name(char* buffer);
void clear_processing_program_name();

}  // namespace kvtif::host
