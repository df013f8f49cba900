// platform/uikit/property_sheet.h
#pragma once
#include <vector>

#include "platform/string.h"
#include "platform/types.h"
#include "platform/uikit/dialog_logic.h"
#include "platform/uikit/export.h"

// Wizard buttons and their ids.
constexpr DWORD PSWIZB_BACK = 0x00000001;
constexpr DWORD PSWIZB_NEXT = 0x00000002;
constexpr DWORD PSWIZB_FINISH = 0x00000004;
constexpr DWORD PSWIZB_DISABLEDFINISH = 0x00000008;
constexpr UINT ID_WIZBACK = 12323;
constexpr UINT ID_WIZNEXT = 12324;
constexpr UINT ID_WIZFINISH = 12325;
// The message that sets the wizard buttons (lParam: PSWIZB_ flags).
constexpr UINT PSM_SETWIZBUTTONS = WM_USER + 112;

class CBitmap;
class CPropertySheetLogic;

// One page of a wizard sheet. Its window is created the first time the page
// becomes active. Back and Next return 0 to move to the neighbouring page, -1
// to stay, or a page's template id to jump there; Finish returns non-zero to
// let the sheet close.
class UIKIT_API CPropertyPageLogic : public CDialogLogic {
public:
    explicit CPropertyPageLogic(UINT nIDTemplate = 0);

    CPropertySheetLogic* GetParentSheet() const { return m_pSheet; }
    BOOL Create() override;

    // The page's header in the wizard's banner.
    CString m_strHeaderTitle;
    CString m_strHeaderSubTitle;

    virtual BOOL OnSetActive();   // FALSE: the page is skipped
    virtual BOOL OnKillActive();  // FALSE: the page stays
    virtual LRESULT OnWizardBack();
    virtual LRESULT OnWizardNext();
    virtual BOOL OnWizardFinish();
    virtual BOOL OnQueryCancel();  // FALSE: the sheet stays open
    virtual void OnReset();        // the sheet was cancelled
    // A page has no OK and Cancel of its own.
    void OnOK() override;
    void OnCancel() override;

private:
    friend class CPropertySheetLogic;
    CPropertySheetLogic* m_pSheet = nullptr;
    bool m_bFirstSetActive = true;
};

// A wizard sheet: its pages, the active page, and the Back, Next, Finish and
// Cancel buttons (controls of the sheet with their enabled, visible and text
// state), with the pages' hooks deciding the flow.
class UIKIT_API CPropertySheetLogic : public CDialogLogic {
public:
    explicit CPropertySheetLogic(const char* caption = "", CDialogLogic* pParentWnd = nullptr,
                                 UINT iSelectPage = 0);

    void AddPage(CPropertyPageLogic* page);
    // Takes a page out of the sheet and destroys its window. When it was the
    // active page, the page now at its place (or the last) becomes active.
    void RemovePage(int index);
    void RemovePage(CPropertyPageLogic* page) { RemovePage(GetPageIndex(page)); }
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPageLogic* GetPage(int index) const;
    CPropertyPageLogic* GetActivePage() const { return GetPage(m_nActive); }
    int GetActiveIndex() const { return m_nActive; }
    int GetPageIndex(const CPropertyPageLogic* page) const;
    // Leaves the active page (OnKillActive) and activates another (OnSetActive).
    BOOL SetActivePage(int index);
    BOOL SetActivePage(CPropertyPageLogic* page) { return SetActivePage(GetPageIndex(page)); }

    // Posts the new button state; it takes effect when the message is delivered.
    void SetWizardButtons(DWORD dwFlags);

    // The image the wizard's banner shows beside every page's header; null
    // for none. The sheet does not own it: it must outlive the sheet's window.
    void SetHeaderBitmap(CBitmap* header) { m_pHeaderBitmap = header; }
    CBitmap* GetHeaderBitmap() const { return m_pHeaderBitmap; }

    BOOL OnInitDialog() override;  // activates the start page
    void Destroy() override;
    void ClickControl(UINT id) override;
    void PressKey(UINT vk) override;
    void DefaultKey(UINT vk) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnCommand(UINT id) override;

private:
    bool Activate(int index, int direction);
    void Move(LRESULT hookResult, int direction);
    void ApplyWizardButtons(DWORD dwFlags);
    bool ButtonUsable(UINT id) const;

    std::vector<CPropertyPageLogic*> m_pages;
    int m_nActive = -1;
    UINT m_nStartPage;
    CBitmap* m_pHeaderBitmap = nullptr;
};
