// plugins/speedgain/start_page.cpp
#include "plugins/speedgain/frame.h"
#include "plugins/speedgain/strings.h"
#include "plugins/speedgain/wizard.h"

namespace speedgain {

// Sets up the wizard's start page by handing CFrameStartPage its dialog, its title and the two
// options in which this plug-in's start differs.
CPage00::CPage00(CMainSheet& sheet) : CFrameStartPage(sheet, IDD_START, IDS_TITLE_START,
                      {.endsOnUnknownNcType = true,
                       .unreadableTuningSwitch = freqrsps::UnreadableTuningSwitch::kPasses}) {}

}  // namespace speedgain
