// plugins/pathwriter/program_req_page.cpp
#include "plugins/pathwriter/program_req_page.h"

#include "platform/message_box.h"
#include "plugin_framework/strings.h"
#include "plugin_libs/test_program_model/program_catalogue.h"
#include "plugins/pathwriter/program_sheet.h"
#include "plugin_libs/test_program_model/strings.h"

namespace pathwriter {

namespace {

constexpr UINT IDC_MACHINE_CAPTION = 0xE001;
constexpr UINT IDC_PROJECT_CAPTION = 0xE002;
constexpr UINT IDC_TREE_CAPTION = 0xE003;
constexpr const char* kLineEnd = "\r\n";

}  // namespace

// Machine and project share the layout's first two rows. The tree and the text field sit side by
// side in the third, and every edit field is read-only, so the page changes nothing in the sets.
CProgramReqPage::CProgramReqPage(CProgramSheet& sheet)
    : CWizardBasePage(IDD_PROGRAM_REQ, 0, IDS_CONFIRM_TITLE, IDS_CONFIRM_SUBTITLE), m_Sheet(sheet) {
        using platform::uikit::Kind;
    using platform::uikit::kStyleReadOnly;
    AddControls({{IDC_MACHINE_CAPTION, Kind::Label, u8"機種", 0, 0},
                 {IDC_REQ_MACHINE, Kind::Edit, "", 0, 1, 1, kStyleReadOnly},
                 {IDC_PROJECT_CAPTION, Kind::Label, u8"ﾌﾟﾛｼﾞｪｸﾄ名", 1, 0},
                 {IDC_REQ_PROJECT, Kind::Edit, "", 1, 1, 1, kStyleReadOnly},
                 {IDC_TREE_CAPTION, Kind::Label, u8"ﾌﾟﾛｸﾞﾗﾑ一覧", 2, 0},
                 {IDC_REQ_TREE, Kind::Tree, "", 2, 1},
                 {IDC_REQ_TEXT, Kind::Edit, "", 2, 2, 1, platform::uikit::kStyleMultiLine | kStyleReadOnly}});
}

CProgramReqPage::~CProgramReqPage() = default;

// Fills the page anew on each entry, since going back can change the selection, the sets and the
// project name. A set counts as marked when it is created or selected. ChildData::Index stores the
// axis or plane index on each child, and ProgramTexts depends on that to find the sets.
BOOL CProgramReqPage::OnSetActive() {
    const BOOL result = CWizardBasePage::OnSetActive();
    const CMakeInfoPage& machine = m_Sheet.m_MakeInfoPage;
    if (CTreeModel* tree = Controls().Tree(IDC_REQ_TREE)) {
        m_Tree.Build(*tree, machine.m_axisList, machine.m_planeList,
                     [this](int kind, int index) {
                         return m_Sheet.IsSetCreated(kind, index) || m_Sheet.IsSetSelected(kind, index);
                     },
                     ChildData::Index);
    }
    // Uses the stored machine type, the one the sets were built for, and not the machine page's
    // current choice.
    SetDlgItemText(IDC_REQ_MACHINE, framework::LoadText(machine.m_nStoredMachineType == kMachineLathe
                                                            ? IDS_MACHINE_LATHE
                                                            : IDS_MACHINE_CENTRE));
    SetDlgItemText(IDC_REQ_PROJECT, m_Sheet.m_ProjectPage.m_strProjectName);
    // The rebuilt tree has new items, so text from an earlier selection must not stay beside it.
    SetDlgItemText(IDC_REQ_TEXT, "");
    return result;
}

BOOL CProgramReqPage::OnQueryCancel() {
    return AfxMessageBox(framework::LoadText(IDS_ASK_CANCEL), MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON1) == IDYES
               ? TRUE
               : FALSE;
}

void CProgramReqPage::OnTreeSelChanged(UINT id, HTREEITEM previous, HTREEITEM now) {
    if (id != IDC_REQ_TREE) return CWizardBasePage::OnTreeSelChanged(id, previous, now);
    SetDlgItemText(IDC_REQ_TEXT, ProgramTexts(now));
}

// Finds the table row through the item's parent, so a root yields no row and gives empty text.
CString CProgramReqPage::ProgramTexts(HTREEITEM item) const {
    const CTreeModel* tree = Controls().Tree(IDC_REQ_TREE);
    if (tree == nullptr) return CString();
    const ProgramTreeRoot* row = m_Tree.RootOf(tree->GetParentItem(item));
    if (row == nullptr) return CString();
    const int index = static_cast<int>(tree->GetItemData(item));
    CString text;
    // One index serves all kinds of the row: index 1 under the position root gives the second
    // axis's G0 programs, then its G1 programs.
    for (const ProgramTreeKind& kind : row->Kinds()) {
        const CProgramInfo* set = m_Sheet.FindSet(kind.nKind, index);
        if (set == nullptr) continue;
        // A null name means the name comes from the string table. Lost motion has an empty name
        // instead, so its heading reads "<<", two spaces, then the title.
        const CString name = kind.pszName != nullptr ? CString(kind.pszName) : framework::LoadText(kind.nNameId);
        for (int p = 0; p < set->GetSize(); ++p) {
            const CProgramData& program = (*set)[p];
            if (program.GetText().IsEmpty()) continue;
            text += "<< " + name + " " + program.GetTitle() + " >>" + kLineEnd;
            text += program.GetText() + kLineEnd + kLineEnd;
        }
    }
    return text;
}

}  // namespace pathwriter
