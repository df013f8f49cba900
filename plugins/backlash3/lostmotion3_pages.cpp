// plugins/backlash3/lostmotion3_pages.cpp
#include "plugins/backlash3/lostmotion3_pages.h"

#include <algorithm>
#include <cstdlib>

#include "platform/message_box.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/nc_info.h"
#include "plugin_framework/strings.h"
#include "plugins/backlash3/strings.h"

namespace backlash3 {

namespace {

// Fits the lost motion wizard pages to tuning a plane instead of a single axis. Backlash3Variant
// supplies the settings that the project, target and program pages pass to their base classes. The
// target page turns two selected axes into basic letters, looks for a plane with those letters
// that has programs, and stores its index in m_Planes.selected, from which the program page takes
// its folder. That index counts positions in the list of plane names, as the target numbers of the
// project page do.
constexpr int kKindLostMotion3 = 8;
constexpr int kItemRoom = 32;
constexpr int kNcTextType = 16;
constexpr int kPlaneAxes = 2;
// Runs parallel to kBaseLetters: one index gives both the parameter to read and the letter used in
// plane names, so the two must keep the same order.
constexpr const char* kBaseNames[3] = {"BASE_I", "BASE_J", "BASE_K"};
constexpr char kBaseLetters[3] = {'I', 'J', 'K'};

using platform::uikit::Kind;

void Box(const CString& text) { AfxMessageBox(text, MB_ICONERROR); }

}  // namespace

// Built once, on the first call, and kept until the program ends, so the pages may hold on to the
// reference.
const backlash::LostMotionVariant& Backlash3Variant() {
    static const backlash::LostMotionVariant variant = [] {
        backlash::LostMotionVariant made;
        made.tuningKind = kKindLostMotion3;
        made.noProgramsText = IDS_NO_LMC3_PROGRAMS;
        made.programs.kindFolder = "LostMotion3";
        // file, page label, page edit, editor edit, Test button
        made.programs.slots = {{"InitCircle1.eia", 1040, 1048, 1035, 1044, true},
                               {"Circle1.eia", 1042, 1050, 1036, 1046, true},
                               {"InitCircle2.eia", 1041, 1049, 1049, 1045, true},
                               {"Circle2.eia", 1043, 1051, 1038, 1047, true}};
        made.programs.readOrder = {0, 1, 2, 3};
        made.captions = {framework::IDS_PROGRAM_FIRST_REFERENCE_MOVE, framework::IDS_PROGRAM_FIRST_CIRCLE,
                         framework::IDS_PROGRAM_SECOND_REFERENCE_MOVE, framework::IDS_PROGRAM_SECOND_CIRCLE};
        made.editButton = 1039;
        made.editorDialog = 1005;
        made.itemsTitle = IDS_ITEMS_COLUMN;
        made.lostMotionCheck = 1031;
        made.torqueOffsetCheck = 1032;
        made.alwaysListed = {"LMC1", "SSF1", "TOF", "SSF5", "LMCk", "LMCc"};
        return made;
    }();
    return variant;
}

// "$2-IJ" gives 1: atoi stops at the hyphen and the number is made 0-based. A name without "$", or
// with a number below 1, gives -1.
int PlaneSystem(const CString& plane) {
    const int at = plane.Find('$');
    if (at < 0) return -1;
    const int number = std::atoi(plane.GetString() + at + 1);
    return number > 0 ? number - 1 : -1;
}

// --- level page ----------------------------------------------------------------

CLevelSetPage::CLevelSetPage() : CWizardBasePage(IDD_LEVEL_SET, 0, framework::IDS_SETTINGS_TITLE, 0) {
    AddControls({{IDC_LEVEL_COMBO, Kind::Combo, "", 0, 0}});
}

BOOL CLevelSetPage::OnSetActive() {
    const BOOL result = CWizardBasePage::OnSetActive();
    CControlState& c = Controls();
    // The page can become active again after Back or Next; filling only an empty list avoids
    // double entries.
    if (c.GetCount(IDC_LEVEL_COMBO) == 0)
        for (int i = 0; i < kLevels; ++i) c.AddString(IDC_LEVEL_COMBO, framework::LoadText(IDS_FIRST_LEVEL + i));
    // A level outside 0 to kLevels - 1 falls back to the default, so the box does not open without
    // a choice.
    c.SetCurSel(IDC_LEVEL_COMBO, m_nLevel >= 0 && m_nLevel < kLevels ? m_nLevel : kDefaultLevelIndex);
    return result;
}

LRESULT CLevelSetPage::OnWizardNext() {
    const int chosen = Controls().GetCurSel(IDC_LEVEL_COMBO);
    // A negative index means nothing is chosen; the earlier level then stays.
    if (chosen >= 0) m_nLevel = chosen;
    return CWizardBasePage::OnWizardNext();
}

// --- project page --------------------------------------------------------------

CLostMotion3ProjectPage::CLostMotion3ProjectPage(framework::CProjectSheetHooks& hooks, const PlaneChoice& planes)
    : CLostMotionProjectPage(hooks, Backlash3Variant()), m_Planes(planes) {}

int CLostMotion3ProjectPage::TargetCount() { return static_cast<int>(m_Planes.names.GetSize()); }

CString CLostMotion3ProjectPage::TargetFolder(int target) { return m_Planes.names[target]; }

// A target is a plane here, so there is no single axis to report and 0 stands in. The system is -1
// if the plane name holds no valid number.
void CLostMotion3ProjectPage::TargetSystemAxis(int target, int& system, int& axis) {
    system = PlaneSystem(m_Planes.names[target]);
    axis = 0;
}

// --- target page ---------------------------------------------------------------

CLostMotion3SelectPage::CLostMotion3SelectPage(framework::CProjectSheetHooks& hooks, PlaneChoice& planes)
    : CLostMotionSelectPage(hooks, Backlash3Variant()), m_Planes(planes) {}

// Finds the basic letter of two selected axes. If BASE_I is "X" and BASE_K is "Z", selecting
// "$1-X" and "$1-Z" gives I, K and system 0. The outputs may be half filled when the result is
// false, so use them only on true.
bool CLostMotion3SelectPage::SelectedPlaneLetters(char (&letters)[2], int& system) const {
    const framework::CAdjustInfoAry& targets = m_Sheet.GetTargetTable();
    letters[0] = letters[1] = 0;
    system = -1;
    int found = 0;
    for (int i = 0; i < targets.m_nNcAxisCount && i < targets.GetSize() && found < kPlaneAxes; ++i) {
        if (targets[i].m_nSelected == 0) continue;
        int s = 0;
        int a = 0;
        if (framework::Kvtif().ConvertSerialAxisToSystemAxis(i, &s, &a) != 0) return false;
        const CString& name = targets[i].m_strName;
        // Target names carry the system in front, as in "$1-X", so the last character is the one
        // compared with the first character of the basic axis name.
        const char last = name.IsEmpty() ? '\0' : name[name.GetLength() - 1];
        for (int d = 0; d < 3 && letters[found] == 0; ++d) {
            char base[kItemRoom] = {};
            // An unreadable basic axis is passed over; the selected axis may still match one of
            // the others.
            if (framework::Kvtif().NcGetParameter(s, 0, kBaseNames[d], base, kNcTextType) != 0) continue;
            if (base[0] != '\0' && base[0] == last) letters[found] = kBaseLetters[d];
        }
        // A selected axis that is no basic axis of its system cannot span a plane.
        if (letters[found] == 0) return false;
        // Both axes of a plane belong to one part system.
        if (found == 0) {
            system = s;
        } else if (s != system) {
            return false;
        }
        ++found;
    }
    // Two axes that match the same basic axis give equal letters and so no plane.
    return found == kPlaneAxes && letters[0] != letters[1];
}

bool CLostMotion3SelectPage::SelectionSpansAPlane() const {
    char letters[kPlaneAxes];
    int system = -1;
    return SelectedPlaneLetters(letters, system);
}

int CLostMotion3SelectPage::FindSelectedPlane() const {
    char letters[kPlaneAxes];
    int system = -1;
    if (!SelectedPlaneLetters(letters, system)) return -1;
    CString number;
    number.Format("$%d", system + 1);
    for (INT_PTR p = 0; p < m_Planes.names.GetSize(); ++p) {
        const CString& plane = m_Planes.names[p];
        if (plane.Find(number) < 0 || plane.Find(letters[0]) < 0 || plane.Find(letters[1]) < 0) continue;
        if (m_Sheet.GetProgramExists(static_cast<int>(p)) != 0) return static_cast<int>(p);
    }
    return -1;
}

// "$1-KI" with BASE_K "Z" and BASE_I "X" becomes "$1-Z,$1-X". If any part cannot be read the
// result is empty, never one axis alone.
CString CLostMotion3SelectPage::PlaneAxes(int plane) const {
    if (plane < 0 || plane >= m_Planes.names.GetSize()) return {};
    const CString& name = m_Planes.names[plane];
    const int system = PlaneSystem(name);
    // The length test keeps the loop below from starting at a negative position.
    if (system < 0 || name.GetLength() < kPlaneAxes) return {};
    CString axes;
    for (int k = name.GetLength() - kPlaneAxes; k < name.GetLength(); ++k) {
        const char* letter = std::find(std::begin(kBaseLetters), std::end(kBaseLetters), name[k]);
        if (letter == std::end(kBaseLetters)) return {};
        char base[kItemRoom] = {};
        const int d = static_cast<int>(letter - std::begin(kBaseLetters));
        if (framework::Kvtif().NcGetParameter(system, 0, kBaseNames[d], base, kNcTextType) != 0 || base[0] == '\0') {
            return {};
        }
        CString axis;
        axis.Format("%s$%d-%s", axes.IsEmpty() ? "" : ",", system + 1, base);
        axes += axis;
    }
    return axes;
}

// Checks run in a fixed order: amplifier connection of the selected axes, tandem master, plane,
// programs. Each failure returns -1, which keeps the wizard on this page, and leaves the stored
// plane unchanged.
LRESULT CLostMotion3SelectPage::OnWizardNext() {
    const framework::CAdjustInfoAry& targets = m_Sheet.GetTargetTable();
    for (INT_PTR i = 0; i < targets.GetSize(); ++i) {
        // The check has told the user why; the page stays.
        if (targets[i].m_nSelected != 0 && framework::CheckAmpConnection(static_cast<int>(i), targets[i].m_strName) != 0)
            return -1;
    }
    int master = -1;
    // A result other than 0 means the search itself failed; master then says nothing, so this is
    // tested before master is.
    if (framework::FindTandemMaster(targets, 1, master) != 0) {
        Box(framework::LoadText(framework::IDS_NC_LINK_FAILED));
        return -1;
    }
    if (master >= 0) {
        CString message;
        message.Format(framework::LoadText(framework::IDS_SYNCHRONOUS_AXIS).GetString(),
                       targets[master].m_strName.GetString());
        Box(message);
        return -1;
    }
    if (!SelectionSpansAPlane()) {
        // The choice gives no plane whose programs were made (E019); a plane is
        // tuned, not an axis: say so too, and which planes have their
        // programs, as the program wizard names them beside their axes.
        CString planes;
        for (INT_PTR p = 0; p < m_Planes.names.GetSize(); ++p) {
            // Only planes with programs are listed, so the user is not pointed to a choice that
            // the next check would refuse.
            if (m_Sheet.GetProgramExists(static_cast<int>(p)) == 0) continue;
            CString line;
            line.Format(framework::LoadText(IDS_PLANE_WITH_PROGRAMS).GetString(), m_Planes.names[p].GetString(),
                        PlaneAxes(static_cast<int>(p)).GetString());
            planes += line;
        }
        Box(framework::LoadText(IDS_NO_LMC3_PROGRAMS) + "\n" + framework::LoadText(IDS_CHOOSE_TWO_PLANE_AXES) + planes);
        return -1;
    }
    // The two axes do span a plane at this point, so -1 can only mean that no matching plane has
    // programs.
    const int plane = FindSelectedPlane();
    if (plane < 0) {
        Box(framework::LoadText(IDS_NO_LMC3_PROGRAMS));
        return -1;
    }
    m_Planes.selected = plane;
    // Names CWizardBasePage directly, so the Next step of the class in between is passed over and
    // the checks above take its place.
    return framework::CWizardBasePage::OnWizardNext();
}

// --- program page --------------------------------------------------------------

CLostMotion3ProgramPage::CLostMotion3ProgramPage(backlash::CLostMotionProgramHooks& hooks, const PlaneChoice& planes)
    : CLostMotionProgramPage(hooks, Backlash3Variant()), m_Planes(planes) {}

CString CLostMotion3ProgramPage::TargetFolder() const {
    const int p = m_Planes.selected;
    // An index outside the list, such as -1 for no plane, gives an empty folder name.
    return p >= 0 && p < m_Planes.names.GetSize() ? m_Planes.names[p] : CString();
}

CString CLostMotion3ProgramPage::TitleText() const {
    const framework::CAdjustInfoAry& targets = m_Hooks.GetTargetTable();
    // Returns the name by value, and an empty one for an index outside the table. The temporaries
    // live until the whole Format call ends, so the pointers taken from them below stay valid long
    // enough.
    auto name = [&](int i) { return i >= 0 && i < targets.GetSize() ? targets[i].m_strName : CString(); };
    CString title;
    title.Format(framework::LoadText(IDS_PLANE_PROGRAM_CAPTION).GetString(), name(m_nTargetIndex).GetString(),
                 name(m_nSecondIndex).GetString());
    return title;
}

}  // namespace backlash3
