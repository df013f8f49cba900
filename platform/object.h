// platform/object.h
#pragma once
#include "platform/export.h"

class CArchive;

// The root of the system's serialisable classes. Only the virtual destructor
// and Serialize are kept; run-time class information is not needed.
class PLATFORM_API CObject {
public:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
    virtual ~CObject();
    virtual void Serialize(CArchive& ar);
};
