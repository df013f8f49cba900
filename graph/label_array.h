// graph/label_array.h
#pragma once
#include "graph/export.h"
#include "graph/label.h"
#include "platform/containers.h"

// Labels held by value, with an insert that keeps them sorted by position.
class GRAPH_API CLabelArray : public CArray<CLabel, const CLabel&> {
public:
    CLabelArray() = default;
    CLabelArray(const CLabelArray&) = default;
    CLabelArray& operator=(const CLabelArray&) = default;
    ~CLabelArray() override;

    // Before the first label whose position is at least the new one's, else
    // at the end; equal positions place the newest first.
    void AddSorted(const CLabel& label);
    void LabelCheck();
};
