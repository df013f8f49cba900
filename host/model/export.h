// host/model/export.h
#pragma once
#include "platform/export.h"

// AXIOTUNE_LIB_BUILD is defined while building libAxiotune.
#ifdef AXIOTUNE_LIB_BUILD
#define AXIOTUNE_API AXIOTUNE_EXPORT
#else
#define AXIOTUNE_API AXIOTUNE_IMPORT
#endif
