// plugin_libs/test_program_model/program_axis_info.h
#pragma once
#include "platform/containers.h"
#include "platform/string.h"

namespace pathwriter {

// One axis of the reference-position move: where it starts and when it
// moves. Axes of equal order move together; groups move in ascending order.
class CProgramAxisInfo {
public:
    CString m_strStartPosition = "0";
    int m_nMoveOrder = 0;
};

// The reference-move entries of a program set, one per configured axis in
// the order of the axis list.
class CProgramAxisInfoAry : public CArray<CProgramAxisInfo> {
public:
    // The smallest order, with the index of its first holder; INT_MAX (and
    // index untouched) when the array is empty.
    int GetMinOrder(int& index) const;
    // The first index at or after start whose order equals order, or -1.
    int FindOrder(int order, int start) const;
    // The smallest order strictly above order, with the index of its first
    // holder; -1 (index untouched) when there is none.
    int GetNextOrder(int order, int& index) const;
};

}  // namespace pathwriter
