// plugin_libs/measurement/end_page.h
#pragma once
#include "plugin_framework/wizard_base_page.h"

namespace measure {

constexpr UINT IDD_MES_END = 105;
constexpr UINT IDC_MES_FINISHED = 7007;

// The last page of every measurement wizard: the measurement is finished.
// Its caption is the plug-in's name; it binds nothing and adds nothing to the
// base page.
class CEndPage : public framework::CWizardBasePage {
public:
    explicit CEndPage(const CString& caption);
    ~CEndPage() override;
};

}  // namespace measure
