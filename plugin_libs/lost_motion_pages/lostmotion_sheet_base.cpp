// plugin_libs/lost_motion_pages/lostmotion_sheet_base.cpp
#include "plugin_libs/lost_motion_pages/lostmotion_sheet_base.h"

#include "plugin_framework/kvtif.h"
#include "plugin_framework/wizard_start.h"

namespace backlash {

namespace {

// Starts a lost-motion wizard and moves its project name, axis choices and display settings
// between KVT.ini and the sheet. RunModal hands Setup to the start check, and a derived sheet's
// Setup can use the protected helpers here to read the targets first and the settings after them.
// Each axis's choices are packed into one AxisState number, which ApplyAxisState unpacks and
// AxisStateOf finds again through the same table.
constexpr INT_PTR kRefusedStart = 2;

constexpr const char* kCommonSection = "CommonSetting";
constexpr const char* kGraphSection = "GraphSetting";

// {lost motion, torque offset, third item} of AxisState 1 to 6.
constexpr int kAxisStates[6][3] = {{1, 1, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}, {1, 0, 1}, {0, 1, 1}};
// Must equal the rows of kAxisStates, as it is the range check before the table is indexed.
constexpr int kAxisStateCount = 6;

}  // namespace

// The sections struct is copied but its strings are not, so the two names must outlive the sheet.
CLostMotionSheetBase::CLostMotionSheetBase(UINT nIDCaption, CDialogLogic* pParentWnd, UINT iSelectPage,
                                           CBitmap* hbmWatermark, void* hpalWatermark, CBitmap* hbmHeader,
                                           SettingsSections sections)
    : CWizardBaseSheet(nIDCaption, pParentWnd, iSelectPage, hbmWatermark, hpalWatermark, hbmHeader),
      m_Sections(sections) {}

CLostMotionSheetBase::~CLostMotionSheetBase() = default;

INT_PTR CLostMotionSheetBase::RunModal() {
    if (framework::CheckWizardStart([this] { return Setup(); }) == 0) return kRefusedStart;
    // Comes after Setup because AxisCount is 0 until the target table has been loaded.
    if (framework::CheckMemoryMode(AxisCount(), false) == 0) return kRefusedStart;
    return DoModal();
}

bool CLostMotionSheetBase::ReadTargetsAndNames() {
    // The two calls report success in opposite ways: LoadFromNc by a nonzero result, GetParamNames
    // by 0.
    return m_aTarget.LoadFromNc() != 0 && framework::Kvtif().GetParamNames(m_asParamName) == 0;
}

CString CLostMotionSheetBase::LoadProjectAndAxes(const framework::CKvtIniAccessor& ini) {
    CString project;
    if (ini.GetString(m_Sections.project, "Project", project) == 0) {
        project.Empty();
        ini.WriteString(m_Sections.project, "Project", "");
    }
    for (int i = 0; i < AxisCount() && i < m_aTarget.GetSize(); ++i) {
        CString key;
        // The key carries the table index, not the axis name, so saved choices follow the position
        // in the table. A missing key is written as 0 and leaves the axis unselected.
        key.Format("AxisState%d", i);
        ApplyAxisState(m_aTarget[i], ReadSettingInt(ini, m_Sections.axis, key, 0));
    }
    return project;
}

LostMotionSettings CLostMotionSheetBase::LoadDisplaySettings(const framework::CKvtIniAccessor& ini) {
    const LostMotionSettings defaults;
    LostMotionSettings display;
    display.showGraph = ReadSettingBool(ini, kCommonSection, "ShowGraph", defaults.showGraph);
    display.showWarningDialog = ReadSettingBool(ini, kCommonSection, "ShowWarningDialog", defaults.showWarningDialog);
    display.fontHeight = ReadSettingInt(ini, kGraphSection, "FontHeight", defaults.fontHeight);
    return display;
}

void CLostMotionSheetBase::SaveProjectAndAxes(const framework::CKvtIniAccessor& ini, const CString& project) const {
    ini.WriteString(m_Sections.project, "Project", project);
    for (int i = 0; i < AxisCount() && i < m_aTarget.GetSize(); ++i) {
        CString key;
        key.Format("AxisState%d", i);
        ini.WriteInt(m_Sections.axis, key, AxisStateOf(m_aTarget[i]));
    }
}

void CLostMotionSheetBase::ApplyAxisState(framework::CAdjustInfo& target, int state) {
    // Any state outside 1 to 6 deselects the axis and leaves its items untouched. State 5 takes
    // row 4, {1, 0, 1}: lost motion and the third item.
    if (state < 1 || state > kAxisStateCount) {
        target.m_nSelected = 0;
        return;
    }
    target.m_nSelected = 1;
    LostMotionItem(target) = kAxisStates[state - 1][0];
    TorqueOffsetItem(target) = kAxisStates[state - 1][1];
    ThirdItem(target) = kAxisStates[state - 1][2];
}

int CLostMotionSheetBase::AxisStateOf(const framework::CAdjustInfo& target) {
    if (target.m_nSelected == 0) return 0;
    // Reduced to 0 or 1 because the rows are compared exactly; items {5, 0, 1} become {1, 0, 1}
    // and give state 5.
    const int items[3] = {LostMotionItem(target) != 0, TorqueOffsetItem(target) != 0, ThirdItem(target) != 0};
    for (int state = 1; state <= kAxisStateCount; ++state) {
        const int* row = kAxisStates[state - 1];
        if (row[0] == items[0] && row[1] == items[1] && row[2] == items[2]) return state;
    }
    return 1;  // a selected entry with neither item
}

}  // namespace backlash
