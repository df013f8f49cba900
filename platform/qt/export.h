// platform/qt/export.h
#pragma once
#include "platform/export.h"

// PLATFORMQT_BUILD is defined while building libPlatformQt.
#ifdef PLATFORMQT_BUILD
#define PLATFORMQT_API AXIOTUNE_EXPORT
#else
#define PLATFORMQT_API AXIOTUNE_IMPORT
#endif
