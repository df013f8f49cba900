// platform/object.cpp
#include "platform/object.h"

// Provides the base class's virtual destructor and a Serialize that does nothing.
CObject::~CObject() = default;

void CObject::Serialize(CArchive&) {}
