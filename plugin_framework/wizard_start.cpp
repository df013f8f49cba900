// plugin_framework/wizard_start.cpp
#include "plugin_framework/wizard_start.h"

#include <algorithm>
#include <iterator>

#include "platform/message_box.h"
#include "platform/uikit/control_state.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/nc_info.h"
#include "plugin_framework/strings.h"
#include "plugin_framework/wizard_base_page.h"

namespace framework {

namespace {

// Holds the checks made before a tuning wizard opens or takes an axis as a target, and the helpers
// that list and walk the selected targets. The checks run in order and return 0 at the first
// failure, so later ones can count on the earlier. A target's index in the array doubles as its
// serial axis number, which ToSystemAxis turns into the system and axis the NC calls take;
// reordering the array would break that link.
constexpr int kStateReady = 0;
constexpr int kNcInt16 = 2;

void Box(UINT id) { TextBox(id, MB_OK | MB_ICONERROR); }

}  // namespace

// The NC interface reports success as 0; the outputs are meant for use after true.
bool ToSystemAxis(int serial, int& system, int& axis) {
    return Kvtif().ConvertSerialAxisToSystemAxis(serial, &system, &axis) == 0;
}

void ReadAccelerationModes(CAdjustInfoAry& targets, int axisCount) {
    // Ends at the shorter of axisCount and the array, so a larger count does not index past the
    // end.
    for (int i = 0; i < axisCount && i < static_cast<int>(targets.GetSize()); ++i) {
        int system = 0, axis = 0;
        short mode = 0;
        if (ToSystemAxis(i, system, axis) && Kvtif().NcGetParameter(system, axis, "SMGST", &mode, kNcInt16) == 0)
            targets[i].m_nAccelMode = mode;
    }
}

int CheckFeedModesChosen(const CAdjustInfoAry& targets, int axisCount, UINT noMode) {
    for (int i = 0; i < axisCount && i < static_cast<int>(targets.GetSize()); ++i) {
        const CAdjustInfo& t = targets[i];
        if (t.m_nSelected == 0) continue;
        // A target whose feed modes are all 0 has none chosen. The text of noMode is a format that
        // takes the name as its one string argument.
        if (std::none_of(std::begin(t.m_anFeedMode), std::end(t.m_anFeedMode), [](int m) { return m != 0; })) {
            CString text;
            text.Format(LoadText(noMode).GetString(), t.m_strName.GetString());
            AfxMessageBox(text.GetString(), MB_OK | MB_ICONWARNING);
            return 0;
        }
    }
    return 1;
}

int SerialNumberOf(int entry) {
    int system = 0, axis = 0, serial = -1;
    if (!ToSystemAxis(entry, system, axis)) return -1;
    if (Kvtif().ConvertSystemAxisToSerialAxis(system, axis, &serial) != 0) return -1;
    return serial;
}

void FillTargetCombo(CControlState& controls, UINT combo, const CAdjustInfoAry& targets, int index) {
    const bool adding = index < 0;
    int selected = 0;
    for (int i = 0; i < targets.m_nNcAxisCount && i < targets.GetSize(); ++i) {
        const CAdjustInfo& t = targets[i];
        // Adding skips the selected entries, changing skips the others. With entries 0 and 2
        // selected and index 2, the list gets two items and its item 1 becomes the current one.
        if ((t.m_nSelected != 0) == adding) continue;
        const int item = controls.AddString(combo, t.m_strName);
        if (i == index) selected = item;
    }
    // An empty list gets -1; an index that was not listed leaves the first item chosen.
    controls.SetCurSel(combo, controls.GetCount(combo) > 0 ? selected : -1);
}

int ChosenTarget(const CControlState& controls, UINT combo, const CAdjustInfoAry& targets) {
    const int sel = controls.GetCurSel(combo);
    // Looked up by name, because the list leaves entries out and its positions are therefore not
    // entry indices.
    return sel < 0 ? -1 : targets.FindByName(controls.GetItemText(combo, sel));
}

int NextSelectedTarget(const CAdjustInfoAry& targets, int axisCount, int after) {
    // An `after` of -1 starts the search at entry 0.
    for (int i = after + 1; i < axisCount && i < static_cast<int>(targets.GetSize()); ++i)
        if (targets[i].m_nSelected != 0) return i;
    return -1;
}

int CheckWizardStart(const std::function<int()>& setup) {
    if (HasProjectFolder() == 0) {
        Box(IDS_NO_TUNING_PROGRAM);
        return 0;
    }
    // The set-up reports failure as 0, whereas GetNcControllerType below reports it as non-zero.
    if (setup() == 0) {
        Box(IDS_NC_LINK_FAILED);
        return 0;
    }
    int controller = -1;
    if (GetNcControllerType(controller) != 0) {
        AfxMessageBox("NCType Not Found", MB_OK | MB_ICONERROR);
        return 0;
    }
    // The result is 0 or the string id of the message to show.
    if (const int off = CheckTuningSwitches(controller); off != 0) {
        Box(static_cast<UINT>(off));
        return 0;
    }
    return 1;
}

int CheckTargetAxis(const CAdjustInfoAry& targets, int entry) {
    const CString& name = targets[entry].m_strName;
    // A failed read shows E001 itself; a disconnected amplifier its own box.
    if (CheckAmpConnection(entry, name) != 0) return 0;
    int tandem = 0;
    // The return value tells whether the search worked; the answer itself comes back in tandem.
    if (IsTandemAxis(targets.m_nNcAxisCount, entry, 1, tandem) != 0) {
        AfxMessageBox(LoadText(IDS_NC_LINK_FAILED).GetString(), MB_OK | MB_ICONSTOP);
        return 0;
    }
    if (tandem != 0) {
        CString text;
        text.Format(LoadText(IDS_SYNCHRONOUS_AXIS).GetString(), name.GetString());
        AfxMessageBox(text.GetString(), MB_OK | MB_ICONSTOP);
        return 0;
    }
    return 1;
}

int CheckMemoryMode(int axisCount, bool boxOnFailedCheck) {
    int system = 0, axis = 0;
    // This exit shows no box, whatever boxOnFailedCheck says.
    if (!IsNcIfReady() || axisCount <= 0 || !ToSystemAxis(axisCount - 1, system, axis)) return 0;
    // The last axis's system is taken as the highest: if it is 1, systems 0 and 1 are checked, and
    // the box counts them from 1.
    for (int s = 0; s <= system; ++s) {
        int state = -1;
        if (Kvtif().CheckTuningExecReady(s, 0, &state) != 0) {
            if (boxOnFailedCheck) Box(IDS_NC_LINK_FAILED);
            return 0;
        }
        if (state != kStateReady) {
            TextBox(IDS_SET_MEMORY_MODE, MB_OK | MB_ICONERROR, s + 1);
            return 0;
        }
    }
    return 1;
}

}  // namespace framework
