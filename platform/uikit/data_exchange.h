// platform/uikit/data_exchange.h
#pragma once
#include "platform/string.h"
#include "platform/types.h"
#include "platform/uikit/export.h"

class CDialogLogic;
class CEditEx;

// Moves values between a dialog's members and its controls (UpdateData).
// Loading fills the controls; saving reads and checks them. A field that
// fails its check shows a warning box, takes the focus with its text
// selected, and stops the exchange: later fields are left alone and
// UpdateData returns FALSE.
class UIKIT_API CDataExchange {
public:
    CDataExchange(CDialogLogic* dialog, BOOL saveAndValidate)
        : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
    // Marks the exchange failed at control id (the box has been shown).
    void Fail(UINT id);
    bool Failed() const { return m_bFailed; }
    // True when this field is to be exchanged (no earlier field failed).
    bool Active() const { return !m_bFailed; }

    BOOL m_bSaveAndValidate;
    CDialogLogic* m_pDlgWnd;

private:
    bool m_bFailed = false;
};

// Text fields; numbers are read strictly (the whole text, blanks around it
// aside) and written in the C locale.
UIKIT_API void DDX_Text(CDataExchange* pDX, UINT id, CString& value);
UIKIT_API void DDX_Text(CDataExchange* pDX, UINT id, int& value);
UIKIT_API void DDX_Text(CDataExchange* pDX, UINT id, UINT& value);
UIKIT_API void DDX_Text(CDataExchange* pDX, UINT id, long& value);
UIKIT_API void DDX_Text(CDataExchange* pDX, UINT id, double& value);
// Check box state (0, 1, 2).
UIKIT_API void DDX_Check(CDataExchange* pDX, UINT id, int& value);
// The index of the checked radio in the group that starts at firstId; -1 for none.
UIKIT_API void DDX_Radio(CDataExchange* pDX, UINT firstId, int& value);
// Combo and list selection by index, and a combo's text.
UIKIT_API void DDX_CBIndex(CDataExchange* pDX, UINT id, int& index);
UIKIT_API void DDX_CBString(CDataExchange* pDX, UINT id, CString& value);
UIKIT_API void DDX_LBIndex(CDataExchange* pDX, UINT id, int& index);
// Binds a filtering edit to its control.
UIKIT_API void DDX_Control(CDataExchange* pDX, UINT id, CEditEx& control);
