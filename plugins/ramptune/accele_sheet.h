// plugins/ramptune/accele_sheet.h
#pragma once
#include <memory>
#include <vector>

#include "platform/containers.h"
#include "platform/string.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_framework/position_loop/disp_program_page.h"
#include "plugin_framework/position_loop/execute_status_page.h"
#include "plugin_framework/position_loop/param_diff_page.h"
#include "plugin_framework/position_loop/position_loop_sheet.h"
#include "plugin_framework/position_loop/project_page.h"
#include "plugin_framework/position_loop/select_page.h"
#include "plugin_framework/servo_param.h"
#include "plugin_libs/position_loop_result/kept_time_constants.h"
#include "plugins/ramptune/accele_diff_page.h"
#include "plugins/ramptune/acceleration_tuning.h"

namespace ramptune {

// The tuning's settings of KVT.ini that are not per axis.
struct AccelSettings {
    int showGraph = 1;
    int showWarningDialog = 0;
    int fontHeight = 18;
    int timeConst1TuningParameter1 = 10;
    int timeConst1TuningParameter2 = 5;
    double timeConstCoe = 1.05;
    int droopReturn = 1;
    double droopReturnWidth = 50.0;
};

// The time-constant lists the wizard keeps, in this order: after G0 TC1 and
// TC2, after G1 TC1 and TC2, before G1 TC1 and TC2, before G0 TC1 and TC2.
constexpr int kTimeConstantLists = 8;
// Before G0's first time constant is the NC parameter of after G0's: its
// list is kept but not shown.
constexpr int kSharedTimeConstantList = 6;

// The acceleration tuning's wizard: project, targets with their modes, then
// programs and execution once per target, and the before/after page. It
// keeps every axis's acceleration time constants from before the tuning and
// writes them back when a run fails or is cancelled.
class CGAcceleSheet : public framework::CPositionLoopSheet {
public:
    CGAcceleSheet(UINT nIDCaption, CDialogLogic* pParentWnd, UINT iSelectPage, CBitmap* hbmWatermark,
                  void* hpalWatermark, CBitmap* hbmHeader);
    ~CGAcceleSheet() override;

    int OnNextPage() override;
    int OnFinishPage() override;

    int Setup() override;
    void LoadSettings();
    void SaveSettings();
    // What leaving the target page keeps: the servo parameters and the
    // time constants before tuning and the axes' current limits.
    void KeepBeforeTuning();
    // The job of target i: one procedure per chosen mode, in the order after
    // rapid, after cutting, before rapid, before cutting.
    std::vector<framework::CExecuteStatusPage::Step> BuildTargetJob(int i);
    // After the last target: the cutting-feed time constants the
    // interpolating targets share.
    void AdjustInterpolationAxes();
    // After the last target: the servo parameters and time constants now.
    void KeepAfterTuning();
    // Writes the time constants from before tuning back where they were read
    // and the NC now holds another; true when all stand.
    bool RestoreTimeConstants();
    void ReadServoParamsAfter();

    // Hooks of the framework's pages besides the shared ones.
    int EditEntry(framework::CAdjustInfoAry& targets, int machineType, const double* values, int count,
                  int index) override;
    // The acceleration tuning changes no servo parameter: nothing to write.
    int WriteParameterSet(int refresh, int set) override;
    int WriteTimeConstant2(int set) override;
    framework::CServoParamAry& GetServoParams(int after) override;
    bool WasServoParamRead(int after, const CString& name) const override;
    framework::CNCServoParamAry& GetTimeConstants(int after, int list) override;
    const std::vector<framework::TimeConstantList>& GetTimeConstantLists() const override;

    framework::CProjectPage m_ProjectPage;
    framework::CSelectPage m_SelectPage;
    framework::CDispProgramPage m_ProgramPage;
    framework::CExecuteStatusPage m_ExecutePage{*this};
    CAcceleDiffPage m_DiffPage{*this};

    framework::CServoParamAry m_aParamBefore;
    framework::CServoParamAry m_aParamAfter;
    // Whether each set was read whole from the NC; a set whose read failed
    // holds 0 from the parameter it failed at on.
    bool m_bParamBeforeRead = false;
    bool m_bParamAfterRead = false;
    placegain::CKeptTimeConstants m_TimeConstants;
    std::vector<double> m_adCurrentLimit;
    AccelSettings m_Settings;
};

// The time-constant test programs as the program page and its editor show them.
const framework::CProgramSet& AccelProgramSet();
// The target grid's columns.
const framework::SelectGridLayout& AccelSelectGrid();

}  // namespace ramptune
