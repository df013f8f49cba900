// plugins/pathwriter/axis_dlg.h
#pragma once
#include "platform/containers.h"
#include "platform/string.h"
#include "platform/types.h"
#include "platform/uikit/dialog_logic.h"

namespace pathwriter {

constexpr UINT IDD_ADD_AXIS = 177;
constexpr UINT IDC_AXIS_NAME = 1001;

// Asks for the name of an axis added by hand: at most six characters, a
// name a folder may have (not of dots alone), and none the axis list holds
// already.
class CAxisDlg : public CDialogLogic {
public:
    CAxisDlg(const CStringArray& axes, CDialogLogic* pParentWnd = nullptr);

    BOOL OnInitDialog() override;
    void OnChange(UINT id) override;
    void OnOK() override;

    // The first of X, Y, Z, A .. W that the list does not hold; empty when
    // all are taken.
    static CString ProposeName(const CStringArray& axes);

    CString m_strName;

private:
    bool Acceptable(const CString& name) const;
    const CStringArray& m_axes;
};

}  // namespace pathwriter
