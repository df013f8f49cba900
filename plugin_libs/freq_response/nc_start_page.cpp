// plugin_libs/freq_response/nc_start_page.cpp
#include "plugin_libs/freq_response/nc_start_page.h"

#include "platform/message_box.h"
#include "platform/uikit/wait_cursor.h"
#include "platform/window.h"
#include "plugin_framework/messages.h"
#include "plugin_framework/strings.h"
#include "plugin_framework/wizard_base_sheet.h"
#include "plugin_libs/freq_response/nc_start_check.h"

namespace freqrsps {
namespace {

using framework::LoadText;

// Runs the NC check off the window's thread and turns its outcome into a wizard step. The first
// activation locks the sheet and starts the worker, which posts its result as the endThread
// message. WindowProc then unlocks the sheet and either closes it or posts Next.
constexpr INT_PTR kCancelResult = -1;

}  // namespace

CNcStartPage::CNcStartPage(framework::CWizardBaseSheet& sheet, UINT templateId, UINT headerTitle)
    : CWizardBasePage(templateId, 0, headerTitle, 0), m_Sheet(sheet) {
    AddControls({{0, platform::uikit::Kind::Label, u8"通信初期化中です。しばらくお待ちください。", 0, 0}});
}

CNcStartPage::~CNcStartPage() {
    // Destroying a std::thread that is still joinable terminates the process.
    if (m_Worker.joinable()) m_Worker.join();
}

BOOL CNcStartPage::OnSetActive() {
    if (m_nActivated == 1) {
        const BOOL result = CPropertyPageLogic::OnSetActive();
        m_Sheet.SetWizardButtons(PSWIZB_NEXT);
        return result;
    }
    // Set before the worker starts, so a later activation takes the branch above and never assigns
    // over a running thread.
    m_nActivated = 1;
    const BOOL result = CWizardBasePage::OnSetActive();
    m_Sheet.EnableCloseBox(FALSE);
    m_Sheet.SetWizardButtons(0);
    m_Sheet.EnableControl(IDCANCEL, FALSE);
    m_Worker = std::thread([this] {
        CWaitCursor wait;
        const WPARAM result = CheckNcState();
        PostMessage(GetSafeHwnd(), framework::Messages().endThread, result, 0);
    });
    return result;
}

LRESULT CNcStartPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != framework::Messages().endThread) return CWizardBasePage::WindowProc(message, wParam, lParam);
    // Posting is the worker's last step, so this join waits only for the thread to wind down.
    if (m_Worker.joinable()) m_Worker.join();
    m_Sheet.EnableCloseBox(TRUE);
    m_Sheet.EnableControl(IDCANCEL, TRUE);
    const bool typeUnknown = wParam == kNcTypeNotFound;
    if (wParam != 0) {
        AfxMessageBox(typeUnknown ? CString("NCType Not Found") : LoadText(static_cast<UINT>(wParam)), MB_ICONERROR);
        // An unknown type that the plug-in tolerates falls through to Next after its message, just
        // like a result of 0.
        if (!typeUnknown || EndsOnUnknownNcType()) {
            m_Sheet.EndDialog(kCancelResult);
            return 0;
        }
    }
    m_Sheet.SetWizardButtons(PSWIZB_NEXT);
    // Pressed once the button state above has reached the sheet.
    PostMessage(m_Sheet.GetSafeHwnd(), WM_COMMAND, ID_WIZNEXT, 0);
    return 0;
}

LRESULT CNcStartPage::OnWizardNext() {
    // The index is 0-based and negative when no system is held back; index 0 is shown to the user
    // as system 1.
    const int system = Targets().FindSystemNotReady();
    if (system >= 0) {
        CString text;
        // The loaded text is the format string, so it may take no argument beyond this one int.
        text.Format(LoadText(framework::IDS_SET_MEMORY_MODE).GetString(), system + 1);
        AfxMessageBox(text, MB_ICONERROR);
        return 0;
    }
    return CWizardBasePage::OnWizardNext();
}

}  // namespace freqrsps
