// A small example dialog run through the headless driver: validation when a
// field loses the focus and on OK, enabling rules, data exchange, keys,
// message boxes and a nested modal dialog answered from a script.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/codec.h"
#include "platform/number_text.h"
#include "platform/uikit/driver.h"

namespace {

using platform::uikit::Driver;
using platform::uikit::Kind;
using platform::uikit::kStyleGroup;
using platform::codec::to_cp932;

constexpr UINT kGain = 1000;     // numeric edit checked on focus loss
constexpr UINT kUseLimit = 1001; // check box enabling the limit edit
constexpr UINT kLimit = 1002;
// The radio ids are consecutive because GetCheckedRadioButton is given kModeA and kModeB as the
// first and last id of a range.
constexpr UINT kModeA = 1003;
constexpr UINT kModeB = 1004;
constexpr UINT kAxis = 1005;     // combo
constexpr UINT kDetails = 1006;  // opens the details dialog
constexpr UINT kSummary = 1007;  // label
constexpr UINT kDetailsTemplate = 200;
// A private message from the WM_USER range; its wParam carries the number to show in the summary
// label.
constexpr UINT kMsgRefresh = WM_USER + 7;

// The nested dialog. It keeps the base OnOK, so OK runs the exchange below and closes only when
// the edit holds a whole number. The opener sets m_nCount before DoModal and reads it back
// afterwards.
class DetailsDialog : public CDialogLogic {
public:
    explicit DetailsDialog(CDialogLogic* parent) : CDialogLogic(kDetailsTemplate, parent) {
        AddControls({{10, Kind::Edit}, {IDOK, Kind::Button, "OK", 1, 0}});
    }
    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, 10, m_nCount); }
    int m_nCount = 3;
};

// The members hold accepted values and the controls hold what is being edited. The gain travels
// its own way, through OnKillFocus and ShowGain, and is therefore absent from DoDataExchange; the
// other fields are saved together by UpdateData in OnOK.
class GainDialog : public CDialogLogic {
public:
    GainDialog() : CDialogLogic(100) {
        AddControls({
            {kGain, Kind::Edit, "", 0, 1},
            {kUseLimit, Kind::Check, "limit", 1, 0},
            {kLimit, Kind::Edit, "", 1, 1},
            {kModeA, Kind::Radio, "A", 2, 0, 1, kStyleGroup},
            {kModeB, Kind::Radio, "B", 2, 1},
            {kAxis, Kind::Combo, "", 3, 0},
            {kDetails, Kind::Button, "...", 3, 1},
            {kSummary, Kind::Label, "", 4, 0},
            {IDOK, Kind::Button, "OK", 5, 0},
            {IDCANCEL, Kind::Button, "Cancel", 5, 1},
        });
    }
    BOOL OnInitDialog() override {
        // The base call comes first because it fills the controls from the members, and
        // EnableLimit below reads the check box rather than m_nUseLimit.
        CDialogLogic::OnInitDialog();
        for (const char* axis : {"X", "Y", "Z"}) Controls().AddString(kAxis, axis);
        // The combo has no strings while the base call runs its exchange, so the selection is set
        // once they are there: index 2 picks "Z".
        Controls().SetCurSel(kAxis, m_nAxis);
        ShowGain();
        EnableLimit();
        return TRUE;
    }
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Check(pDX, kUseLimit, m_nUseLimit);
        DDX_Text(pDX, kLimit, m_dLimit);
        // The value is the position within the group that kStyleGroup opens at kModeA: 0 is kModeA
        // and 1 is kModeB.
        DDX_Radio(pDX, kModeA, m_nMode);
        DDX_CBIndex(pDX, kAxis, m_nAxis);
    }
    // Checks the gain when its field is left. Text that is no number, and a number that is zero or
    // negative, raises a warning and leaves m_dGain alone. The focus is not pulled back, so the
    // user's next action still goes ahead.
    void OnKillFocus(UINT id) override {
        if (id != kGain) return;
        const std::optional<double> value =
            platform::numtext::parse_double(Controls().GetText(kGain).view());
        // The empty optional is tested first, since it must not be dereferenced.
        if (!value || *value <= 0) {
            AfxMessageBox(to_cp932("無効な値が入力されています").c_str(), MB_ICONWARNING);
        } else {
            m_dGain = *value;
        }
        // Runs after both outcomes: refused text is replaced by the last accepted gain, and
        // accepted text is rewritten in the %g form, so "4.50" becomes "4.5".
        ShowGain();
    }
    void OnClicked(UINT id) override {
        // The check box already has its new state when this hook runs, so EnableLimit can read it
        // from the control.
        if (id == kUseLimit) EnableLimit();
        if (id == kDetails) {
            DetailsDialog details(this);
            // The count is copied in and comes back only on IDOK, so cancelling the nested dialog
            // leaves m_nCount as it was. The label is rewritten in either case.
            details.m_nCount = m_nCount;
            if (details.DoModal() == IDOK) m_nCount = details.m_nCount;
            SetDlgItemInt(kSummary, m_nCount);
        }
    }
    void OnOK() override {
        // A field that cannot be read has already raised its own message box and taken the focus,
        // so there is nothing to add here.
        if (!UpdateData(TRUE)) return;
        // The limit is compared only while its check box is set, and a limit equal to the gain
        // passes. The exchange has already run: with gain 2 and limit "1" the dialog stays open,
        // but m_dLimit is now 1.
        if (m_nUseLimit == BST_CHECKED && m_dLimit < m_dGain) {
            AfxMessageBox("limit below gain", MB_ICONWARNING);
            return;
        }
        EndDialog(IDOK);
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kMsgRefresh) SetDlgItemInt(kSummary, static_cast<int>(wParam));
        // Every message goes on to the base, including the refresh just handled; WM_CLOSE depends
        // on this to end the dialog.
        return CDialogLogic::WindowProc(message, wParam, lParam);
    }
    void ShowGain() {
        // %g drops trailing zeros, so 2.0 is shown as "2", and it keeps six significant digits, so
        // the field can show less than m_dGain holds.
        SetDlgItemText(kGain, platform::numtext::format("%g", m_dGain).c_str());
    }
    void EnableLimit() { EnableControl(kLimit, IsDlgButtonChecked(kUseLimit) == BST_CHECKED); }

    // The tests rely on these starting values: gain 2.0 reads "2", mode 1 checks kModeB, axis 2 is
    // "Z", and the cleared check box leaves the limit disabled.
    double m_dGain = 2.0;
    int m_nUseLimit = 0;
    double m_dLimit = 10.0;
    int m_nMode = 1;
    int m_nAxis = 2;
    int m_nCount = 3;
};

TEST(DialogLogic, OpensWithTheMembersInTheControls) {
    GainDialog dialog;
    // Declared after the dialog and so destroyed before it, while the dialog the driver has opened
    // still exists.
    Driver driver;
    ASSERT_TRUE(driver.open(dialog));
    EXPECT_EQ(driver.text(kGain), "2");
    EXPECT_EQ(driver.text(kLimit), "10");
    EXPECT_EQ(dialog.GetCheckedRadioButton(kModeA, kModeB), kModeB);
    EXPECT_EQ(driver.text(kAxis), "Z");
    EXPECT_FALSE(driver.enabled(kLimit));
    EXPECT_EQ(dialog.GetFocus(), kGain);  // the first control that takes the focus
}

TEST(DialogLogic, ChecksAFieldWhenItLosesTheFocus) {
    // Text that is not wholly a number is refused, and the field shows the
    // value it had; a number is taken.
    for (const char* bad : {"1-2", "1.2.3", "12abc", "", "-1"}) {
        // A new dialog and driver for each text, so that the box count starts at zero and the gain
        // at 2.
        GainDialog dialog;
        Driver driver;
        ASSERT_TRUE(driver.open(dialog));
        ASSERT_TRUE(driver.set_text(kGain, bad));
        // Setting the text alone checks nothing; moving the focus away is what calls OnKillFocus.
        ASSERT_TRUE(driver.focus(kAxis));
        ASSERT_EQ(driver.boxes().size(), 1u) << bad;
        EXPECT_EQ(driver.box_texts()[0], "無効な値が入力されています");
        // The mask leaves only the icon bits, so the box's button style does not matter here.
        EXPECT_EQ(driver.boxes()[0].style & MB_ICONMASK, MB_ICONWARNING);
        EXPECT_EQ(driver.text(kGain), "2") << bad;
    }
    GainDialog dialog;
    Driver driver;
    ASSERT_TRUE(driver.open(dialog));
    ASSERT_TRUE(driver.set_text(kGain, "4.5"));
    ASSERT_TRUE(driver.click(kUseLimit));  // the click takes the focus first
    EXPECT_TRUE(driver.boxes().empty());
    EXPECT_EQ(dialog.m_dGain, 4.5);
}

TEST(DialogLogic, RefusesWhatAUserCannotDo) {
    GainDialog dialog;
    Driver driver;
    ASSERT_TRUE(driver.open(dialog));
    EXPECT_FALSE(driver.set_text(kLimit, "5"));
    EXPECT_NE(driver.failure().find("disabled"), std::string::npos);
    EXPECT_FALSE(driver.click(4242));
    // The three axis strings have the indexes 0 to 2, so 3 is out of range.
    EXPECT_FALSE(driver.select(kAxis, 3));
    ASSERT_TRUE(driver.check(kUseLimit, true));
    EXPECT_TRUE(driver.set_text(kLimit, "5"));
    dialog.ShowControl(kDetails, FALSE);
    EXPECT_FALSE(driver.click(kDetails));
}

TEST(DialogLogic, OkSavesTheControlsAndStaysOpenOnABadField) {
    GainDialog dialog;
    Driver driver;
    ASSERT_TRUE(driver.open(dialog));
    ASSERT_TRUE(driver.check(kUseLimit, true));
    // An exponent without digits: the start would parse, but the text as a whole is not a number.
    ASSERT_TRUE(driver.set_text(kLimit, "1e"));
    // click returns true because the button could be pressed; whether the dialog accepted it is
    // asked of ended().
    ASSERT_TRUE(driver.click(IDOK));
    EXPECT_FALSE(driver.ended());
    ASSERT_EQ(driver.boxes().size(), 1u);
    EXPECT_EQ(driver.box_texts()[0], "数値を入力してください。");
    EXPECT_EQ(dialog.GetFocus(), kLimit);  // the bad field takes the focus

    ASSERT_TRUE(driver.set_text(kLimit, "1"));  // below the gain: the dialog's own check
    ASSERT_TRUE(driver.click(IDOK));
    EXPECT_FALSE(driver.ended());
    // The boxes add up over the life of the driver: one from the data exchange, one from the check
    // in OnOK.
    EXPECT_EQ(driver.boxes().size(), 2u);

    ASSERT_TRUE(driver.set_text(kLimit, "12.5"));
    ASSERT_TRUE(driver.click(kModeA));
    ASSERT_TRUE(driver.select(kAxis, 0));
    ASSERT_TRUE(driver.click(IDOK));
    EXPECT_TRUE(driver.ended());
    EXPECT_EQ(driver.result(), IDOK);
    EXPECT_EQ(dialog.m_dLimit, 12.5);
    EXPECT_EQ(dialog.m_nMode, 0);
    EXPECT_EQ(dialog.m_nAxis, 0);
    EXPECT_EQ(dialog.m_nUseLimit, BST_CHECKED);
    EXPECT_FALSE(driver.click(IDCANCEL));  // nothing is open any more
}

TEST(DialogLogic, EnterAndEscapeActAsOkAndCancel) {
    {
        GainDialog dialog;
        Driver driver;
        ASSERT_TRUE(driver.open(dialog));
        // The fields are untouched, so the gain check and the exchange both pass and Enter ends
        // the dialog without a box.
        ASSERT_TRUE(driver.key(VK_RETURN));
        EXPECT_EQ(driver.result(), IDOK);
    }
    {
        GainDialog dialog;
        Driver driver;
        ASSERT_TRUE(driver.open(dialog));
        ASSERT_TRUE(driver.key(VK_ESCAPE));
        EXPECT_EQ(driver.result(), IDCANCEL);
    }
    {
        // Tab moves on and the field left is checked.
        GainDialog dialog;
        Driver driver;
        ASSERT_TRUE(driver.open(dialog));
        ASSERT_TRUE(driver.type(kGain, "x"));
        ASSERT_TRUE(driver.key(VK_TAB));
        // The gain text now contains an "x" and is refused with one box, yet Tab still moves the
        // focus on.
        EXPECT_EQ(dialog.GetFocus(), kUseLimit);
        EXPECT_EQ(driver.boxes().size(), 1u);
    }
}

TEST(DialogLogic, NestedDialogsFollowTheirScript) {
    GainDialog dialog;
    Driver driver;
    ASSERT_TRUE(driver.open(dialog));
    // The script has to be registered before the click: DoModal runs inside the click, and the
    // click returns only after the nested dialog has ended.
    driver.on_modal(kDetailsTemplate, [](Driver& d) {
        EXPECT_EQ(d.text(10), "3");
        EXPECT_TRUE(d.set_text(10, "8"));
        EXPECT_TRUE(d.click(IDOK));
    });
    ASSERT_TRUE(driver.click(kDetails));
    EXPECT_EQ(dialog.m_nCount, 8);
    EXPECT_EQ(driver.text(kSummary), "8");

    // Without a script the nested dialog is closed as with its close box.
    ASSERT_TRUE(driver.click(kDetails));
    EXPECT_EQ(dialog.m_nCount, 8);
    // The first opening used up the script, so the second counts as unscripted, while modal_log
    // records both.
    EXPECT_EQ(driver.unscripted(), 1);
    EXPECT_EQ(driver.modal_log(), (std::vector<UINT>{kDetailsTemplate, kDetailsTemplate}));
    EXPECT_EQ(driver.top(), &dialog);
}

// In a script, whether the dialog ended is asked of the dialog the script
// was given, not of the one opened below it.
TEST(DialogLogic, AScriptAsksItsOwnDialogWhetherItEnded) {
    GainDialog dialog;
    Driver driver;
    ASSERT_TRUE(driver.open(dialog));
    driver.on_modal(kDetailsTemplate, [](Driver& d) {
        // A failing ASSERT leaves only the lambda, not the test around it.
        ASSERT_TRUE(d.set_text(10, "x"));
        ASSERT_TRUE(d.click(IDOK));  // refused: not a number
        EXPECT_FALSE(d.ended());
        // The result reads -1 for as long as the dialog has not ended.
        EXPECT_EQ(d.result(), -1);
        ASSERT_TRUE(d.set_text(10, "5"));
        ASSERT_TRUE(d.click(IDOK));
        EXPECT_TRUE(d.ended());
        EXPECT_EQ(d.result(), IDOK);
    });
    ASSERT_TRUE(driver.click(kDetails));
    EXPECT_EQ(dialog.m_nCount, 5);
    EXPECT_FALSE(driver.ended()) << "the dialog opened below is still open";
    ASSERT_TRUE(driver.click(IDCANCEL));
    EXPECT_TRUE(driver.ended());
    EXPECT_EQ(driver.result(), IDCANCEL);
}

TEST(DialogLogic, TopLevelDoModalRunsTheScript) {
    Driver driver;
    // 100 is the template id GainDialog passes to its base. The script is in place before DoModal,
    // which would otherwise find nothing to drive it.
    driver.on_modal(100, [](Driver& d) {
        // The reply is lined up in advance because the box appears during the key press below.
        d.answer(IDOK);
        EXPECT_TRUE(d.set_text(kGain, "0"));
        EXPECT_TRUE(d.key(VK_RETURN));  // the check of the gain field, then OK
    });
    GainDialog dialog;
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(driver.boxes().size(), 1u);
    EXPECT_FALSE(dialog.IsOpen());
    // "0" is refused when Enter takes the focus from the gain field: one box appears, the value
    // stays 2, and the OK that followed still closes the dialog.
    EXPECT_EQ(dialog.m_dGain, 2.0);
}

TEST(DialogLogic, PostedMessagesReachTheDialog) {
    GainDialog dialog;
    Driver driver;
    ASSERT_TRUE(driver.open(dialog));
    ::PostMessage(dialog.GetSafeHwnd(), kMsgRefresh, 42, 0);
    // A posted message waits in the queue, so the label is still empty until pump delivers it.
    EXPECT_EQ(driver.text(kSummary), "");
    driver.pump();
    EXPECT_EQ(driver.text(kSummary), "42");
    ::PostMessage(dialog.GetSafeHwnd(), WM_CLOSE, 0, 0);
    driver.pump();
    EXPECT_TRUE(dialog.IsEnded());
    // GainDialog does not handle WM_CLOSE itself; the base ends the dialog as if it had been
    // cancelled.
    EXPECT_EQ(dialog.GetResult(), IDCANCEL);
}

TEST(DialogLogic, DataExchangeReadsWholeNumbersOnly) {
    // value is m_nCount after OK was clicked: refused text leaves it at its initial 3. Blanks
    // around a number are accepted, and 99999999999 is refused because it does not fit an int.
    struct Case { const char* text; bool ok; int value; };
    const Case cases[] = {{"12", true, 12}, {" -7 ", true, -7}, {"1.5", false, 3},
                          {"12abc", false, 3}, {"", false, 3}, {"99999999999", false, 3}};
    for (const Case& c : cases) {
        DetailsDialog details(nullptr);
        Driver driver;
        ASSERT_TRUE(driver.open(details));
        ASSERT_TRUE(driver.set_text(10, c.text));
        ASSERT_TRUE(driver.click(IDOK));
        EXPECT_EQ(driver.ended(), c.ok) << c.text;
        EXPECT_EQ(details.m_nCount, c.value) << c.text;
        EXPECT_EQ(driver.boxes().size(), c.ok ? 0u : 1u) << c.text;
    }
}

TEST(DialogLogic, UnknownControlIdsAreCounted) {
    GainDialog dialog;
    Driver driver;
    ASSERT_TRUE(driver.open(dialog));
    EXPECT_EQ(dialog.Controls().UnknownIdCount(), 0);
    // Writing to an id the dialog does not have is no failure; it only raises the counter.
    dialog.SetDlgItemText(999, "x");
    EXPECT_EQ(dialog.Controls().UnknownIdCount(), 1);
}

}  // namespace

namespace {

using platform::uikit::Driver;
using platform::uikit::Kind;

constexpr UINT kTime = 1231;   // edit of the outer dialog
constexpr UINT kTabs = 1117;
constexpr UINT kPane = 1118;
constexpr UINT kOneDiv = 1233;  // edit of the child page

// The page shown inside AxisDialog. It counts how often its edit loses the focus, which shows when
// a pending edit would have been checked.
class AxisPage : public CDialogLogic {
public:
    explicit AxisPage(CDialogLogic* parent) : CDialogLogic(189, parent) {
        AddControls({{kOneDiv, Kind::Edit}});
    }
    void OnKillFocus(UINT id) override {
        if (id == kOneDiv) ++m_nChecks;
    }
    int m_nChecks = 0;
};

class AxisDialog : public CDialogLogic {
public:
    // The base is built before the members, so the page can be given this as its parent here.
    AxisDialog() : CDialogLogic(187), m_page(this) {
        AddControls({{kTime, Kind::Edit}, {kTabs, Kind::Tab}, {kPane, Kind::Pane},
                     {IDOK, Kind::Button}, {IDCANCEL, Kind::Button}});
    }
    BOOL OnInitDialog() override {
        CDialogLogic::OnInitDialog();
        Controls().AddString(kTabs, "No.1");
        Controls().AddString(kTabs, "No.2");
        Controls().SetCurSel(kTabs, 0);
        // The page is created before it is placed in the pane, and it stays open beside the outer
        // dialog instead of running modally.
        m_page.Create();
        SetChildDialog(kPane, &m_page);
        return TRUE;
    }
    BOOL OnSelChanging(UINT id) override {
        // Moving the focus to the tab control makes the page's OnKillFocus run now, while the old
        // tab is still selected. The count is taken right after it to prove that order.
        GotoDlgCtrl(id);  // a pending edit of the page is checked first
        m_nChecksWhenLeaving = m_page.m_nChecks;
        return TRUE;
    }
    void OnKillFocus(UINT id) override {
        if (id == kTime) ++m_nChecks;
    }
    // The page is a separate dialog with its own window, so it is closed along with its parent.
    void OnDestroy() override { m_page.Destroy(); }
    AxisPage m_page;
    int m_nChecks = 0;
    // -1 until a tab change is attempted, a value that the page's count can never have.
    int m_nChecksWhenLeaving = -1;
};

TEST(ChildDialogs, ShareOneFocusWithTheirParent) {
    AxisDialog dialog;
    Driver driver;
    ASSERT_TRUE(driver.open(dialog));
    EXPECT_EQ(dialog.GetFocus(), kTime);

    ASSERT_TRUE(driver.set_text(kOneDiv, "0.5"));  // a control of the child page
    EXPECT_EQ(dialog.m_nChecks, 1);
    // While a control of the page has the focus, the parent reports 0 and the page reports the id.
    EXPECT_EQ(dialog.GetFocus(), 0u);
    EXPECT_EQ(dialog.m_page.GetFocus(), kOneDiv);

    const int before = dialog.m_page.m_nChecks;
    ASSERT_TRUE(driver.select(kTabs, 1));
    EXPECT_EQ(dialog.m_nChecksWhenLeaving, before + 1);  // checked before the tab changed
    EXPECT_EQ(dialog.Controls().GetCurSel(kTabs), 1);

    // Disabling the page as a whole is enough to refuse input to its edit, which was not disabled
    // itself.
    dialog.m_page.EnableWindow(FALSE);
    EXPECT_FALSE(driver.set_text(kOneDiv, "1"));
}

TEST(ChildDialogs, TheCloseBoxCanBeDisabled) {
    AxisDialog dialog;
    Driver driver;
    ASSERT_TRUE(driver.open(dialog));
    dialog.EnableCloseBox(FALSE);
    // close succeeds as a user action even with the close box disabled; the dialog just does not
    // end.
    ASSERT_TRUE(driver.close());
    EXPECT_FALSE(driver.ended());
    dialog.EnableCloseBox(TRUE);
    ASSERT_TRUE(driver.close());
    EXPECT_EQ(driver.result(), IDCANCEL);
    EXPECT_FALSE(dialog.m_page.IsOpen());
}

}  // namespace
