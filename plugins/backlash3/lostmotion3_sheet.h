// plugins/backlash3/lostmotion3_sheet.h
#pragma once
#include <memory>
#include <vector>

#include "platform/containers.h"
#include "platform/string.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_framework/position_loop/execute_status_page.h"
#include "plugin_framework/servo_param.h"
#include "plugin_framework/wizard_base_sheet.h"
#include "plugins/backlash/lmc3_tuning.h"
#include "plugins/backlash/lostmotion_diff_page.h"
#include "plugins/backlash/sheet_support.h"
#include "plugins/backlash3/lostmotion3_pages.h"

namespace backlash3 {

// The Backlash3 settings of KVT.ini besides the project and the axes.
struct Lmc3Settings {
    int level = 0;  // combo index, the tuning level less one
    double examAreaAngle = 5.0;
    int doEfficiencyCheck = 0;
    int maxIterationNum = 5000;
    double convergenceTol = 0.01;
    int showGraph = 1;
    int showWarningDialog = 0;
    int fontHeight = 18;
};

// The lost-motion-3 wizard: project, the two axes of a plane, the level,
// the plane's circle programs, the run and the before/after comparison. It
// keeps every servo parameter of every axis from before the tuning and
// writes them back when the run fails or is cancelled.
class CLostMotion3Sheet : public framework::CWizardBaseSheet,
                          public framework::CProjectSheetHooks,
                          public backlash::CLostMotionProgramHooks,
                          public framework::CTuningSheetHooks,
                          public backlash::CLostMotionDiffHooks {
public:
    CLostMotion3Sheet(UINT nIDCaption, CDialogLogic* pParentWnd, UINT iSelectPage, CBitmap* hbmWatermark,
                      void* hpalWatermark, CBitmap* hbmHeader);
    ~CLostMotion3Sheet() override;

    INT_PTR RunModal() override;
    int OnNextPage() override;
    int OnFinishPage() override;

    // The targets, parameter names, planes, settings and pages; 0 when the
    // NC cannot be read.
    int Setup();
    void LoadSettings();
    void SaveSettings();
    // The tuning of the plane of target entries first and second.
    std::unique_ptr<backlash::CLmc3Tuning> BuildTuning(int first, int second);
    bool ReadBeforeSet() { return m_Kept.ReadBefore(m_asParamName); }

    // Hooks of the pages.
    framework::CAdjustInfoAry& GetTargetTable() override { return m_aTarget; }
    void SetProgramExists(int plane, BYTE exists) override { m_PlaneProgramExists.Set(plane, exists); }
    BYTE GetProgramExists(int plane) const override { return m_PlaneProgramExists.Get(plane); }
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

    PlaneChoice m_Planes;
    CLostMotion3ProjectPage m_ProjectPage{*this, m_Planes};
    CLostMotion3SelectPage m_SelectPage{*this, m_Planes};
    CLevelSetPage m_LevelPage;
    CLostMotion3ProgramPage m_ProgramPage{*this, m_Planes};
    framework::CExecuteStatusPage m_ExecutePage{*this};
    backlash::CLostMotionDiffPage m_DiffPage{*this, Backlash3Variant()};

    backlash::CKeptServoParameters m_Kept;
    framework::CAdjustInfoAry m_aTarget;
    CStringArray m_asParamName;
    backlash::CProgramExistsFlags m_PlaneProgramExists;
    Lmc3Settings m_Settings;
    double m_adProgramLength[backlash::kLmc3Programs] = {0, 0, 0, 0};
    int m_nMachineType = -1;

private:
    int AxisCount() const { return m_aTarget.m_nNcAxisCount > 0 ? m_aTarget.m_nNcAxisCount : 0; }
    int SelectedEntry(int after) const;
    framework::CNCServoParamAry m_aNoTimeConstants;
};

}  // namespace backlash3
