// plugins/backlash/lostmotion_sheet.h
#pragma once
#include <memory>
#include <vector>

#include "platform/containers.h"
#include "platform/string.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_framework/position_loop/execute_status_page.h"
#include "plugin_framework/servo_param.h"
#include "plugin_framework/wizard_base_sheet.h"
#include "plugins/backlash/lostmotion_diff_page.h"
#include "plugins/backlash/lostmotion_program_page.h"
#include "plugins/backlash/lostmotion_project_page.h"
#include "plugins/backlash/lostmotion_select_page.h"
#include "plugins/backlash/lostmotion_tuning.h"
#include "plugins/backlash/sheet_support.h"

namespace backlash {

// The Backlash settings of KVT.ini that are not per axis.
struct LostMotionSettings {
    int showGraph = 1;
    int showWarningDialog = 0;
    int fontHeight = 18;
};

// The lost-motion tuning's wizard: project, targets, then the programs and
// the run of each selected axis in turn, and the before/after comparison.
// It keeps every servo parameter of every axis from before the tuning and
// writes them back when a run fails or is cancelled.
class CLostMotionSheet : public framework::CWizardBaseSheet,
                         public framework::CProjectSheetHooks,
                         public CLostMotionProgramHooks,
                         public framework::CTuningSheetHooks,
                         public CLostMotionDiffHooks {
public:
    CLostMotionSheet(UINT nIDCaption, CDialogLogic* pParentWnd, UINT iSelectPage, CBitmap* hbmWatermark,
                     void* hpalWatermark, CBitmap* hbmHeader);
    ~CLostMotionSheet() override;

    INT_PTR RunModal() override;
    int OnNextPage() override;
    int OnFinishPage() override;

    // The targets, the parameter names, the settings and the pages; 0 when
    // the NC cannot be read.
    int Setup();
    void LoadSettings();
    void SaveSettings();
    // The tuning of target i, configured as the wizard runs it.
    std::unique_ptr<CLostmotionTuning> BuildTuning(int i);
    // Every servo parameter of every NC axis into the before set; false
    // (nothing kept) when any could not be read.
    bool ReadBeforeSet() { return m_Kept.ReadBefore(m_asParamName); }

    // Hooks of the pages.
    framework::CAdjustInfoAry& GetTargetTable() override { return m_aTarget; }
    void SetProgramExists(int axis, BYTE exists) override { m_ProgramExists.Set(axis, exists); }
    BYTE GetProgramExists(int axis) const override { return m_ProgramExists.Get(axis); }
    void SetMachineType(int machineType) override { m_nMachineType = machineType; }
    int GetMachineType() const override { return m_nMachineType; }
    int EditEntry(framework::CAdjustInfoAry& targets, int machineType, const double* values, int count,
                  int index) override;
    int IsDwellSelected(const framework::CAdjustInfo&) const override { return 0; }
    void SetProgramSamplingTime(int program, double seconds) override;
    CString GetProjectName() const override { return m_ProjectPage.m_strProjectName; }
    int WriteParameterSet(int refresh, int which) override {
        return m_Kept.Write(m_asParamName, AxisCount(), refresh, which);
    }
    int WriteTimeConstant2(int) override { return 1; }
    framework::CServoParamAry& GetServoParams(int after) override { return m_Kept.Set(after); }
    framework::CNCServoParamAry& GetTimeConstants(int after, int mode) override;
    void ReadAfterSet() override { m_Kept.ReadAfter(m_asParamName); }
    void KeepShownAfterSet() override { m_Kept.KeepShownAfter(); }

    // The AxisState value of an entry's choices; 0 when not selected.
    static int AxisStateOf(const framework::CAdjustInfo& target);
    // An entry's choices from its AxisState value.
    static void ApplyAxisState(framework::CAdjustInfo& target, int state);

    CLostMotionProjectPage m_ProjectPage{*this, BacklashVariant()};
    CLostMotionSelectPage m_SelectPage{*this, BacklashVariant()};
    CLostMotionProgramPage m_ProgramPage{*this, BacklashVariant()};
    framework::CExecuteStatusPage m_ExecutePage{*this};
    CLostMotionDiffPage m_DiffPage{*this, BacklashVariant()};

    CKeptServoParameters m_Kept;
    framework::CAdjustInfoAry m_aTarget;
    CStringArray m_asParamName;
    CProgramExistsFlags m_ProgramExists;
    LostMotionSettings m_Settings;
    double m_adProgramLength[CLostmotionTuning::kPrograms] = {0, 0, 0};
    int m_nMachineType = -1;

private:
    int AxisCount() const { return m_aTarget.m_nNcAxisCount > 0 ? m_aTarget.m_nNcAxisCount : 0; }
    int NextTarget(int after) const;
    framework::CNCServoParamAry m_aNoTimeConstants;
};

}  // namespace backlash
