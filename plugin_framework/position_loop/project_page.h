// plugin_framework/position_loop/project_page.h
#pragma once
#include <vector>

#include "platform/string.h"
#include "platform/types.h"
#include "plugin_framework/wizard_base_page.h"

namespace framework {

class CAdjustInfoAry;

// What the project and target pages need of the plug-in's sheet.
class CProjectSheetHooks {
public:
    virtual ~CProjectSheetHooks();
    virtual CAdjustInfoAry& GetTargetTable() = 0;
    // 1 when every test program of the NC axis exists.
    virtual void SetProgramExists(int axis, BYTE exists) = 0;
    virtual BYTE GetProgramExists(int axis) const = 0;
    virtual void SetMachineType(int machineType) = 0;
    // The plug-in's target dialog on entry index (-1 adds one); 1 when the
    // user confirmed. The value table is the plug-in's, handed through.
    virtual int EditEntry(CAdjustInfoAry& targets, int machineType, const double* values, int count,
                          int index) = 0;
};

constexpr UINT IDD_PROJECT = 501;
constexpr UINT IDC_PROJECT_COMBO = 1030;

// The first page of a tuning wizard: the project whose test programs the
// tuning runs, checked against the programs on disk and the NC's settings.
class CProjectPage : public CWizardBasePage {
public:
    // The sheet's hooks, handed over when the page is made; they outlive it.
    // An axis has its programs when every program of the tuning kinds lies in
    // its folder (by default the position-loop kinds); a project in which no
    // axis has them shows the message noPrograms.
    explicit CProjectPage(CProjectSheetHooks& hooks, std::vector<int> kinds = {0, 1}, UINT noPrograms = 807);
    ~CProjectPage() override;

    BOOL OnSetActive() override;
    void OnSelChange(UINT id) override;
    LRESULT OnWizardNext() override;

    // <data folder>Program/<project name>
    CString GetProjectFolder() const;

protected:
    // The targets Next checks, by default every NC axis of the target table:
    // their count, folder name, and the part system and axis the project is
    // compared with the NC on.
    virtual int TargetCount();
    virtual CString TargetFolder(int target);
    virtual void TargetSystemAxis(int target, int& system, int& axis);

private:
    CProjectSheetHooks* Hooks() const { return &m_Hooks; }
    void SetNextEnabled(int enable);
    // 1 when every program of the page's tuning kinds lies in the target's folder.
    int TargetProgramsExist(const CString& targetFolder, int machineType) const;
    CProjectSheetHooks& m_Hooks;
    std::vector<int> m_Kinds;
    UINT m_nNoPrograms;
};

}  // namespace framework
