// plugins/bodescan/start_page.cpp
#include "plugins/bodescan/frame.h"
#include "plugins/bodescan/strings.h"
#include "plugins/bodescan/wizard.h"

namespace bodescan {

// Builds the wizard's start page on the shared one, with options for an unknown NC type and an
// unreadable tuning switch.
CPage00::CPage00(CMainSheet& sheet) : CFrameStartPage(sheet, IDD_START, IDS_TITLE_START,
                      {.endsOnUnknownNcType = false,
                       .unreadableTuningSwitch = freqrsps::UnreadableTuningSwitch::kTestsSampledOutput}) {
    m_strCaption = u8"BodeScan　設定画面";
}

}  // namespace bodescan
