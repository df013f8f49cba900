// host/shell/dialogs/switch_graph.h
#pragma once
#include "host/model/export.h"
#include "platform/uikit/dialog_logic.h"

class CViewPattern;

// The number of graph rows and columns of the graph view.
class AXIOTUNE_API CSwitchGraph : public CDialogLogic {
public:
    static constexpr UINT kTemplate = 136;
    static constexpr UINT kRows = 1025;
    static constexpr UINT kColumns = 1026;

    explicit CSwitchGraph(CDialogLogic* parent = nullptr);
    void SetPattern(const CViewPattern& pattern);
    void ApplyPattern(CViewPattern& pattern) const;

    BOOL OnInitDialog() override;
    void OnOK() override;

    int m_iRows = 0;
    int m_iColumns = 0;
};
