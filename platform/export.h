// platform/export.h
#pragma once

// Everything is compiled with hidden visibility; each library exports what it
// offers with its own macro. PLATFORM_BUILD is defined while building libPlatform.
#define AXIOTUNE_EXPORT __attribute__((visibility("default")))
#define AXIOTUNE_IMPORT __attribute__((visibility("default")))

#ifdef PLATFORM_BUILD
#define PLATFORM_API AXIOTUNE_EXPORT
#else
#define PLATFORM_API AXIOTUNE_IMPORT
#endif
