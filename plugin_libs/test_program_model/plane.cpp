// plugin_libs/test_program_model/plane.cpp
#include "plugin_libs/test_program_model/plane.h"

namespace pathwriter {

// Finds a plane by its label in a linear scan; the caller's plane stays untouched when none
// matches.
int CPlaneArray::Lookup(const char* name, CPlane& plane) const {
    for (INT_PTR i = 0; i < GetSize(); ++i) {
        if (GetAt(i).m_strName == name) {
            plane = GetAt(i);
            return 1;
        }
    }
    return 0;
}

}  // namespace pathwriter
