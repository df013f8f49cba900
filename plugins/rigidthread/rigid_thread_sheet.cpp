// plugins/rigidthread/rigid_thread_sheet.cpp
#include "plugins/rigidthread/rigid_thread_sheet.h"

#include <memory>

#include "platform/message_box.h"
#include "platform/window.h"
#include "plugin_framework/kvt_ini_accessor.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/main_window.h"
#include "plugin_framework/messages.h"
#include "plugin_framework/nc_info.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_framework/strings.h"
#include "plugins/measure/launcher_settings.h"
#include "plugins/measure/mes_program_data.h"
#include "plugins/measure/nc_readiness.h"
#include "plugins/rigidthread/mes_cond_set_dlg.h"

namespace rigidthread {

namespace {

constexpr UINT IDS_NC_LINK_FAILED = 800;
constexpr int kWizardShown = 1;
constexpr int kSaveConditions = 0;
constexpr int kSaveRanges = 1;
constexpr char kLauncherSettings[] = "ProbeHub.ini";
constexpr char kLauncherSection[] = "ProbeHub_Pre";
constexpr char kItemSection[] = "SynchronousTap_Pre";
constexpr char kConditionSection[] = "SynchronousTap";
constexpr const char* kRangeKeys[] = {"XMin", "XMax", "YMin", "YMax"};

// The key of a graph's range: the error graph's plain, the speed graph's
// with "2" after it.
CString RangeKey(const char* key, int graph) {
    CString text;
    if (graph == 0) {
        text = key;
    } else {
        text.Format("%s%d", key, graph + 1);
    }
    return text;
}

}  // namespace

CRigidThreadSheet::CRigidThreadSheet(UINT nIDCaption, CDialogLogic* pParentWnd, UINT iSelectPage,
                                     CBitmap* hbmWatermark, void* hpalWatermark, CBitmap* hbmHeader)
    : CWizardBaseSheet(nIDCaption, pParentWnd, iSelectPage, hbmWatermark, hpalWatermark, hbmHeader),
      m_EndPage(framework::LoadText(framework::IDS_PLUGIN_NAME)) {}

CRigidThreadSheet::~CRigidThreadSheet() = default;

int CRigidThreadSheet::OnFinishPage() { return 2; }

int CRigidThreadSheet::Init() {
    m_iSamplingCycle = 0;
    for (int g = 0; g < kGraphs; ++g) m_dXMin[g] = m_dXMax[g] = m_dYMin[g] = m_dYMax[g] = 0.0;
    if (m_AxisTable.LoadFromNc() == 0) return 0;
    LoadKvtSettings();
    LoadMeasurementSettings();
    if (GetPageCount() == 0) {
        AddPage(&m_ExecutePage);
        AddPage(&m_EndPage);
    }
    return 1;
}

void CRigidThreadSheet::LoadKvtSettings() {
    const measure::KvtMeasurementSettings kvt = measure::LoadKvtMeasurementSettings();
    m_iShowGraph = kvt.showGraph;
    m_iShowWarningDialog = kvt.showWarningDialog;
    m_iFontHeight = kvt.fontHeight;
    m_sProgramPath = kvt.programPath;
}

void CRigidThreadSheet::LoadMeasurementSettings() {
    const measure::LauncherSettings settings;
    m_iNcInch = settings.Switch(kLauncherSection, "NCInch", 0);
    m_iAutoScale = settings.Switch(kItemSection, "AutoScale", 1);
    m_iTapAxis = settings.Int(kItemSection, "Axis1", 0);
    m_dScrew = settings.Double(kItemSection, "Screw", 0.0);
    m_iDirection = settings.Int(kItemSection, "Direction", 0);
    m_dSpin = settings.Double(kItemSection, "Spin", 0.0);
    m_iSamplingCycle = settings.Int(kConditionSection, "SamplingCycle", 1);
    double* ranges[] = {m_dXMin, m_dXMax, m_dYMin, m_dYMax};
    for (int g = 0; g < kGraphs; ++g) {
        for (int k = 0; k < 4; ++k) {
            const CString key = RangeKey(kRangeKeys[k], g);
            // Without a stored range there is nothing to go by but the data.
            CString text;
            if (!settings.Present(kConditionSection, key, text)) m_iAutoScale = 1;
            ranges[k][g] = settings.Double(kConditionSection, key, 0.0);
        }
    }
    // Position feedback when nothing is stored: what the file then holds is
    // what this run measures.
    m_iCh1Data = settings.Int(kConditionSection, "SmpDataCH1", measure::kDataPositionFeedback);
    m_iSpReverse = settings.Switch(kConditionSection, "SpReverse", 0);
}

void CRigidThreadSheet::SaveSettings(int mode) {
    const framework::CKvtIniAccessor ini(kLauncherSettings);
    if (mode == kSaveRanges) {
        const double* ranges[] = {m_dXMin, m_dXMax, m_dYMin, m_dYMax};
        for (int g = 0; g < kGraphs; ++g) {
            for (int k = 0; k < 4; ++k) ini.WriteDouble(kConditionSection, RangeKey(kRangeKeys[k], g), ranges[k][g]);
        }
        return;
    }
    ini.WriteInt(kConditionSection, "SamplingCycle", m_SamplingInfo.m_iSmpCycle);
    ini.WriteInt(kItemSection, "Axis1", m_SamplingInfo.m_aryItems.GetAt(0).m_iAxis);
    ini.WriteInt(kConditionSection, "SmpDataCH1", m_SamplingInfo.m_aryItems.GetAt(0).m_iDataType);
    ini.WriteBool(kConditionSection, "SpReverse", m_SamplingInfo.m_iSpindleReverse);
}

void CRigidThreadSheet::CreateMeasurement() {
    auto measurement = std::make_unique<CRigidThreadMeasurement>();
    const measure::CSampItemInfo tap = m_SamplingInfo.m_aryItems.GetAt(0);
    const measure::CSampItemInfo spindle = m_SamplingInfo.m_aryItems.GetAt(1);
    m_iTapAxis = tap.m_iAxis;
    int systems[2] = {-1, 0};
    int axes[2] = {-1, 0};
    const framework::CKVTIF& kvtif = framework::Kvtif();
    if (kvtif.IsReady()) kvtif.ConvertSerialAxisToSystemAxis(tap.m_iAxis, &systems[0], &axes[0]);
    const int codes[2] = {tap.m_iDataType, spindle.m_iDataType};
    measure::CMesProgramData program;
    program.Load(m_sProgramPath);
    const double seconds = program.GetSmpTime(program.m_sProgram);

    measurement->SetShowWarningDialog(m_iShowWarningDialog);
    measurement->SetShowGraph(m_iShowGraph);
    measurement->SetDrawGraph(&framework::PluginFrame().GetDrawGraph());
    measurement->SetFontHeight(m_iFontHeight);
    measurement->SetTargets(systems, axes, codes);
    measurement->SetFeedRate(m_dSpin);
    measurement->SetScrew(m_dScrew);
    measurement->SetTestProgramPath(m_sProgramPath);
    measurement->SetSamplingLength(seconds);
    measurement->SetAutoScale(m_iAutoScale);
    measurement->SetRangePointers(m_dXMin, m_dXMax, m_dYMin, m_dYMax);
    measurement->SetInch(m_iNcInch);
    measurement->SetNcInch(m_iNcInchMode);
    measurement->SetSamplingCycle(m_SamplingInfo.m_iSmpCycle);
    measurement->SetSpindleReverse(m_SamplingInfo.m_iSpindleReverse);
    measurement->SetTappingRotation(TappingRotation(program.m_sProgram));
    m_ExecutePage.SetJob(std::move(measurement));
    m_ExecutePage.SetTargetAxes(tap.m_iAxis, -1);
}

INT_PTR CRigidThreadSheet::RunModal() {
    if (Init() == 0) {
        AfxMessageBox(framework::LoadText(IDS_NC_LINK_FAILED), MB_ICONSTOP);
        return kWizardShown;
    }
    if (measure::CheckNcForMeasurement() != 0) return measure::kStoppedBeforeWizard;
    if (framework::GetInchMode(m_iNcInchMode) != 0) m_iNcInchMode = 0;

    m_SamplingInfo.m_aryItems.SetSize(2);
    measure::CSampItemInfo tap = m_SamplingInfo.m_aryItems.GetAt(0);
    tap.m_iAxis = m_iTapAxis;
    tap.m_iDataType = m_iCh1Data;
    m_SamplingInfo.m_aryItems.SetAt(0, tap);
    m_SamplingInfo.m_iSmpCycle = m_iSamplingCycle;
    m_SamplingInfo.m_iSpindleReverse = m_iSpReverse;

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
    if (measure::RangesToSave(result, m_ExecutePage.IsDone())) SaveSettings(kSaveRanges);
    return kWizardShown;
}

}  // namespace rigidthread
