// plugins/speedgain/main_sheet.cpp
#include "platform/message_box.h"
#include "platform/uikit/wait_cursor.h"
#include "plugin_framework/strings.h"
#include "plugin_libs/freq_response/engine_log.h"
#include "plugins/speedgain/frame.h"
#include "plugins/speedgain/strings.h"
#include "plugins/speedgain/wizard.h"

namespace speedgain {
namespace {

using freqrsps::Utf8;

using framework::LoadText;
using freqrsps::LogCall;
using freqrsps::LogEnd;

// Stays on the page: an axis that could not be prepared is not run.
constexpr int kStayOnPage = -1;

// 1 when a [SpeedGain_Adjust] switch read each time is set.
int AdjustSwitch(const char* key) {
    // Read from the file at each call instead of being kept in Settings. A missing key or any text
    // other than "1" means off.
    freqrsps::CFreqIniAccessor ini;
    CString text;
    return ini.GetString("SpeedGain_Adjust", key, text) && text == "1" ? 1 : 0;
}

}  // namespace

// The pages receive a reference to a sheet still under construction, so their constructors may
// store it but must not use the frame through it.
CMainSheet::CMainSheet(CPluginFrame& frame, UINT nIDCaption, CDialogLogic* pParentWnd, UINT iSelectPage,
                       CBitmap* hbmWatermark, void* hpalWatermark, CBitmap* hbmHeader)
    : CWizardBaseSheet(nIDCaption, pParentWnd, iSelectPage, hbmWatermark, hpalWatermark, hbmHeader),
      m_Page00(*this),
      m_Page01(*this),
      m_Page02(*this),
      m_Page03(*this),
      m_Page04(*this),
      m_Frame(frame) {}

CMainSheet::~CMainSheet() = default;

// The pages are added on the first call only, but the settings are read at each start. The result
// is false when the frequency band is unusable.
bool CMainSheet::Prepare() {
    if (GetPageCount() != 0) return m_Frame.ReadIni() == 1;
    for (CPropertyPageLogic* page : std::initializer_list<CPropertyPageLogic*>{&m_Page00, &m_Page01, &m_Page02,
                                                                                &m_Page03, &m_Page04}) {
        AddPage(page);
    }
    return m_Frame.ReadIni() == 1;
}

// Unusable settings return their own code without showing the wizard.
INT_PTR CMainSheet::RunModal() { return Prepare() ? DoModal() : kSettingsUnusable; }

void CMainSheet::EndWizard(INT_PTR result) { EndDialog(result); }

int CMainSheet::PrepareNext() {
    // Remembered beforehand, because PrepareNextTarget moves m_nCurrentTarget and returns 0 both
    // when no target is left and when one failed.
    const int first = m_Frame.m_nCurrentTarget < 0 ? 0 : m_Frame.m_nCurrentTarget;
    if (m_Frame.PrepareNextTarget() == 1) return 1;
    // Whether a selected target was left that could not be prepared.
    for (int i = first; i < m_Frame.m_Targets.GetSize(); ++i) {
        // PrepareNextTarget stops at the first selected target, so the first one found here is the
        // one that failed. If none is found, the run is simply at its end and no message appears.
        if (m_Frame.m_Targets[i].m_nSelected != 1) continue;
        CString text;
        text.Format(LoadText(IDS_TARGET_NOT_PREPARED).GetString(), m_Frame.m_Targets[i].m_strName.GetString());
        AfxMessageBox(text, MB_ICONERROR);
        break;
    }
    return 0;
}

// Resets the position and the count together, so that starting again from an earlier page runs all
// selected axes from the first.
int CMainSheet::PrepareFirstTarget() {
    m_Frame.m_nCurrentTarget = 0;
    m_Frame.m_nPreparedCount = 0;
    return PrepareNext();
}

// The result steers the sheet: a dialog id jumps to that page, 0 goes on to the following page and
// -1 stays.
int CMainSheet::OnNextPage() {
    const CPropertyPageLogic* page = GetActivePage();
    if (page == &m_Page01) {
        LogCall(Utf8(u8"調整軸選択ページ終了処理"));
        int next = IDD_PROGRESS;
        CServoR52Csv& table = m_Frame.m_StandardTable;
        if (m_Page01.IsDlgButtonChecked(IDC_STANDARD_CHECK) == BST_CHECKED) {
            LogCall(Utf8(u8"KVT.iniの設定が「標準パラメータに戻してから調整」となっています.標準パラメータファイルからパラメータを作成します."));
            // If no standard table can be built, the table is filled from the before list instead
            // and the edit page is shown regardless of the switch.
            if (table.BuildStandardTable(m_Frame.m_Targets, m_Frame.BeforeList()) == 0) {
                table.BuildCurrentTable(m_Frame.m_Targets, m_Frame.BeforeList());
                next = IDD_STANDARD;
            } else {
                next = AdjustSwitch("EditAllAxisParameter") == 1 ? IDD_STANDARD : IDD_PROGRESS;
            }
            LogEnd();
        } else {
            LogCall(Utf8(u8"KVT.iniの設定が「標準パラメータに戻さずら調整」となっています.NCからパラメータを作成します."));
            table.BuildCurrentTable(m_Frame.m_Targets, m_Frame.BeforeList());
            if (AdjustSwitch("EditEvenUntouchedParameter") == 1) {
                freqrsps::LogResult(freqrsps::kLogInfo, Utf8(u8"KVT.iniの設定が「標準パラメータに戻さず調整する場合でもパラメータ編集する 」となっています.標準パラメータ編集ページへ移行します."));
                next = IDD_STANDARD;
            } else {
                freqrsps::LogResult(freqrsps::kLogInfo, Utf8(u8"KVT.iniの設定が「標準パラメータに戻さず調整する場合でもパラメータ編集しない 」となっています.進行状況表示ページへ移行します."));
            }
            LogEnd();
        }
        // Only a prepared axis is excited: after 861 the user stays here.
        const int flow = next == IDD_PROGRESS && PrepareFirstTarget() != 1 ? kStayOnPage : static_cast<int>(next);
        m_Frame.SaveTargetSelection();
        LogEnd();
        return flow;
    }
    if (page == &m_Page02) {
        LogCall(Utf8(u8"標準パラメータ入力ページ終了処理"));
        const int flow = PrepareFirstTarget() == 1 ? 0 : kStayOnPage;
        LogEnd();
        return flow;
    }
    if (page == &m_Page03) {
        LogCall(Utf8(u8"進行状況表示ページ終了処理"));
        // Steps past the axis just finished; the search starts at the current index and would
        // otherwise find it again.
        ++m_Frame.m_nCurrentTarget;
        if (PrepareNext() == 1) {
            // The sheet stays on the progress page for the next axis, so no page change activates
            // it and the call is made directly.
            m_Page03.OnSetActive();
            LogEnd();
            return -1;
        }
        {
            CWaitCursor wait;
            // Reached when no further axis could be prepared, so the after list is read once,
            // following the last tuned axis.
            m_Frame.LoadAfterList();
        }
        LogEnd();
        return 0;
    }
    return 0;
}

int CMainSheet::OnFinishPage() {
    // Finishing from an earlier page first reads the after list and moves to the last page; on the
    // last page nothing remains to be done here.
    if (GetActivePage() != &m_Page04) {
        {
            CWaitCursor wait;
            m_Frame.LoadAfterList();
        }
        SetActivePage(&m_Page04);
    }
    return 0;
}

}  // namespace speedgain
