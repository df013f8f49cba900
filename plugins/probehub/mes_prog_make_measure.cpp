// plugins/probehub/mes_prog_make_measure.cpp
// The launcher's test of its program on the NC and the hand-over of a
// measurement to the host, with the host's last graph ranges.
#include "platform/message_box.h"
#include "platform/window.h"
#include "plugin_framework/kvt_ini_accessor.h"
#include "plugin_framework/main_window.h"
#include "plugin_framework/nc_info.h"
#include "plugin_framework/program_files.h"
#include "plugin_framework/strings.h"
#include "plugins/probehub/axis_checks.h"
#include "plugins/probehub/mes_prog_make_dlg.h"
#include "plugins/probehub/nc_test_run.h"
#include "plugins/probehub/strings.h"

namespace probehub {

namespace {

// Tries the launcher's program on the NC and hands a measurement over to the host. OnTestProgram
// passes the text of the program edit to the test run. OnMeasure goes through a chain of checks,
// and a failed one ends it with the dialog still open; after them it writes the graph ranges,
// copies the work record, stores the hand-over and closes the dialog. The ranges travel through
// members: CheckAutoScaleMemory has ReadHostGraphSettings fill them from KVT.ini, and
// WriteGraphSettings then puts them into the launcher's own settings file, so that order matters.
constexpr char kAxisInfo[] = "AxisInfo";
// The host starts the handed-over plug-in when this timer of its main window fires.
constexpr UINT_PTR kHandOverTimer = 2;
constexpr UINT kHandOverDelayMs = 500;
// The host's graph types: a time graph, and the circle graph.
constexpr int kTimeGraph = 0;
constexpr int kCircleGraph = 2;
constexpr int kNoGraphType = -1;

// The item numbers also index m_Table.paths, whose default plug-ins stand in the same order, so
// both have to change together.
constexpr int kItemTimeSeries = 0;
constexpr int kItemCircle = 1;
constexpr int kItemTap = 2;
constexpr int kItemTrajectory = 3;

CString key_of(const char* name, int graph) {
    CString key;
    key.Format("%s%d", name, graph);
    return key;
}

// A real of KVT.ini [AxisInfo]; a missing one is 0, written back.
int read_range(const framework::CKvtIniAccessor& kvt, const char* name, int graph, double& value) {
    const CString key = key_of(name, graph);
    // A stored 0 and a missing value both leave 0 in value, and the result alone tells them apart.
    // As the 0 is written back, the next read finds it.
    if (kvt.GetDouble(kAxisInfo, key, value) != 0) return 1;
    value = 0;
    kvt.WriteDouble(kAxisInfo, key, 0);
    return 0;
}

// The suffix ends each key: "" gives XMin, "2" gives XMin2.
void write_ranges(const framework::CKvtIniAccessor& ini, const char* section, const char* suffix, double xMin,
                  double xMax, double yMin, double yMax) {
    const CString s(suffix);
    ini.WriteDouble(section, "XMin" + s, xMin);
    ini.WriteDouble(section, "XMax" + s, xMax);
    ini.WriteDouble(section, "YMin" + s, yMin);
    ini.WriteDouble(section, "YMax" + s, yMax);
}

}  // namespace

void CMesProgMakeDlg::OnTestProgram() {
    CString text;
    GetDlgItemText(IDC_PROGRAM, text);
    TestProgramOnNc(text, m_Work.m_nAxis1, m_Ini, ItemSection(m_Settings.item), m_TestRun);
}

// 0 means consistent, the reverse of CheckAutoScaleMemory, where 1 lets the measurement go on.
// Machine and GCode come from the item's section of the settings file, not from m_Work.
int CMesProgMakeDlg::CheckSendConsistency() {
    CString text;
    GetDlgItemText(IDC_PROGRAM, text);
    // The namespace is needed: the bare name would find this member, which hides the free function
    // and takes no arguments.
    return probehub::CheckSendConsistency(text, m_Work.m_nAxis1, m_Ini, ItemSection(m_Settings.item));
}

// Returns the outcome of the last range read: CircleScale for the circle, AxisYMax of the last
// graph otherwise. A missing graph type does not show in the result; callers see it as
// kNoGraphType in m_nGraphType.
int CMesProgMakeDlg::ReadHostGraphSettings() {
    const framework::CKvtIniAccessor kvt;
    const int item = m_Settings.item;
    const int graphs = item == kItemTap ? 2 : 1;
    int found = 0;
    for (int g = 0; g < graphs; ++g) {
        const CString type = key_of("GraphType", g);
        found = kvt.GetInt(kAxisInfo, type, m_nGraphType[g]);
        if (found == 0) {
            // Memory and file differ on purpose of the check: this call reports no type, while the
            // 0 written to KVT.ini reads as a time graph next time.
            m_nGraphType[g] = kNoGraphType;
            kvt.WriteInt(kAxisInfo, type, 0);
        }
        if (item == kItemCircle) {
            found = read_range(kvt, "CircleScale", g, m_dCircleScale[g]);
        } else {
            read_range(kvt, "AxisXMin", g, m_dXMin[g]);
            read_range(kvt, "AxisXMax", g, m_dXMax[g]);
            read_range(kvt, "AxisYMin", g, m_dYMin[g]);
            found = read_range(kvt, "AxisYMax", g, m_dYMax[g]);
        }
    }
    return found;
}

int CMesProgMakeDlg::CheckAutoScaleMemory() {
    const int item = m_Settings.item;
    // The time series and a checked auto scale need no remembered ranges, so KVT.ini is not read
    // and the range members stay as they were.
    if (item == kItemTimeSeries || IsDlgButtonChecked(IDC_AUTO_SCALE) == BST_CHECKED) return 1;
    bool kept = ReadHostGraphSettings() != 0 && m_nGraphType[0] != kNoGraphType;
    if (kept && item == kItemCircle) kept = m_nGraphType[0] == kCircleGraph && m_dCircleScale[0] != 0;
    if (kept && item == kItemTap) {
        // Each of the two tap graphs needs at least one limit other than 0. With an XMax of 100 on
        // the first graph and four zeros on the second, secondOpen is false and the measurement is
        // refused.
        const bool firstZero = m_dXMin[0] == 0 && m_dXMax[0] == 0 && m_dYMin[0] == 0 && m_dYMax[0] == 0;
        const bool secondOpen = m_dXMin[1] != 0 || m_dXMax[1] != 0 || m_dYMin[1] != 0 || m_dYMax[1] != 0;
        kept = m_nGraphType[0] == kTimeGraph && m_nGraphType[1] == kTimeGraph && !firstZero && secondOpen;
    }
    if (kept && item == kItemTrajectory) {
        kept = m_nGraphType[0] == kTimeGraph &&
               (m_dXMin[0] != 0 || m_dXMax[0] != 0 || m_dYMin[0] != 0 || m_dYMax[0] != 0);
    }
    if (!kept) AfxMessageBox(framework::LoadText(IDS_NO_AUTO_SCALE_MEMORY), MB_ICONEXCLAMATION);
    return kept ? 1 : 0;
}

void CMesProgMakeDlg::WriteGraphSettings() {
    switch (m_Settings.item) {
    case kItemTimeSeries:
        for (int g = 0; g < 2; ++g) {
            // Channels count from 1 in the file: g = 0 gives keys such as CH1_XMin.
            const CString channel = key_of("CH", g + 1) + "_";
            m_Ini.WriteDouble("TimeSeries", channel + "XMin", m_dXMin[g]);
            m_Ini.WriteDouble("TimeSeries", channel + "XMax", m_dXMax[g]);
            m_Ini.WriteDouble("TimeSeries", channel + "YMin", m_dYMin[g]);
            m_Ini.WriteDouble("TimeSeries", channel + "YMax", m_dYMax[g]);
        }
        break;
    case kItemCircle: {
        CString scale;
        // A small positive scale would lose its digits in "%f": 0.0000001 would become 0.000000,
        // where "%e" keeps 1.000000e-07.
        scale.Format(m_dCircleScale[0] > 0 ? "%e" : "%f", m_dCircleScale[0]);
        m_Ini.WriteString("CircleError", "Scale", scale);
        break;
    }
    case kItemTap:
        write_ranges(m_Ini, "SynchronousTap", "", m_dXMin[0], m_dXMax[0], m_dYMin[0], m_dYMax[0]);
        write_ranges(m_Ini, "SynchronousTap", "2", m_dXMin[1], m_dXMax[1], m_dYMin[1], m_dYMax[1]);
        break;
    default:
        write_ranges(m_Ini, "AnySample", "", m_dXMin[0], m_dXMax[0], m_dYMin[0], m_dYMax[0]);
        break;
    }
}

void CMesProgMakeDlg::OnMeasure() {
    const int kind = m_Work.m_nProgType;
    const bool twoAxes = kind == kProgCircle || kind == kProgSquare;
    const CString first = Controls().GetText(IDC_AXIS1);
    const CString second = Controls().GetText(IDC_AXIS2);
    // Taken before the program checks but acted on after them, so a program problem is reported
    // even when the first axis's amplifier check fails.
    const int firstAmp = framework::CheckAmpConnection(m_Work.m_nAxis1, first);
    if (IsDlgButtonChecked(IDC_SEND_PROGRAM) == BST_CHECKED) {
        // This comes before the test for an empty text, so an empty program is also written to
        // test.eia and checked. A failed write counts as inconsistent too.
        if (CheckSendConsistency() != 0) {
            AfxMessageBox(framework::LoadText(IDS_PROGRAM_INCONSISTENT), MB_ICONSTOP);
            return;
        }
        CString text;
        GetDlgItemText(IDC_PROGRAM, text);
        if (text.IsEmpty()) {
            AfxMessageBox(framework::LoadText(IDS_NO_PROGRAM), MB_ICONSTOP);
            return;
        }
        // A program the runners would refuse to send is mended here first;
        // one that is not sent the NC never sees (the operator runs their own).
        if (!framework::CheckProgramTextEnds(text, m_Table.programPath)) return;
    }
    if (firstAmp != 0) return;
    // The second axis counts for the circle and the square alone; for other kinds its number and
    // list text are ignored.
    if (twoAxes && framework::CheckAmpConnection(m_Work.m_nAxis2, second) != 0) return;
    if (CheckAutoScaleMemory() == 0) return;
    if (twoAxes && CheckSameSystem(first, second) == 0) return;
    WriteGraphSettings();
    // Must precede the hand-over, which is given m_Settings: without it the item's record would
    // lack the latest choices in m_Work.
    CopyWorkToItem();
    // The host starts nothing unless the program, PluginPath and the item's
    // settings all read back as written.
    if (StoreMeasurementHandOver(m_Ini, m_Settings, m_Table.programPath, m_Table.paths[m_Settings.item]) == 0)
        return;
    EndDialog(kStartMeasurement);
    // Reached once the hand-over is stored, so a refused one starts no timer. The window test
    // matters because SetTimer with a null window would create a timer belonging to no window.
    if (const HWND main = framework::GetMainWindow()) SetTimer(main, kHandOverTimer, kHandOverDelayMs);
}

}  // namespace probehub
