// commfunc/export.h
#pragma once
#include "platform/export.h"

// COMMFUNC_BUILD is defined while building libCommFunc.
#ifdef COMMFUNC_BUILD
#define COMMFUNC_API AXIOTUNE_EXPORT
#else
#define COMMFUNC_API AXIOTUNE_IMPORT
#endif
