// plugin_libs/measurement/condition_lists.cpp
#include "plugin_libs/measurement/condition_lists.h"

#include <cmath>

#include "platform/uikit/dialog_logic.h"
#include "platform/message_box.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/strings.h"
#include "plugin_libs/measurement/mes_sampling_info.h"

namespace measure {

// Fills the axis and cycle lists of the condition dialogs, reads their selections back as text and
// checks that the chosen axis can be measured. The part system taken from the second character of
// an axis name ties these together: it decides which axes are listed and which system is checked.
// An entry number means something only together with the offset the axis list was filled with.
int PartSystemOf(const CString& name) {
    const char c = name.GetLength() > 1 ? name[1] : '\0';
    return c >= '0' && c <= '9' ? c - '0' : 0;
}

int FillAxisList(CControlState& controls, UINT id, const framework::CAdjustInfoAry& axes, int anchor) {
    controls.ResetContent(id);
    controls.AddString(id, "");
    if (axes.GetSize() == 0) return 0;
    const int first = anchor >= 0 && anchor < axes.GetSize() ? anchor : 0;
    const int system = PartSystemOf(axes.GetAt(first).m_strName);
    int offset = 0;
    for (int a = 0; a < axes.GetSize(); ++a) {
        if (PartSystemOf(axes.GetAt(a).m_strName) == system) {
            controls.AddString(id, axes.GetAt(a).m_strName);
        } else if (a < first) {
            ++offset;
        }
    }
    return offset;
}

void FillCycleList(CControlState& controls, UINT id) {
    controls.ResetContent(id);
    for (int n = kFewestCycles; n <= kMostCycles; ++n) {
        CString text;
        // The format alone would round 1.7777 up to 1.8; taking the floor of 17.777 first gives
        // 1.7.
        text.Format("%.1f", std::floor(n * kBaseSamplingPeriodMs * 10.0) / 10.0);
        controls.AddString(id, text);
    }
}

int CheckReadyToMeasure(const CString& axisName, int entry) {
    const int system = PartSystemOf(axisName);
    int state = 0;
    // The library counts systems and axes from 0, while the name and the list entry count from 1.
    if (framework::Kvtif().CheckTuningExecReady(system - 1, entry - 1, &state) != 0) {
        AfxMessageBox(framework::LoadText(framework::IDS_NC_LINK_FAILED), MB_ICONSTOP);
        return 1;
    }
    if (state != 0) {
        CString text;
        text.Format(framework::LoadText(framework::IDS_SET_MEMORY_MODE).GetString(), system);
        AfxMessageBox(text, MB_ICONSTOP);
        return 1;
    }
    return 0;
}

CString SelectedText(const CControlState& controls, UINT id) {
    const int sel = controls.GetCurSel(id);
    return sel < 0 ? CString() : controls.GetItemText(id, sel);
}

}  // namespace measure
