// host/shell/shell_strings.h
#pragma once
#include "platform/string.h"
#include "platform/types.h"

namespace shell {
// A text of the shell's string table, as CP932; empty when it has none.
CString load_text(UINT id);
}  // namespace shell
