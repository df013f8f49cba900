// outside/backstep/backstep.cpp
#include "platform/export.h"

// The main window calls StartIF once, with no arguments, and ignores the
// result. There is nothing to restore on this system: the call touches no
// file, window or setting and reports success.
extern "C" AXIOTUNE_EXPORT int StartIF() { return 0; }
