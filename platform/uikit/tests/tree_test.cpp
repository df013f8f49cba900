// The tree control: its model, its image list, and the clicks, keys and
// selections a dialog hears from it.
#include <gtest/gtest.h>

#include "platform/uikit/driver.h"
#include "platform/uikit/image_list.h"

namespace {

using platform::uikit::Driver;
using platform::uikit::Kind;
using platform::uikit::kStyleCheckBoxes;

TEST(TreeModel, KeepsOrderAndParentsAndRefusesStaleHandles) {
    CTreeModel tree;
    const HTREEITEM b = tree.InsertItem("B");
    const HTREEITEM a = tree.InsertItem("A", 0, 0, TVI_ROOT, TVI_FIRST);
    const HTREEITEM c = tree.InsertItem("C", 0, 0, TVI_ROOT, a);  // between A and B
    const HTREEITEM a1 = tree.InsertItem("A1", 1, 1, a);
    const HTREEITEM a2 = tree.InsertItem("A2", 0, 1, a);
    EXPECT_EQ(tree.Children(TVI_ROOT), (std::vector<HTREEITEM>{a, c, b}));
    EXPECT_EQ(tree.GetRootItem(), a);
    EXPECT_EQ(tree.GetNextSiblingItem(a), c);
    EXPECT_EQ(tree.GetPrevSiblingItem(a), nullptr);
    EXPECT_EQ(tree.GetChildItem(a), a1);
    EXPECT_EQ(tree.GetNextSiblingItem(a1), a2);
    EXPECT_EQ(tree.GetParentItem(a2), a);
    EXPECT_EQ(tree.GetParentItem(a), nullptr);
    EXPECT_TRUE(tree.ItemHasChildren(a));
    EXPECT_FALSE(tree.ItemHasChildren(b));
    EXPECT_EQ(tree.FindChild(a, "A2"), a2);
    int image = -1;
    int selected = -1;
    ASSERT_TRUE(tree.GetItemImage(a2, image, selected));
    EXPECT_EQ(image, 0);
    EXPECT_EQ(selected, 1);
    // An "after" that is not a sibling has no place.
    EXPECT_EQ(tree.InsertItem("X", 0, 0, b, a1), nullptr);

    tree.SelectItem(a2);
    tree.EnsureVisible(a2);
    EXPECT_TRUE(tree.IsExpanded(a));  // its parent opened to show it
    ASSERT_TRUE(tree.DeleteItem(a));
    EXPECT_EQ(tree.GetCount(), 2);
    EXPECT_EQ(tree.GetSelectedItem(), nullptr);
    EXPECT_EQ(tree.GetVisibleItem(), nullptr);
    // The deleted items' handles stay dead, also after new items are made.
    tree.InsertItem("D");
    EXPECT_FALSE(tree.SetCheck(a1, TRUE));
    EXPECT_FALSE(tree.SetItemText(a, "again"));
    EXPECT_FALSE(tree.SelectItem(a2));
    EXPECT_EQ(tree.InsertItem("child of a dead item", 0, 0, a), nullptr);
    EXPECT_EQ(tree.GetItemText(a), "");
    EXPECT_EQ(tree.GetItemData(a1), 0u);
    EXPECT_FALSE(tree.Expand(c, 0x99));  // not an expand code
}

TEST(ImageList, CutsABitmapIntoImagesWithTheMaskColourTransparent) {
    CBitmap strip;
    ASSERT_TRUE(strip.CreateCompatibleBitmap(nullptr, 30, 15));
    platform::gdi::Pixels& pixels = *strip.pixels();
    for (int y = 0; y < 15; ++y) {
        for (int x = 0; x < 30; ++x) {
            pixels.row(y)[x] = platform::gdi::to_pixel(x == y ? RGB(0, 0, 255) : RGB(255, 255, 255));
        }
    }
    CImageList images;
    EXPECT_EQ(images.Add(&strip), -1);  // not created yet
    ASSERT_TRUE(images.Create(15, 15, RGB(255, 255, 255)));
    EXPECT_EQ(images.Add(&strip), 0);
    ASSERT_EQ(images.GetImageCount(), 2);
    EXPECT_EQ(images.Image(0)->row(3)[3], platform::gdi::to_pixel(RGB(0, 0, 255)));
    EXPECT_EQ(images.Image(0)->row(3)[4] >> 24, 0u);  // white: transparent
    EXPECT_EQ(images.Image(1)->row(0)[0] >> 24, 0u);  // column 15 of the strip
    EXPECT_EQ(images.Image(2), nullptr);

    CBitmap tall;
    ASSERT_TRUE(tall.CreateCompatibleBitmap(nullptr, 15, 16));
    EXPECT_EQ(images.Add(&tall), -1);
    CBitmap empty;
    EXPECT_EQ(images.Add(&empty), -1);
    EXPECT_EQ(images.GetImageCount(), 2);
}

constexpr UINT kTicks = 1040;
constexpr UINT kPlain = 1024;
constexpr UINT kNote = 1043;

// Two trees: one with check boxes whose roots tick their children the way a
// selection page does, one that reports the selected item.
class TreesDialog : public CDialogLogic {
public:
    TreesDialog() : CDialogLogic(178) {
        AddControls({{kTicks, Kind::Tree, "", 0, 0, 1, kStyleCheckBoxes},
                     {kPlain, Kind::Tree, "", 0, 1},
                     {kNote, Kind::Label, "", 1, 0},
                     {IDOK, Kind::Button, "OK", 2, 0}});
    }
    BOOL OnInitDialog() override {
        CDialogLogic::OnInitDialog();
        for (CTreeModel* tree : {Controls().Tree(kTicks), Controls().Tree(kPlain)}) {
            for (const char* root : {"X", "Y"}) {
                const HTREEITEM item = tree->InsertItem(root);
                tree->InsertItem("1", 0, 0, item);
                tree->InsertItem("2", 0, 0, item);
            }
        }
        return TRUE;
    }
    void OnTreeCheckClick(UINT id, HTREEITEM item) override {
        CTreeModel& tree = *Controls().Tree(id);
        const BOOL tick = !tree.GetCheck(item);
        tree.SetCheck(item, tick);
        if (tree.GetParentItem(item) == nullptr) {
            for (HTREEITEM child : tree.Children(item)) tree.SetCheck(child, tick);
            return;
        }
        const HTREEITEM root = tree.GetParentItem(item);
        BOOL any = FALSE;
        for (HTREEITEM child : tree.Children(root)) any = any || tree.GetCheck(child);
        tree.SetCheck(root, any);
    }
    void OnTreeSelChanged(UINT id, HTREEITEM previous, HTREEITEM now) override {
        const CTreeModel& tree = *Controls().Tree(id);
        CString note = tree.GetItemText(previous) + ">" + tree.GetItemText(now);
        SetDlgItemText(kNote, note);
    }
};

TEST(TreeControl, ChecksFollowTheDialogsRuleForClicksAndSpace) {
    Driver driver;
    TreesDialog dialog;
    ASSERT_TRUE(driver.open(dialog));
    const CTreeModel& tree = *driver.tree(kTicks);
    const HTREEITEM x = driver.tree_item(kTicks, {"X"});
    const HTREEITEM x1 = driver.tree_item(kTicks, {"X", "1"});
    const HTREEITEM x2 = driver.tree_item(kTicks, {"X", "2"});
    ASSERT_NE(x2, nullptr);
    EXPECT_EQ(driver.tree_item(kTicks, {"X", "3"}), nullptr);

    ASSERT_TRUE(driver.tree_check(kTicks, x)) << driver.failure();
    EXPECT_TRUE(tree.GetCheck(x1) && tree.GetCheck(x2));
    EXPECT_EQ(dialog.GetFocus(), kTicks);
    ASSERT_TRUE(driver.tree_check(kTicks, x1));
    EXPECT_TRUE(tree.GetCheck(x));  // a sibling is still ticked
    // Space toggles the selected item, like a click on its box.
    ASSERT_TRUE(driver.tree_select(kTicks, x2));
    ASSERT_TRUE(driver.key(VK_SPACE));
    EXPECT_FALSE(tree.GetCheck(x2));
    EXPECT_FALSE(tree.GetCheck(x));  // the last ticked child went

    // A tree without check boxes has none to click; space leaves it alone.
    const HTREEITEM plainX1 = driver.tree_item(kPlain, {"X", "1"});
    EXPECT_FALSE(driver.tree_check(kPlain, plainX1));
    ASSERT_TRUE(driver.tree_select(kPlain, plainX1));
    ASSERT_TRUE(driver.key(VK_SPACE));
    EXPECT_FALSE(driver.tree(kPlain)->GetCheck(plainX1));
    // An item of the other tree, or a disabled tree, is refused.
    EXPECT_FALSE(driver.tree_check(kTicks, plainX1));
    dialog.EnableControl(kTicks, FALSE);
    EXPECT_FALSE(driver.tree_check(kTicks, x));
    EXPECT_FALSE(tree.GetCheck(x));
}

TEST(TreeControl, SelectionChangeTellsThePreviousAndTheNewItem) {
    Driver driver;
    TreesDialog dialog;
    ASSERT_TRUE(driver.open(dialog));
    const HTREEITEM y = driver.tree_item(kPlain, {"Y"});
    const HTREEITEM y2 = driver.tree_item(kPlain, {"Y", "2"});
    ASSERT_TRUE(driver.tree_select(kPlain, y));
    EXPECT_EQ(driver.utf8(kNote), ">Y");
    ASSERT_TRUE(driver.tree_select(kPlain, y2));
    EXPECT_EQ(driver.utf8(kNote), "Y>2");
    EXPECT_EQ(driver.tree(kPlain)->GetSelectedItem(), y2);
    dialog.SetDlgItemText(kNote, "");
    ASSERT_TRUE(driver.tree_select(kPlain, y2));  // no change, no notification
    EXPECT_EQ(driver.utf8(kNote), "");

    ASSERT_TRUE(driver.tree_expand(kPlain, y, true));
    EXPECT_TRUE(driver.tree(kPlain)->IsExpanded(y));
    EXPECT_FALSE(driver.tree_expand(kPlain, y2, true));  // no children to show
    ASSERT_TRUE(driver.tree_expand(kPlain, y, false));
    EXPECT_FALSE(driver.tree(kPlain)->IsExpanded(y));
}

}  // namespace
