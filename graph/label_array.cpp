// graph/label_array.cpp
#include "graph/label_array.h"

CLabelArray::~CLabelArray() = default;

void CLabelArray::AddSorted(const CLabel& label) {
    const INT_PTR n = GetSize();
    for (INT_PTR i = 0; i < n; ++i) {
        // The scan stops at the first match, so the order holds only if the labels were sorted
        // beforehand; a plain Add can break that.
        if (GetAt(i).GetPos() >= label.GetPos()) {
            InsertAt(i, label);
            return;
        }
    }
    Add(label);
}

void CLabelArray::LabelCheck() {
    const INT_PTR n = GetSize();
    for (INT_PTR i = 0; i < n; ++i) {
        ElementAt(i).LabelCheck();
    }
}
