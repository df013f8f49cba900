// host/shell/dialogs/switch_graph.cpp
#include "host/shell/dialogs/switch_graph.h"

#include <optional>

#include "graph/view_pattern.h"
#include "host/shell/dialogs/dialog_support.h"
#include "platform/number_text.h"

using dialogs::cp932;
using dialogs::kStaticBase;
using platform::uikit::Kind;

namespace {
// Edits the row and column counts of a graph layout, both limited to 1 to 10. SetPattern copies
// them from a view pattern, OnInitDialog shows them and OnOK checks and stores what was typed. The
// pattern itself changes when the opener calls ApplyPattern.
constexpr int kMost = 10;
}

CSwitchGraph::CSwitchGraph(CDialogLogic* parent) : CDialogLogic(kTemplate, parent) {
    SetWindowText(CString(u8"ｸﾞﾗﾌ配置設定"));
    AddControls({
        {kStaticBase + 1, Kind::Label, u8"縦", 0, 0},
        {kRows, Kind::Edit, "", 0, 1},
        {kStaticBase + 2, Kind::Label, u8"横", 1, 0},
        {kColumns, Kind::Edit, "", 1, 1},
        {IDOK, Kind::Button, "OK", 2, 0, 1, platform::uikit::kStyleDefault},
        {IDCANCEL, Kind::Button, u8"ｷｬﾝｾﾙ", 2, 1},
    });
}

void CSwitchGraph::SetPattern(const CViewPattern& pattern) {
    m_iRows = pattern.GetRows();
    m_iColumns = pattern.GetColumns();
}

// After a cancelled dialog this writes back the counts taken by SetPattern, since typed values
// reach the members in OnOK.
void CSwitchGraph::ApplyPattern(CViewPattern& pattern) const { pattern.SetSize(m_iRows, m_iColumns); }

BOOL CSwitchGraph::OnInitDialog() {
    CDialogLogic::OnInitDialog();
    SetDlgItemInt(kRows, m_iRows);
    SetDlgItemInt(kColumns, m_iColumns);
    return TRUE;
}

void CSwitchGraph::OnOK() {
    const std::optional<int> rows = platform::numtext::parse_int(Controls().GetText(kRows).view());
    const std::optional<int> columns = platform::numtext::parse_int(Controls().GetText(kColumns).view());
    // Text that does not parse gives an empty optional and fails just as 0 or 11 does.
    const auto inRange = [](const std::optional<int>& n) { return n && *n >= 1 && *n <= kMost; };
    if (!inRange(rows) || !inRange(columns)) {
        dialogs::message(dialogs::kMsgInvalidValue);
        return;
    }
    // Stored after both have passed: 3 rows with 11 columns change neither member.
    m_iRows = *rows;
    m_iColumns = *columns;
    EndDialog(IDOK);
}
