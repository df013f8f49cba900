// plugins/bodescan/wizard.h
#pragma once
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "platform/string.h"
#include "platform/types.h"
#include "plugin_framework/parameter_restore.h"
#include "plugin_framework/run_page.h"
#include "plugin_framework/wizard_base_page.h"
#include "plugin_framework/wizard_base_sheet.h"
#include "plugin_libs/freq_response/nc_start_page.h"

// BodeScan's wizard: the start page with its NC checks, the settings page
// with the axis, the excitation amount and the excitation-level dialog, the
// progress page that measures, and the end page that completes the sequence.
namespace bodescan {

class CPluginFrame;
class CMainSheet;

constexpr UINT IDD_START = 53;
constexpr UINT IDD_SETTINGS = 54;
constexpr UINT IDD_PROGRESS = 55;
constexpr UINT IDD_END = 56;
constexpr UINT IDD_SELECT_INFO = 57;

constexpr UINT IDC_LEVEL_BUTTON = 1001;
constexpr UINT IDC_AMOUNT = 1002;
constexpr UINT IDC_END_TEXT = 1003;
constexpr UINT IDC_AXIS_COMBO = 1004;
constexpr UINT IDC_LEVEL_COMBO = 1004;
constexpr UINT IDC_STATUS = 1006;
constexpr UINT IDC_AXIS_CAPTION = 1026;
constexpr UINT IDC_PROGRESS_BAR = 1029;

// What a result of the wizard means to the start: the settings were unusable.
constexpr INT_PTR kSettingsUnusable = 2;
// The requested amount, as twice the percentage of the stall current.
constexpr int kMinAmount = 2;
constexpr int kMaxAmount = 300;

// The message of a measurement that ended with a result other than 0.
CString MeasurementFailureText(int result);

// Tells, in one box shown through `box`, what stays apart of the values the
// worker could not put back: the restore's box, which names each parameter
// with its axis and values; the values alone only when it names none.
void ReportLeftOver(framework::CParameterRestore& restore, const CString& values,
                    const std::function<void(const CString&)>& box);

// Start: opens the NC link and reads the targets on a worker, checks that
// the NC allows the measurement, and moves on by itself; an unknown
// controller type is said and the wizard goes on (the settings page tests it again).
class CPage00 : public freqrsps::CFrameStartPage<CMainSheet> {
public:
    explicit CPage00(CMainSheet& sheet);
};

// The axis to measure and its excitation amount.
class CPage01 : public framework::CWizardBasePage {
public:
    // One target's excitation: the level search's result and the amount asked for.
    struct CSetMsigGainData {
        int nValid = 0;
        int nAmount = 0;  // twice the percentage of the stall current
        int nAmplitude = 0;
        double dVelocityPP = 0.0;
        int nCurrentPP = 0;  // % of the stall current
    };

    explicit CPage01(CMainSheet& sheet);
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;
    void OnClicked(UINT id) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    int SelectedAxis() const;
    const CSetMsigGainData& Record(int serialAxis) const { return m_Records[static_cast<std::size_t>(serialAxis)]; }

private:
    // Takes a changed axis selection: the shown amount goes to the axis shown
    // before, the newly chosen axis's record is shown.
    void FollowSelection();
    void ShowRecord(int serialAxis);
    // The tandem and drive test of an axis chosen; false after its message.
    bool CheckTandem(int s, int* slaveFlag, int* master, int* slave);
    // The part system of the axis measured is ready; false after its message.
    bool CheckSystemReady(int serialAxis);
    void RunLevelDialog();

    CMainSheet& m_Sheet;
    std::vector<CSetMsigGainData> m_Records;
    int m_nShown = 0;
};

// Runs the measurement on a worker between the fixing and the restore of the position loop.
class CPage02 : public framework::CRunPage {
public:
    explicit CPage02(CMainSheet& sheet);
    BOOL OnSetActive() override;
    BOOL OnQueryCancel() override { return m_nFinished == 1 ? TRUE : FALSE; }
    int IsFinished() const { return m_nFinished; }

protected:
    void OnRunEnded(int result) override;
    bool OnProgress(UINT message, WPARAM wParam) override;

private:
    void ReportNotRestored();
    CMainSheet& m_Sheet;
    int m_nFinished = 0;
};

// The end of the page sequence; removed once a measurement has finished.
class CPage03 : public framework::CWizardBasePage {
public:
    CPage03();
};

// Dialog 57: the excitation-level search on one axis.
class CSelectInfoDlg : public CDialogLogic {
public:
    CSelectInfoDlg(CPluginFrame& frame, CDialogLogic* parent);
    ~CSelectInfoDlg() override;
    INT_PTR RunModal(int targetIndex, const CString& axisName, int slaveFlag);
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    int IsRunning() const { return m_nRunning; }
    int m_nAmplitude = 0;
    double m_dVelocityPP = 0.0;
    int m_nCurrentPP = 0;

private:
    void Search();
    void ShowRunning(bool running);
    void JoinWorker();
    CPluginFrame& m_Frame;
    std::atomic<int> m_nRunning{0};
    std::atomic<bool> m_bEnded{false};
    bool m_bDropResult = false;
    std::thread m_Worker;
    int m_nTarget = 0;
    CString m_strAxisName;
    int m_nSlaveFlag = 0;
    std::vector<int> m_Levels;  // the level each entry of the combo stands for
};

class CMainSheet : public framework::CWizardBaseSheet {
public:
    CMainSheet(CPluginFrame& frame, UINT nIDCaption, CDialogLogic* pParentWnd, UINT iSelectPage,
               CBitmap* hbmWatermark, void* hpalWatermark, CBitmap* hbmHeader);
    ~CMainSheet() override;

    // Adds the pages and reads the settings, then shows the wizard; 2
    // without showing it when the settings cannot be read.
    INT_PTR RunModal() override;
    bool Prepare();
    int OnNextPage() override;
    int OnFinishPage() override;
    void EndWizard(INT_PTR result) { EndDialog(result); }

    CPluginFrame& Frame() { return m_Frame; }

    CPage00 m_Page00;
    CPage01 m_Page01;
    CPage02 m_Page02;
    CPage03 m_Page03;

private:
    CPluginFrame& m_Frame;
};

}  // namespace bodescan
