// platform/qt/uikit/export.h
#pragma once
#include "platform/export.h"

// UIKITQT_BUILD is defined while building libPlatformUiKit.
#ifdef UIKITQT_BUILD
#define UIKITQT_API AXIOTUNE_EXPORT
#else
#define UIKITQT_API AXIOTUNE_IMPORT
#endif
