// plugins/rigidthread/rigid_thread_sheet.h
#pragma once
#include "platform/string.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_framework/wizard_base_sheet.h"
#include "plugins/measure/end_page.h"
#include "plugins/measure/execute_status_page.h"
#include "plugins/measure/mes_sampling_info.h"
#include "plugins/rigidthread/rigid_thread_measurement.h"

namespace rigidthread {

// The RigidThread plug-in's flow: the settings, the NC checks and its inch
// mode, the condition dialog, then the two-page wizard that runs the
// synchronous-tapping measurement; the conditions are saved when the dialog
// closes with OK, the graph ranges after a completed measurement.
class CRigidThreadSheet : public framework::CWizardBaseSheet {
public:
    CRigidThreadSheet(UINT nIDCaption, CDialogLogic* pParentWnd, UINT iSelectPage, CBitmap* hbmWatermark,
                      void* hpalWatermark, CBitmap* hbmHeader);
    ~CRigidThreadSheet() override;

    // 1 once the wizard was shown (or the sheet could not be prepared), 2 when
    // it stopped before: the NC check failed or the dialog was cancelled.
    INT_PTR RunModal() override;
    int OnFinishPage() override;

    int Init();
    void LoadKvtSettings();
    void LoadMeasurementSettings();
    // 0: the conditions; 1: the graph ranges.
    void SaveSettings(int mode);
    void CreateMeasurement();

    const measure::CExecuteStatusPage& ExecutePage() const { return m_ExecutePage; }
    measure::CMesSamplingInfo& SamplingInfo() { return m_SamplingInfo; }
    int NcInchMode() const { return m_iNcInchMode; }

private:
    static constexpr measure::ResultText kOwnResults[] = {{kNoSpindle, 1018}};
    static constexpr int kGraphs = 2;  // the error graph and the speed graph

    measure::CExecuteStatusPage m_ExecutePage{m_AxisTable, measure::TargetLine::FirstAxis, kOwnResults};
    measure::CEndPage m_EndPage;
    framework::CAdjustInfoAry m_AxisTable;
    int m_iShowGraph = 1;
    int m_iShowWarningDialog = 0;
    int m_iFontHeight = 9;
    CString m_sProgramPath;
    double m_dXMin[kGraphs] = {};
    double m_dXMax[kGraphs] = {};
    double m_dYMin[kGraphs] = {};
    double m_dYMax[kGraphs] = {};
    int m_iSamplingCycle = 1;
    int m_iAutoScale = 0;
    int m_iNcInch = 0;
    int m_iTapAxis = 0;
    int m_iCh1Data = -1;
    double m_dScrew = 0.0;
    int m_iDirection = 0;
    double m_dSpin = 0.0;
    int m_iSpReverse = 0;
    int m_iNcInchMode = 0;  // the NC's own input unit, read before the dialog
    measure::CMesSamplingInfo m_SamplingInfo;
};

}  // namespace rigidthread
