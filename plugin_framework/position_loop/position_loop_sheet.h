// plugin_framework/position_loop/position_loop_sheet.h
#pragma once
#include <vector>

#include "platform/containers.h"
#include "platform/types.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_framework/position_loop/disp_program_page.h"
#include "plugin_framework/position_loop/execute_status_page.h"
#include "plugin_framework/position_loop/param_diff_page.h"
#include "plugin_framework/position_loop/project_page.h"
#include "plugin_framework/wizard_base_sheet.h"

namespace framework {

// What the sheets of the position-loop gain and the acceleration tunings
// share: the target list of every NC axis, the servo parameter names, the
// project's machine type, which axes have their programs and the sampling
// time of each program, the hooks of the framework's pages on them, and the
// start checks.
class CPositionLoopSheet : public CWizardBaseSheet,
                           public CProjectSheetHooks,
                           public CProgramSheetHooks,
                           public CTuningSheetHooks,
                           public CParamDiffSheetHooks {
public:
    CPositionLoopSheet(UINT nIDCaption, CDialogLogic* pParentWnd, UINT iSelectPage, CBitmap* hbmWatermark,
                       void* hpalWatermark, CBitmap* hbmHeader);
    ~CPositionLoopSheet() override;

    // The start checks around Setup, then the sheet; IDCANCEL when refused.
    INT_PTR RunModal() override;
    // The targets, the parameter names, the settings and the pages; 0 when
    // the NC's targets or parameter names cannot be read.
    virtual int Setup() = 0;

    CAdjustInfoAry& GetTargetTable() override { return m_aTarget; }
    void SetProgramExists(int axis, BYTE exists) override;
    BYTE GetProgramExists(int axis) const override;
    void SetMachineType(int machineType) override { m_nMachineType = machineType; }
    int GetMachineType() const override { return m_nMachineType; }
    // Both tunings keep the dwell variant of the after-interpolation cutting
    // feed in the entry's first setting.
    int IsDwellSelected(const CAdjustInfo& target) const override { return target.m_anSetting8[0]; }
    void SetProgramSamplingTime(int program, double seconds) override;

    CAdjustInfoAry m_aTarget;
    CStringArray m_asParamName;
    int m_nMachineType = -1;
    // Sampling time [s] of each program of the program page, by its index.
    double m_adSamplingTime[kPositionPrograms] = {};

protected:
    int AxisCount() const { return m_aTarget.m_nNcAxisCount > 0 ? m_aTarget.m_nNcAxisCount : 0; }
    // The target list and the parameter names from the NC, every axis
    // without its programs; false when either cannot be read.
    bool ReadTargetsAndNames();
    // The first selected target after entry `after`; -1 when none is left.
    int NextTarget(int after) const;

private:
    std::vector<BYTE> m_abProgramsExist;
};

}  // namespace framework
