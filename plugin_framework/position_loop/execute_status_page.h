// plugin_framework/position_loop/execute_status_page.h
#pragma once
#include <memory>
#include <vector>

#include "plugin_framework/run_page.h"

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

// The tuning run's page: runs the procedure set with SetTuning on the run
// core's worker, shows the progress the NC interface library reports, lets
// the user cancel, and restores the parameters through the sheet's hooks,
// handed over when the page is made, after an error or a cancel.
class CExecuteStatusPage : public CRunPage {
public:
    // One procedure of a job: what it runs on, and the caption shown while
    // it runs (the string stringId formatted with name).
    struct Step {
        std::unique_ptr<CTuning> tuning;
        CString name;
        UINT stringId;
    };

    explicit CExecuteStatusPage(CTuningSheetHooks& hooks);
    ~CExecuteStatusPage() override;

    // A job of several procedures, run one after the other on the next
    // activation (over several targets, or several stages of one); the first
    // failure ends the job. SetTuning alone runs one procedure on the target
    // m_nTargetIndex.
    void SetJob(std::vector<Step> steps);

    void ShowStatus(UINT id);

    BOOL OnSetActive() override;
    BOOL OnQueryCancel() override;
    // The sheet's writes and reads of Next, once the tuning is done, wait for
    // an NC that does not answer: the page says so while they wait.
    LRESULT OnWizardNext() override;

    int m_nTargetIndex = -1;

protected:
    void OnRunEnded(int result) override;
    bool OnProgress(UINT message, WPARAM wParam) override;

private:
    void RestoreParameters();
    // Sets the next step to run and formats its caption; false when none is left.
    bool PrepareNextStep(CString& caption);
    // Shows the caption of the next step and starts it; false when none is left.
    bool StartNextStep();

    CTuningSheetHooks& m_Hooks;
    std::vector<Step> m_Steps;
    std::size_t m_nNextStep = 0;
};

}  // namespace framework
