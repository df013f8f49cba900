// plugins/speedgain/start_page.cpp
#include "plugins/freqrsps/nc_start_check.h"
#include "plugins/speedgain/frame.h"
#include "plugins/speedgain/strings.h"
#include "plugins/speedgain/wizard.h"

namespace speedgain {

CPage00::CPage00(CMainSheet& sheet) : CNcStartPage(sheet, IDD_START, IDS_TITLE_START), m_Sheet(sheet) {}

WPARAM CPage00::CheckNcState() {
    return m_Sheet.Frame().LoadTargets() != 1 ? IDS_NC_LINK_FAILED : freqrsps::CheckNcForTuning();
}

const freqrsps::CAdjustInfoAryFreq& CPage00::Targets() const { return m_Sheet.Frame().m_Targets; }

}  // namespace speedgain
