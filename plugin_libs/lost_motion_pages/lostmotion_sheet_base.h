// plugin_libs/lost_motion_pages/lostmotion_sheet_base.h
#pragma once
#include "platform/containers.h"
#include "platform/string.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_framework/kvt_ini_accessor.h"
#include "plugin_framework/position_loop/execute_status_page.h"
#include "plugin_framework/position_loop/project_page.h"
#include "plugin_framework/servo_param.h"
#include "plugin_framework/wizard_base_sheet.h"
#include "plugin_libs/lost_motion_pages/lostmotion_diff_page.h"
#include "plugin_libs/lost_motion_pages/lostmotion_program_page.h"
#include "plugin_libs/lost_motion_pages/sheet_support.h"

namespace backlash {

// The settings of KVT.ini both lost-motion wizards read besides their own.
struct LostMotionSettings {
    int showGraph = 1;
    int showWarningDialog = 0;
    int fontHeight = 18;
};

// What both lost-motion wizards' sheets share: the target list of every NC
// axis, the servo parameter names, the parameters kept from before the
// tuning and the hooks of the shared pages on them, the settings of the
// project and the axes (in sections of the wizard's own), and the start.
class CLostMotionSheetBase : public framework::CWizardBaseSheet,
                             public framework::CProjectSheetHooks,
                             public CLostMotionProgramHooks,
                             public framework::CTuningSheetHooks,
                             public CLostMotionDiffHooks {
public:
    // The wizard's KVT.ini sections of its project and of its axes' choices.
    struct SettingsSections {
        const char* project;
        const char* axis;
    };

    CLostMotionSheetBase(UINT nIDCaption, CDialogLogic* pParentWnd, UINT iSelectPage, CBitmap* hbmWatermark,
                         void* hpalWatermark, CBitmap* hbmHeader, SettingsSections sections);
    ~CLostMotionSheetBase() override;

    // The start checks around Setup, then the sheet; 2 when refused.
    INT_PTR RunModal() override;
    // The targets, the parameter names, the settings and the pages; 0 when
    // the NC cannot be read.
    virtual int Setup() = 0;

    // Every servo parameter of every NC axis into the before set; false
    // (nothing kept) when any could not be read.
    bool ReadBeforeSet() { return m_Kept.ReadBefore(m_asParamName); }

    // Hooks of the pages. A program-exists flag stands for one target of the
    // program page: an axis, or a plane.
    framework::CAdjustInfoAry& GetTargetTable() override { return m_aTarget; }
    void SetProgramExists(int entry, BYTE exists) override { m_ProgramExists.Set(entry, exists); }
    BYTE GetProgramExists(int entry) const override { return m_ProgramExists.Get(entry); }
    void SetMachineType(int machineType) override { m_nMachineType = machineType; }
    int GetMachineType() const override { return m_nMachineType; }
    int IsDwellSelected(const framework::CAdjustInfo&) const override { return 0; }
    int WriteParameterSet(int refresh, int which) override {
        return m_Kept.Write(m_asParamName, AxisCount(), refresh, which);
    }
    // The lost-motion tunings change no time constant.
    int WriteTimeConstant2(int) override { return 1; }
    framework::CServoParamAry& GetServoParams(int after) override { return m_Kept.Set(after); }
    bool WasServoParamRead(int after, const CString&) const override { return m_Kept.WasRead(after); }
    framework::CNCServoParamAry& GetTimeConstants(int, int) override { return m_aNoTimeConstants; }
    void ReadAfterSet() override { m_Kept.ReadAfter(m_asParamName); }
    void KeepShownAfterSet() override { m_Kept.KeepShownAfter(); }

    // The AxisState value of an entry's choices; 0 when not selected.
    static int AxisStateOf(const framework::CAdjustInfo& target);
    // An entry's choices from its AxisState value.
    static void ApplyAxisState(framework::CAdjustInfo& target, int state);

    CKeptServoParameters m_Kept;
    framework::CAdjustInfoAry m_aTarget;
    CStringArray m_asParamName;
    CProgramExistsFlags m_ProgramExists;
    int m_nMachineType = -1;

protected:
    int AxisCount() const { return m_aTarget.m_nNcAxisCount > 0 ? m_aTarget.m_nNcAxisCount : 0; }
    // The target list and the parameter names from the NC; false when either cannot be read.
    bool ReadTargetsAndNames();
    // The project name (an empty one written when missing) and every axis's AxisState.
    CString LoadProjectAndAxes(const framework::CKvtIniAccessor& ini);
    static LostMotionSettings LoadDisplaySettings(const framework::CKvtIniAccessor& ini);
    void SaveProjectAndAxes(const framework::CKvtIniAccessor& ini, const CString& project) const;

private:
    SettingsSections m_Sections;
    framework::CNCServoParamAry m_aNoTimeConstants;
};

}  // namespace backlash
