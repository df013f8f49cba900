// plugin_framework/execute_status_page.h
#pragma once
#include <atomic>
#include <memory>
#include <thread>

#include "plugin_framework/tuning.h"
#include "plugin_framework/wizard_base_page.h"

namespace framework {

class CAdjustInfoAry;

// What the execution page needs of the plug-in's sheet, besides its flow.
class CTuningSheetHooks {
public:
    virtual ~CTuningSheetHooks();
    virtual CAdjustInfoAry& GetTargetTable() = 0;
    // Writes a kept servo-parameter set back to the NC (set 0: as before the run).
    virtual int WriteParameterSet(int refresh, int set) = 0;
    // Writes the kept acceleration time constants back.
    virtual int WriteTimeConstant2(int set) = 0;
};

constexpr UINT IDD_EXECUTE_STATUS = 504;
constexpr UINT IDC_EXECUTE_AXIS = 1006;
constexpr UINT IDC_EXECUTE_STATUS = 1014;

// The tuning run's page: runs the sheet's procedure on a worker thread, shows
// the progress the NC interface library reports, lets the user cancel, and
// restores the parameters after an error or a cancel.
class CExecuteStatusPage : public CWizardBasePage {
public:
    CExecuteStatusPage();
    ~CExecuteStatusPage() override;

    void SetJob(CTuningJob* job) { m_pJob = job; }
    void ShowStatus(UINT id);
    void EnableSheetControls(int enableNext, int enableCancel);

    BOOL OnSetActive() override;
    BOOL OnQueryCancel() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    int m_nTargetIndex = -1;
    int IsRunning() const { return m_nRunning; }

private:
    void OnTuningDone(int result);
    void RestoreParameters();
    CTuningSheetHooks* Hooks() const;
    void JoinWorker();

    CTuningJob* m_pJob = nullptr;
    int m_nRunning = 0;
    bool m_bCancelling = false;
    std::unique_ptr<std::thread> m_pThread;
    std::shared_ptr<std::atomic<bool>> m_pWorkerEnded;
};

}  // namespace framework
