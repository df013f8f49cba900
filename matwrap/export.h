// matwrap/export.h
#pragma once
#include "platform/export.h"

// libMatWrap exports its classes with this macro; MATWRAP_BUILD is defined
// while building it.
#ifdef MATWRAP_BUILD
#define MATWRAP_API AXIOTUNE_EXPORT
#else
#define MATWRAP_API AXIOTUNE_IMPORT
#endif
