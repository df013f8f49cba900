// host/model/kvt_lines.h
#pragma once
#include <cstdio>

#include "platform/string.h"

namespace model {

// Reads the rest of a document-file line that holds a name followed by its
// comma (at most 259 bytes) and gives the name without line end and comma.
bool read_name_line(FILE* file, CString& name);

}  // namespace model
