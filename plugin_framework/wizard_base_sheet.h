// plugin_framework/wizard_base_sheet.h
#pragma once
#include <cstddef>
#include <functional>
#include <optional>

#include "platform/types.h"
#include "platform/uikit/property_sheet.h"
#include "plugin_framework/string_ids.h"

class CBitmap;

namespace framework {

class CAdjustInfoAry;

// The wizard every plug-in shows: it owns the button texts and states, and
// the page flow of Back, Next and Finish, which its pages forward to the hooks
// below so that a plug-in writes its flow once, in its sheet class.
class CWizardBaseSheet : public CPropertySheetLogic {
public:
    CWizardBaseSheet(UINT nIDCaption, CDialogLogic* pParentWnd, UINT iSelectPage, CBitmap* hbmWatermark,
                     void* hpalWatermark, CBitmap* hbmHeader);
    ~CWizardBaseSheet() override;

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;

    // Next (and Back where there is one) enabled or not; nothing on the last page.
    virtual void SetNextEnabled(int enable);
    // Page-flow hooks: 0 moves to the neighbouring page, -1 stays, a page's
    // template id jumps there; Finish closes when non-zero.
    virtual int OnBackPage();
    virtual int OnNextPage();
    virtual int OnFinishPage();
    // The last page shows only a close button; the others Back and Next
    // (Next alone on the first page).
    virtual void UpdateWizardButtons();

    // The plug-in's start checks, then the sheet shown modally.
    virtual INT_PTR RunModal() = 0;

    // While a page waits for the NC inside its own handling of a button (a
    // message loop runs meanwhile), Back, Next and Finish are greyed, so that
    // a second click does not run that handling again inside the first;
    // Cancel is left as it is, since it gives the waiting up. The last release
    // gives the buttons their states from before the hold, or the states a
    // page set meanwhile, which then take effect.
    void HoldWizardButtons();
    void ReleaseWizardButtons();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    int GetMinimizeOption() const { return m_nMinimize; }

protected:
    // Cancel while parameters are being put back and the NC is waited for
    // ends that waiting; otherwise the page's cancel as ever.
    void OnCommand(UINT id) override;

    // The tuning wizards' loop over their targets, after the run of target
    // `done`: the program page opens on the next selected target among the
    // first axisCount (handed to it through programTarget) and -1 keeps Next
    // in the loop; after the last target `finish` runs under a wait cursor and
    // 0 lets Next go on to the page after the execution page.
    int NextTargetOrFinish(const CAdjustInfoAry& targets, int axisCount, int done, CPropertyPageLogic& programPage,
                           int& programTarget, const std::function<void()>& finish);

    // Finish on a page before the comparison page: `readAfter` under a wait
    // cursor, then the comparison page; the sheet stays open (0).
    int FinishOnComparison(CPropertyPageLogic& comparisonPage, const std::function<void()>& readAfter);

    int m_nMinimize = 1;

private:
    static constexpr std::size_t kHeldButtonCount = 3;  // Back, Next, Finish
    int m_nButtonHolds = 0;
    // Whether each was enabled when the hold began.
    bool m_abHeldEnabled[kHeldButtonCount] = {};
    // The last button state a page set during the hold.
    std::optional<DWORD> m_HeldButtonFlags;
};

}  // namespace framework
