// plugins/roundness/roundness_sheet.h
#pragma once
#include "platform/string.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_framework/wizard_base_sheet.h"
#include "plugins/measure/end_page.h"
#include "plugins/measure/execute_status_page.h"
#include "plugins/measure/mes_sampling_info.h"
#include "plugins/roundness/circle_extraction.h"

namespace roundness {

// The Roundness plug-in's flow: the settings, the NC checks, the condition
// dialog, then the two-page wizard (the measurement and its end) that runs
// the circular-arc measurement; the conditions are saved when the dialog
// closes with OK, the scale after a completed measurement.
class CRoundnessSheet : public framework::CWizardBaseSheet {
public:
    CRoundnessSheet(UINT nIDCaption, CDialogLogic* pParentWnd, UINT iSelectPage, CBitmap* hbmWatermark,
                    void* hpalWatermark, CBitmap* hbmHeader);
    ~CRoundnessSheet() override;

    // 1 once the wizard was shown (or the sheet could not be prepared), 2 when
    // it stopped before: the NC check failed or the dialog was cancelled.
    INT_PTR RunModal() override;
    int OnFinishPage() override;

    int Init();
    void LoadKvtSettings();
    void LoadMeasurementSettings();
    // 0: the conditions; 1: the circle scale.
    void SaveSettings(int mode);
    void CreateMeasurement();

    const measure::CExecuteStatusPage& ExecutePage() const { return m_ExecutePage; }
    measure::CMesSamplingInfo& SamplingInfo() { return m_SamplingInfo; }

private:
    static constexpr UINT IDS_NO_CIRCLE = 1016;
    static constexpr measure::ResultText kOwnResults[] = {{kNoCompleteCircle, IDS_NO_CIRCLE}};

    measure::CExecuteStatusPage m_ExecutePage{m_AxisTable, measure::TargetLine::BothAxes, kOwnResults};
    measure::CEndPage m_EndPage;
    framework::CAdjustInfoAry m_AxisTable;
    int m_iShowGraph = 1;
    int m_iShowWarningDialog = 0;
    int m_iFontHeight = 9;
    int m_iNcInch = 0;
    double m_dCircleScale = 0.0;
    int m_iSamplingCycle = 1;
    int m_iAutoScale = 0;
    int m_iAutoRadius = 0;
    int m_iFirstAxis = -1;
    int m_iSecondAxis = -1;
    int m_iCh1Data = 0;
    double m_dCircleAngle = 30.0;
    double m_dRadius = 0.0;
    double m_dFeedRate = 0.0;
    CString m_sProgramPath;
    measure::CMesSamplingInfo m_SamplingInfo;
};

}  // namespace roundness
