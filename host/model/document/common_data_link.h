// host/model/document/common_data_link.h
#pragma once
#include <functional>

#include "host/model/document/kvt_file.h"
#include "host/model/document/text_view_data.h"
#include "host/model/export.h"

namespace document {

// The file's view of the common data singleton.
class AXIOTUNE_API CommonDataFileHost final : public KvtFileHost {
public:
    bool IsTimeMode() const override;
    void ChangeGraphMode(int mode) override;
    BOOL WriteKvtFile(FILE* file) override;
    BOOL ReadKvtFile(FILE* file) override;
    bool GetTempFileReadGraphData(CGraphInfo& graph) override;
    // Writes lower and higher only when it returns true; without the two-point cursor they keep
    // the caller's values.
    bool GetCursorRange(int& lower, int& higher) override;
    int GetReadPlotNum(int plots) override;
};

// The text-view data's view of the common data and the document's graph 0.
class AXIOTUNE_API CommonDataTextSource final : public TextViewSource {
public:
    // Takes a function instead of a pointer, so each request asks for the current graph 0 and a
    // replaced graph is noticed.
    explicit CommonDataTextSource(std::function<const CGraphInfo*()> graph0)
        : m_Graph0(std::move(graph0)) {}
    int GetActivePage() const override;
    bool IsCtrlInOutType(int slot) const override;
    LONG GetConvTypeID(int slot) const override;
    int IsDispMinMax() const override;
    // Calling an empty std::function would throw, so that case gives null, which callers must
    // expect.
    const CGraphInfo* GetGraph0() const override { return m_Graph0 ? m_Graph0() : nullptr; }

private:
    // Anything it captures by reference or pointer must outlive this object.
    std::function<const CGraphInfo*()> m_Graph0;
};

}  // namespace document
