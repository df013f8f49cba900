// plugins/anysample/any_sample_sheet.cpp
#include "plugins/anysample/any_sample_sheet.h"

#include <memory>

#include "platform/message_box.h"
#include "platform/window.h"
#include "plugin_framework/kvt_ini_accessor.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/main_window.h"
#include "plugin_framework/messages.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_framework/strings.h"
#include "plugins/anysample/any_sample_measurement.h"
#include "plugins/anysample/mes_cond_set_dlg.h"
#include "plugins/measure/launcher_settings.h"
#include "plugins/measure/mes_program_data.h"
#include "plugins/measure/nc_readiness.h"

namespace anysample {

namespace {

constexpr UINT IDS_NC_LINK_FAILED = 800;
constexpr int kWizardShown = 1;
constexpr int kSaveConditions = 0;
constexpr int kSaveRange = 1;
constexpr int kChannels = 4;
constexpr char kLauncherSettings[] = "ProbeHub.ini";
constexpr char kLauncherSection[] = "ProbeHub_Pre";
constexpr char kItemSection[] = "AnySample_Pre";
constexpr char kConditionSection[] = "AnySample";

}  // namespace

CAnySampleSheet::CAnySampleSheet(UINT nIDCaption, CDialogLogic* pParentWnd, UINT iSelectPage, CBitmap* hbmWatermark,
                                 void* hpalWatermark, CBitmap* hbmHeader)
    : CWizardBaseSheet(nIDCaption, pParentWnd, iSelectPage, hbmWatermark, hpalWatermark, hbmHeader),
      m_EndPage(framework::LoadText(framework::IDS_PLUGIN_NAME)) {}

CAnySampleSheet::~CAnySampleSheet() = default;

int CAnySampleSheet::OnFinishPage() { return 2; }

int CAnySampleSheet::Init() {
    if (m_AxisTable.LoadFromNc() == 0) return 0;
    for (int a = 0; a < m_AxisTable.GetSize(); ++a) m_AxisTable[a].m_nSelected = 1;
    LoadKvtSettings();
    LoadMeasurementSettings();
    if (GetPageCount() == 0) {
        AddPage(&m_ExecutePage);
        AddPage(&m_EndPage);
    }
    return 1;
}

void CAnySampleSheet::LoadKvtSettings() {
    const measure::KvtMeasurementSettings kvt = measure::LoadKvtMeasurementSettings();
    m_iShowGraph = kvt.showGraph;
    m_iShowWarningDialog = kvt.showWarningDialog;
    m_iFontHeight = kvt.fontHeight;
    m_sProgramPath = kvt.programPath;
}

void CAnySampleSheet::LoadMeasurementSettings() {
    const measure::LauncherSettings settings;
    m_iFirstAxis = settings.Int(kItemSection, "Axis1", 0);
    m_iSecondAxis = settings.Int(kItemSection, "Axis2", 1);
    m_iAutoScale = settings.Switch(kItemSection, "AutoScale", 1);
    m_iNcInch = settings.Switch(kLauncherSection, "NCInch", 0);
    m_iSamplingCycle = settings.Int(kConditionSection, "SamplingCycle", 1);
    const char* keys[] = {"XMin", "XMax", "YMin", "YMax"};
    double* values[] = {&m_dXMin, &m_dXMax, &m_dYMin, &m_dYMax};
    for (int k = 0; k < 4; ++k) {
        // Without a stored range there is nothing to go by but the data.
        CString text;
        if (!settings.Present(kConditionSection, keys[k], text)) m_iAutoScale = 1;
        *values[k] = settings.Double(kConditionSection, keys[k], 0.0);
    }
}

void CAnySampleSheet::SaveSettings(int mode) {
    const framework::CKvtIniAccessor ini(kLauncherSettings);
    if (mode == kSaveRange) {
        ini.WriteDouble(kConditionSection, "XMax", m_dXMax);
        ini.WriteDouble(kConditionSection, "YMax", m_dYMax);
        ini.WriteDouble(kConditionSection, "XMin", m_dXMin);
        ini.WriteDouble(kConditionSection, "YMin", m_dYMin);
        return;
    }
    ini.WriteInt(kConditionSection, "SamplingCycle", m_SamplingInfo.m_iSmpCycle);
}

void CAnySampleSheet::CreateMeasurement() {
    auto measurement = std::make_unique<CAnySampleMeasurement>();
    measurement->SetDrawGraph(&framework::PluginFrame().GetDrawGraph());
    measurement->SetShowGraph(m_iShowGraph);
    measurement->SetShowWarningDialog(m_iShowWarningDialog);
    measurement->SetFontHeight(m_iFontHeight);
    int systems[kChannels] = {-1, -1, -1, -1};
    int axes[kChannels] = {-1, -1, -1, -1};
    const framework::CKVTIF& kvtif = framework::Kvtif();
    for (int i = 0; i < kChannels; ++i) {
        const measure::CSampItemInfo item = m_SamplingInfo.m_aryItems.GetAt(i);
        if (kvtif.IsReady()) kvtif.ConvertSerialAxisToSystemAxis(item.m_iAxis, &systems[i], &axes[i]);
    }
    measurement->SetTargets(systems, axes);
    measurement->SetTestProgramPath(m_sProgramPath);
    measurement->SetSamplingCycle(m_SamplingInfo.m_iSmpCycle);
    measure::CMesProgramData program;
    program.Load(m_sProgramPath);
    m_dSamplingLength = program.GetSmpTime(program.m_sProgram);
    measurement->SetSamplingLength(m_dSamplingLength);
    measurement->SetAutoScale(m_iAutoScale);
    measurement->SetRangePointers(&m_dXMax, &m_dXMin, &m_dYMax, &m_dYMin);
    m_ExecutePage.SetJob(std::move(measurement));
    const int first = m_SamplingInfo.m_aryItems.GetAt(0).m_iAxis;
    int second = -1;
    for (int i = 1; i < kChannels; ++i) {
        const int axis = m_SamplingInfo.m_aryItems.GetAt(i).m_iAxis;
        if (axis != first) second = axis;
    }
    m_ExecutePage.SetTargetAxes(first, second);
}

INT_PTR CAnySampleSheet::RunModal() {
    const INT_PTR result = RunMeasurement();
    PostMessage(framework::GetMainWindow(), framework::Messages().measureProgramEnd, 0, 0);
    return result;
}

INT_PTR CAnySampleSheet::RunMeasurement() {
    if (Init() == 0) {
        AfxMessageBox(framework::LoadText(IDS_NC_LINK_FAILED), MB_ICONSTOP);
        return kWizardShown;
    }
    if (measure::CheckNcForMeasurement() != 0) return measure::kStoppedBeforeWizard;

    m_SamplingInfo.m_aryItems.RemoveAll();
    for (const int axis : {m_iFirstAxis, m_iSecondAxis}) {
        measure::CSampItemInfo item;
        item.m_iAxis = axis;
        m_SamplingInfo.m_aryItems.Add(item);
    }
    m_SamplingInfo.m_iSmpCycle = m_iSamplingCycle;

    CMesCondSetDlg dialog;
    if (dialog.SetData(&m_AxisTable, &m_SamplingInfo) == 0) return measure::kStoppedBeforeWizard;
    const INT_PTR answer = dialog.DoModal();
    if (answer == IDCANCEL) {
        SendMessage(framework::GetMainWindow(), framework::Messages().measureCanceled, 0, 0);
        return measure::kStoppedBeforeWizard;
    }
    if (answer == IDOK) SaveSettings(kSaveConditions);
    CreateMeasurement();
    const INT_PTR result = DoModal();
    if (measure::RangesToSave(result, m_ExecutePage.IsDone())) SaveSettings(kSaveRange);
    return kWizardShown;
}

}  // namespace anysample
