// plugins/pathwriter/sel_prog_page.cpp
#include "plugins/pathwriter/sel_prog_page.h"

#include "plugin_framework/strings.h"
#include "plugins/pathwriter/program_sheet.h"
#include "plugin_libs/test_program_model/strings.h"

namespace pathwriter {

namespace {

// The group box needs an id other than 0 so that the tree can be told apart from it.
constexpr UINT IDC_SEL_GROUP = 0xE001;

}  // namespace

CSelProgPage::CSelProgPage(CProgramSheet& sheet)
    : CWizardBasePage(IDD_SEL_PROG, 0, IDS_SELECT_TITLE, IDS_SELECT_SUBTITLE), m_Sheet(sheet) {
    using platform::uikit::Kind;
    AddControls({{IDC_SEL_GROUP, Kind::Group, u8"一覧", 0, 0},
                 {IDC_SEL_TREE, Kind::Tree, "", 1, 0, 1, platform::uikit::kStyleCheckBoxes},
                 {IDC_SEL_WARNING, Kind::Label, "", 2, 0}});
}

CSelProgPage::~CSelProgPage() = default;

BOOL CSelProgPage::OnSetActive() {
    const BOOL result = CWizardBasePage::OnSetActive();
    CTreeModel* tree = Controls().Tree(IDC_SEL_TREE);
    if (tree == nullptr) return result;
    const CMakeInfoPage& machine = m_Sheet.m_MakeInfoPage;
    // The marks are asked from the sheet anew at each activation, so sets created since the last
    // visit show the made image.
    m_Tree.Build(*tree, machine.m_axisList, machine.m_planeList,
                 [this](int kind, int index) { return m_Sheet.IsSetCreated(kind, index); }, ChildData::Zero);
    // The rebuilt children hold item data 0, so this call clears the flags left from an earlier
    // visit and turns Next off.
    StoreSelection();
    return result;
}

void CSelProgPage::OnTreeCheckClick(UINT id, HTREEITEM item) {
    CTreeModel* tree = Controls().Tree(id);
    if (id != IDC_SEL_TREE || tree == nullptr) return CWizardBasePage::OnTreeCheckClick(id, item);
    // The click handler flips the box itself: the state read here is the one before the click.
    const BOOL tick = tree->GetCheck(item) ? FALSE : TRUE;
    tree->SetCheck(item, tick);
    const HTREEITEM root = tree->GetParentItem(item);
    if (root == nullptr) {
        for (const HTREEITEM child : tree->Children(item)) {
            tree->SetCheck(child, tick);
            // Item data mirrors the tick as 1 or 0. StoreSelection reads the data and not the box,
            // so both must be set together.
            tree->SetItemData(child, static_cast<DWORD>(tick));
        }
    } else {
        // The clicked child's data must be written before the loop below, which visits this child
        // too: an old 1 would keep the root ticked after its last child was unticked.
        tree->SetItemData(item, static_cast<DWORD>(tick));
        bool any = tick != FALSE;
        for (const HTREEITEM sibling : tree->Children(root)) any = any || tree->GetItemData(sibling) == 1;
        tree->SetCheck(root, any ? TRUE : FALSE);
    }
    StoreSelection();
}

void CSelProgPage::StoreSelection() {
    const CTreeModel* tree = Controls().Tree(IDC_SEL_TREE);
    if (tree == nullptr) return;
    bool anyTicked = false;
    bool overwrites = false;
    for (const auto& [root, row] : m_Tree.Roots()) {
        const std::vector<HTREEITEM> children = tree->Children(root);
        for (std::size_t i = 0; i < children.size(); ++i) {
            const int selected = tree->GetItemData(children[i]) == 1 ? 1 : 0;
            // One tick covers all kinds of the root, so a position-loop child sets the flags of
            // kinds 0 and 1 at the same index.
            for (const ProgramTreeKind& kind : row->Kinds())
                m_Sheet.SetSetSelected(kind.nKind, static_cast<int>(i), selected);
            anyTicked = anyTicked || selected != 0;
            overwrites = overwrites || (selected != 0 && CProgramTree::ShowsMade(*tree, children[i]));
        }
    }
    m_Sheet.SetNextEnabled(anyTicked ? 1 : 0);
    SetDlgItemText(IDC_SEL_WARNING, overwrites ? framework::LoadText(IDS_PROGRAMS_EXIST) : CString());
}

}  // namespace pathwriter
