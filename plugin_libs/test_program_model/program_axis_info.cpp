// plugin_libs/test_program_model/program_axis_info.cpp
#include "plugin_libs/test_program_model/program_axis_info.h"

#include <climits>

namespace pathwriter {

// Walks the move orders of the unsorted entries, so that a caller can take the groups in ascending
// order: GetMinOrder gives the first, FindOrder its members, GetNextOrder the group after it.
// Strict comparisons leave a tie with the lowest index.
int CProgramAxisInfoAry::GetMinOrder(int& index) const {
    int best = INT_MAX;
    int at = -1;
    for (INT_PTR i = 0; i < GetSize(); ++i) {
        if (at < 0 || GetAt(i).m_nMoveOrder < best) {
            best = GetAt(i).m_nMoveOrder;
            at = static_cast<int>(i);
        }
    }
    if (at >= 0) index = at;
    return best;
}

// A negative start counts as 0. Calling again with the last result plus one lists the rest of a
// group.
int CProgramAxisInfoAry::FindOrder(int order, int start) const {
    for (INT_PTR i = start < 0 ? 0 : start; i < GetSize(); ++i) {
        if (GetAt(i).m_nMoveOrder == order) return static_cast<int>(i);
    }
    return -1;
}

// For orders 2, 5, 3 and order 2 the scan takes 5 at index 1, then the smaller 3 at index 2, and
// returns 3.
int CProgramAxisInfoAry::GetNextOrder(int order, int& index) const {
    int at = -1;
    for (INT_PTR i = 0; i < GetSize(); ++i) {
        const int value = GetAt(i).m_nMoveOrder;
        if (value > order && (at < 0 || value < GetAt(at).m_nMoveOrder)) at = static_cast<int>(i);
    }
    if (at < 0) return -1;
    index = at;
    return GetAt(at).m_nMoveOrder;
}

}  // namespace pathwriter
