// plugins/backlash3/lostmotion3_sheet.h
#pragma once
#include <memory>

#include "platform/string.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_framework/position_loop/execute_status_page.h"
#include "plugin_libs/lost_motion/lmc3_tuning.h"
#include "plugin_libs/lost_motion_pages/lostmotion_diff_page.h"
#include "plugin_libs/lost_motion_pages/lostmotion_sheet_base.h"
#include "plugins/backlash3/lostmotion3_pages.h"

namespace backlash3 {

// The Backlash3 settings of KVT.ini besides the project and the axes.
struct Lmc3Settings : backlash::LostMotionSettings {
    int level = 0;  // combo index, the tuning level less one
    double examAreaAngle = 5.0;
    int doEfficiencyCheck = 0;
    int maxIterationNum = 5000;
    double convergenceTol = 0.01;
};

// The lost-motion-3 wizard: project, the two axes of a plane, the level,
// the plane's circle programs, the run and the before/after comparison. It
// keeps every servo parameter of every axis from before the tuning and
// writes them back when the run fails or is cancelled. Its program-exists
// flags stand for the planes.
class CLostMotion3Sheet : public backlash::CLostMotionSheetBase {
public:
    CLostMotion3Sheet(UINT nIDCaption, CDialogLogic* pParentWnd, UINT iSelectPage, CBitmap* hbmWatermark,
                      void* hpalWatermark, CBitmap* hbmHeader);
    ~CLostMotion3Sheet() override;

    int OnNextPage() override;
    int OnFinishPage() override;

    // The targets, parameter names, planes, settings and pages; 0 when the
    // NC cannot be read.
    int Setup() override;
    void LoadSettings();
    void SaveSettings();
    // The tuning of the plane of target entries first and second.
    std::unique_ptr<backlash::CLmc3Tuning> BuildTuning(int first, int second);

    // Hooks of the pages besides the shared ones.
    int EditEntry(framework::CAdjustInfoAry& targets, int machineType, const double* values, int count,
                  int index) override;
    void SetProgramSamplingTime(int program, double seconds) override;
    CString GetProjectName() const override { return m_ProjectPage.m_strProjectName; }
    // The before set (set 0) also puts back the machine compensation that a
    // failed run could not switch on again (the NC gone): in the caller's
    // restore, which waits for the NC and names what stays.
    int WriteParameterSet(int refresh, int set) override;

    PlaneChoice m_Planes;
    CLostMotion3ProjectPage m_ProjectPage{*this, m_Planes};
    CLostMotion3SelectPage m_SelectPage{*this, m_Planes};
    CLevelSetPage m_LevelPage;
    CLostMotion3ProgramPage m_ProgramPage{*this, m_Planes};
    framework::CExecuteStatusPage m_ExecutePage{*this};
    backlash::CLostMotionDiffPage m_DiffPage{*this, Backlash3Variant()};

    Lmc3Settings m_Settings;
    double m_adProgramLength[backlash::kLmc3Programs] = {0, 0, 0, 0};

private:
    int SelectedEntry(int after) const;
    // True once the library keeps no switched-off compensation.
    bool PutBackMachineCompensation();
};

}  // namespace backlash3
