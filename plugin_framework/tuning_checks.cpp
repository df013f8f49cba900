// plugin_framework/tuning_checks.cpp
#include "plugin_framework/tuning_checks.h"

#include "platform/message_box.h"
#include "platform/uikit/dialog_logic.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/nc_info.h"
#include "plugin_framework/strings.h"

namespace framework {

namespace {

// Decides whether a tuning may start, and fills the combo box from which its target axis is
// chosen. The checks ask the NC through the library wrapper and answer 1 to go on or 0 to stop,
// mostly after a message box with one of the text numbers below. The target functions share the
// target array, in which an entry's index is also its NC axis number counted from 0.
constexpr UINT IDS_NC_LINK = 800;
constexpr UINT IDS_TANDEM = 826;
constexpr UINT IDS_NOT_READY = 833;
constexpr int kStateReady = 0;

void Box(UINT id) { TextBox(id, MB_OK | MB_ICONERROR); }

}  // namespace

int CheckNcTuningFunctions() {
    int controller = -1;
    if (GetNcControllerType(controller) != 0) {
        AfxMessageBox("NCType Not Found", MB_OK | MB_ICONERROR);
        return 0;
    }
    // The result is 0 or the number of the text to show, so 850 or 851 goes straight to the box.
    if (const int off = CheckTuningSwitches(controller); off != 0) {
        Box(static_cast<UINT>(off));
        return 0;
    }
    return 1;
}

int CheckPartSystemsReady(int ncAxisCount, bool boxOnFailedCheck) {
    int system = 0;
    int axis = 0;
    // The tests run in this order so that the library is asked only with an open link and at least
    // one axis. Serial axes count from 0: with 5 axes, axis 4 is looked up. A failure here gives 0
    // without a box.
    if (!IsNcIfReady() || ncAxisCount <= 0 ||
        Kvtif().ConvertSerialAxisToSystemAxis(ncAxisCount - 1, &system, &axis) != 0)
        return 0;
    // The last axis lies in the highest part system to check; if that is 1, systems 0 and 1 are
    // both asked.
    for (int s = 0; s <= system; ++s) {
        int state = -1;
        if (Kvtif().CheckTuningExecReady(s, 0, &state) != 0) {
            if (boxOnFailedCheck) Box(IDS_NC_LINK);
            return 0;
        }
        if (state != kStateReady) {
            TextBox(IDS_NOT_READY, MB_OK | MB_ICONERROR, s + 1);
            return 0;
        }
    }
    return 1;
}

int CheckTargetAxis(const CAdjustInfoAry& targets, int entry) {
    const CString& name = targets[entry].m_strName;
    if (CheckAmpConnection(entry, name) != 0) return 0;
    int tandem = 0;
    if (IsTandemAxis(targets.m_nNcAxisCount, entry, 1, tandem) != 0) {
        AfxMessageBox(LoadText(IDS_NC_LINK), MB_OK | MB_ICONSTOP);
        return 0;
    }
    if (tandem != 0) {
        TextBox(IDS_TANDEM, MB_OK | MB_ICONSTOP, name.GetString());
        return 0;
    }
    return 1;
}

void FillTargetCombo(CDialogLogic& dialog, UINT combo, const CAdjustInfoAry& targets, int index) {
    const bool adding = index < 0;
    int selected = 0;
    for (int i = 0; i < targets.m_nNcAxisCount && i < targets.GetSize(); ++i) {
        const CAdjustInfo& t = targets[i];
        // A new entry skips the axes already selected, and a change skips those not selected.
        if ((t.m_nSelected != 0) == adding) continue;
        const int item = dialog.Controls().AddString(combo, t.m_strName);
        // The combo position can differ from the axis index because of the skipped entries: with
        // only axes 0 and 2 selected, axis 2 is the second item added.
        if (i == index) selected = item;
    }
    // An empty combo gets -1, no selection, since position 0 would not exist.
    dialog.Controls().SetCurSel(combo, dialog.Controls().GetCount(combo) > 0 ? selected : -1);
    dialog.EnableControl(combo, adding ? TRUE : FALSE);
}

}  // namespace framework
