// plugins/pathwriter/sel_prog_page.h
#pragma once
#include "platform/types.h"
#include "plugin_framework/wizard_base_page.h"
#include "plugins/pathwriter/program_tree.h"

namespace pathwriter {

class CProgramSheet;

constexpr UINT IDD_SEL_PROG = 178;
constexpr UINT IDC_SEL_TREE = 1040;
constexpr UINT IDC_SEL_WARNING = 1043;

// Which program sets to (re)create: a tree of the offered tunings with one
// ticked child per axis or plane. A child shows the made image when the sets
// of all its tuning's kinds exist on disk; ticking one of those warns that
// they are written over.
class CSelProgPage : public framework::CWizardBasePage {
public:
    explicit CSelProgPage(CProgramSheet& sheet);
    ~CSelProgPage() override;

    // Rebuilds the tree with nothing ticked, which clears every selected flag.
    BOOL OnSetActive() override;
    // A root's tick goes to all its children; a root is ticked while any of
    // its children is.
    void OnTreeCheckClick(UINT id, HTREEITEM item) override;

    // The children's ticks become the selected flags of their sets; Next
    // while anything is ticked; the warning while a ticked set exists.
    void StoreSelection();

private:
    CProgramSheet& m_Sheet;
    CProgramTree m_Tree;
};

}  // namespace pathwriter
