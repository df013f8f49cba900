// plugins/backlash/lostmotion_sheet.h
#pragma once
#include <memory>

#include "platform/string.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_framework/position_loop/execute_status_page.h"
#include "plugin_libs/lost_motion_pages/lostmotion_diff_page.h"
#include "plugin_libs/lost_motion_pages/lostmotion_program_page.h"
#include "plugin_libs/lost_motion_pages/lostmotion_project_page.h"
#include "plugin_libs/lost_motion_pages/lostmotion_select_page.h"
#include "plugin_libs/lost_motion_pages/lostmotion_sheet_base.h"
#include "plugin_libs/lost_motion/lostmotion_tuning.h"

namespace backlash {

// The lost-motion tuning's wizard: project, targets, then the programs and
// the run of each selected axis in turn, and the before/after comparison.
// It keeps every servo parameter of every axis from before the tuning and
// writes them back when a run fails or is cancelled.
class CLostMotionSheet : public CLostMotionSheetBase {
public:
    CLostMotionSheet(UINT nIDCaption, CDialogLogic* pParentWnd, UINT iSelectPage, CBitmap* hbmWatermark,
                     void* hpalWatermark, CBitmap* hbmHeader);
    ~CLostMotionSheet() override;

    int OnNextPage() override;
    int OnFinishPage() override;

    int Setup() override;
    void LoadSettings();
    void SaveSettings();
    // The tuning of target i, configured as the wizard runs it.
    std::unique_ptr<CLostmotionTuning> BuildTuning(int i);

    // Hooks of the pages besides the shared ones.
    int EditEntry(framework::CAdjustInfoAry& targets, int machineType, const double* values, int count,
                  int index) override;
    void SetProgramSamplingTime(int program, double seconds) override;
    CString GetProjectName() const override { return m_ProjectPage.m_strProjectName; }

    CLostMotionProjectPage m_ProjectPage{*this, BacklashVariant()};
    CLostMotionSelectPage m_SelectPage{*this, BacklashVariant()};
    CLostMotionProgramPage m_ProgramPage{*this, BacklashVariant()};
    framework::CExecuteStatusPage m_ExecutePage{*this};
    CLostMotionDiffPage m_DiffPage{*this, BacklashVariant()};

    LostMotionSettings m_Settings;
    double m_adProgramLength[CLostmotionTuning::kPrograms] = {0, 0, 0};
};

}  // namespace backlash
