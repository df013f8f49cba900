// plugins/pathwriter/program_tree.h
#pragma once
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "platform/containers.h"
#include "platform/gdi.h"
#include "platform/types.h"
#include "platform/uikit/image_list.h"
#include "platform/uikit/tree_model.h"

namespace pathwriter {

// Bitmaps of the tree images: a program set still to be made, and one that
// exists (or will be written).
constexpr UINT IDB_PROGRAM_NEW = 131;
constexpr UINT IDB_PROGRAM_MADE = 132;
constexpr int kTreeImageSide = 15;
constexpr int kImageNew = 0;
constexpr int kImageMade = 1;

// One tuning kind under a root of the tree, with the name the confirmation
// page shows before its programs' titles (a text, or a string id).
struct ProgramTreeKind {
    int nKind;
    const char* pszName;
    UINT nNameId;
};

// One tuning the selection and confirmation trees offer: its text and the
// kinds whose sets its children stand for, one child per axis or per plane.
struct ProgramTreeRoot {
    UINT nTextId;
    ProgramTreeKind kinds[2];
    int nKindCount;
    bool bPerPlane;
    std::span<const ProgramTreeKind> Kinds() const {
        return {kinds, static_cast<std::size_t>(nKindCount)};
    }
};

// The tunings offered, in tree order: position-loop gain, time constant,
// lost motion and lost motion type 3. Feed forward, inertia ratio and lost
// motion type 2 have program pages but are not offered.
std::span<const ProgramTreeRoot> ProgramTreeRoots();

// What item data the children get when the tree is built.
enum class ChildData { Zero, Index };

// The tree both pages show, over a tree control's model: the n-th child of a
// root stands for the sets at index n of the root's kinds. It owns the image
// list the model draws from.
class CProgramTree {
public:
    // (kind, index) of a set: whether its child shows the made image.
    using Marked = std::function<bool(int kind, int index)>;

    CProgramTree();

    // Rebuilds the tree from scratch: every item unticked, roots collapsed,
    // the first root scrolled into view. A child shows image 1 when marked
    // holds for every kind of its root; a root when any of its children does.
    void Build(CTreeModel& tree, const CStringArray& axes, const CStringArray& planes, const Marked& marked,
               ChildData data);

    // The roots in tree order with their tunings.
    const std::vector<std::pair<HTREEITEM, const ProgramTreeRoot*>>& Roots() const { return m_roots; }
    // The tuning of a root item, nullptr for any other item.
    const ProgramTreeRoot* RootOf(HTREEITEM item) const;
    // A child's position under its root, -1 for a root or an unknown item.
    static int ChildIndex(const CTreeModel& tree, HTREEITEM item);
    static bool ShowsMade(const CTreeModel& tree, HTREEITEM item);

    const CImageList& Images() const { return m_images; }

private:
    CImageList m_images;
    std::vector<std::pair<HTREEITEM, const ProgramTreeRoot*>> m_roots;
};

// Draws the image of a tree bitmap (IDB_PROGRAM_NEW or IDB_PROGRAM_MADE) into
// a bitmap of the tree images' size; false for another id.
bool LoadTreeBitmap(UINT id, CBitmap& bitmap);

}  // namespace pathwriter
