// plugins/roundness/roundness_sheet.cpp
#include "plugins/roundness/roundness_sheet.h"

#include <cstdlib>
#include <memory>

#include "platform/message_box.h"
#include "platform/window.h"
#include "plugin_framework/kvt_ini_accessor.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/main_window.h"
#include "plugin_framework/messages.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_framework/strings.h"
#include "plugin_framework/user_folder.h"
#include "plugins/measure/mes_program_data.h"
#include "plugins/measure/nc_readiness.h"
#include "plugins/roundness/mes_cond_set_dlg.h"
#include "plugins/roundness/roundness_measurement.h"

namespace roundness {

namespace {

using framework::CKvtIniAccessor;

constexpr UINT IDS_NC_LINK_FAILED = 800;
constexpr int kWizardShown = 1;
constexpr int kFinishCloses = 2;  // Finish ends the sheet with this code
constexpr int kSaveConditions = 0;
constexpr int kSaveScale = 1;
constexpr char kLauncherSettings[] = "ProbeHub.ini";
constexpr char kLauncherSection[] = "ProbeHub_Pre";
constexpr char kItemSection[] = "CircleError_Pre";
constexpr char kConditionSection[] = "CircleError";
constexpr char kDefaultProgram[] = ".\\Program_Measure\\MesFunc.eia";
constexpr int kDefaultFontHeight = 18;
constexpr double kInchInMillimetres = 25.4;

// The launcher's settings: a value is taken when present and not empty (a
// switch only as "1" or "0"); otherwise the default is taken and written
// back at once, so the file completes itself.
class LauncherSettings {
public:
    LauncherSettings() : m_Ini(kLauncherSettings) {}

    bool Present(const char* section, const char* key, CString& text) const {
        return m_Ini.GetString(section, key, text) == 1 && !text.IsEmpty();
    }
    int Int(const char* section, const char* key, int fallback) const {
        CString text;
        if (Present(section, key, text)) return std::atoi(text);
        m_Ini.WriteInt(section, key, fallback);
        return fallback;
    }
    int Switch(const char* section, const char* key, int fallback) const {
        CString text;
        if (Present(section, key, text) && (text == "1" || text == "0")) return text == "1" ? 1 : 0;
        m_Ini.WriteBool(section, key, fallback);
        return fallback;
    }
    double Double(const char* section, const char* key, double fallback) const {
        CString text;
        if (Present(section, key, text)) return std::atof(text);
        m_Ini.WriteDouble(section, key, fallback);
        return fallback;
    }
    const CKvtIniAccessor& Ini() const { return m_Ini; }

private:
    CKvtIniAccessor m_Ini;
};

}  // namespace

CRoundnessSheet::CRoundnessSheet(UINT nIDCaption, CDialogLogic* pParentWnd, UINT iSelectPage, CBitmap* hbmWatermark,
                                 void* hpalWatermark, CBitmap* hbmHeader)
    : CWizardBaseSheet(nIDCaption, pParentWnd, iSelectPage, hbmWatermark, hpalWatermark, hbmHeader),
      m_EndPage(framework::LoadText(framework::IDS_PLUGIN_NAME)) {}

CRoundnessSheet::~CRoundnessSheet() = default;

int CRoundnessSheet::OnFinishPage() { return kFinishCloses; }

int CRoundnessSheet::Init() {
    m_dCircleAngle = 30.0;
    m_iSamplingCycle = 0;
    m_iCh1Data = 0;
    if (m_AxisTable.LoadFromNc() == 0) return 0;
    LoadKvtSettings();
    LoadMeasurementSettings();
    if (GetPageCount() == 0) {
        AddPage(&m_ExecutePage);
        AddPage(&m_EndPage);
    }
    return 1;
}

void CRoundnessSheet::LoadKvtSettings() {
    const CKvtIniAccessor kvt;
    int value = 0;
    if (kvt.GetInt("GraphSetting", "FontHeight", value) == 1) {
        m_iFontHeight = value;
    } else {
        m_iFontHeight = kDefaultFontHeight;
        kvt.WriteInt("GraphSetting", "FontHeight", m_iFontHeight);
    }
    if (kvt.GetBool("CommonSetting", "ShowGraph", value) == 1) {
        m_iShowGraph = value;
    } else {
        m_iShowGraph = 1;
        kvt.WriteBool("CommonSetting", "ShowGraph", m_iShowGraph);
    }
    if (kvt.GetBool("CommonSetting", "ShowWarningDialog", value) == 1) {
        m_iShowWarningDialog = value;
    } else {
        m_iShowWarningDialog = 0;
        kvt.WriteBool("CommonSetting", "ShowWarningDialog", m_iShowWarningDialog);
    }
    CString path;
    if (kvt.GetString("ProbeHub", "FilePath", path) == 0) {
        path = kDefaultProgram;
        kvt.WriteString("ProbeHub", "FilePath", path);
    }
    m_sProgramPath = framework::ResolveRelativePath(path, framework::PathBase::UserDataFolder);
}

void CRoundnessSheet::LoadMeasurementSettings() {
    const LauncherSettings settings;
    m_iNcInch = settings.Switch(kLauncherSection, "NCInch", 0);
    m_iAutoScale = settings.Switch(kItemSection, "AutoScale", 1);
    m_iFirstAxis = settings.Int(kItemSection, "Axis1", 0);
    m_iSecondAxis = settings.Int(kItemSection, "Axis2", 1);
    m_dFeedRate = settings.Double(kItemSection, "Velocity", 0.0);
    m_dRadius = settings.Double(kItemSection, "Radius", 0.0);
    // Without a stored scale there is nothing to go by but the data.
    CString scale;
    if (!settings.Present(kConditionSection, "Scale", scale)) m_iAutoScale = 1;
    m_dCircleScale = settings.Double(kConditionSection, "Scale", 0.0);
    m_iSamplingCycle = settings.Int(kConditionSection, "SamplingCycle", 1);
    m_iCh1Data = settings.Int(kConditionSection, "SmpDataCH1", measure::kDataPositionFeedback);
    m_dCircleAngle = settings.Double(kConditionSection, "CircleAngle", 30.0);
    m_iAutoRadius = settings.Switch(kConditionSection, "AutoRadius", 1);
}

void CRoundnessSheet::SaveSettings(int mode) {
    const CKvtIniAccessor ini(kLauncherSettings);
    if (mode == kSaveScale) {
        CString text;
        text.Format("%e", m_dCircleScale);
        ini.WriteString(kConditionSection, "Scale", text);
        return;
    }
    ini.WriteInt(kConditionSection, "SamplingCycle", m_SamplingInfo.m_iSmpCycle);
    ini.WriteInt(kItemSection, "Axis1", m_SamplingInfo.m_aryItems.GetAt(0).m_iAxis);
    ini.WriteInt(kItemSection, "Axis2", m_SamplingInfo.m_aryItems.GetAt(1).m_iAxis);
    ini.WriteInt(kConditionSection, "SmpDataCH1", m_SamplingInfo.m_aryItems.GetAt(0).m_iDataType);
    ini.WriteInt(kConditionSection, "AutoRadius", m_SamplingInfo.m_iAutoRadius);
}

void CRoundnessSheet::CreateMeasurement() {
    auto measurement = std::make_unique<CRoundnessMeasurement>();
    const measure::CSampItemInfo first = m_SamplingInfo.m_aryItems.GetAt(0);
    const measure::CSampItemInfo second = m_SamplingInfo.m_aryItems.GetAt(1);
    int systems[2] = {-1, -1};
    int axes[2] = {-1, -1};
    const framework::CKVTIF& kvtif = framework::Kvtif();
    if (kvtif.IsReady()) {
        kvtif.ConvertSerialAxisToSystemAxis(first.m_iAxis, &systems[0], &axes[0]);
        kvtif.ConvertSerialAxisToSystemAxis(second.m_iAxis, &systems[1], &axes[1]);
    }
    const int dataTypes[2] = {first.m_iDataType, second.m_iDataType};
    measure::CMesProgramData program;
    program.Load(m_sProgramPath);
    const double seconds = program.GetSmpTime(program.m_sProgram);
    // A program in inches gives its radius in inches; positions come in metres.
    const double radius = m_iNcInch == 1 ? m_dRadius * kInchInMillimetres : m_dRadius;

    measurement->SetShowWarningDialog(m_iShowWarningDialog);
    measurement->SetShowGraph(m_iShowGraph);
    measurement->SetDrawGraph(&framework::PluginFrame().GetDrawGraph());
    measurement->SetFontHeight(m_iFontHeight);
    measurement->SetTargets(systems, axes, dataTypes);
    measurement->SetRadius(radius);
    measurement->SetFeedRate(m_dFeedRate);
    measurement->SetTestProgramPath(m_sProgramPath);
    measurement->SetSamplingLength(seconds);
    measurement->SetAutoScale(m_iAutoScale);
    measurement->SetAutoRadius(m_SamplingInfo.m_iAutoRadius);
    measurement->SetCircleScale(&m_dCircleScale);
    measurement->SetCircleAngle(m_dCircleAngle);
    measurement->SetSamplingCycle(m_SamplingInfo.m_iSmpCycle);
    measurement->SetAxisNames(m_AxisTable.GetAt(first.m_iAxis).m_strName,
                              m_AxisTable.GetAt(second.m_iAxis).m_strName);
    m_ExecutePage.SetJob(std::move(measurement));
    m_ExecutePage.SetTargetAxes(first.m_iAxis, second.m_iAxis);
}

INT_PTR CRoundnessSheet::RunModal() {
    if (Init() == 0) {
        AfxMessageBox(framework::LoadText(IDS_NC_LINK_FAILED), MB_ICONSTOP);
        return kWizardShown;
    }
    if (measure::CheckNcForMeasurement() != 0) return measure::kStoppedBeforeWizard;

    m_SamplingInfo.m_aryItems.SetSize(2);
    measure::CSampItemInfo first = m_SamplingInfo.m_aryItems.GetAt(0);
    measure::CSampItemInfo second = m_SamplingInfo.m_aryItems.GetAt(1);
    first.m_iAxis = m_iFirstAxis;
    first.m_iDataType = m_iCh1Data;
    second.m_iAxis = m_iSecondAxis;
    m_SamplingInfo.m_aryItems.SetAt(0, first);
    m_SamplingInfo.m_aryItems.SetAt(1, second);
    m_SamplingInfo.m_iSmpCycle = m_iSamplingCycle;
    m_SamplingInfo.m_iAutoRadius = m_iAutoRadius;

    CMesCondSetDlg dialog;
    if (dialog.SetData(&m_AxisTable, &m_SamplingInfo) == 0) return measure::kStoppedBeforeWizard;
    const INT_PTR answer = dialog.DoModal();
    if (answer == IDCANCEL) {
        SendMessage(framework::GetMainWindow(), framework::Messages().measureCanceled, 0, 0);
        return measure::kStoppedBeforeWizard;
    }
    if (answer == IDOK) SaveSettings(kSaveConditions);
    CreateMeasurement();
    if (DoModal() == IDCANCEL && m_ExecutePage.IsDone() == 1) SaveSettings(kSaveScale);
    return kWizardShown;
}

}  // namespace roundness
