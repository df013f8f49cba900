// plugin_framework/wizard_base_sheet.cpp
#include "plugin_framework/wizard_base_sheet.h"

#include <iterator>

#include "platform/message_box.h"
#include "platform/string.h"
#include "platform/uikit/wait_cursor.h"
#include "plugin_framework/parameter_restore.h"
#include "plugin_framework/strings.h"
#include "plugin_framework/wizard_start.h"

namespace framework {

namespace {

// The buttons a hold greys, in the order their states are kept.
constexpr UINT kHeldButtons[] = {ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH};

}  // namespace

// The unnamed bitmap and pointer arguments are accepted but not used; only the header image is
// passed on.
CWizardBaseSheet::CWizardBaseSheet(UINT nIDCaption, CDialogLogic* pParentWnd, UINT iSelectPage, CBitmap*,
                                   void*, CBitmap* hbmHeader)
    : CPropertySheetLogic(LoadText(nIDCaption), pParentWnd, iSelectPage) {
    SetHeaderBitmap(hbmHeader);
}

CWizardBaseSheet::~CWizardBaseSheet() = default;

INT_PTR CWizardBaseSheet::DoModal() { return CPropertySheetLogic::DoModal(); }

void CWizardBaseSheet::OnCommand(UINT id) {
    CParameterRestore* restore = CParameterRestore::Active();
    // While a parameter restore is waiting, Cancel ends that wait and the sheet stays open.
    // Otherwise it takes the normal path and closes the sheet.
    if (id == IDCANCEL && restore != nullptr && restore->Waiting()) {
        restore->GiveUp();
        return;
    }
    CPropertySheetLogic::OnCommand(id);
}

void CWizardBaseSheet::HoldWizardButtons() {
    static_assert(std::size(kHeldButtons) == kHeldButtonCount);
    // Only the outermost hold saves the states and greys the buttons; inner ones just count. Each
    // hold needs its own release.
    if (m_nButtonHolds++ > 0) return;
    m_HeldButtonFlags.reset();
    for (std::size_t i = 0; i < std::size(kHeldButtons); ++i) {
        // The state must be read before the button is greyed, or the release would restore FALSE.
        m_abHeldEnabled[i] = Controls().IsEnabled(kHeldButtons[i]);
        EnableControl(kHeldButtons[i], FALSE);
    }
}

void CWizardBaseSheet::ReleaseWizardButtons() {
    // A release without a hold is ignored, so the count cannot drop below 0, and with holds left
    // the buttons stay grey.
    if (m_nButtonHolds == 0 || --m_nButtonHolds > 0) return;
    for (std::size_t i = 0; i < std::size(kHeldButtons); ++i)
        EnableControl(kHeldButtons[i], m_abHeldEnabled[i] ? TRUE : FALSE);
    // Applied after the saved states, so a state posted during the hold wins over them. It goes
    // directly to the base class and takes effect at once rather than with a later message.
    if (m_HeldButtonFlags) {
        const DWORD flags = *m_HeldButtonFlags;
        m_HeldButtonFlags.reset();
        CPropertySheetLogic::WindowProc(PSM_SETWIZBUTTONS, 0, static_cast<LPARAM>(flags));
    }
}

LRESULT CWizardBaseSheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A button state posted before or during the hold would make a button
    // usable in the middle of the waiting: it is kept for the release.
    if (message == PSM_SETWIZBUTTONS && m_nButtonHolds > 0) {
        // A later message replaces an earlier one, so only the newest state is applied at the
        // release.
        m_HeldButtonFlags = static_cast<DWORD>(lParam);
        return 0;
    }
    return CPropertySheetLogic::WindowProc(message, wParam, lParam);
}

BOOL CWizardBaseSheet::OnInitDialog() {
    const BOOL result = CPropertySheetLogic::OnInitDialog();
    // The minimise box stands for the window menu's Minimise and Restore items.
    if (m_nMinimize == 1) SetMinimizeBox(TRUE);
    const struct {
        UINT control;
        UINT text;
    } buttons[] = {{ID_WIZNEXT, IDS_WIZARD_NEXT},
                   {ID_WIZFINISH, IDS_WIZARD_CLOSE},
                   {ID_WIZBACK, IDS_WIZARD_BACK},
                   {IDCANCEL, IDS_WIZARD_CANCEL}};
    // Finish carries the close text, the same one that Cancel gets on the last page.
    for (const auto& button : buttons) SetDlgItemText(button.control, LoadText(button.text));
    return result;
}

void CWizardBaseSheet::SetNextEnabled(int enable) {
    const int index = GetActiveIndex();
    // Tested before the last-page case, so a sheet with one page can still switch Next. Only the
    // value 1 enables; any other number disables.
    if (index == 0) {
        SetWizardButtons(enable == 1 ? PSWIZB_NEXT : 0);
    } else if (index >= GetPageCount() - 1) {
        return;
    } else {
        SetWizardButtons(enable == 1 ? PSWIZB_BACK | PSWIZB_NEXT : PSWIZB_BACK);
    }
}

// The default answers: 0 lets Back and Next move one page, and for Finish it keeps the sheet open.
// A derived sheet overrides them to steer the flow.
int CWizardBaseSheet::OnBackPage() { return 0; }
int CWizardBaseSheet::OnNextPage() { return 0; }
int CWizardBaseSheet::OnFinishPage() { return 0; }

void CWizardBaseSheet::UpdateWizardButtons() {
    const int index = GetActiveIndex();
    // The first test keeps a one-page sheet out of this branch. With three pages only index 2
    // enters it, and this class does not show the hidden buttons again, so the last page is meant
    // to have no way back.
    if (index > 0 && index >= GetPageCount() - 1) {
        for (const UINT button : {ID_WIZNEXT, ID_WIZFINISH, ID_WIZBACK}) {
            EnableControl(button, FALSE);
            ShowControl(button, FALSE);
        }
        SetDlgItemText(IDCANCEL, LoadText(IDS_WIZARD_CLOSE));
        return;
    }
    SetWizardButtons(index == 0 ? PSWIZB_NEXT : PSWIZB_BACK | PSWIZB_NEXT);
}

int CWizardBaseSheet::NextTargetOrFinish(const CAdjustInfoAry& targets, int axisCount, int done,
                                         CPropertyPageLogic& programPage, int& programTarget,
                                         const std::function<void()>& finish) {
    // Looks for the next selected target after the one just done; a negative result means that
    // none is left.
    const int next = NextSelectedTarget(targets, axisCount, done);
    if (next >= 0) {
        // Set before the page change, so that the program page already finds its new target when
        // it becomes active.
        programTarget = next;
        SetActivePage(&programPage);
        // The page has been changed here, so -1 stops the wizard from moving one page further by
        // itself.
        return -1;
    }
    CWaitCursor wait;
    // Runs once, after the last target, under the wait cursor; the 0 that follows then lets the
    // wizard go on to the next page.
    finish();
    return 0;
}

int CWizardBaseSheet::FinishOnComparison(CPropertyPageLogic& comparisonPage, const std::function<void()>& readAfter) {
    // On the comparison page itself nothing is read again, so repeated calls have no effect.
    if (GetActivePage() != &comparisonPage) {
        CWaitCursor wait;
        // The values are read before the page is shown, so that it can display them as soon as it
        // becomes active.
        readAfter();
        SetActivePage(&comparisonPage);
    }
    return 0;
}

}  // namespace framework
