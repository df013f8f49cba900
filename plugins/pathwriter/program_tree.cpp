// plugins/pathwriter/program_tree.cpp
#include "plugins/pathwriter/program_tree.h"

#include <iterator>

#include "plugin_framework/strings.h"
#include "plugin_libs/test_program_model/program_catalogue.h"
#include "plugin_libs/test_program_model/strings.h"

namespace pathwriter {

namespace {

// Each row gives the root's text, room for two kinds, the number in use and whether its children
// are planes. Lost motion uses one kind and leaves the second entry empty. CProgramTree keeps
// pointers to these rows, which works because the table lives as long as the program.
constexpr ProgramTreeRoot kRoots[] = {
    {IDS_TITLE_POSITION, {{kKindPositionRapid, "G0", 0}, {kKindPositionCutting, "G1", 0}}, 2, false},
    {IDS_TITLE_TIME_CONSTANT, {{kKindTimeConstantRapid, "G0", 0}, {kKindTimeConstantCutting, "G1", 0}}, 2, false},
    {IDS_TITLE_LOST_MOTION, {{kKindLostMotion, "", 0}, {}}, 1, false},
    {IDS_TITLE_LOST_MOTION3,
     {{kKindLostMotion3First, nullptr, IDS_SUBTITLE_FIRST}, {kKindLostMotion3Second, nullptr, IDS_SUBTITLE_SECOND}},
     2,
     true},
};

constexpr COLORREF kMask = RGB(255, 255, 255);
constexpr COLORREF kOutline = RGB(96, 96, 96);
constexpr COLORREF kPaper = RGB(236, 236, 236);
constexpr COLORREF kMadeFill = RGB(40, 150, 70);
constexpr COLORREF kMadeLines = RGB(255, 255, 255);

}  // namespace

std::span<const ProgramTreeRoot> ProgramTreeRoots() { return kRoots; }

// Images are numbered in the order they are added, so the new image must come before the made one
// to match kImageNew and kImageMade.
CProgramTree::CProgramTree() {
    m_images.Create(kTreeImageSide, kTreeImageSide, kMask);
    for (const UINT id : {IDB_PROGRAM_NEW, IDB_PROGRAM_MADE}) {
        CBitmap bitmap;
        if (LoadTreeBitmap(id, bitmap)) m_images.Add(&bitmap);
    }
}

// Asks marked once per kind and label, and a child shows as made only when all kinds of its row
// are marked. A root needs just one such child. With G0 and G1 marked for X but only G0 for Y, X
// and the root show as made and Y as new.
void CProgramTree::Build(CTreeModel& tree, const CStringArray& axes, const CStringArray& planes,
                         const Marked& marked, ChildData data) {
    tree.DeleteAllItems();
    tree.SetImageList(&m_images);
    // The old handles went with the deleted items, so they must not stay available to RootOf.
    m_roots.clear();
    for (const ProgramTreeRoot& row : kRoots) {
        const HTREEITEM root = tree.InsertItem(framework::LoadText(row.nTextId), kImageNew, kImageNew);
        m_roots.emplace_back(root, &row);
        const CStringArray& labels = row.bPerPlane ? planes : axes;
        const CString format = framework::LoadText(row.bPerPlane ? IDS_PLANE_ITEM : IDS_AXIS_ITEM);
        bool anyMade = false;
        for (int i = 0; i < labels.GetSize(); ++i) {
            bool made = true;
            for (const ProgramTreeKind& kind : row.Kinds()) made = made && marked(kind.nKind, i);
            const int image = made ? kImageMade : kImageNew;
            CString text;
            text.Format(format.GetString(), labels[i].GetString());
            const HTREEITEM child = tree.InsertItem(text, image, image, root);
            // Without ChildData::Index each child carries 0, and its index then has to come from
            // ChildIndex.
            tree.SetItemData(child, data == ChildData::Index ? static_cast<DWORD>(i) : 0);
            anyMade = anyMade || made;
        }
        // Possible only now, as the root had to exist before its children could be inserted and
        // judged.
        if (anyMade) tree.SetItemImage(root, kImageMade, kImageMade);
        tree.Expand(root, TVE_COLLAPSE);
    }
    if (!m_roots.empty()) tree.EnsureVisible(m_roots.front().first);
}

const ProgramTreeRoot* CProgramTree::RootOf(HTREEITEM item) const {
    for (const auto& [root, row] : m_roots)
        if (root == item) return row;
    return nullptr;
}

// Counts the position among the siblings and does not read the item data, so it works with either
// ChildData choice. A root gives -1.
int CProgramTree::ChildIndex(const CTreeModel& tree, HTREEITEM item) {
    const HTREEITEM parent = tree.GetParentItem(item);
    if (parent == nullptr) return -1;
    const std::vector<HTREEITEM> children = tree.Children(parent);
    for (std::size_t i = 0; i < children.size(); ++i)
        if (children[i] == item) return static_cast<int>(i);
    return -1;
}

// Build gives each item the same normal and selected image, so checking the normal one is enough.
bool CProgramTree::ShowsMade(const CTreeModel& tree, HTREEITEM item) {
    int image = kImageNew;
    int selected = kImageNew;
    return tree.GetItemImage(item, image, selected) && image == kImageMade;
}

// Draws the two images pixel by pixel; other ids return false and leave the bitmap untouched.
bool LoadTreeBitmap(UINT id, CBitmap& bitmap) {
    if (id != IDB_PROGRAM_NEW && id != IDB_PROGRAM_MADE) return false;
    if (!bitmap.CreateCompatibleBitmap(nullptr, kTreeImageSide, kTreeImageSide)) return false;
    // A sheet of paper with a folded corner; a made program's sheet is filled
    // and carries lines of text.
    constexpr int kLeft = 2;
    constexpr int kRight = 12;
    constexpr int kTop = 1;
    constexpr int kBottom = 13;
    constexpr int kFold = 4;
    const bool made = id == IDB_PROGRAM_MADE;
    platform::gdi::Pixels& pixels = *bitmap.pixels();
    for (int y = 0; y < kTreeImageSide; ++y) {
        for (int x = 0; x < kTreeImageSide; ++x) {
            COLORREF colour = kMask;
            // Above the diagonal through the top right corner: the fold.
            const int overFold = (x - (kRight - kFold)) - (y - kTop);
            // The fold's diagonal runs from x 8, y 1 to x 12, y 5. At y 1, x 8 gives 0 and is
            // still on the sheet, while x 9 gives 1 and is cut off.
            const bool inside = x >= kLeft && x <= kRight && y >= kTop && y <= kBottom && overFold <= 0;
            if (inside) {
                const bool edge = x == kLeft || x == kRight || y == kTop || y == kBottom ||
                                  (overFold == 0 && x >= kRight - kFold);
                // Gives text lines at y 6, 8, 10 and 12, from x 4 to 10, below the fold and clear
                // of the side edges.
                const bool line = made && y > kTop + kFold && y < kBottom && y % 2 == 0 && x > kLeft + 1 &&
                                  x < kRight - 1;
                // The outline goes before the lines and the lines before the fill. Pixels off the
                // sheet keep the mask colour given to the image list.
                colour = edge ? kOutline : line ? kMadeLines : made ? kMadeFill : kPaper;
            }
            pixels.row(y)[x] = platform::gdi::to_pixel(colour);
        }
    }
    return true;
}

}  // namespace pathwriter
