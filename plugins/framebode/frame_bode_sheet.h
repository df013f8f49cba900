// plugins/framebode/frame_bode_sheet.h
#pragma once
#include <memory>
#include <vector>

#include "platform/containers.h"
#include "platform/string.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_framework/run_page.h"
#include "plugin_framework/wizard_base_page.h"
#include "plugin_framework/wizard_base_sheet.h"
#include "plugins/framebode/frame_bode.h"

// FrameBode's wizard: the settings page chooses the axis and the excitation
// amount, the execution page measures on the framework's worker, and the end
// page completes the sequence. The servo parameters FFC, PGN1, PGN2 and VQJC
// of every axis are kept before the first measurement of a start and written
// back when a measurement fails or is cancelled.
namespace framebode {

class CFrameBodeSheet;

constexpr UINT IDD_END = 105;
constexpr UINT IDD_EXECUTE = 504;
constexpr UINT IDD_SELECT = 505;

constexpr UINT IDC_AMOUNT = 1006;
constexpr UINT IDC_AXIS_COMBO = 1011;
constexpr UINT IDC_STATUS = 1014;
constexpr UINT IDC_EXECUTE_AXIS = 1026;

// The excitation amount in percent of the stall current.
constexpr int kMinAmount = 1;
constexpr int kMaxAmount = 150;

// The axis and the excitation amount.
class CSelectPage : public framework::CWizardBasePage {
public:
    explicit CSelectPage(CFrameBodeSheet& sheet);
    BOOL OnInitDialog() override;
    void OnSelChange(UINT id) override;

    // The serial axis of the combo's selection; -1 for none.
    int ChosenAxis() const;
    CString AmountText() const;
    // 1 when the amount is digits only and within 1 to 150.
    int CheckAmount() const;

private:
    // The amount stored for the selected axis into the edit; 0 without a selection.
    int ShowStoredAmount();
    // Shows the stored amount; when that fails, says so and takes the first axis.
    void ShowStoredAmountOrFirst();
    CFrameBodeSheet& m_Sheet;
};

// Runs the measurement on the framework's worker and follows it.
class CExecuteStatusPage : public framework::CRunPage {
public:
    explicit CExecuteStatusPage(CFrameBodeSheet& sheet);
    ~CExecuteStatusPage() override;
    BOOL OnSetActive() override;
    BOOL OnQueryCancel() override;

    // The measurement the next activation runs, and the axis it names.
    void SetJob(std::unique_ptr<CWrapFrameBode> job, int axisIndex);
    int IsFinished() const { return m_nFinished; }
    int GetAxisIndex() const { return m_nAxisIndex; }
    // The measurement set for the next activation, nullptr once it runs.
    CWrapFrameBode* PendingJob() const { return m_pJob.get(); }

protected:
    void OnRunEnded(int result) override;
    bool OnProgress(UINT message, WPARAM wParam) override;

private:
    void ShowStatus(UINT id);
    void WrongMode(int systemNumber);
    // Stops the running measurement and waits for its worker.
    void StopRun();
    void RestoreServoParams();
    CFrameBodeSheet& m_Sheet;
    std::unique_ptr<CWrapFrameBode> m_pJob;
    int m_nAxisIndex = -1;
    int m_nFinished = 0;
};

// The measurement plug-ins' last page: nothing of its own.
class CEndPage : public framework::CWizardBasePage {
public:
    CEndPage();
};

// The servo parameters the wizard keeps and puts back, in this order.
constexpr int kKeptParams = 4;
inline constexpr const char* kKeptParamNames[kKeptParams] = {"FFC", "PGN1", "PGN2", "VQJC"};

// What the wizard kept of one serial axis before the first measurement.
struct KeptServoParams {
    int saved = 0;  // 1 once all four were read
    int value[kKeptParams] = {};
};

// The wizard's settings from KVT.ini.
struct FrameBodeSettings {
    int showGraph = 1;
    int showWarningDialog = 0;
    int fontHeight = 9;
    int samplingNumber = 2048;
    double bandMin = 10.0;
    double bandMax = 2250.0;
    double borderValue = 0.2;
    double peakThreshold = -15.0;
};

class CFrameBodeSheet : public framework::CWizardBaseSheet {
public:
    CFrameBodeSheet(UINT nIDCaption, CDialogLogic* pParentWnd, UINT iSelectPage, CBitmap* hbmWatermark,
                    void* hpalWatermark, CBitmap* hbmHeader);
    ~CFrameBodeSheet() override;

    // The NC checks, then the wizard; IDCANCEL without it when a check fails.
    INT_PTR RunModal() override;
    // Targets, parameter names and settings read, pages added; 0 (after
    // its message) when the NC cannot be read.
    int Prepare();
    // 0 when the NC allows the measurement; else after its message.
    int CheckNc();
    void ReadSettings();
    int OnNextPage() override;
    int OnFinishPage() override;

    // Keeps FFC, PGN1, PGN2 and VQJC of every axis: 1, or 0 when a read failed
    // (what was read is kept, each axis with its mark).
    int SaveServoParams();
    // Writes back each kept value that differs from the NC's: 1, or 0 when
    // a read or write failed (the others are still written back).
    int RestoreServoParams();
    // Builds the measurement of the target (a serial axis) and hands it to
    // the execution page; slaveFlag 1 when the user chose the target's tandem slave.
    void StartMeasurement(int target, int slaveFlag);

    int AxisCount() const { return m_aTarget.m_nNcAxisCount > 0 ? m_aTarget.m_nNcAxisCount : 0; }

    CSelectPage m_SelectPage{*this};
    CExecuteStatusPage m_ExecutePage{*this};
    CEndPage m_EndPage;
    framework::CAdjustInfoAry m_aTarget;
    CStringArray m_asParamName;
    std::vector<KeptServoParams> m_aKept;
    FrameBodeSettings m_Settings;
    int m_nChosenIndex = -1;
    int m_nSlaveIndex = -1;
    CString m_strAmount;
    int m_nSaved = 0;

private:
    // The M-sequence gains of the amount typed for the chosen serial axis:
    // in a tandem pair both axes' gains for one speed, else the axis's own.
    void SetGains(CWrapFrameBode& job, int chosen) const;
};

}  // namespace framebode
