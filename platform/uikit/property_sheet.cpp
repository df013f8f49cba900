// platform/uikit/property_sheet.cpp
#include "platform/uikit/property_sheet.h"

#include <algorithm>

#include "platform/codec.h"
#include "platform/uikit/control_state.h"

using platform::uikit::Kind;

// Runs a property sheet as a wizard: the sheet has the buttons and the active index, while each
// page is a dialog whose hooks decide whether a move may happen. A button press reaches OnCommand,
// which asks the active page's hook and gives a Back or Next answer to Move; Move picks the target
// and Activate switches to it. Hooks may end the sheet, so Live() is tested again after them. The
// sheet holds plain pointers to its pages and does not delete them, so a page must stay alive
// until it is removed or the sheet is done.
CPropertyPageLogic::CPropertyPageLogic(UINT nIDTemplate) : CDialogLogic(nIDTemplate) {}

BOOL CPropertyPageLogic::Create() {
    // Set on each creation, so a page opened again after Destroy also skips the extra load on its
    // first activation.
    m_bFirstSetActive = true;
    return CDialogLogic::Create();
}

BOOL CPropertyPageLogic::OnSetActive() {
    // The first activation follows OnInitDialog, which has loaded the controls.
    if (m_bFirstSetActive) {
        m_bFirstSetActive = false;
    } else {
        // On later visits this shows changes made to the page's variables while another page was
        // active.
        UpdateData(FALSE);
    }
    return TRUE;
}

// When the controls' values are not accepted, the FALSE returned here makes Activate stay on this
// page.
BOOL CPropertyPageLogic::OnKillActive() { return UpdateData(TRUE); }
LRESULT CPropertyPageLogic::OnWizardBack() { return 0; }
LRESULT CPropertyPageLogic::OnWizardNext() { return 0; }
BOOL CPropertyPageLogic::OnWizardFinish() { return TRUE; }
BOOL CPropertyPageLogic::OnQueryCancel() { return TRUE; }
void CPropertyPageLogic::OnReset() { OnCancel(); }
void CPropertyPageLogic::OnOK() {}
void CPropertyPageLogic::OnCancel() {}

CPropertySheetLogic::CPropertySheetLogic(const char* caption, CDialogLogic* pParentWnd,
                                         UINT iSelectPage)
    : CDialogLogic(0, pParentWnd), m_nStartPage(iSelectPage) {
    SetWindowText(caption);
    AddControls({
        {ID_WIZBACK, Kind::Button, u8"< 戻る(&B)", 0, 0},
        {ID_WIZNEXT, Kind::Button, u8"次へ(&N) >", 0, 1},
        {ID_WIZFINISH, Kind::Button, u8"完了", 0, 2, 1, platform::uikit::kStyleHidden},
        {IDCANCEL, Kind::Button, u8"キャンセル", 0, 3},
    });
}

void CPropertySheetLogic::AddPage(CPropertyPageLogic* page) {
    if (page == nullptr) return;
    page->m_pSheet = this;
    m_pages.push_back(page);
}

void CPropertySheetLogic::RemovePage(int index) {
    CPropertyPageLogic* page = GetPage(index);
    if (page == nullptr) return;
    // Has to be noted before the erase, which changes what the index refers to.
    const bool wasActive = index == m_nActive;
    m_pages.erase(m_pages.begin() + index);
    // Removing page 1 while page 3 is active turns the active index into 2.
    if (index < m_nActive) --m_nActive;
    // Otherwise the index would name the page that slid into the gap, and Activate could take that
    // page for already active and skip its activation.
    if (wasActive) m_nActive = -1;
    if (page->IsOpen()) page->Destroy();
    page->m_pSheet = nullptr;
    if (wasActive && Live() && !m_pages.empty()) {
        // Picks the page that moved into the gap, or the last one: removing index 2 of three pages
        // gives min(2, 1) = 1.
        Activate(std::min(index, GetPageCount() - 1), 0);
    } else if (GetObserver() != nullptr) {
        GetObserver()->page_changed();
    }
}

CPropertyPageLogic* CPropertySheetLogic::GetPage(int index) const {
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<std::size_t>(index)]
                                                : nullptr;
}

int CPropertySheetLogic::GetPageIndex(const CPropertyPageLogic* page) const {
    for (int i = 0; i < GetPageCount(); ++i) {
        if (m_pages[static_cast<std::size_t>(i)] == page) return i;
    }
    return -1;
}

BOOL CPropertySheetLogic::OnInitDialog() {
    CDialogLogic::OnInitDialog();
    const int start = static_cast<int>(m_nStartPage) < GetPageCount() ? static_cast<int>(m_nStartPage) : 0;
    // With direction 1, a start page that refuses to become active is passed over for the next
    // one.
    Activate(start, 1);
    return TRUE;
}

void CPropertySheetLogic::Destroy() {
    for (CPropertyPageLogic* page : m_pages) page->Destroy();
    m_nActive = -1;
    CDialogLogic::Destroy();
}

BOOL CPropertySheetLogic::SetActivePage(int index) {
    return Activate(index, 0) ? TRUE : FALSE;
}

// Lets the current page refuse first, then tries index and, with a non-zero direction, the pages
// beyond it until one accepts. Going forward from page 0 of four, a refusal by page 1 leads to
// page 2; if 2 and 3 refuse as well, the loop runs off the end, index 0 is put back and the result
// is false. Asking for the page that is already active succeeds without calling its hooks.
bool CPropertySheetLogic::Activate(int index, int direction) {
    if (!Live() || GetPage(index) == nullptr) return false;
    CPropertyPageLogic* old = GetActivePage();
    if (old != nullptr) {
        if (index == m_nActive) return true;
        if (!old->OnKillActive() || !Live()) return false;
    }
    const int oldIndex = m_nActive;
    while (CPropertyPageLogic* page = GetPage(index)) {
        // Pages are created on their first visit and stay open afterwards, so going back finds the
        // same controls.
        if (!page->IsOpen()) page->Create();
        // Set before OnSetActive so that the hook and the observer already see the new page as the
        // active one.
        m_nActive = index;
        if (GetObserver() != nullptr) GetObserver()->page_changed();
        if (page->OnSetActive()) {
            // Only a page without a focus gets one, so a page visited again keeps the control it
            // had.
            if (Live() && page->GetFocus() == 0) {
                if (const UINT first = page->NextFocus(0, false); first != 0) page->GotoDlgCtrl(first);
            }
            return true;
        }
        if (!Live() || direction == 0) break;
        // A page that refuses to become active is passed over.
        index += direction;
    }
    m_nActive = oldIndex;
    if (GetObserver() != nullptr) GetObserver()->page_changed();
    return false;
}

// The flags travel in a posted message, so a call from a page's OnSetActive takes effect only when
// WindowProc receives it. Without a window the call does nothing.
void CPropertySheetLogic::SetWizardButtons(DWORD dwFlags) {
    if (GetSafeHwnd() != nullptr) {
        ::PostMessage(GetSafeHwnd(), PSM_SETWIZBUTTONS, 0, static_cast<LPARAM>(dwFlags));
    }
}

void CPropertySheetLogic::ApplyWizardButtons(DWORD dwFlags) {
    CControlState& buttons = Controls();
    buttons.Enable(ID_WIZBACK, (dwFlags & PSWIZB_BACK) != 0);
    buttons.Enable(ID_WIZNEXT, (dwFlags & PSWIZB_NEXT) != 0);
    // PSWIZB_DISABLEDFINISH alone leaves Finish disabled here, yet it is still shown below.
    buttons.Enable(ID_WIZFINISH, (dwFlags & PSWIZB_FINISH) != 0);
    // Next and Finish share their place: a finish flag shows Finish instead of Next.
    const bool finish = (dwFlags & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) != 0;
    buttons.Show(ID_WIZFINISH, finish);
    buttons.Show(ID_WIZNEXT, !finish);
}

LRESULT CPropertySheetLogic::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == PSM_SETWIZBUTTONS) {
        // The message is posted, so it can arrive when the sheet is no longer live.
        if (Live()) ApplyWizardButtons(static_cast<DWORD>(lParam));
        return 0;
    }
    return CDialogLogic::WindowProc(message, wParam, lParam);
}

bool CPropertySheetLogic::ButtonUsable(UINT id) const {
    // Both tests are needed: PSWIZB_NEXT with PSWIZB_FINISH leaves Next enabled but hidden.
    return Controls().IsEnabled(id) && Controls().IsVisible(id);
}

void CPropertySheetLogic::ClickControl(UINT id) {
    if (!Live() || !IsWindowEnabled() || !ButtonUsable(id)) return;
    // Pressing a sheet button takes the focus out of the page first.
    if (CPropertyPageLogic* page = GetActivePage()) page->KillFocus();
    CDialogLogic::ClickControl(id);
}

void CPropertySheetLogic::OnCommand(UINT id) {
    CPropertyPageLogic* page = GetActivePage();
    // With no active page there is no hook to ask, so only cancelling works.
    if (page == nullptr) {
        if (id == IDCANCEL) EndDialog(IDCANCEL);
        return;
    }
    switch (id) {
    case ID_WIZBACK:
        Move(page->OnWizardBack(), -1);
        return;
    case ID_WIZNEXT:
        Move(page->OnWizardNext(), 1);
        return;
    case ID_WIZFINISH:
        if (page->OnWizardFinish() && Live()) EndDialog(ID_WIZFINISH);
        return;
    case IDCANCEL:
        if (!page->OnQueryCancel() || !Live()) return;
        for (CPropertyPageLogic* each : m_pages) {
            // Pages that were never visited have no dialog to reset and are left out.
            if (each->IsOpen()) each->OnReset();
        }
        EndDialog(IDCANCEL);
        return;
    default:
        CDialogLogic::OnCommand(id);
    }
}

// A hook result of 0 moves to the neighbouring page, -1 stays, and another value is the template
// id of the page to go to.
void CPropertySheetLogic::Move(LRESULT hookResult, int direction) {
    if (!Live() || hookResult == -1) return;
    int target = m_nActive + direction;
    if (hookResult != 0) {
        // An id that no page has leaves the target at -1, so the sheet stays where it is.
        target = -1;
        for (int i = 0; i < GetPageCount(); ++i) {
            if (static_cast<LRESULT>(GetPage(i)->GetTemplateID()) == hookResult) target = i;
        }
    }
    // The direction is passed on for jumps too: a target that refuses is passed over the same way
    // as a neighbour.
    if (GetPage(target) != nullptr) Activate(target, direction);
}

// Offers the key to the active page, then to the sheet, and only then runs the default action. It
// stops as soon as one of them takes the key or the sheet ends.
void CPropertySheetLogic::PressKey(UINT vk) {
    if (!Live() || !IsWindowEnabled()) return;
    MSG msg{GetSafeHwnd(), WM_KEYDOWN, vk, 0};
    CPropertyPageLogic* page = GetActivePage();
    if (page != nullptr) msg.hwnd = page->GetSafeHwnd();
    if (page != nullptr && (page->PreTranslateMessage(&msg) || !Live())) return;
    if (PreTranslateMessage(&msg) || !Live()) return;
    DefaultKey(vk);
}

void CPropertySheetLogic::DefaultKey(UINT vk) {
    CPropertyPageLogic* page = GetActivePage();
    const CControlState::Control* focused =
        page != nullptr ? page->Controls().Find(page->GetFocus()) : nullptr;
    switch (vk) {
    case VK_RETURN:
        // Return belongs to a focused button or multi-line edit on the page; elsewhere it presses
        // Finish or Next, whichever is usable.
        if (focused != nullptr &&
            (focused->spec.kind == Kind::Button ||
             (focused->spec.kind == Kind::Edit &&
              (focused->spec.style & platform::uikit::kStyleMultiLine) != 0))) {
            page->DefaultKey(vk);
        } else if (ButtonUsable(ID_WIZFINISH)) {
            ClickControl(ID_WIZFINISH);
        } else if (ButtonUsable(ID_WIZNEXT)) {
            ClickControl(ID_WIZNEXT);
        }
        return;
    case VK_ESCAPE:
        if (ButtonUsable(IDCANCEL)) ClickControl(IDCANCEL);
        return;
    default:
        if (page != nullptr) page->DefaultKey(vk);
    }
}
