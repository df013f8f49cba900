// gstatesvc/orb/export.h
#pragma once
#include "platform/export.h"

// GSTATEORB_BUILD is defined while building libGStateOrb.
#ifdef GSTATEORB_BUILD
#define GSTATEORB_API AXIOTUNE_EXPORT
#else
#define GSTATEORB_API AXIOTUNE_IMPORT
#endif
