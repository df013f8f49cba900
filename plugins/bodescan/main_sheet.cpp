// plugins/bodescan/main_sheet.cpp
#include "platform/message_box.h"
#include "plugin_framework/nc_info.h"
#include "plugin_framework/strings.h"
#include "plugins/bodescan/frame.h"
#include "plugins/bodescan/strings.h"
#include "plugins/bodescan/wizard.h"
#include "plugin_libs/freq_response/engine_log.h"

namespace bodescan {
namespace {

using framework::LoadText;

// Returned from OnNextPage to keep the wizard on the current page, where 0 lets it move on.
constexpr INT_PTR kStay = -1;

}  // namespace

CMainSheet::CMainSheet(CPluginFrame& frame, UINT nIDCaption, CDialogLogic* pParentWnd, UINT iSelectPage,
                       CBitmap* hbmWatermark, void* hpalWatermark, CBitmap* hbmHeader)
    : CWizardBaseSheet(nIDCaption, pParentWnd, iSelectPage, hbmWatermark, hpalWatermark, hbmHeader),
      m_Page00(*this),
      m_Page01(*this),
      m_Page02(*this),
      m_Frame(frame) {}

CMainSheet::~CMainSheet() = default;

// Pages are added only while the sheet has none, so a repeated call reads the settings again
// without duplicating pages.
bool CMainSheet::Prepare() {
    if (GetPageCount() == 0) {
        for (CPropertyPageLogic* page :
             std::initializer_list<CPropertyPageLogic*>{&m_Page00, &m_Page01, &m_Page02, &m_Page03}) {
            AddPage(page);
        }
    }
    return m_Frame.ReadSettings() == 1;
}

// The dialog opens only when the settings were read; otherwise the caller gets kSettingsUnusable
// and no window appears.
INT_PTR CMainSheet::RunModal() { return Prepare() ? DoModal() : kSettingsUnusable; }

// Leaving the axis page is the only step that is checked. The selection, the amplifier connection
// and the controller type must pass, in that order, before the set-up is touched.
int CMainSheet::OnNextPage() {
    if (GetActivePage() != &m_Page01) return 0;
    const int s = m_Page01.SelectedAxis();
    // s indexes both the target table and the page's records, so it must be in range before either
    // is used.
    if (s < 0 || s >= m_Frame.m_Targets.GetSize()) return kStay;
    const CString name = m_Page01.Controls().GetText(IDC_AXIS_COMBO);
    if (framework::CheckAmpConnection(s, name) != 0) return kStay;
    int type = 0;
    if (framework::GetNcControllerType(type) != 0) {
        AfxMessageBox(CString("NCType Not Found"), MB_ICONERROR);
        return kStay;
    }
    const CPage01::CSetMsigGainData& record = m_Page01.Record(s);
    MeasurementSetup& setup = m_Frame.m_Setup;
    // These values go into the same set-up that SetFreqRspsInfo works on, so they are copied
    // before that call. They stay there even if it fails.
    setup.m_nAmount = record.nAmount;
    setup.m_nStoredAmplitude = record.nAmplitude;
    setup.m_dVelocityPP = record.dVelocityPP;
    setup.m_nCurrentPP = record.nCurrentPP;
    if (m_Frame.SetFreqRspsInfo(s) != 1) {
        // The kept level or the axis's constants cannot make an excitation:
        // nothing was measured, and a new level search reads both afresh.
        MessageBox(m_Page01.GetSafeHwnd(), LoadText(IDS_LEVEL_NOT_SET), LoadText(IDS_TITLE_SETTINGS),
                   MB_ICONINFORMATION);
        SetActivePage(&m_Page01);
        return kStay;
    }
    return 0;
}

// Finishing closes the dialog with IDCANCEL, so that is the result RunModal passes on after a
// completed run too.
int CMainSheet::OnFinishPage() {
    EndDialog(IDCANCEL);
    return 0;
}

}  // namespace bodescan
