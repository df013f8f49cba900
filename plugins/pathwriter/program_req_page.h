// plugins/pathwriter/program_req_page.h
#pragma once
#include "platform/types.h"
#include "plugin_framework/wizard_base_page.h"
#include "plugins/pathwriter/program_tree.h"

namespace pathwriter {

class CProgramSheet;

constexpr UINT IDD_PROGRAM_REQ = 153;
constexpr UINT IDC_REQ_MACHINE = 1034;
constexpr UINT IDC_REQ_PROJECT = 1035;
constexpr UINT IDC_REQ_TREE = 1024;
constexpr UINT IDC_REQ_TEXT = 1036;

// The last page: the machine type, the project and a tree of the program
// sets that exist or will be written, with the programs of the chosen set
// shown in full before Finish writes them.
class CProgramReqPage : public framework::CWizardBasePage {
public:
    explicit CProgramReqPage(CProgramSheet& sheet);
    ~CProgramReqPage() override;

    BOOL OnSetActive() override;
    BOOL OnQueryCancel() override;
    void OnTreeSelChanged(UINT id, HTREEITEM previous, HTREEITEM now) override;

    // The programs of the sets a child stands for, in kind order, each under
    // a "<< name title >>" line; empty for a root.
    CString ProgramTexts(HTREEITEM item) const;

private:
    CProgramSheet& m_Sheet;
    CProgramTree m_Tree;
};

}  // namespace pathwriter
