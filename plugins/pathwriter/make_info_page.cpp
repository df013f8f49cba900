// plugins/pathwriter/make_info_page.cpp
#include "plugins/pathwriter/make_info_page.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/message_box.h"
#include "platform/uikit/data_exchange.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/nc_info.h"
#include "plugin_framework/strings.h"
#include "plugin_framework/wizard_base_sheet.h"
#include "plugins/pathwriter/axis_dlg.h"
#include "plugins/pathwriter/nc_axes.h"
#include "plugin_libs/test_program_model/strings.h"

namespace pathwriter {

namespace {

// Lets the user choose machine type, G-code system and axes, and reads the axis data behind them
// from the NC. ReadAxisList has to run first, since ReadIncrementalNames, BuildPlanes and
// CheckSynchronisedAxes work through the axis list it fills. Two pairs of lists belong together by
// position: an incremental name has the index of its axis, and plane p has its two axes at 2p and
// 2p + 1. AddAxis and DeleteAxis keep these in step. A change to the axis list ends in
// FillAxisListBox, which redraws it and updates the Next button.
constexpr int kItemRoom = 32;
constexpr int kAxisNameType = 4;
constexpr int kTextType = 16;
// Stands in for an axis without an incremental name, whether the NC gave none or the axis was
// added by hand.
constexpr const char* kNoIncrementalName = "999";

using platform::uikit::Kind;

// Returns -1 when the NC refuses the item, which callers can tell from a true count of 0.
int ReadNumberItem(const char* name) {
    char text[kItemRoom] = {};
    if (framework::Kvtif().NcGetInformation(name, text, 0) != 0) return -1;
    return std::atoi(text);
}

// A part system's NC parameter read as text; false when the NC refuses it.
bool ReadSystemText(int system, const char* name, CString& value) {
    char text[kItemRoom] = {};
    if (framework::Kvtif().NcGetParameter(system, 0, name, text, kTextType) != 0) return false;
    // Forces an end, so that an answer filling the whole buffer is not read past it.
    text[kItemRoom - 1] = '\0';
    value = text;
    return true;
}

}  // namespace

CMakeInfoPage::CMakeInfoPage()
    : CWizardBasePage(IDD_MAKE_INFO, 0, IDS_MACHINE_CAPTION, IDS_MACHINE_SUBTITLE) {
    AddControls({{IDC_MACHINE_GROUP, Kind::Group, u8"機種", 0, 0},
                 {IDC_MACHINE_COMBO, Kind::Combo, "", 0, 1},
                 {IDC_GCODE_GROUP, Kind::Group, u8"Gｺｰﾄﾞ体系", 1, 0},
                 {kGcodeRadios[0], Kind::Radio, "2", 1, 1, 1, platform::uikit::kStyleGroup},
                 {kGcodeRadios[1], Kind::Radio, "3", 1, 2},
                 {kGcodeRadios[2], Kind::Radio, "4", 1, 3},
                 {kGcodeRadios[3], Kind::Radio, "5", 1, 4},
                 {kGcodeRadios[4], Kind::Radio, "6", 1, 5},
                 {kGcodeRadios[5], Kind::Radio, "7", 1, 6},
                 {0, Kind::Group, u8"軸構成", 2, 0},
                 {IDC_AXIS_LIST, Kind::List, "", 2, 1, 3},
                 {IDC_AXIS_ADD, Kind::Button, u8"追加", 3, 1},
                 {IDC_AXIS_DELETE, Kind::Button, u8"削除", 3, 2}});
}

CMakeInfoPage::~CMakeInfoPage() = default;

void CMakeInfoPage::DoDataExchange(CDataExchange* pDX) {
    CWizardBasePage::DoDataExchange(pDX);
    DDX_CBIndex(pDX, IDC_MACHINE_COMBO, m_nMachineType);
    // The index counts from the group's first button, so 0 is G-code system "2" and 3 is "5".
    DDX_Radio(pDX, kGcodeRadios[0], m_nGcodeIndex);
}

// Returns 1 only when the NC gave a count above 0 and a name for each axis. After a refused name
// the axes read so far stay in the list, so it is the result, not the list's size, that tells
// whether the reading is complete.
int CMakeInfoPage::ReadAxisList() {
    m_axisList.RemoveAll();
    m_nAxisListRead = 0;
    const int count = ReadNumberItem("AXISNUM");
    if (count <= 0) return 0;
    m_nAxisListRead = 1;
    framework::CKVTIF& kvtif = framework::Kvtif();
    for (int serial = 0; serial < count; ++serial) {
        int system = 0;
        int axis = 0;
        if (kvtif.IsReady()) kvtif.ConvertSerialAxisToSystemAxis(serial, &system, &axis);
        char name[kItemRoom] = {};
        if (kvtif.GetInformation(system, axis, "AXISNAME", name, kAxisNameType) != 0) {
            m_nAxisListRead = 0;
            return 0;
        }
        CString label;
        label.Format("$%d-%c", system + 1, name[0]);
        m_axisList.Add(label);
    }
    return m_nAxisListRead;
}

// Adds one entry per axis even when the NC refuses or answers with an empty text; skipping one
// would shift the names of the axes after it.
void CMakeInfoPage::ReadIncrementalNames() {
    m_incrementalNames.RemoveAll();
    framework::CKVTIF& kvtif = framework::Kvtif();
    for (int i = 0; i < m_axisList.GetSize(); ++i) {
        // The serial number is taken as the NC's numbering gives it; the
        // library numbers serial axes continuously, so the position serves.
        int system = 0;
        int axis = 0;
        if (kvtif.IsReady()) kvtif.ConvertSerialAxisToSystemAxis(i, &system, &axis);
        char text[kItemRoom] = {};
        const bool read = kvtif.NcGetInformation("INCAX", text, i) == 0;
        text[kItemRoom - 1] = '\0';
        m_incrementalNames.Add(read && text[0] != '\0' ? CString(text) : CString(kNoIncrementalName));
    }
}

// Returns 0 when the NC refuses the system count or a "SYS_ON", and 1 otherwise, even if no plane
// was found. A system whose base axes cannot be read is passed over without failing the rest.
int CMakeInfoPage::BuildPlanes() {
    m_planeList.RemoveAll();
    m_planeAxes.RemoveAll();
    // The NC's part systems only: "SYSNUM" counts the PLC and spindle groups
    // too, which have no "SYS_ON".
    const int systems = ReadNumberItem("SYSNUM_SERVO");
    if (systems < 0) return 0;
    for (int s = 0; s < systems; ++s) {
        CString on;
        if (!ReadSystemText(s, "SYS_ON", on)) return 0;
        if (std::atoi(on) != 1) continue;
        CString base[3];
        if (!ReadSystemText(s, "BASE_I", base[0]) || !ReadSystemText(s, "BASE_J", base[1]) ||
            !ReadSystemText(s, "BASE_K", base[2]))
            continue;
        // A plane needs two different axes. One empty base name can pass and only rules out the
        // planes that use it; two empty ones are equal and drop the system.
        if (base[0] == base[1] || base[1] == base[2] || base[2] == base[0]) continue;
        CString number;
        number.Format("%d", s + 1);
        // A base axis counts as present when some axis label contains both its name and the
        // system's number, as "$1-X" does for "X" in system 1.
        bool present[3] = {};
        for (int d = 0; d < 3; ++d) {
            if (base[d].IsEmpty()) continue;
            for (int a = 0; a < m_axisList.GetSize() && !present[d]; ++a)
                present[d] = m_axisList[a].Find(base[d]) >= 0 && m_axisList[a].Find(number) >= 0;
        }
        static const char* const kPlaneNames[3] = {"IJ", "JK", "KI"};
        // Pairs each base axis with the next, the last with the first: X, Y, Z in system 1 give
        // "$1-IJ" (X, Y), "$1-JK" (Y, Z) and "$1-KI" (Z, X). If Y is not in the axis list, only
        // "$1-KI" is left.
        for (int d = 0; d < 3; ++d) {
            const int other = (d + 1) % 3;
            if (!present[d] || !present[other]) continue;
            CString plane;
            plane.Format("$%d-%s", s + 1, kPlaneNames[d]);
            m_planeList.Add(plane);
            // Written in the "$1-X" form of the axis list, because DeleteAxis compares these texts
            // with its entries.
            CString first;
            first.Format("$%d-%s", s + 1, base[d].GetString());
            CString second;
            second.Format("$%d-%s", s + 1, base[other].GetString());
            m_planeAxes.Add(first);
            m_planeAxes.Add(second);
        }
    }
    return 1;
}

// Returns 0 when no listed axis belongs to a synchronous pair, -1 at the first that does, or the
// NC's own error result. The user has already seen a message box for a non-zero result.
int CMakeInfoPage::CheckSynchronisedAxes() {
    const int count = ReadAxisCount();
    framework::CKVTIF& kvtif = framework::Kvtif();
    for (int i = 0; i < count; ++i) {
        int partner = 0;
        const int result = framework::GetTandemAxisNumber(i, partner);
        if (result != 0) {
            AfxMessageBox(framework::LoadText(framework::IDS_NC_LINK_FAILED), MB_ICONERROR);
            return result;
        }
        // The partner counts from 1, and 0 or less means there is none; partner 3 is therefore
        // looked up as serial axis 2 below.
        if (partner <= 0) continue;
        CString own;
        CString other;
        kvtif.GetAxisDisplayName(i, own);
        kvtif.GetAxisDisplayName(partner - 1, other);
        for (int a = 0; a < m_axisList.GetSize(); ++a) {
            // Either side of the pair is enough to refuse the list.
            if (m_axisList[a] != own && m_axisList[a] != other) continue;
            CString text;
            text.Format(framework::LoadText(framework::IDS_SYNCHRONOUS_AXIS).GetString(), m_axisList[a].GetString());
            AfxMessageBox(text, MB_ICONERROR);
            return -1;
        }
    }
    return 0;
}

void CMakeInfoPage::FillAxisListBox(int select) {
    Controls().ResetContent(IDC_AXIS_LIST);
    for (int i = 0; i < m_axisList.GetSize(); ++i) Controls().AddString(IDC_AXIS_LIST, m_axisList[i]);
    if (m_axisList.GetSize() > 0) Controls().SetCurSel(IDC_AXIS_LIST, select);
    UpdateNext();
}

void CMakeInfoPage::EnableMachineControls(BOOL enable) {
    EnableControl(IDC_MACHINE_GROUP, enable);
    EnableControl(IDC_MACHINE_COMBO, enable);
}

void CMakeInfoPage::EnableGcodeControls(BOOL enable) {
    EnableControl(IDC_GCODE_GROUP, enable);
    for (const UINT radio : kGcodeRadios) EnableControl(radio, enable);
}

void CMakeInfoPage::UpdateNext() {
    // At least one axis is needed to go on; the page may also be without a sheet, and then nothing
    // is done.
    if (auto* sheet = GetWizardSheet()) sheet->SetNextEnabled(m_axisList.GetSize() > 0 ? 1 : 0);
}

BOOL CMakeInfoPage::OnSetActive() {
    const BOOL result = CWizardBasePage::OnSetActive();
    // The page can become active more than once, so the entries are added only while the combo is
    // empty.
    if (Controls().GetCount(IDC_MACHINE_COMBO) == 0) {
        Controls().AddString(IDC_MACHINE_COMBO, framework::LoadText(IDS_MACHINE_LATHE));
        Controls().AddString(IDC_MACHINE_COMBO, framework::LoadText(IDS_MACHINE_CENTRE));
    }
    if (IsNewProject()) {
        m_nMachineType = 0;
        m_nGcodeIndex = 0;
    } else {
        m_nMachineType = m_nStoredMachineType;
        m_nGcodeIndex = m_nStoredGcodeIndex;
    }
    // Comes after the combo is filled, since the index can only select an entry that is there.
    UpdateData(FALSE);
    EnableMachineControls(IsNewProject() ? TRUE : FALSE);
    // The G-code system can be chosen only for a new project on the first machine type, the lathe;
    // for a stored project both choices are shown but locked.
    EnableGcodeControls(IsNewProject() && m_nMachineType == 0 ? TRUE : FALSE);
    FillAxisListBox(0);
    return result;
}

void CMakeInfoPage::OnSelChange(UINT id) {
    if (id != IDC_MACHINE_COMBO) return;
    // Brings the new selection into m_nMachineType, which the test below would otherwise read as
    // it was before the change.
    UpdateData(TRUE);
    if (IsNewProject()) EnableGcodeControls(m_nMachineType == 0 ? TRUE : FALSE);
    UpdateNext();
}

void CMakeInfoPage::OnClicked(UINT id) {
    if (id == IDC_AXIS_ADD) AddAxis();
    else if (id == IDC_AXIS_DELETE) DeleteAxis();
    else CWizardBasePage::OnClicked(id);
}

void CMakeInfoPage::AddAxis() {
    CAxisDlg dialog(m_axisList, this);
    if (dialog.DoModal() != IDOK) return;
    m_axisList.Add(dialog.m_strName);
    // Keeps the incremental names at the same indexes as the axes.
    m_incrementalNames.Add(kNoIncrementalName);
    FillAxisListBox(static_cast<int>(m_axisList.GetSize()) - 1);
}

void CMakeInfoPage::DeleteAxis() {
    const int index = Controls().GetCurSel(IDC_AXIS_LIST);
    if (index < 0 || index >= m_axisList.GetSize()) return;
    const CString axis = m_axisList[index];
    // Goes backwards so that a removal does not shift the planes still to be visited. With the
    // planes X-Y, Y-Z and Z-X, deleting X removes plane 2 with entries 4 and 5, then plane 0 with
    // entries 0 and 1, and leaves Y-Z.
    for (int p = static_cast<int>(m_planeList.GetSize()) - 1; p >= 0; --p) {
        if (m_planeAxes[2 * p] != axis && m_planeAxes[2 * p + 1] != axis) continue;
        m_planeList.RemoveAt(p);
        m_planeAxes.RemoveAt(2 * p, 2);
    }
    m_axisList.RemoveAt(index);
    // The names may be fewer than the axes, as when only the axis list has been read.
    if (index < m_incrementalNames.GetSize()) m_incrementalNames.RemoveAt(index);
    // Selects the axis before the deleted one, or the new first one.
    FillAxisListBox(index > 0 ? index - 1 : 0);
}

}  // namespace pathwriter
