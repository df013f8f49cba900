// plugins/pathwriter/program_sheet.cpp
#include "plugins/pathwriter/program_sheet.h"

#include <algorithm>
#include <cstdlib>

#include "platform/message_box.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/nc_info.h"
#include "plugin_framework/strings.h"
#include "plugins/pathwriter/program_files.h"
#include "plugins/pathwriter/strings.h"

namespace pathwriter {

namespace {

constexpr UINT IDS_NC_LINK_FAILED = 800;
constexpr UINT IDS_NC_READ_FAILED = 805;
constexpr UINT IDS_KVT_DISABLED = 850;
constexpr const char* kNcTypeNotFound = "NCType Not Found";
constexpr int kItemRoom = 32;
constexpr int kDoubleType = 5;
// Acceleration parameters: after interpolation, cutting feed.
constexpr int kAfterInterpolationStage = 1;
constexpr int kCuttingFeed = 1;

// Kinds whose sets take the axis's maximum cutting feed, and the kind that
// has a fixed one.
constexpr int kFeedKinds[] = {0, 1, 2, 3, 5, 6};
constexpr int kLostMotionKind = 4;
constexpr const char* kLostMotionFeed = "1000";
constexpr int kLastAxisKind = 6;

// The serial axis whose label is `label`; -1 when none is.
int FindSerialAxis(const CString& label, int axisCount) {
    framework::CKVTIF& kvtif = framework::Kvtif();
    for (int serial = 0; serial < axisCount; ++serial) {
        CString own;
        if (kvtif.GetAxisDisplayName(serial, own) == 0 && own == label) return serial;
    }
    return -1;
}

int ReadAxisCount() {
    char text[kItemRoom] = {};
    if (framework::Kvtif().NcGetInformation("AXISNUM", text, 0) != 0) return 0;
    return std::max(std::atoi(text), 0);
}

}  // namespace

CProgramSheet::CProgramSheet(UINT nIDCaption, CDialogLogic* pParentWnd, UINT iSelectPage, CBitmap* hbmWatermark,
                             void* hpalWatermark, CBitmap* hbmHeader)
    : CWizardBaseSheet(nIDCaption, pParentWnd, iSelectPage, hbmWatermark, hpalWatermark, hbmHeader) {}

CProgramSheet::~CProgramSheet() = default;

CString CProgramSheet::GetProjectFolder() const {
    CString folder;
    pathwriter::GetProjectFolder(m_ProjectPage.m_strProjectName, folder);
    return folder;
}

bool CProgramSheet::Prepare() {
    if (!m_bPagesAdded) {
        AddPage(&m_ProjectPage);
        AddPage(&m_MakeInfoPage);
        m_bPagesAdded = true;
    }
    if (m_MakeInfoPage.ReadAxisList() == 0) {
        AfxMessageBox(framework::LoadText(IDS_NC_LINK_FAILED), MB_ICONWARNING);
        return false;
    }
    m_MakeInfoPage.ReadIncrementalNames();
    if (m_MakeInfoPage.BuildPlanes() == 0) {
        AfxMessageBox(framework::LoadText(IDS_NC_LINK_FAILED), MB_ICONWARNING);
        return false;
    }
    return true;
}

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
    char text[kItemRoom] = {};
    if (kvtif.NcGetInformation("KVT", text, 0) != 0) {
        AfxMessageBox(framework::LoadText(IDS_NC_READ_FAILED), MB_ICONERROR);
        return;
    }
    if (text[0] == 0) AfxMessageBox(framework::LoadText(IDS_KVT_DISABLED), MB_ICONERROR);
}

INT_PTR CProgramSheet::RunModal() {
    if (Prepare()) CheckController();
    return DoModal();
}

void CProgramSheet::ReadAxisLimits() {
    framework::CKVTIF& kvtif = framework::Kvtif();
    const int axisCount = ReadAxisCount();
    const CStringArray& axes = m_MakeInfoPage.m_axisList;
    for (int a = 0; a < axes.GetSize(); ++a) {
        const int serial = std::max(FindSerialAxis(axes[a], axisCount), 0);
        int system = 0;
        int axis = 0;
        kvtif.ConvertSerialAxisToSystemAxis(serial, &system, &axis);
        int speed = 0;
        if (kvtif.NcGetAccelerationParameter(kAfterInterpolationStage, system, axis, kCuttingFeed, "MAX_SPEED",
                                             &speed) == 0) {
            CString feed;
            feed.Format("%d", speed);
            for (const int kind : kFeedKinds)
                if (a < m_ProgramInfo[kind].GetSize()) m_ProgramInfo[kind][a].m_strFeed = feed;
        }
        if (a < m_ProgramInfo[kLostMotionKind].GetSize()) m_ProgramInfo[kLostMotionKind][a].m_strFeed = kLostMotionFeed;
        double minus = 0.0;
        double plus = 0.0;
        const bool minusRead = kvtif.GetInformation(system, axis, "OT_MINUS", &minus, kDoubleType) == 0;
        const bool plusRead = kvtif.GetInformation(system, axis, "OT_PLUS", &plus, kDoubleType) == 0;
        CString minusText;
        CString plusText;
        minusText.Format("%3.3f", minus);
        plusText.Format("%3.3f", plus);
        for (int kind = 0; kind <= kLastAxisKind; ++kind) {
            if (a >= m_ProgramInfo[kind].GetSize()) continue;
            if (minusRead) m_ProgramInfo[kind][a].m_strSoftLimitMinus = minusText;
            if (plusRead) m_ProgramInfo[kind][a].m_strSoftLimitPlus = plusText;
        }
    }
}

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

int CProgramSheet::OnNextPage() {
    CPropertyPageLogic* page = GetPage(GetActiveIndex());
    if (page != nullptr) page->UpdateData(TRUE);
    if (page == &m_ProjectPage) {
        ReadProjectFile(GetProjectFolder(), m_MakeInfoPage.m_nStoredMachineType,
                        m_MakeInfoPage.m_nStoredGcodeIndex);
        return 0;
    }
    if (page == &m_MakeInfoPage) {
        if (const int result = m_MakeInfoPage.CheckSynchronisedAxes(); result != 0) return result;
        m_MakeInfoPage.m_nStoredMachineType = m_MakeInfoPage.m_nMachineType;
        m_MakeInfoPage.m_nStoredGcodeIndex = m_MakeInfoPage.m_nGcodeIndex;
        const CString folder = GetProjectFolder();
        for (int kind = 0; kind < kTuningKindCount; ++kind)
            m_ProgramInfo[kind].Build(kind, m_MakeInfoPage.m_nStoredMachineType, folder, m_MakeInfoPage.m_axisList,
                                      m_MakeInfoPage.m_planeList);
        if (m_MakeInfoPage.m_nAxisListRead != 0) ReadAxisLimits();
        FillPlanes();
        return 0;
    }
    return 0;
}

int CProgramSheet::OnBackPage() { return 0; }

void CProgramSheet::SetNextEnabled(int enable) {
    const DWORD next = enable == 1 ? PSWIZB_NEXT : 0;
    SetWizardButtons(GetActiveIndex() == 0 ? next : PSWIZB_BACK | next);
}

void CProgramSheet::UpdateWizardButtons() { SetNextEnabled(1); }

int CProgramSheet::OnFinishPage() {
    static const int kAxisKinds[] = {0, 1, 2, 3, 4};
    static const int kPlaneKinds[] = {9, 10};
    const CString folder = GetProjectFolder();
    const int machineType = m_MakeInfoPage.m_nStoredMachineType;
    bool saved = true;
    for (const int kind : kAxisKinds)
        if (saved) saved = m_ProgramInfo[kind].SaveSelected(folder, machineType, m_MakeInfoPage.m_axisList) != FALSE;
    for (const int kind : kPlaneKinds)
        if (saved) saved = m_ProgramInfo[kind].SaveSelected(folder, machineType, m_MakeInfoPage.m_planeList) != FALSE;
    if (!saved || WriteProjectFile(folder, machineType, m_MakeInfoPage.m_nStoredGcodeIndex) == FALSE) {
        AfxMessageBox(framework::LoadText(IDS_ERR_WRITE_FILE), MB_ICONERROR);
        return FALSE;
    }
    return TRUE;
}

}  // namespace pathwriter
