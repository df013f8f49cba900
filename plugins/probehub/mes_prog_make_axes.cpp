// plugins/probehub/mes_prog_make_axes.cpp
// The launcher's axis lists, the plane its two axes form, and what it reads
// of the NC: inch mode and rapid speed.
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "platform/message_box.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/nc_info.h"
#include "plugin_framework/strings.h"
#include "plugins/probehub/axis_checks.h"
#include "plugins/probehub/mes_prog_make_dlg.h"
#include "plugins/probehub/strings.h"

namespace probehub {

namespace {

// Builds the launcher's axis list and the incremental names that go with it, fills the two axis
// boxes, and finds the plane codes of the chosen axes. BuildAxisList() must run before the names
// are built and the boxes filled, since those walk m_AxisList by index. While m_nNcConnected is 0,
// the list, names and plane codes are fixed answers and the NC is not asked. A failed read of the
// rapid speed sets it to 0, which changes the path of the other methods from then on.
constexpr int kItemRoom = 32;
// The type passed to NcGetParameter has to fit the buffer: an int for this one, a character array
// for the text type.
constexpr int kParamTypeInt = 3;
constexpr int kParamTypeText = 16;
constexpr DWORD kAxisNameRetryPauseMs = 50;
constexpr double kMillimetresPerInch = 25.4;
constexpr char kOtherAxisLetters[] = "XYZUVWABC";

// Gives '\0' for an empty entry, which read_base_axes() then never counts as a match.
char last_letter(const CString& entry) { return entry.IsEmpty() ? '\0' : entry[entry.GetLength() - 1]; }

// Recognises the entries that BuildAxisList() appends after the servo axes.
bool is_special(const CString& entry) { return entry.Left(3) == "PLC" || entry.Left(3) == "SP-"; }

// A count of the NC's axis table; 0 when unreadable.
int nc_count(const char* name) {
    char text[kItemRoom] = {};
    if (framework::Kvtif().NcGetInformation(name, text, 0) != 0) return 0;
    return std::atoi(text);
}

// Which of the system's base-axis parameters BASE_I, BASE_J and BASE_K name
// the letter: a bit each, in that order; false when a read failed.
bool read_base_axes(int system, char letter, bool& i, bool& j, bool& k) {
    i = j = k = false;
    bool* hits[] = {&i, &j, &k};
    const char* names[] = {"BASE_I", "BASE_J", "BASE_K"};
    for (int n = 0; n < 3; ++n) {
        char text[kItemRoom] = {};
        // A failure part way can leave earlier bits set, so callers must go by the return value
        // and not by the bits.
        if (framework::Kvtif().NcGetParameter(system, 0, names[n], text, kParamTypeText) != 0) return false;
        *hits[n] = letter != '\0' && text[0] == letter && text[1] == '\0';
    }
    return true;
}

// The part system of an entry "$1-X": its second character, counted from 1.
int system_of(const CString& entry) { return entry.GetLength() > 1 ? entry[1] - '1' : 0; }

void refuse_plane() { AfxMessageBox(framework::LoadText(IDS_NO_BASE_AXES), MB_ICONSTOP); }

}  // namespace

// Servo axes come first in serial order, then the PLC entries, then the SP ones. The result is 1
// only when each servo name could be read. If the axis count itself is unreadable or 0, the list
// stays empty.
int CMesProgMakeDlg::BuildAxisList() {
    m_AxisList.RemoveAll();
    m_nAxisListFromNc = 0;
    if (m_nNcConnected == 0) {
        m_AxisList.Copy(AxesWithoutNc());
        return 0;
    }
    framework::CKVTIF& kvtif = framework::Kvtif();
    char text[kItemRoom] = {};
    if (kvtif.NcGetInformation("AXISNUM", text, 0) != 0 || std::atoi(text) <= 0) return 0;
    m_nAxisListFromNc = 1;
    bool failed = false;
    const int servoAxes = std::atoi(text);
    for (int serial = 0; serial < servoAxes; ++serial) {
        CString entry;
        if (kvtif.GetAxisDisplayName(serial, entry) != 0) {
            Sleep(kAxisNameRetryPauseMs);
            // The first unreadable name ends the servo part, but the other entries are still
            // added. If serial 1 of 3 fails, the first PLC entry lands at index 1, so positions no
            // longer match serial numbers.
            failed = true;
            break;
        }
        m_AxisList.Add(entry);
    }
    const struct {
        const char* count;
        const char* prefix;
    } others[] = {{"PLCAXISNUM", "PLC"}, {"SPAXISNUM", "SP-"}};
    for (const auto& other : others) {
        const int n = nc_count(other.count);
        // A count of 2 adds PLC1 and PLC2; an unreadable count is 0 and adds nothing.
        for (int k = 1; k <= n; ++k) {
            CString entry;
            entry.Format("%s%d", other.prefix, k);
            m_AxisList.Add(entry);
        }
    }
    // A list with an axis missing is not the NC's.
    if (failed) m_nAxisListFromNc = 0;
    return m_nAxisListFromNc;
}

// With the NC, adds one name for each entry of m_AxisList in the same order, because AxisLetters()
// pairs names and entries by index. Run it again whenever the list is rebuilt.
void CMesProgMakeDlg::BuildIncrementalNames() {
    m_IncrementalNames.RemoveAll();
    if (m_nNcConnected == 0) {
        for (const char* name : {"U", "V", "W"}) m_IncrementalNames.Add(name);
        return;
    }
    framework::CKVTIF& kvtif = framework::Kvtif();
    for (INT_PTR i = 0; i < m_AxisList.GetSize(); ++i) {
        const CString& entry = m_AxisList.GetAt(i);
        // Preset to the list index, so the query below has a defined axis number even if the
        // conversions leave it alone.
        int system = 0, axis = 0, serial = static_cast<int>(i);
        kvtif.ConvertSerialAxisToSystemAxis(static_cast<int>(i), &system, &axis);
        kvtif.ConvertSystemAxisToSerialAxis(system, axis, &serial);
        char text[kItemRoom] = {};
        const int result = kvtif.NcGetInformation("INCAX", text, serial);
        // The first character is skipped: "$1-X" is searched as "1-X", while a bare "X" has an
        // empty tail and is not planar.
        const CString tail = entry.Mid(1);
        const bool planar = tail.Find('X') >= 0 || tail.Find('Y') >= 0 || tail.Find('Z') >= 0;
        CString name;
        // An answer from the NC wins. If it is empty, or the read fails for an axis without X, Y
        // or Z, the entry's own ending is used: "$1-C" gives C and "PLC1" gives 1. A failed read
        // for "$1-Y" gives V.
        if (result == 0 && text[0] != '\0') {
            name = text;
        } else if (result == 0 || !planar) {
            const int dash = entry.Find('-');
            name = dash >= 0 ? entry.Mid(dash + 1) : entry.Right(1);
        } else {
            name = tail.Find('X') >= 0 ? "U" : (tail.Find('Y') >= 0 ? "V" : "W");
        }
        m_IncrementalNames.Add(name);
    }
}

void CMesProgMakeDlg::FillAxisLists() {
    const INT_PTR shown = m_nNcConnected != 0 ? m_AxisList.GetSize() : AxesWithoutNc().GetSize();
    CControlState& c = Controls();
    for (UINT id : {IDC_AXIS1, IDC_AXIS2}) {
        c.ResetContent(id);
        // The blank row stands for no axis, so row n shows entry n - 1 of the list.
        c.AddString(id, "");
        for (INT_PTR i = 0; i < shown && i < m_AxisList.GetSize(); ++i) c.AddString(id, m_AxisList.GetAt(i));
        c.SetCurSel(id, 0);
    }
    // Called only after both boxes are filled, so neither handler sees the other box half built.
    OnAxis1Change();
    OnAxis2Change();
}

void CMesProgMakeDlg::FillServoAxisLists() {
    if (m_nNcConnected == 0) return;
    CControlState& c = Controls();
    for (UINT id : {IDC_AXIS1, IDC_AXIS2}) {
        c.ResetContent(id);
        c.AddString(id, "");
        for (INT_PTR i = 0; i < m_AxisList.GetSize(); ++i) {
            // Leaving entries out keeps row n on list entry n - 1 only because the special ones
            // stand at the end of the list.
            if (!is_special(m_AxisList.GetAt(i))) c.AddString(id, m_AxisList.GetAt(i));
        }
        c.SetCurSel(id, 0);
    }
    OnAxis1Change();
    OnAxis2Change();
}

void CMesProgMakeDlg::GetOtherAxisNames(const CString& tapEntry, CStringArray& entries) const {
    entries.RemoveAll();
    // "$1-Z" gives the prefix "$1-" and so "$1-X", "$1-Y", "$1-U" and so on, without "$1-Z". The
    // names are not compared with m_AxisList, so some may be axes the NC does not have.
    const CString prefix = tapEntry.Left(tapEntry.GetLength() - 1);
    const char own = last_letter(tapEntry);
    for (const char* c = kOtherAxisLetters; *c != '\0'; ++c) {
        if (*c != own) entries.Add(prefix + CString(*c));
    }
}

// Codes follow the order of the entries: with X as BASE_I and Z as BASE_K, Z before X gives "KI".
// An entry that names no base axis is passed over. After a refusal codes may hold a single letter,
// so go by the result.
int CMesProgMakeDlg::DeterminePlane(const CStringArray& entries, CString& codes) {
    codes.Empty();
    if (m_nNcConnected == 0) {
        codes = PlaneCodesWithoutNc(entries);
        return 1;
    }
    for (INT_PTR n = 0; n < entries.GetSize(); ++n) {
        const CString& entry = entries.GetAt(n);
        bool i = false, j = false, k = false;
        if (!read_base_axes(system_of(entry), last_letter(entry), i, j, k)) break;
        // The last base axis that names the letter gives its code.
        const char* code = k ? "K" : (j ? "J" : (i ? "I" : nullptr));
        if (code != nullptr) codes += code;
        if (codes.GetLength() >= 2) return 1;
    }
    refuse_plane();
    return 0;
}

int CMesProgMakeDlg::DetermineTapPlane(const CStringArray& candidates, CString& codes) {
    codes.Empty();
    if (m_nNcConnected == 0) {
        codes = PlaneCodesWithoutNc(candidates);
        return 1;
    }
    const bool lathe = Controls().GetCurSel(IDC_MACHINE) == kMachineLathe;
    const CString tap = AxisEntry(m_Work.m_nAxis1);
    bool i = false, j = false, k = false;
    if (read_base_axes(system_of(tap), last_letter(tap), i, j, k)) {
        // The tap axis is the plane's second axis on a lathe, its normal on a
        // machining centre.
        if (i || (lathe ? k : j)) codes += lathe ? "J" : "K";
        // On a lathe with X as BASE_I and Z as BASE_K, a tap on Z has set "J" and candidate X
        // completes "JI". On a machining centre with Y as BASE_J, a tap on Z sets nothing, and X
        // and Y give "IJ".
        for (INT_PTR n = 0; n < candidates.GetSize(); ++n) {
            const CString& entry = candidates.GetAt(n);
            if (!read_base_axes(system_of(entry), last_letter(entry), i, j, k)) break;
            const bool second = lathe ? k : j;
            const char* code = second ? (lathe ? "K" : "J") : (i ? "I" : nullptr);
            if (code != nullptr) codes += code;
            if (codes.GetLength() >= 2) {
                codes = codes.Left(2);
                return 1;
            }
        }
    }
    // Reached when a base axis could not be read, and also when the candidates ran out before two
    // codes were found.
    refuse_plane();
    return 0;
}

int CMesProgMakeDlg::IsInchNc() {
    if (m_nNcConnected == 0) return 0;
    int value = 0;
    if (framework::Kvtif().NcGetParameter(0, 0, "I_INCH", &value, kParamTypeInt) != 0) return 0;
    // Keeps the NC's own parameter value for the ini file, while the result comes from
    // GetInchMode(). A result of 0 can mean not inch, no NC or a failed read.
    m_Settings.ncInch = value;
    int inch = 0;
    if (framework::GetInchMode(inch) != 0) return 0;
    return inch;
}

int CMesProgMakeDlg::GetRapidSpeed(double& speed) {
    speed = 0;
    // An NC that is not ready gives 0 without a box and leaves the connection flag alone.
    if (m_nNcConnected == 0 || !framework::Kvtif().IsReady()) return 0;
    int system = 0, axis = 0;
    framework::Kvtif().ConvertSerialAxisToSystemAxis(m_Work.m_nAxis1, &system, &axis);
    int value = 0;
    if (framework::Kvtif().NcGetParameter(system, axis, "AFTER_INTERP_G0_MAX_SPEED", &value, kParamTypeInt) != 0) {
        AfxMessageBox(framework::LoadText(framework::IDS_NC_LINK_FAILED), MB_ICONSTOP);
        // From here on the dialog counts as having no NC, so the next call returns early and does
        // not show the box again.
        m_nNcConnected = 0;
        return 0;
    }
    speed = static_cast<double>(value);
    // With m_nInch at 1, a value of 25400 becomes 1000.
    if (m_nInch == 1) speed /= kMillimetresPerInch;
    return 1;
}

}  // namespace probehub
