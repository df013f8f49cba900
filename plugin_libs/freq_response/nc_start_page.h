// plugin_libs/freq_response/nc_start_page.h
#pragma once
#include <thread>

#include "platform/types.h"
#include "plugin_framework/wizard_base_page.h"
#include "plugin_libs/freq_response/adjust_info_ary_freq.h"
#include "plugin_libs/freq_response/nc_start_check.h"

namespace framework {
class CWizardBaseSheet;
}

// The start page of the frequency-response plug-ins: on its first
// activation it checks the NC on a worker thread, with the sheet's buttons
// and close box off, and presses Next by itself when the NC allows the
// measurement; a failure is said and ends the wizard. Later activations
// offer Next only. Next first tests that every part system is in memory
// mode; one that is not is said, and the wizard moves on (the next page
// tests the axis chosen again).
namespace freqrsps {

class CNcStartPage : public framework::CWizardBasePage {
public:
    CNcStartPage(framework::CWizardBaseSheet& sheet, UINT templateId, UINT headerTitle);
    ~CNcStartPage() override;
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    // On the worker: opens the link, reads the targets and checks the NC;
    // 0, the text id of what failed, or kNcTypeNotFound.
    virtual WPARAM CheckNcState() = 0;
    virtual const CAdjustInfoAryFreq& Targets() const = 0;
    // Whether an unknown controller type ends the wizard after its message.
    virtual bool EndsOnUnknownNcType() const = 0;

private:
    framework::CWizardBaseSheet& m_Sheet;
    std::thread m_Worker;
    int m_nActivated = 0;
};

// How a plug-in's start check treats what it cannot learn from the NC.
struct StartCheckRules {
    bool endsOnUnknownNcType;  // an unknown controller type ends the wizard after its message
    UnreadableTuningSwitch unreadableTuningSwitch;
};

// The start page of a plug-in whose frame opens the link and reads the
// targets (Sheet::Frame().LoadTargets(), Sheet::Frame().m_Targets), then
// makes the tuning start check.
template <class Sheet>
class CFrameStartPage : public CNcStartPage {
public:
    // The text of a start whose link or targets could not be had.
    static constexpr UINT kLinkFailed = 800;

    CFrameStartPage(Sheet& sheet, UINT templateId, UINT headerTitle, StartCheckRules rules)
        : CNcStartPage(sheet, templateId, headerTitle), m_Sheet(sheet), m_Rules(rules) {}

protected:
    WPARAM CheckNcState() override {
        return m_Sheet.Frame().LoadTargets() != 1 ? kLinkFailed : CheckNcForTuning(m_Rules.unreadableTuningSwitch);
    }
    const CAdjustInfoAryFreq& Targets() const override { return m_Sheet.Frame().m_Targets; }
    bool EndsOnUnknownNcType() const override { return m_Rules.endsOnUnknownNcType; }

private:
    Sheet& m_Sheet;
    StartCheckRules m_Rules;
};

}  // namespace freqrsps
