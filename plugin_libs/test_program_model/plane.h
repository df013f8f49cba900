// plugin_libs/test_program_model/plane.h
#pragma once
#include "platform/containers.h"
#include "platform/string.h"

namespace pathwriter {

// One axis of a plane with its soft limits as display texts ("%3.4f").
struct CPlaneAxis {
    CString m_strLabel;
    CString m_strSoftLimitMinus;
    CString m_strSoftLimitPlus;
};

// A plane of a part system: its label ("$1-IJ") and its two axes.
class CPlane {
public:
    CString m_strName;
    CPlaneAxis m_axis[2];
};

class CPlaneArray : public CArray<CPlane> {
public:
    // 1 and a copy of the first plane of that name (letter case counts),
    // else 0.
    int Lookup(const char* name, CPlane& plane) const;
};

}  // namespace pathwriter
