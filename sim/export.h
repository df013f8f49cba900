// sim/export.h
#pragma once
#include "platform/export.h"

// NCSIM_BUILD is defined while building libNcSim.
#ifdef NCSIM_BUILD
#define NCSIM_API AXIOTUNE_EXPORT
#else
#define NCSIM_API AXIOTUNE_IMPORT
#endif
