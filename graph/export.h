// graph/export.h
#pragma once
#include "platform/export.h"

// GRAPH_BUILD is defined while building libGraph.
#ifdef GRAPH_BUILD
#define GRAPH_API AXIOTUNE_EXPORT
#else
#define GRAPH_API AXIOTUNE_IMPORT
#endif
