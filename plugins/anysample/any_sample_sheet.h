// plugins/anysample/any_sample_sheet.h
#pragma once
#include "platform/string.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_framework/wizard_base_sheet.h"
#include "plugins/measure/end_page.h"
#include "plugins/measure/execute_status_page.h"
#include "plugins/measure/mes_sampling_info.h"

namespace anysample {

// The AnySample plug-in's flow: the settings, the NC checks, the condition
// dialog, then the two-page wizard that samples the trajectory of two axes;
// the cycle is saved when the dialog closes with OK, the graph range after a
// completed measurement. Whatever the end, the host is told that the
// measurement program is done with.
class CAnySampleSheet : public framework::CWizardBaseSheet {
public:
    CAnySampleSheet(UINT nIDCaption, CDialogLogic* pParentWnd, UINT iSelectPage, CBitmap* hbmWatermark,
                    void* hpalWatermark, CBitmap* hbmHeader);
    ~CAnySampleSheet() override;

    // 1 once the wizard was shown (or the sheet could not be prepared), 2 when
    // it stopped before: the NC check failed or the dialog was cancelled.
    INT_PTR RunModal() override;
    int OnFinishPage() override;

    int Init();
    void LoadKvtSettings();
    void LoadMeasurementSettings();
    // 0: the sampling cycle; 1: the graph range.
    void SaveSettings(int mode);
    void CreateMeasurement();

    const measure::CExecuteStatusPage& ExecutePage() const { return m_ExecutePage; }
    measure::CMesSamplingInfo& SamplingInfo() { return m_SamplingInfo; }
    const framework::CAdjustInfoAry& AxisTable() const { return m_AxisTable; }

private:
    INT_PTR RunMeasurement();

    measure::CExecuteStatusPage m_ExecutePage{m_AxisTable, measure::TargetLine::AxisList, {}};
    measure::CEndPage m_EndPage;
    framework::CAdjustInfoAry m_AxisTable;
    int m_iShowGraph = 1;
    int m_iShowWarningDialog = 0;
    int m_iFontHeight = 9;
    CString m_sProgramPath;
    measure::CMesSamplingInfo m_SamplingInfo;
    double m_dSamplingLength = -1.0;
    int m_iAutoScale = 0;
    int m_iNcInch = 0;
    int m_iFirstAxis = -1;
    int m_iSecondAxis = -1;
    int m_iSamplingCycle = 1;
    double m_dXMin = 0.0;
    double m_dYMin = 0.0;
    double m_dXMax = 0.0;
    double m_dYMax = 0.0;
};

}  // namespace anysample
