// platform/types.cpp
// The value types are header-only; this unit pins their layout once, where the
// library is built.
#include "platform/types.h"

static_assert(sizeof(LONG) == 4 && sizeof(DWORD) == 4 && sizeof(WORD) == 2);
static_assert(sizeof(RECT) == 16 && sizeof(POINT) == 8 && sizeof(LOGPEN) == 16);
