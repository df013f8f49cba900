// plugins/ampsample/execute_status_page.h
#pragma once
#include <functional>
#include <memory>

#include "platform/string.h"
#include "plugin_framework/run_page.h"
#include "plugins/ampsample/time_series_result.h"

namespace ampsample {

constexpr UINT IDD_EXECUTE_STATUS = 7005;
constexpr UINT IDC_STATUS = 1014;
constexpr UINT IDC_SAMPLING_START = 1009;
constexpr UINT IDC_SAMPLING_END = 1010;
constexpr UINT IDC_START_TRIGGER = 7249;
constexpr UINT IDC_END_TRIGGER = 7250;
constexpr UINT IDC_PROGRESS = 7251;
constexpr UINT IDC_BACK_TO_CONDITIONS = 7252;
constexpr UINT IDC_ELAPSED = 7253;
constexpr UINT IDC_REMAINING = 7254;
constexpr UINT IDC_CANCEL_MEASUREMENT = 7258;
constexpr UINT IDC_SHOW_WAVEFORM = 7259;
constexpr UINT IDC_AUTO_SCALE = 1040;
constexpr UINT IDC_AUTO_DRAW = 1017;

// The time-series wizard's execution page: runs the measurement on the run
// core's worker, follows the NC's time series through the library's
// messages (waiting, trigger, sampling, elapsed and remaining time, end,
// drawing), lets the user start and end the sampling by hand and decide when
// the waves are drawn, and ends the wizard: 0 after a measurement whose
// waves went to the host's time graph, -1 after an error, a cancel or Back.
// Back and an error (unless the NC timed out) ask the sheet to open the
// condition dialog again.
class CExecuteStatusPage : public framework::CRunPage {
public:
    CExecuteStatusPage();
    ~CExecuteStatusPage() override;

    // What the sheet sets before each activation.
    void SetJob(std::unique_ptr<framework::CTuning> measurement, std::shared_ptr<CTimeSeriesResult> result,
                int showGraph);
    void SetTriggers(int start, int end, int commonNo, const CString& plcDevice);
    void SetFormProcess(int form) { m_iFormProcess = form; }
    // Called with the page's re-measurement request (0 or 1).
    void SetRemeasureSink(std::function<void(int)> sink) { m_Remeasure = std::move(sink); }

    int IsFinished() const { return m_iFinished; }

    BOOL OnSetActive() override;
    BOOL OnQueryCancel() override;
    void OnClicked(UINT id) override;

protected:
    void OnRunEnded(int result) override;
    bool OnProgress(UINT message, WPARAM wParam) override;
    void OnRunStatus(const CString& text) override;

private:
    void ShowStatus(UINT id, const char* suffix = "");
    // The status line: each part system's state above the text on the first
    // controller type, the text alone otherwise.
    void ShowStatusText(const CString& text);
    void EnableButtons(bool start, bool end, bool back, bool cancel, bool waveform);
    void ShowTime(UINT id, int seconds);
    // The progress bar's range: the sampling's whole length in seconds.
    void ScaleProgress(int total, int position);
    void HideSheetButtons();
    void OnWaitSampling();
    void OnUpdateStatus();
    void OnSamplingEnded();
    bool TimesShown();
    void TakeDrawChoices();
    // Cancel or Back while the measurement runs: ends it and the wizard.
    void StopMeasurement(bool back);
    void Remeasure(int request) {
        if (m_Remeasure) m_Remeasure(request);
    }

    std::shared_ptr<CTimeSeriesResult> m_pResult;
    std::function<void(int)> m_Remeasure;
    int m_iShowGraph = 1;
    int m_iFinished = 0;
    int m_iSystemCount = 0;
    int m_iStartTrigger = 0;
    int m_iEndTrigger = 0;
    int m_iCommonNo = 0;
    CString m_sPlcDevice;
    int m_iFormProcess = 0;
    int m_iLastElapsed = 0;
    int m_iDrawStep = 0;
    int m_iFocusRequest = 0;
    int m_iManualStartDone = 0;
    int m_iAutoScaleEnabled = 0;
    bool m_bProgressScaled = false;
};

}  // namespace ampsample
