// plugins/pathwriter/project_page.h
#pragma once
#include "platform/string.h"
#include "platform/types.h"
#include "plugin_framework/wizard_base_page.h"

namespace pathwriter {

constexpr UINT IDD_PW_PROJECT = 134;
constexpr UINT IDC_PW_PROJECT_COMBO = 1006;

// The first page: the name of a new or existing project, whose folder under
// <data folder>Program/ receives the programs.
class CProjectPage : public framework::CWizardBasePage {
public:
    CProjectPage();
    ~CProjectPage() override;

    BOOL OnSetActive() override;
    void OnSelChange(UINT id) override;
    void OnChange(UINT id) override;

    // Next only for a name that can be a folder name.
    void UpdateNext();
};

}  // namespace pathwriter
