// plugins/placegain/position_sheet.h
#pragma once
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
#include "plugins/placegain/overshoot_tuning.h"
#include "plugins/placegain/pos_overshoot_tuning.h"
#include "plugins/placegain/position_set_page.h"

namespace placegain {

// The gain table the tuning steps through; also the choice table of the
// target dialog's gain limit.
inline constexpr double kGainTable[] = {1, 2, 5, 10, 15, 23, 26, 33, 38, 47, 60, 70, 80, 90, 100};
inline constexpr int kGainTableCount = 15;

// The tuning's settings of KVT.ini that are not per axis.
struct PositionSettings {
    int showGraph = 1;
    int showWarningDialog = 0;
    int fontHeight = 9;
    int msignalAmplitude = 0;
    int decimation = 0;
    int arx = 0;
    int samplingNumber = 0;
    double frequencyBandMin = 0;
    double frequencyBandMax = 0;
    double overshootTolerance = 0;
    double posGainMin = 0;
    double posGainMax = 0;
    int droopReturn = 0;
    double droopReturnWidth = 0;
    int topOnly = 0;
};

// A servo-parameter set as kept by the wizard: each parameter with whether
// its values were read, so that only values that were read are written back.
struct KeptParams {
    framework::CServoParamAry params;
    std::vector<bool> read;
};

// The position-loop tuning's wizard: project, targets, overshoot limits,
// then programs and execution once per target, and the before/after page.
// It keeps every servo parameter of every axis from before the tuning and
// writes them back when a run fails or is cancelled.
class CPositionSheet : public framework::CPositionLoopSheet {
public:
    CPositionSheet(UINT nIDCaption, CDialogLogic* pParentWnd, UINT iSelectPage, CBitmap* hbmWatermark,
                   void* hpalWatermark, CBitmap* hbmHeader);
    ~CPositionSheet() override;

    int OnNextPage() override;
    int OnFinishPage() override;

    int Setup() override;
    void LoadSettings();
    void SaveSettings();
    // What leaving the overshoot page keeps: the parameters before tuning,
    // the S-curve time constants and the axes' maximum currents.
    void KeepBeforeTuning();
    // The job of target i, handed to the execution page.
    std::unique_ptr<CPosOvershootTuning> BuildTargetTuning(int i);
    void ReadMaxCurrent(int i);
    void ApplyMinimumGains(int i);
    void EqualizeInterpolatedAxes();
    // After the last target: the tuned values.
    void KeepAfterTuning();

    // Hooks of the framework's pages besides the shared ones.
    int EditEntry(framework::CAdjustInfoAry& targets, int machineType, const double* values, int count,
                  int index) override;
    int WriteParameterSet(int refresh, int set) override;
    int WriteTimeConstant2(int set) override;
    framework::CServoParamAry& GetServoParams(int after) override;
    bool WasServoParamRead(int after, const CString& name) const override;
    framework::CNCServoParamAry& GetTimeConstants(int after, int mode) override;

    // The position tuning's fields of a target entry.
    static int& Dwell(framework::CAdjustInfo& t) { return t.m_anSetting8[0]; }
    static int Dwell(const framework::CAdjustInfo& t) { return t.m_anSetting8[0]; }
    static int& AdjustBasis(framework::CAdjustInfo& t) { return t.m_anSetting8[1]; }

    framework::CProjectPage m_ProjectPage{*this};
    framework::CSelectPage m_SelectPage{*this};
    CPositionSetPage m_SetPage{*this};
    framework::CDispProgramPage m_ProgramPage{*this};
    framework::CExecuteStatusPage m_ExecutePage{*this};
    framework::CParamDiffPage m_DiffPage{*this};

    KeptParams m_aParamBefore;
    KeptParams m_aParamNow;
    KeptParams m_aParamEdit;
    // Per axis, um: deceleration and acceleration limits of G0 and G1.
    std::vector<double> m_adDecLimit[2];
    std::vector<double> m_adAccLimit[2];
    // TIME_CONSTANT2 per mode (after G0, after G1, before G1, before G0), by serial axis.
    CKeptTimeConstants m_TimeConstant2{framework::CParamDiffSheetHooks::GetTimeConstantLists()};
    PositionSettings m_Settings;
    std::vector<double> m_adMaxCurrent;
    GainRecord m_aResult[kFeedModes];

private:
    // Reads every named parameter on every NC axis into a kept set.
    void ReadAll(KeptParams& set);
};

}  // namespace placegain
