// plugin_framework/run_page.h
#pragma once
#include <atomic>
#include <memory>
#include <thread>

#include "plugin_framework/parameter_restore.h"
#include "plugin_framework/tuning.h"
#include "plugin_framework/wizard_base_page.h"

namespace framework {

// The core of every execution and progress page: runs the page's procedure
// on a worker thread at idle priority, hands the library the page's window
// for its progress messages, and reports the end on the page's own thread.
//
// The page owns the procedure until the worker takes it; the worker deletes
// it when it has run, and the state both share lives as long as either needs
// it, so no copy outlives what it points to. Each run has its own number,
// posted with "WM_TUNING": the result of a run that was cancelled, or of an
// earlier run, arriving late, is dropped. OnRunEnded is called once per run
// that was not cancelled, after the worker has ended, whatever the procedure
// returned (a procedure that throws counts as failed).
//
// A procedure that shows a box about how its run ended has the page say the
// same first (ShowOnRunPage), so that the page behind the box does not tell
// another story.
class CRunPage : public CWizardBasePage {
public:
    CRunPage(UINT nIDTemplate, UINT nIDCaption, UINT nIDHeaderTitle, UINT nIDHeaderSubTitle);
    ~CRunPage() override;

    // The procedure the next start runs.
    void SetTuning(std::unique_ptr<CTuning> tuning) { m_pTuning = std::move(tuning); }
    bool HasTuning() const { return m_pTuning != nullptr; }
    int IsRunning() const { return m_nRunning; }

    // The sheet's buttons while the page runs: 0 greys the close box and
    // every wizard button, 1 enables Next; enableCancel sets Cancel.
    void EnableSheetControls(int enableNext, int enableCancel);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    // Starts the worker on the procedure set; false when none was set.
    bool StartRun();
    // How a tuning's and a measurement's progress page open: the target line
    // and the preparing text shown, the close box and the wizard buttons
    // greyed with Cancel left on, and the procedure set started (StartRun).
    bool OpenRun(UINT targetControl, const CString& target, UINT statusControl, UINT preparingText);
    // Tells the library to cancel the running procedure, waits (the user
    // interface kept alive, the sheet disabled) until the worker has ended,
    // and joins it; the run's late result is dropped. False when no run was
    // going.
    bool CancelRun();
    // Shows a restore's waiting for the NC on the page: the waiting text in
    // statusControl (afterText again once it ends) and the sheet's Cancel
    // enabled meanwhile, which gives the waiting up; the wizard's other
    // buttons are held greyed (CWizardBaseSheet::HoldWizardButtons).
    void ShowRestoreWaiting(CParameterRestore& restore, UINT statusControl, const CString& afterText);
    // The same for every restore on this thread given no place of its own
    // to show its waiting, while the display returned lives.
    std::unique_ptr<CWaitingDisplay> ShowWaitingOfAnyRestore(UINT statusControl, const CString& afterText);

    // A run's result, on the page's thread, after the worker has ended.
    virtual void OnRunEnded(int result) = 0;
    // A progress message of the library ("KVTIF_MSG_WAITCYCLE", ...);
    // false passes it on.
    virtual bool OnProgress(UINT message, WPARAM wParam);
    // What the running procedure has the page say (ShowOnRunPage), on the
    // page's thread; a page without a status line shows nothing.
    virtual void OnRunStatus(const CString& text);

private:
    struct Run;
    void JoinWorker();
    // What shows a restore's waiting in statusControl (afterText once it
    // ends), the sheet's Cancel enabled and its other buttons held meanwhile.
    std::function<void(const CString&)> WaitingShownIn(UINT statusControl, const CString& afterText);

    std::unique_ptr<CTuning> m_pTuning;
    std::shared_ptr<Run> m_pRun;
    std::thread m_Worker;
    int m_nRunning = 0;
    LPARAM m_nRunNumber = 0;
};

// Has the page of the run this worker thread runs show text in its status
// line, ahead of the box the procedure is about to show: posted, so that the
// page's own thread sets it, before the run's result. Nothing happens on a
// thread that runs no page's procedure.
void ShowOnRunPage(const CString& text);

}  // namespace framework
