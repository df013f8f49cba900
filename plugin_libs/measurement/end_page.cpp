// plugin_libs/measurement/end_page.cpp
#include "plugin_libs/measurement/end_page.h"

#include "plugin_libs/measurement/strings.h"

namespace measure {

// Builds the wizard page that shows one fixed line saying the measurement is finished, under the
// caption it is given.
CEndPage::CEndPage(const CString& caption) : CWizardBasePage(IDD_MES_END, 0, IDS_RESULT_TITLE, 0) {
    m_strCaption = caption;
    AddControls({{IDC_MES_FINISHED, platform::uikit::Kind::Label, u8"測定完了。"}});
}

CEndPage::~CEndPage() = default;

}  // namespace measure
