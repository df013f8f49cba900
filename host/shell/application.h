// host/shell/application.h
#pragma once
#include "host/model/export.h"

namespace shell {

// The whole program: Qt, the platform's Qt bindings, Graph's host services,
// the application object's start-up, the event loop and the shut-down.
// Returns the process's exit code; nothing escapes as an exception.
AXIOTUNE_API int run_application(int argc, char** argv);

}  // namespace shell
