// drivemath/export.h
#pragma once

// Everything is compiled with hidden visibility; libDriveMath exports its C
// functions with this macro. DRIVEMATH_BUILD is defined while building it.
#define DRIVEMATH_VISIBLE __attribute__((visibility("default")))

#ifdef __cplusplus
#define DRIVEMATH_EXTERN_C extern "C"
#else
#define DRIVEMATH_EXTERN_C
#endif

#define DRIVEMATH_API DRIVEMATH_EXTERN_C DRIVEMATH_VISIBLE
