// platform/uikit/export.h
#pragma once
#include "platform/export.h"

// UIKIT_BUILD is defined while building libUiKitLogic.
#ifdef UIKIT_BUILD
#define UIKIT_API AXIOTUNE_EXPORT
#else
#define UIKIT_API AXIOTUNE_IMPORT
#endif
