// The menu bar of a dialog with its accelerators and Edit commands, the
// combo box's prefix search, and the wait cursor.
#include <gtest/gtest.h>

#include <vector>

#include "platform/uikit/clipboard.h"
#include "platform/uikit/driver.h"
#include "platform/uikit/wait_cursor.h"

namespace {

using platform::uikit::Driver;
using platform::uikit::Kind;
using platform::uikit::kModControl;
using platform::uikit::kModShift;
using platform::uikit::MenuItem;

// Checks which commands reach a dialog from its menu, its accelerator keys and its Edit items.
// ListDialog stores each id passed to OnClicked in m_commands, so a test can tell a command the
// dialog received from one that was handled before it or never ran. PopupStateDialog adds a hook
// that sets an item's state as its popup opens. The combo box tests reuse ListDialog but call its
// control state directly, and the wait cursor test needs no dialog.
constexpr UINT kValue = 1001;
constexpr UINT kNames = 1002;
constexpr UINT kReadNc = 10004;
constexpr UINT kWriteNc = 10005;
constexpr UINT kClose = 10000;

class ListDialog : public CDialogLogic {
public:
    ListDialog() : CDialogLogic(158) {
        AddControls({{kValue, Kind::Edit}, {kNames, Kind::Combo}, {IDCANCEL, Kind::Button, "Cancel"}});
        // The order of these calls gives the popups their zero-based indexes: File is 0, Edit 1
        // and NC 2. OnInitMenuPopup receives these numbers.
        Menu().AddPopup(MenuItem("&File", {MenuItem(ID_FILE_OPEN, "&Open"), MenuItem(ID_FILE_SAVE, "&Save"),
                                           MenuItem::separator(), MenuItem(kClose, "&Close")}));
        Menu().AddPopup(MenuItem("&Edit", {MenuItem(ID_EDIT_CUT, "Cu&t"), MenuItem(ID_EDIT_COPY, "&Copy"),
                                           MenuItem(ID_EDIT_PASTE, "&Paste")}));
        Menu().AddPopup(MenuItem("&NC", {MenuItem(kReadNc, "&Read"), MenuItem(kWriteNc, "&Write")}));
        // Each key names the command id of a menu item, which is how disabling the item also
        // silences its key. Modifiers must match exactly: Ctrl+W does not run the Ctrl+Shift+W
        // entry.
        Menu().SetAccelerators({{'O', kModControl, ID_FILE_OPEN},
                                {'S', kModControl, ID_FILE_SAVE},
                                {VK_F5, 0, kReadNc},
                                {'W', kModControl | kModShift, kWriteNc}});
    }
    void OnClicked(UINT id) override {
        // The id is stored before the dialog can end, so kClose is recorded too. Closing goes
        // through OnCancel, hence the IDCANCEL result.
        m_commands.push_back(id);
        if (id == kClose) OnCancel();
    }
    std::vector<UINT> m_commands;
};

TEST(MenuBar, CommandsRunFromTheMenuAndTheirKeysAsTheItemsAllow) {
    Driver driver;
    ListDialog dialog;
    ASSERT_TRUE(driver.open(dialog));
    ASSERT_TRUE(driver.command(kReadNc)) << driver.failure();
    ASSERT_TRUE(driver.key('O', kModControl));
    ASSERT_TRUE(driver.key(VK_F5));
    ASSERT_TRUE(driver.key('W', kModControl | kModShift));
    ASSERT_TRUE(driver.key('W', kModControl));  // not in the table: nothing runs
    // Five inputs leave four entries. key() also returns true for a key that runs nothing, so only
    // this list shows that Ctrl+W was ignored.
    EXPECT_EQ(dialog.m_commands, (std::vector<UINT>{kReadNc, ID_FILE_OPEN, kReadNc, kWriteNc}));

    dialog.Menu().EnableItem(ID_FILE_SAVE, false);
    EXPECT_FALSE(driver.command(ID_FILE_SAVE));
    ASSERT_TRUE(driver.key('S', kModControl));  // the key of a disabled item does nothing
    EXPECT_FALSE(driver.command(4242));          // no such item
    EXPECT_EQ(dialog.m_commands.size(), 4u);
    dialog.Menu().EnableItem(ID_FILE_SAVE, true);
    ASSERT_TRUE(driver.key('S', kModControl));
    EXPECT_EQ(dialog.m_commands.back(), ID_FILE_SAVE);

    EXPECT_EQ(platform::uikit::accelerator_text({'W', kModControl | kModShift, 0}), "Ctrl+Shift+W");
    EXPECT_EQ(platform::uikit::accelerator_text({VK_F5, 0, 0}), "F5");
    ASSERT_TRUE(driver.command(kClose));
    EXPECT_TRUE(driver.ended());
    EXPECT_EQ(driver.result(), IDCANCEL);
}

TEST(MenuBar, CutCopyAndPasteWorkOnTheFocusedEdit) {
    Driver driver;
    ListDialog dialog;
    ASSERT_TRUE(driver.open(dialog));
    ASSERT_TRUE(driver.set_text(kValue, "PGN1=33"));
    // The range runs from its start up to but not including its end: 0 to 4 is "PGN1", and 4 to 7
    // below is "=33".
    ASSERT_TRUE(driver.select_text(kValue, 0, 4));
    ASSERT_TRUE(driver.command(ID_EDIT_COPY));
    EXPECT_EQ(platform::uikit::clipboard::text(), "PGN1");
    ASSERT_TRUE(driver.select_text(kValue, 4, 7));
    ASSERT_TRUE(driver.command(ID_EDIT_CUT));
    EXPECT_EQ(driver.utf8(kValue), "PGN1");
    EXPECT_EQ(platform::uikit::clipboard::text(), "=33");
    // An empty selection at 0 makes the paste insert at the front and replace nothing.
    ASSERT_TRUE(driver.select_text(kValue, 0, 0));
    ASSERT_TRUE(driver.command(ID_EDIT_PASTE));
    EXPECT_EQ(driver.utf8(kValue), "=33PGN1");
    // With the focus away from any edit they change nothing.
    ASSERT_TRUE(driver.focus(kNames));
    // The clipboard still holds "=33", so a paste that wrongly reached the edit would show in its
    // text. The command itself still counts as run.
    ASSERT_TRUE(driver.command(ID_EDIT_PASTE));
    EXPECT_EQ(driver.utf8(kValue), "=33PGN1");
    EXPECT_TRUE(dialog.m_commands.empty());  // none reached the dialog's own handler
}

// A dialog that sets its Edit items' states when their popup opens: a
// command chosen from the popup sees the states of that moment.
class PopupStateDialog : public ListDialog {
public:
    void OnInitMenuPopup(int popup) override {
        m_popups.push_back(popup);
        // Focus is read at the moment the popup opens, so Paste is enabled only while the edit has
        // it.
        Menu().EnableItem(ID_EDIT_PASTE, GetFocus() == kValue);
    }
    std::vector<int> m_popups;
};

TEST(MenuBar, APopupSetsItsItemsStatesBeforeOneOfThemRuns) {
    Driver driver;
    PopupStateDialog dialog;
    ASSERT_TRUE(driver.open(dialog));
    ASSERT_TRUE(driver.focus(kNames));
    EXPECT_FALSE(driver.command(ID_EDIT_PASTE));
    ASSERT_TRUE(driver.focus(kValue));
    platform::uikit::clipboard::set_text("7");
    EXPECT_TRUE(driver.command(ID_EDIT_PASTE));
    EXPECT_EQ(driver.utf8(kValue), "7");
    EXPECT_TRUE(driver.command(kReadNc));
    // The refused Paste opened its popup as well: the hook must run first for its state to count.
    // That gives 1 twice, then 2 for the NC popup.
    EXPECT_EQ(dialog.m_popups, (std::vector<int>{1, 1, 2}));
}

TEST(ComboBox, PrefixSearchStartsAfterAnItemWrapsRoundAndIgnoresLetterCase) {
    Driver driver;
    ListDialog dialog;
    ASSERT_TRUE(driver.open(dialog));
    CControlState& controls = dialog.Controls();
    for (const char* name : {"COM1", "com2", "TCP", "COM10"}) controls.AddString(kNames, name);
    // The second argument is the item after which the search starts, and -1 starts at the top.
    EXPECT_EQ(controls.FindString(kNames, -1, "com"), 0);
    EXPECT_EQ(controls.FindString(kNames, 0, "COM"), 1);
    // "COM1" also matches "COM10", as only the beginning has to agree. Starting after item 1
    // passes "TCP" and stops at 3.
    EXPECT_EQ(controls.FindString(kNames, 1, "COM1"), 3);
    EXPECT_EQ(controls.FindString(kNames, 3, "COM1"), 0);  // wraps round
    EXPECT_EQ(controls.FindString(kNames, -1, "tc"), 2);
    EXPECT_EQ(controls.FindString(kNames, -1, "TCPX"), CB_ERR);
    // An empty prefix matches the first item looked at.
    EXPECT_EQ(controls.FindString(kNames, -1, ""), 0);
    EXPECT_EQ(controls.FindString(kValue + 100, -1, "C"), CB_ERR);
}

TEST(ComboBox, PrefixSearchComparesWholeDoubleByteCharacters) {
    Driver driver;
    ListDialog dialog;
    ASSERT_TRUE(driver.open(dialog));
    CControlState& controls = dialog.Controls();
    controls.AddString(kNames, "\x8E\xB2\x82\xA0");  // two double-byte characters
    // Both items start with the byte \x8E, so a search comparing single bytes would accept that
    // byte alone as a prefix.
    controls.AddString(kNames, "\x8E\xB2");
    // Half a character is no prefix of anything.
    EXPECT_EQ(controls.FindString(kNames, -1, "\x8E"), CB_ERR);
    EXPECT_EQ(controls.FindString(kNames, 0, "\x8E\xB2"), 1);
}

TEST(WaitCursor, NestedCursorsShowOneUntilTheLastEnds) {
    std::vector<bool> shown;
    // The presenter captures the local vector by reference, so it has to be removed before the
    // test returns.
    platform::uikit::set_wait_cursor_presenter([&](bool show) { shown.push_back(show); });
    {
        CWaitCursor outer;
        EXPECT_TRUE(platform::uikit::wait_cursor_shown());
        {
            CWaitCursor inner;
            inner.Restore();
        }
        EXPECT_TRUE(platform::uikit::wait_cursor_shown());
    }
    EXPECT_FALSE(platform::uikit::wait_cursor_shown());
    platform::uikit::set_wait_cursor_presenter(nullptr);
    // The outer cursor gives the first true, the inner scope adds one more show but no hide, and
    // the one false comes when the outer cursor ends.
    EXPECT_EQ(shown, (std::vector<bool>{true, true, false}));
}

}  // namespace
