// plugins/linkconfig/version_disp_dlg.cpp
#include "plugins/linkconfig/version_disp_dlg.h"

#include <cstdlib>

#include "platform/window.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/strings.h"
#include "plugins/linkconfig/strings.h"

namespace linkconfig {

namespace {

using framework::LoadText;
using platform::uikit::Kind;
using platform::uikit::kStyleMultiLine;
using platform::uikit::kStyleReadOnly;

// Shows version texts read from the NC in a read-only dialog. OnInitDialog only starts a timer;
// WindowProc passes its message to OnTimer, which does the reading and fills the edits in one go
// at the end. Names and versions are gathered as separate texts with one line per unit, so both
// must grow together for the lines to stay side by side. Units are addressed by one running serial
// index: the NC axes first, then the PLC axes, then the spindles.
constexpr UINT_PTR kFillTimer = 1;
constexpr UINT kFillDelayMs = 100;
constexpr int kTextRoom = 32;
constexpr int kAxisNameType = 4;
constexpr const char* kUnreadable = "???";
constexpr const char* kLineEnd = "\r\n";

CString Item(const char* name) {
    char text[kTextRoom] = {};
    return framework::Kvtif().NcGetInformation(name, text, 0) == 0 ? CString(text) : CString(kUnreadable);
}

// A refused count becomes 0, so the loop over those units is skipped and their lists stay empty.
int Count(const char* name) {
    char text[kTextRoom] = {};
    return framework::Kvtif().NcGetInformation(name, text, 0) == 0 ? std::atoi(text) : 0;
}

CString UnitVersion(const char* item, int serialIndex) {
    char text[kTextRoom] = {};
    return framework::Kvtif().ServoGetInformation(item, text, serialIndex) == 0 ? CString(text)
                                                                                : CString(kUnreadable);
}

}  // namespace

CVersionDispDlg::CVersionDispDlg(CDialogLogic* pParentWnd) : CDialogLogic(IDD_VERSION_DISP, pParentWnd) {
    // Multi-line, because the lists hold one line per unit, ended by kLineEnd.
    constexpr UINT kList = kStyleMultiLine | kStyleReadOnly;
    AddControls({{1007, Kind::Label, LoadText(IDS_NC_SYSTEM_VERSION).GetString(), 0, 0},
                 {IDC_SYSTEM_VERSION, Kind::Edit, "", 0, 1, 1, kStyleReadOnly},
                 {1009, Kind::Label, LoadText(IDS_SERVO_UNIT).GetString(), 1, 0, 2},
                 {1014, Kind::Label, LoadText(IDS_AXIS_NAME).GetString(), 2, 0},
                 {1011, Kind::Label, LoadText(IDS_VERSION_COLUMN).GetString(), 2, 1},
                 {IDC_SERVO_NAMES, Kind::Edit, "", 3, 0, 1, kList},
                 {IDC_SERVO_VERSIONS, Kind::Edit, "", 3, 1, 1, kList},
                 {1020, Kind::Label, LoadText(IDS_SPINDLE_UNIT).GetString(), 4, 0, 2},
                 {1021, Kind::Label, LoadText(IDS_AXIS_NAME).GetString(), 5, 0},
                 {1022, Kind::Label, LoadText(IDS_VERSION_COLUMN).GetString(), 5, 1},
                 {IDC_SPINDLE_NAMES, Kind::Edit, "", 6, 0, 1, kList},
                 {IDC_SPINDLE_VERSIONS, Kind::Edit, "", 6, 1, 1, kList},
                 {IDOK, Kind::Button, "OK", 7, 1, 1, platform::uikit::kStyleDefault}});
}

BOOL CVersionDispDlg::OnInitDialog() {
    CDialogLogic::OnInitDialog();
    SetWindowText(LoadText(IDS_VERSION_CAPTION));
    SetTimer(GetSafeHwnd(), kFillTimer, kFillDelayMs);
    return TRUE;
}

LRESULT CVersionDispDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER) {
        OnTimer(static_cast<UINT_PTR>(wParam));
        return 0;
    }
    return CDialogLogic::WindowProc(message, wParam, lParam);
}

void CVersionDispDlg::OnTimer(UINT_PTR id) {
    // A timer repeats until it is killed; without this the NC would be asked again and again while
    // the dialog is open.
    KillTimer(GetSafeHwnd(), id);
    auto& kvtif = framework::Kvtif();
    const CString system = Item("TYPE_EX");
    CString names;
    CString versions;
    const int axes = Count("AXISNUM");
    for (int i = 0; i < axes; ++i) {
        int s = 0;
        int a = 0;
        // s and a stay 0 when the library is not ready, so the query below still gets defined
        // numbers.
        if (kvtif.IsReady()) kvtif.ConvertSerialAxisToSystemAxis(i, &s, &a);
        char axisName[kTextRoom] = {};
        CString line;
        if (kvtif.GetInformation(s, a, "AXISNAME", axisName, kAxisNameType) == 0) {
            // Systems count from 0 here but from 1 on screen, and only the first character of the
            // name is used: system 0 with "X" gives "$1-X".
            line.Format("$%d-%c", s + 1, axisName[0]);
        } else {
            line = kUnreadable;
        }
        names += line + kLineEnd;
        versions += UnitVersion("SV_SW_VER", i) + kLineEnd;
    }
    const int plcAxes = Count("PLCAXISNUM");
    for (int k = 1; k <= plcAxes; ++k) {
        CString line;
        line.Format("PLC%d", k);
        names += line + kLineEnd;
        // k counts from 1 and the serial index from 0. With 3 NC axes and 2 PLC axes, PLC1 is 3 +
        // 1 - 1 = 3 and PLC2 is 4.
        versions += UnitVersion("SV_SW_VER", axes + k - 1) + kLineEnd;
    }
    CString spindleNames;
    CString spindleVersions;
    const int spindles = Count("SPAXISNUM");
    for (int k = 1; k <= spindles; ++k) {
        CString line;
        line.Format("SP-%d", k);
        spindleNames += line + kLineEnd;
        // The spindles follow both kinds of axes: with 3 NC and 2 PLC axes, SP-1 has index 5.
        spindleVersions += UnitVersion("SP_SW_VER", axes + plcAxes + k - 1) + kLineEnd;
    }
    SetDlgItemText(IDC_SYSTEM_VERSION, system);
    SetDlgItemText(IDC_SERVO_NAMES, names);
    SetDlgItemText(IDC_SERVO_VERSIONS, versions);
    SetDlgItemText(IDC_SPINDLE_NAMES, spindleNames);
    SetDlgItemText(IDC_SPINDLE_VERSIONS, spindleVersions);
}

}  // namespace linkconfig
