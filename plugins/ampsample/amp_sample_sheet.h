// plugins/ampsample/amp_sample_sheet.h
#pragma once
#include <memory>

#include "platform/string.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_framework/wizard_base_sheet.h"
#include "plugins/ampsample/execute_status_page.h"
#include "plugins/ampsample/time_series_result.h"
#include "plugin_libs/measurement/end_page.h"
#include "plugin_libs/measurement/mes_sampling_info.h"

namespace ampsample {

// The AmpSample plug-in's flow: the NC checks, the settings of the time
// series, then, for as long as the execution page asks for it, the condition
// dialog and the two-page wizard that runs the measurement. The conditions
// are saved each time the dialog closes with OK.
class CAmpSampleSheet : public framework::CWizardBaseSheet {
public:
    CAmpSampleSheet(UINT nIDCaption, CDialogLogic* pParentWnd, UINT iSelectPage, CBitmap* hbmWatermark,
                    void* hpalWatermark, CBitmap* hbmHeader);
    ~CAmpSampleSheet() override;

    // 1 after the measurement loop (or when the axis table cannot be
    // loaded), 2 when the NC forbids sampling, the dialog is cancelled or
    // the program to be sent cannot be used.
    INT_PTR RunModal() override;
    int OnFinishPage() override;

    void SetRemeasure(int request) { m_iRemeasure = request; }

    int Initialize();
    void SaveConditions();
    // False when the program to be sent cannot be used (the user was told why).
    bool PrepareMeasurement();
    measure::CMesSamplingInfo& SamplingInfo() { return m_SamplingInfo; }
    const CString& ProgramPath() const { return m_sProgramPath; }

private:
    void LoadTimeSeriesSettings();
    void RebuildConditions();
    int CheckNc();

    CExecuteStatusPage m_ExecutePage;
    measure::CEndPage m_EndPage;
    framework::CAdjustInfoAry m_AxisTable;
    int m_iShowGraph = 1;
    int m_iShowWarningDialog = 0;
    int m_iFontHeight = 9;
    measure::CMesSamplingInfo m_SamplingInfo;
    int m_iNcInch = 0;
    int m_iRemeasure = 0;
    int m_iSelectableAxes = 0;
    int m_iChannelAxis[measure::kMaxChannels];
    int m_iChannelData[measure::kMaxChannels];
    int m_iChannelCheck[measure::kMaxChannels];
    int m_iChannelConversion[measure::kMaxChannels];
    int m_iStartTrigger = 0, m_iEndTrigger = 0, m_iCommonNo = 0;
    CString m_sPlcDevice;
    int m_iFormProcess = 0, m_iTimeSelected = 0, m_iSamplingTime = 0, m_iSamplingCycle = 0;
    double m_dRanges[measure::kMaxChannels][4] = {};  // x max, x min, y max, y min
    CString m_sProgramPath;
    double m_dDroopReturnWidth = 0.0;
};

}  // namespace ampsample
