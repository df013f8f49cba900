// host/shell/version_dialog.h
#pragma once
#include "host/model/export.h"

namespace shell {

// Command 57664: the version dialog, modal. Kept apart from the dialog's
// class so that windows drawing with the GDI layer need not see the UI kit.
AXIOTUNE_API void show_version_dialog();

}  // namespace shell
