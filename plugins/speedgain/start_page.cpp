// plugins/speedgain/start_page.cpp
#include "platform/message_box.h"
#include "platform/uikit/wait_cursor.h"
#include "platform/window.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/messages.h"
#include "plugin_framework/nc_info.h"
#include "plugin_framework/strings.h"
#include "plugins/freqrsps/engine_log.h"
#include "plugins/speedgain/frame.h"
#include "plugins/speedgain/strings.h"
#include "plugins/speedgain/wizard.h"

namespace speedgain {
namespace {

using freqrsps::Utf8;

using framework::Kvtif;
using framework::LoadText;

constexpr int kItemRoom = 32;
constexpr int kKvtFunctionBit = 0;
constexpr INT_PTR kCancelResult = -1;
// The worker's answer when the controller type is unknown (its text is not in the table).
constexpr WPARAM IDS_NC_TYPE_NOT_FOUND = 0xFFFF;

// The first byte of an NC information item; false when it cannot be read.
bool FirstByteOf(const char* item, char& first) {
    char text[kItemRoom] = {};
    if (Kvtif().NcGetInformation(item, text, 0) != 0) return false;
    first = text[0];
    return true;
}

// The first part system that is not in the mode a tuning needs, or -1.
int FindSystemNotReady(const freqrsps::CAdjustInfoAryFreq& targets) {
    freqrsps::LogCall(Utf8(u8"全系統に対して運転モードのチェックを行います"));
    int lastSystem = 0;
    for (int i = 0; i < targets.GetSize(); ++i) {
        int system = 0, axis = 0;
        if (Kvtif().ConvertSerialAxisToSystemAxis(i, &system, &axis) == 0 && system > lastSystem) lastSystem = system;
    }
    int notReady = -1;
    for (int system = 0; system <= lastSystem && notReady < 0; ++system) {
        int state = 0;
        Kvtif().CheckTuningExecReady(system, 0, &state);
        if (state != 0) notReady = system;
    }
    freqrsps::LogEnd();
    return notReady;
}

}  // namespace

CPage00::CPage00(CMainSheet& sheet) : CWizardBasePage(IDD_START, 0, IDS_TITLE_START, 0), m_Sheet(sheet) {
    AddControls({{0, platform::uikit::Kind::Label, u8"通信初期化中です。しばらくお待ちください。", 0, 0}});
}

CPage00::~CPage00() {
    if (m_Worker.joinable()) m_Worker.join();
}

BOOL CPage00::OnSetActive() {
    if (m_nActivated == 1) {
        const BOOL result = CPropertyPageLogic::OnSetActive();
        m_Sheet.SetWizardButtons(PSWIZB_NEXT);
        return result;
    }
    m_nActivated = 1;
    const BOOL result = CWizardBasePage::OnSetActive();
    m_Sheet.EnableCloseBox(FALSE);
    m_Sheet.SetWizardButtons(0);
    m_Sheet.EnableControl(IDCANCEL, FALSE);
    m_nBusy = 1;
    m_Worker = std::thread([this] { Work(); });
    return result;
}

void CPage00::Work() {
    CWaitCursor wait;
    WPARAM result = 0;
    framework::CKVTIF& kvtif = Kvtif();
    int type = -1;
    if (m_Sheet.Frame().LoadTargets() != 1) {
        result = IDS_NC_LINK_FAILED;
    } else if (framework::GetNcControllerType(type) != 0) {
        result = IDS_NC_TYPE_NOT_FOUND;
    } else {
        char first = 0;
        int supported = 0;
        const bool bitRead = type == 0 && kvtif.CheckNcStatusForKVTFunction(kKvtFunctionBit, &supported) == 0;
        if (type == 1 || (type == 0 && bitRead && supported == 1)) {
            if (FirstByteOf("KVT", first) && first == 0) result = IDS_ENABLE_TUNING;
        } else if (type == 0) {
            if (FirstByteOf("KVT", first)) {
                if (first == 0) {
                    result = IDS_ENABLE_TUNING;
                } else if (FirstByteOf("AUX08", first) && first == 0) {
                    result = IDS_ENABLE_SAMPLING;
                }
            }
        }
        supported = 0;
        if (type == 0 && kvtif.CheckNcStatusForKVTFunction(kKvtFunctionBit, &supported) == 0 && supported == 1) {
            const int off = 0;
            kvtif.SetKVTRequestToCNCFunction(&off);
        }
    }
    m_nBusy = 0;
    PostMessage(GetSafeHwnd(), framework::Messages().endThread, result, 0);
}

LRESULT CPage00::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != framework::Messages().endThread) return CWizardBasePage::WindowProc(message, wParam, lParam);
    if (m_Worker.joinable()) m_Worker.join();
    m_Sheet.EnableCloseBox(TRUE);
    m_Sheet.EnableControl(IDCANCEL, TRUE);
    if (wParam != 0) {
        const CString text = wParam == IDS_NC_TYPE_NOT_FOUND ? CString("NCType Not Found")
                                                             : LoadText(static_cast<UINT>(wParam));
        AfxMessageBox(text, MB_ICONERROR);
        m_Sheet.EndWizard(kCancelResult);
        return 0;
    }
    m_Sheet.SetWizardButtons(PSWIZB_NEXT);
    // Pressed once the button state above has reached the sheet.
    PostMessage(m_Sheet.GetSafeHwnd(), WM_COMMAND, ID_WIZNEXT, 0);
    return 0;
}

LRESULT CPage00::OnWizardNext() {
    const int system = FindSystemNotReady(m_Sheet.Frame().m_Targets);
    if (system >= 0) {
        CString text;
        text.Format(LoadText(IDS_MEMORY_MODE).GetString(), system + 1);
        AfxMessageBox(text, MB_ICONERROR);
        return 0;
    }
    return CWizardBasePage::OnWizardNext();
}

}  // namespace speedgain
