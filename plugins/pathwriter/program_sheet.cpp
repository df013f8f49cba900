// plugins/pathwriter/program_sheet.cpp
#include "plugins/pathwriter/program_sheet.h"

#include <algorithm>
#include <cstdlib>

#include "platform/message_box.h"
#include "platform/uikit/wait_cursor.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/nc_info.h"
#include "plugin_framework/strings.h"
#include "plugins/pathwriter/nc_axes.h"
#include "plugin_libs/test_program_model/program_files.h"
#include "plugin_libs/test_program_model/strings.h"

namespace pathwriter {

namespace {

constexpr const char* kNcTypeNotFound = "NCType Not Found";
constexpr int kItemRoom = 32;
// Type argument passed with each read whose destination is a double; the two must agree.
constexpr int kDoubleType = 5;
// Acceleration parameters: after interpolation, cutting feed.
constexpr int kAfterInterpolationStage = 1;
constexpr int kCuttingFeed = 1;

// Kinds whose sets take the axis's maximum cutting feed, and the kind that
// has a fixed one.
constexpr int kFeedKinds[] = {kKindPositionRapid,       kKindPositionCutting, kKindTimeConstantRapid,
                              kKindTimeConstantCutting, kKindFeedForward,     kKindInertiaRatio};
constexpr const char* kLostMotionFeed = "1000";
// ReadAxisLimits runs from kind 0 up to this one, so the per-axis kinds must stay numbered without
// a gap below it.
constexpr int kLastAxisKind = kKindInertiaRatio;

// The program pages in the order they are added, after the first three pages.
constexpr int kPageOrder[] = {kKindPositionRapid,     kKindTimeConstantRapid, kKindPositionCutting,
                              kKindTimeConstantCutting, kKindLostMotion,      kKindFeedForward,
                              kKindInertiaRatio,      kKindLostMotion2First,  kKindLostMotion2Second,
                              kKindLostMotion3First,  kKindLostMotion3Second};

// What Finish saves: the axis kinds under the axis labels, then the plane
// kinds under the plane labels.
constexpr int kSavedAxisKinds[] = {kKindPositionRapid, kKindPositionCutting, kKindTimeConstantRapid,
                                   kKindTimeConstantCutting, kKindLostMotion};
// Together the two lists hold the same seven kinds as the rows of the program tree. A kind added
// to one place needs adding to the other, or the confirmation page and the saved files disagree.
constexpr int kSavedPlaneKinds[] = {kKindLostMotion3First, kKindLostMotion3Second};

}  // namespace

CProgramSheet::CProgramSheet(UINT nIDCaption, CDialogLogic* pParentWnd, UINT iSelectPage, CBitmap* hbmWatermark,
                             void* hpalWatermark, CBitmap* hbmHeader)
    : CWizardBaseSheet(nIDCaption, pParentWnd, iSelectPage, hbmWatermark, hpalWatermark, hbmHeader) {}

CProgramSheet::~CProgramSheet() = default;

// The namespace qualifier is needed: inside the class the plain name finds this member, which
// hides the free function.
CString CProgramSheet::GetProjectFolder() const {
    CString folder;
    pathwriter::GetProjectFolder(m_ProjectPage.m_strProjectName, folder);
    return folder;
}

// Returns false at the first failed read, after one message. The pages are already added by then,
// so the wizard can still open.
bool CProgramSheet::Prepare() {
    // A second run must not add the same page objects again.
    if (!m_bPagesAdded) {
        AddPage(&m_ProjectPage);
        AddPage(&m_MakeInfoPage);
        AddPage(&m_SelProgPage);
        // This order does not decide which program page follows which: ShowStep activates pages
        // directly by the walk. The confirmation page must still be added last, because
        // UpdateWizardButtons recognises it by being at the end.
        for (const int kind : kPageOrder) AddPage(&m_ProgramPages[kind]);
        AddPage(&m_ProgramReqPage);
        m_bPagesAdded = true;
    }
    if (m_MakeInfoPage.ReadAxisList() == 0) {
        AfxMessageBox(framework::LoadText(framework::IDS_NC_LINK_FAILED), MB_ICONWARNING);
        return false;
    }
    m_MakeInfoPage.ReadIncrementalNames();
    if (m_MakeInfoPage.BuildPlanes() == 0) {
        AfxMessageBox(framework::LoadText(framework::IDS_NC_LINK_FAILED), MB_ICONWARNING);
        return false;
    }
    return true;
}

// Type 1 passes at once. Type 0 must either report the function as supported or return a non-empty
// "KVT" text. A failed or negative support query is not reported itself; it only leads on to the
// text query.
void CProgramSheet::CheckController() {
    int type = -1;
    if (framework::GetNcControllerType(type) != 0 || (type != 0 && type != 1)) {
        AfxMessageBox(kNcTypeNotFound, MB_ICONERROR);
        return;
    }
    if (type == 1) return;
    framework::CKVTIF& kvtif = framework::Kvtif();
    int supported = 0;
    if (kvtif.CheckNcStatusForKVTFunction(0, &supported) == 0 && supported != 0) return;
    // Zeroed, so an answer that writes nothing reads as empty text below.
    char text[kItemRoom] = {};
    if (kvtif.NcGetInformation("KVT", text, 0) != 0) {
        AfxMessageBox(framework::LoadText(framework::IDS_NC_READ_FAILED), MB_ICONERROR);
        return;
    }
    if (text[0] == 0) AfxMessageBox(framework::LoadText(framework::IDS_ENABLE_TUNING), MB_ICONERROR);
}

// The controller is only asked after a successful Prepare, so a failed read does not bring further
// messages from CheckController.
INT_PTR CProgramSheet::RunModal() {
    if (Prepare()) CheckController();
    return DoModal();
}

// Runs after the sets are built, because building them again would replace the feeds and limits
// written here. Axis a of the list belongs to set a of each per-axis kind.
void CProgramSheet::ReadAxisLimits() {
    framework::CKVTIF& kvtif = framework::Kvtif();
    const int axisCount = ReadAxisCount();
    const CStringArray& axes = m_MakeInfoPage.m_axisList;
    for (int a = 0; a < axes.GetSize(); ++a) {
        // A negative result, meaning no serial axis has the label, becomes serial axis 0.
        // FillPlanes skips such an axis instead.
        const int serial = std::max(FindSerialAxis(axes[a], axisCount), 0);
        int system = 0;
        int axis = 0;
        kvtif.ConvertSerialAxisToSystemAxis(serial, &system, &axis);
        int speed = 0;
        // When this read fails, the feed the sets already hold stays as it is.
        if (kvtif.NcGetAccelerationParameter(kAfterInterpolationStage, system, axis, kCuttingFeed, "MAX_SPEED",
                                             &speed) == 0) {
            CString feed;
            feed.Format("%d", speed);
            for (const int kind : kFeedKinds)
                if (a < ProgramInfo(kind).GetSize()) ProgramInfo(kind)[a].m_strFeed = feed;
        }
        // The fixed lost motion feed does not depend on the speed read above.
        if (a < ProgramInfo(kKindLostMotion).GetSize()) ProgramInfo(kKindLostMotion)[a].m_strFeed = kLostMotionFeed;
        double minus = 0.0;
        double plus = 0.0;
        // Each limit has its own flag, so one failed read leaves only that limit untouched. The
        // texts are formatted either way but stored only when their flag is set; -250 becomes
        // "-250.000".
        const bool minusRead = kvtif.GetInformation(system, axis, "OT_MINUS", &minus, kDoubleType) == 0;
        const bool plusRead = kvtif.GetInformation(system, axis, "OT_PLUS", &plus, kDoubleType) == 0;
        CString minusText;
        CString plusText;
        minusText.Format("%3.3f", minus);
        plusText.Format("%3.3f", plus);
        for (int kind = 0; kind <= kLastAxisKind; ++kind) {
            if (a >= ProgramInfo(kind).GetSize()) continue;
            if (minusRead) ProgramInfo(kind)[a].m_strSoftLimitMinus = minusText;
            if (plusRead) ProgramInfo(kind)[a].m_strSoftLimitPlus = plusText;
        }
    }
}

// Rebuilds m_Planes in the order of the plane list, so both share one index. The axis labels lie
// flat, two per plane: plane 1 takes entries 2 and 3.
void CProgramSheet::FillPlanes() {
    framework::CKVTIF& kvtif = framework::Kvtif();
    const int axisCount = ReadAxisCount();
    m_Planes.RemoveAll();
    const CStringArray& names = m_MakeInfoPage.m_planeList;
    const CStringArray& planeAxes = m_MakeInfoPage.m_planeAxes;
    for (int p = 0; p < names.GetSize(); ++p) {
        CPlane plane;
        plane.m_strName = names[p];
        for (int side = 0; side < 2 && 2 * p + side < planeAxes.GetSize(); ++side) {
            CPlaneAxis& axis = plane.m_axis[side];
            axis.m_strLabel = planeAxes[2 * p + side];
            const int serial = FindSerialAxis(axis.m_strLabel, axisCount);
            // The axis keeps its label but gets no limits, and the plane is still added below, so
            // later planes keep their index.
            if (serial < 0) continue;
            int system = 0;
            int number = 0;
            kvtif.ConvertSerialAxisToSystemAxis(serial, &system, &number);
            double minus = 0.0;
            double plus = 0.0;
            if (kvtif.GetInformation(system, number, "OT_MINUS", &minus, kDoubleType) == 0)
                axis.m_strSoftLimitMinus.Format("%3.4f", minus);
            if (kvtif.GetInformation(system, number, "OT_PLUS", &plus, kDoubleType) == 0)
                axis.m_strSoftLimitPlus.Format("%3.4f", plus);
        }
        m_Planes.Add(plane);
    }
}

// The range check for kind and index that the other set lookups rely on; ProgramInfo itself checks
// nothing. The pointer leads into the page's own array, not to a copy.
const CProgramInfo* CProgramSheet::FindSet(int kind, int index) const {
    if (kind < 0 || kind >= kTuningKindCount) return nullptr;
    const CProgramInfoAry& sets = m_ProgramPages[kind].m_aryProgramInfo;
    return index >= 0 && index < sets.GetSize() ? &sets[index] : nullptr;
}

bool CProgramSheet::IsSetCreated(int kind, int index) const {
    const CProgramInfo* set = FindSet(kind, index);
    return set != nullptr && set->m_nCreated == 1;
}

bool CProgramSheet::IsSetSelected(int kind, int index) const {
    const CProgramInfo* set = FindSet(kind, index);
    return set != nullptr && set->m_nSelected == 1;
}

// Does nothing where there is no such set, as the unchecked indexing would otherwise go out of
// range.
void CProgramSheet::SetSetSelected(int kind, int index, int selected) {
    if (FindSet(kind, index) != nullptr) ProgramInfo(kind)[index].m_nSelected = selected;
}

// Made anew from the current axis and plane counts, so a position is only meaningful while those
// two lists stay the same.
CProgramWalk CProgramSheet::Walk() const {
    return CProgramWalk(static_cast<int>(m_MakeInfoPage.m_axisList.GetSize()),
                        static_cast<int>(m_MakeInfoPage.m_planeList.GetSize()));
}

CProgramPage* CProgramSheet::ActiveProgramPage() {
    CPropertyPageLogic* page = GetActivePage();
    for (CProgramPage& program : m_ProgramPages)
        if (page == &program) return &program;
    return nullptr;
}

// Both early returns come before anything is stored, so a refused step leaves the stored machine
// type and the edited sets as they were. After that the order matters: store the type, build the
// sets with it, then write the NC's limits into the new sets.
int CProgramSheet::LeaveMachinePage() {
    if (const int result = m_MakeInfoPage.CheckSynchronisedAxes(); result != 0) return result;
    // Building the sets again replaces what the program pages changed.
    if (m_bProgramsEdited &&
        AfxMessageBox(framework::LoadText(IDS_ASK_DISCARD_EDITS), MB_ICONQUESTION | MB_YESNO) != IDYES)
        return -1;
    m_MakeInfoPage.m_nStoredMachineType = m_MakeInfoPage.m_nMachineType;
    m_MakeInfoPage.m_nStoredGcodeIndex = m_MakeInfoPage.m_nGcodeIndex;
    const CString folder = GetProjectFolder();
    for (int kind = 0; kind < kTuningKindCount; ++kind)
        ProgramInfo(kind).Build(kind, m_MakeInfoPage.m_nStoredMachineType, folder, m_MakeInfoPage.m_axisList,
                                m_MakeInfoPage.m_planeList);
    if (m_MakeInfoPage.m_nAxisListRead != 0) ReadAxisLimits();
    FillPlanes();
    // Cleared only once the sets are new, so passing this page again without edits does not ask
    // again.
    m_bProgramsEdited = false;
    return 0;
}

// Used for steps in both directions, so the reference move goes with the user on Back as well as
// Next and overwrites the target set's own.
void CProgramSheet::ShowStep(int position, CProgramPage* leaving, CPropertyPageLogic& otherwise) {
    const CProgramWalk walk = Walk();
    if (position < 0 || position >= walk.GetCount()) {
        SetActivePage(&otherwise);
        return;
    }
    const ProgramStep& step = walk.Steps()[static_cast<std::size_t>(position)];
    CProgramPage& target = m_ProgramPages[step.nKind];
    // Must be taken before m_nCurrentIndex changes. When the next step is on the same page, as
    // from axis 0 to axis 1 of one kind, CurrentSet would otherwise return the target and the copy
    // would have no effect.
    const CProgramInfo* left = leaving != nullptr ? leaving->CurrentSet() : nullptr;
    if (left != nullptr && FindSet(step.nKind, step.nIndex) != nullptr) {
        ProgramInfo(step.nKind)[step.nIndex].m_aryAxisInfo = left->m_aryAxisInfo;
    }
    // Set before the page is activated, since the page shows the set at this index.
    target.m_nCurrentIndex = step.nIndex;
    if (&target != GetActivePage()) {
        SetActivePage(&target);
        return;
    }
    // The same page for the next set: it is left and entered again.
    if (target.OnKillActive()) target.OnSetActive();
}

// A result of 0 leaves the move to the framework. -1 means either that the step was refused or
// that ShowStep has already changed the page, so the framework must not advance as well.
int CProgramSheet::OnNextPage() {
    CWaitCursor wait;
    CPropertyPageLogic* page = GetActivePage();
    // Brings the fields into the page's members first; the folder and the checks below work from
    // those.
    if (page != nullptr) page->UpdateData(TRUE);
    if (page == &m_ProjectPage) {
        ReadProjectFile(GetProjectFolder(), m_MakeInfoPage.m_nStoredMachineType,
                        m_MakeInfoPage.m_nStoredGcodeIndex);
        return 0;
    }
    if (page == &m_MakeInfoPage) return LeaveMachinePage();
    const auto selected = [this](const ProgramStep& step) { return IsSetSelected(step.nKind, step.nIndex); };
    if (page == &m_SelProgPage) {
        // Starting at -1 puts the search before the first step, so position 0 can be found. With
        // nothing selected the confirmation page follows directly.
        ShowStep(Walk().Forward(-1, selected), nullptr, m_ProgramReqPage);
        return -1;
    }
    if (CProgramPage* program = ActiveProgramPage()) {
        // A program edited so that no reader would take it is mended here,
        // not saved at Finish.
        if (!program->CheckProgramsEnd()) return -1;
        const CProgramWalk walk = Walk();
        const int from = walk.Find({program->GetTuningKind(), program->m_nCurrentIndex});
        ShowStep(walk.Forward(from, selected), program, m_ProgramReqPage);
        return -1;
    }
    return 0;
}

// Unlike Next, this does not call CheckProgramsEnd, so an unfinished program does not hold the
// user on its page.
int CProgramSheet::OnBackPage() {
    CWaitCursor wait;
    const auto selected = [this](const ProgramStep& step) { return IsSetSelected(step.nKind, step.nIndex); };
    const CProgramWalk walk = Walk();
    if (GetActivePage() == &m_ProgramReqPage) {
        // The count is one past the last position: with 3 steps the search starts from 3 and looks
        // at 2 first.
        ShowStep(walk.Backward(walk.GetCount(), selected), nullptr, m_SelProgPage);
        return -1;
    }
    if (CProgramPage* program = ActiveProgramPage()) {
        const int from = walk.Find({program->GetTuningKind(), program->m_nCurrentIndex});
        // A set that is not in the walk gives a negative position, which is turned into the end so
        // that the search still has steps before it. Forward needs no such change, as -1 is its
        // natural start.
        ShowStep(walk.Backward(from < 0 ? walk.GetCount() : from, selected), program, m_SelProgPage);
        return -1;
    }
    return 0;
}

void CProgramSheet::UpdateWizardButtons() {
    const int index = GetActiveIndex();
    // The test for an index above 0 keeps a sheet with a single page from counting as being at its
    // end.
    if (index > 0 && index >= GetPageCount() - 1) {
        SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
        return;
    }
    CWizardBaseSheet::UpdateWizardButtons();
}

// Stops at the first failure: later sets are not tried and the project file is not written, but
// program files saved before it stay on disk. The label list passed must be the one the kind's
// sets were built from, axes or planes.
int CProgramSheet::OnFinishPage() {
    CWaitCursor wait;
    const CString folder = GetProjectFolder();
    const int machineType = m_MakeInfoPage.m_nStoredMachineType;
    bool saved = true;
    for (const int kind : kSavedAxisKinds)
        saved = saved && ProgramInfo(kind).SaveSelected(folder, machineType, m_MakeInfoPage.m_axisList) != FALSE;
    for (const int kind : kSavedPlaneKinds)
        saved = saved && ProgramInfo(kind).SaveSelected(folder, machineType, m_MakeInfoPage.m_planeList) != FALSE;
    if (!saved || WriteProjectFile(folder, machineType, m_MakeInfoPage.m_nStoredGcodeIndex) == FALSE) {
        AfxMessageBox(framework::LoadText(IDS_ERR_WRITE_FILE), MB_ICONERROR);
        return FALSE;
    }
    return TRUE;
}

}  // namespace pathwriter
