// plugins/bodescan/start_page.cpp
#include "plugins/bodescan/frame.h"
#include "plugins/bodescan/strings.h"
#include "plugins/bodescan/wizard.h"
#include "plugins/freqrsps/nc_start_check.h"

namespace bodescan {

CPage00::CPage00(CMainSheet& sheet) : CNcStartPage(sheet, IDD_START, IDS_TITLE_START), m_Sheet(sheet) {
    m_strCaption = u8"BodeScan　設定画面";
}

WPARAM CPage00::CheckNcState() {
    return m_Sheet.Frame().LoadTargets() != 1 ? IDS_NC_LINK_FAILED : freqrsps::CheckNcForTuning();
}

const freqrsps::CAdjustInfoAryFreq& CPage00::Targets() const { return m_Sheet.Frame().m_Targets; }

}  // namespace bodescan
