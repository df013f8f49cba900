// plugin_libs/measurement/execute_status_page.h
#pragma once
#include <span>

#include "plugin_framework/run_page.h"

namespace framework {
class CAdjustInfoAry;
}

namespace measure {

constexpr UINT IDD_MES_EXECUTE_STATUS = 7005;
constexpr UINT IDC_MES_STATUS = 1014;
constexpr UINT IDC_MES_TARGET = 7006;       // the target line of Roundness and RigidThread
constexpr UINT IDC_MES_TARGET_LIST = 1006;  // the target line of AnySample

// Result codes of a measurement that the page names.
constexpr int kMesLibraryMissing = 257;
constexpr int kNcLinkLost = static_cast<int>(0x8202000Au);
constexpr int kNcNoAnswer = static_cast<int>(0x82020014u);

// A result code of the plug-in's own and the text (string id) that names it.
struct ResultText {
    int code;
    UINT text;
};

// The message (string id) a measurement's result code is shown with: the
// plug-in's own codes first, then the codes every measurement shares; 0 for
// success. Any code nobody names is "something went wrong during the
// measurement".
UINT ResultTextId(int result, std::span<const ResultText> own);

// Whether the NC stopped answering during the measurement that ended with
// result: the library timed out on it, or the link was lost.
bool NcStoppedAnswering(int result);
// What a measurement the NC stopped answering tells on its page: that the
// sampling was cut off, and why, and that the measurement ended.
CString NcStoppedAnsweringStatus();
// And in its box: that too, that no parameter changed, to measure again once
// the NC is back, and the route the NC was reached by, as E001 names it.
CString NcStoppedAnsweringMessage();

// How the page names its targets.
enum class TargetLine {
    BothAxes,   // string 25 formatted with the first and the second axis (7006)
    FirstAxis,  // string 25 formatted with the first axis (7006)
    AxisList,   // string 215 formatted with "first" or "first, second" (1006)
};

// The execution page of the measurement wizards: runs the measurement on the
// run core's worker, follows the progress the NC interface library reports,
// and shows the result. A completed measurement leaves the sheet open with its
// Cancel button turned into Close; a failed one shows its message and ends the
// sheet with -1; so does a cancel the user confirms. A measurement changes no
// parameter, so nothing is restored.
class CExecuteStatusPage : public framework::CRunPage {
public:
    CExecuteStatusPage(const framework::CAdjustInfoAry& axes, TargetLine line, std::span<const ResultText> own);
    ~CExecuteStatusPage() override;

    // The measurement of the next activation, and its axes (indices into the
    // axis table; -1 for no second axis).
    void SetJob(std::unique_ptr<framework::CTuning> measurement) { SetTuning(std::move(measurement)); }
    void SetTargetAxes(int first, int second);

    // 1 once the measurement has reported its end.
    int IsDone() const { return m_nDone; }

    BOOL OnSetActive() override;
    BOOL OnQueryCancel() override;

protected:
    void OnRunEnded(int result) override;
    bool OnProgress(UINT message, WPARAM wParam) override;

private:
    void ShowStatus(UINT id);
    // The static that names the targets, and what it says.
    UINT TargetControl() const;
    CString TargetText() const;

    const framework::CAdjustInfoAry& m_Axes;
    TargetLine m_Line;
    std::span<const ResultText> m_OwnResults;
    int m_nDone = 0;
    int m_nTargetAxis[2] = {-1, -1};
};

}  // namespace measure
