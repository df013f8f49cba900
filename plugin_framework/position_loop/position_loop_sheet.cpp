// plugin_framework/position_loop/position_loop_sheet.cpp
#include "plugin_framework/position_loop/position_loop_sheet.h"

#include <cstddef>

#include "plugin_framework/kvtif.h"
#include "plugin_framework/wizard_start.h"

namespace framework {

// Keeps the state that the pages of a tuning wizard share and opens the wizard only after two
// start checks have passed. RunModal runs the derived sheet's Setup inside the first check and
// returns IDCANCEL if either check gives 0. ReadTargetsAndNames has to succeed before program
// flags are stored, because it sizes their array from the axis count it has just loaded.
CPositionLoopSheet::CPositionLoopSheet(UINT nIDCaption, CDialogLogic* pParentWnd, UINT iSelectPage,
                                       CBitmap* hbmWatermark, void* hpalWatermark, CBitmap* hbmHeader)
    : CWizardBaseSheet(nIDCaption, pParentWnd, iSelectPage, hbmWatermark, hpalWatermark, hbmHeader) {}

CPositionLoopSheet::~CPositionLoopSheet() = default;

INT_PTR CPositionLoopSheet::RunModal() {
    if (CheckWizardStart([this] { return Setup(); }) == 0) return IDCANCEL;
    // The axis count comes from the target list, so this check can only follow Setup.
    if (CheckMemoryMode(AxisCount(), false) == 0) return IDCANCEL;
    return DoModal();
}

bool CPositionLoopSheet::ReadTargetsAndNames() {
    if (m_aTarget.LoadFromNc() == 0) return false;
    if (Kvtif().GetParamNames(m_asParamName) != 0) return false;
    m_abProgramsExist.assign(static_cast<std::size_t>(AxisCount()), 0);
    return true;
}

int CPositionLoopSheet::NextTarget(int after) const { return NextSelectedTarget(m_aTarget, AxisCount(), after); }

void CPositionLoopSheet::SetProgramExists(int axis, BYTE exists) {
    // Before ReadTargetsAndNames the array is empty, so every axis is ignored here and reads back
    // as 0.
    if (axis >= 0 && static_cast<std::size_t>(axis) < m_abProgramsExist.size())
        m_abProgramsExist[static_cast<std::size_t>(axis)] = exists;
}

BYTE CPositionLoopSheet::GetProgramExists(int axis) const {
    return axis >= 0 && static_cast<std::size_t>(axis) < m_abProgramsExist.size()
               ? m_abProgramsExist[static_cast<std::size_t>(axis)]
               : 0;
}

void CPositionLoopSheet::SetProgramSamplingTime(int program, double seconds) {
    if (program >= 0 && program < kPositionPrograms) m_adSamplingTime[program] = seconds;
}

}  // namespace framework
