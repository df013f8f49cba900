// plugins/pathwriter/axis_dlg.cpp
#include "plugins/pathwriter/axis_dlg.h"

#include "plugin_libs/test_program_model/program_files.h"

namespace pathwriter {

namespace {

// Lets the user name a new axis. The dialog opens with a free one-letter proposal; OnChange
// rechecks the text at each edit and enables OK to match, and OnOK checks once more before
// closing. The caller takes the name from m_strName.
constexpr int kNameLimit = 6;
constexpr const char kProposals[] = "XYZABCDEFGHIJKLMNOPQRSTUVW";

bool Holds(const CStringArray& axes, const CString& name) {
    for (int i = 0; i < axes.GetSize(); ++i)
        if (axes[i] == name) return true;
    return false;
}

}  // namespace

// The list is kept by reference, not copied, so the caller's array must outlive the dialog.
CAxisDlg::CAxisDlg(const CStringArray& axes, CDialogLogic* pParentWnd)
    : CDialogLogic(IDD_ADD_AXIS, pParentWnd), m_axes(axes) {
    using platform::uikit::Kind;
    AddControls({{0, Kind::Label, u8"軸名称", 0, 0},
                 {IDC_AXIS_NAME, Kind::Edit, "", 0, 1},
                 {IDOK, Kind::Button, "OK", 1, 0, 1, platform::uikit::kStyleDefault},
                 {IDCANCEL, Kind::Button, u8"ｷｬﾝｾﾙ", 1, 1}});
}

CString CAxisDlg::ProposeName(const CStringArray& axes) {
    for (const char* p = kProposals; *p != '\0'; ++p) {
        const CString name(*p, 1);
        if (!Holds(axes, name)) return name;
    }
    return CString();
}

bool CAxisDlg::Acceptable(const CString& name) const {
    // The name is a folder of the axis's program sets: one the project names
    // would refuse could step out of the project.
    return IsValidFolderName(name) && !Holds(m_axes, name);
}

BOOL CAxisDlg::OnInitDialog() {
    CDialogLogic::OnInitDialog();
    SetWindowText(u8"軸の追加");
    Controls().SetLimitText(IDC_AXIS_NAME, kNameLimit);
    m_strName = ProposeName(m_axes);
    SetDlgItemText(IDC_AXIS_NAME, m_strName);
    EnableControl(IDOK, m_strName.IsEmpty() ? FALSE : TRUE);
    return TRUE;
}

void CAxisDlg::OnChange(UINT id) {
    if (id != IDC_AXIS_NAME) return;
    // Holds refused names too while the user types, so m_strName counts only after the dialog
    // ended with IDOK.
    m_strName = Controls().GetText(IDC_AXIS_NAME);
    EnableControl(IDOK, Acceptable(m_strName) ? TRUE : FALSE);
}

void CAxisDlg::OnOK() {
    m_strName = Controls().GetText(IDC_AXIS_NAME);
    // Returning without EndDialog keeps the dialog open, even if OK arrives while its button is
    // disabled.
    if (!Acceptable(m_strName)) return;
    EndDialog(IDOK);
}

}  // namespace pathwriter
