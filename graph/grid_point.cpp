// graph/grid_point.cpp
#include "graph/grid_point.h"

// Defines the virtual destructor outside the class, in one source file.
CGridPoint::~CGridPoint() = default;
