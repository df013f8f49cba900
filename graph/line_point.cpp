// graph/line_point.cpp
#include "graph/line_point.h"

// Defined here rather than inline, to give the vtable one home.
CLinePoint::~CLinePoint() = default;
