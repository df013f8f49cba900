// plugin_libs/measurement/measurement_sheet.cpp
#include "plugin_libs/measurement/measurement_sheet.h"

#include "platform/message_box.h"
#include "platform/window.h"
#include "plugin_framework/kvt_ini_accessor.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/main_window.h"
#include "plugin_framework/messages.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_framework/strings.h"
#include "plugin_libs/measurement/checked_program.h"
#include "plugin_libs/measurement/condition_dialog.h"
#include "plugin_libs/measurement/launcher_settings.h"
#include "plugin_libs/measurement/mes_measurement.h"
#include "plugin_libs/measurement/nc_readiness.h"

namespace measure {

namespace {

// Drives one measurement from start to finish: it reads the axes and settings, checks the NC, asks
// for the conditions, runs the wizard and saves what is to be kept. RunModal fixes that order, and
// the particular measurement supplies its dialog, its settings and the measurement object through
// the calls made along the way. The axis table and the sampling conditions belong to the sheet and
// are shared with the dialog and the execution page. Conditions are saved before the run and
// results after it, so a failed run still keeps the conditions confirmed with OK.
constexpr int kWizardShown = 1;
constexpr int kFinishCloses = 2;  // Finish ends the sheet with this code
constexpr char kLauncherSection[] = "ProbeHub_Pre";
constexpr const char* kRangeKeys[] = {"XMin", "XMax", "YMin", "YMax"};
constexpr int kRangeValues = 4;

// The key of a graph's range: the first graph's plain, the next with its
// number after it ("XMin2").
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

// The execution page keeps a reference to m_AxisTable, so it sees the axes that Init loads later.
CMeasurementSheet::CMeasurementSheet(UINT nIDCaption, CDialogLogic* pParentWnd, UINT iSelectPage,
                                     CBitmap* hbmWatermark, void* hpalWatermark, CBitmap* hbmHeader,
                                     TargetLine targetLine, std::span<const ResultText> ownResults, Sections sections)
    : CWizardBaseSheet(nIDCaption, pParentWnd, iSelectPage, hbmWatermark, hpalWatermark, hbmHeader),
      m_ExecutePage(m_AxisTable, targetLine, ownResults),
      m_EndPage(framework::LoadText(framework::IDS_PLUGIN_NAME)),
      m_Sections(sections) {}

CMeasurementSheet::~CMeasurementSheet() = default;

int CMeasurementSheet::OnFinishPage() { return kFinishCloses; }

int CMeasurementSheet::Init() {
    // Without the axis table nothing else is loaded and no page is added.
    if (m_AxisTable.LoadFromNc() == 0) return 0;
    LoadKvtSettings();
    LoadMeasurementSettings();
    // The test keeps a second Init from adding the pages twice. The end page has to come last,
    // because the execution page removes the sheet's last page after a successful run.
    if (GetPageCount() == 0) {
        AddPage(&m_ExecutePage);
        AddPage(&m_EndPage);
    }
    return 1;
}

void CMeasurementSheet::LoadKvtSettings() {
    const KvtMeasurementSettings kvt = LoadKvtMeasurementSettings();
    m_iShowGraph = kvt.showGraph;
    m_iShowWarningDialog = kvt.showWarningDialog;
    m_iFontHeight = kvt.fontHeight;
    m_sProgramPath = kvt.programPath;
}

void CMeasurementSheet::LoadMeasurementSettings() {
    const LauncherSettings settings;
    m_iNcInch = settings.Switch(kLauncherSection, "NCInch", 0);
    m_iAutoScale = settings.Switch(m_Sections.items, "AutoScale", 1);
    m_iSamplingCycle = settings.Int(m_Sections.conditions, "SamplingCycle", 1);
    // Called last so that it may change what was read above: LoadRanges, for one, turns
    // m_iAutoScale on when a range is missing, and reading the switch afterwards would undo that.
    LoadOwnSettings(settings);
}

void CMeasurementSheet::SaveSettings(int mode) {
    const LauncherSettings settings;
    // Results are saved on their own; every other mode saves the conditions.
    if (mode == kSaveResults) {
        SaveResults(settings.Ini());
        return;
    }
    // The cycle comes from m_SamplingInfo, which the condition dialog works on, not from
    // m_iSamplingCycle as read at the start.
    settings.Ini().WriteInt(m_Sections.conditions, "SamplingCycle", m_SamplingInfo.m_iSmpCycle);
    SaveOwnConditions(settings.Ini());
}

// Each array must have room for `graphs` values. The pointers are listed in the order of
// kRangeKeys, and SaveRanges relies on the same order.
void CMeasurementSheet::LoadRanges(const LauncherSettings& settings, int graphs, double* xMin, double* xMax,
                                   double* yMin, double* yMax) {
    double* ranges[kRangeValues] = {xMin, xMax, yMin, yMax};
    for (int g = 0; g < graphs; ++g) {
        for (int k = 0; k < kRangeValues; ++k) {
            const CString key = RangeKey(kRangeKeys[k], g);
            CString text;
            // Presence has to be tested before Double is called, since that writes 0.0 back and
            // the key would then look present. One missing limit turns automatic scaling on for
            // the whole sheet.
            if (!settings.Present(m_Sections.conditions, key, text)) m_iAutoScale = 1;
            ranges[k][g] = settings.Double(m_Sections.conditions, key, 0.0);
        }
    }
}

void CMeasurementSheet::SaveRanges(const framework::CKvtIniAccessor& ini, int graphs, const double* xMin,
                                   const double* xMax, const double* yMin, const double* yMax) const {
    const double* ranges[kRangeValues] = {xMin, xMax, yMin, yMax};
    for (int g = 0; g < graphs; ++g) {
        for (int k = 0; k < kRangeValues; ++k) {
            ini.WriteDouble(m_Sections.conditions, RangeKey(kRangeKeys[k], g), ranges[k][g]);
        }
    }
}

CMesProgramData CMeasurementSheet::ConfigureMeasurement(CMesMeasurement& measurement) {
    CMesProgramData program;
    // A refused program is only noted here and the rest of the setup still runs; RunModal looks at
    // the flag before it shows the wizard.
    m_bProgramRefused = LoadMeasurementProgram(m_Sections.items, m_sProgramPath, program) == 0;
    measurement.SetShowWarningDialog(m_iShowWarningDialog);
    measurement.SetShowGraph(m_iShowGraph);
    measurement.SetDrawGraph(&framework::PluginFrame().GetDrawGraph());
    measurement.SetFontHeight(m_iFontHeight);
    measurement.SetTestProgramPath(m_sProgramPath);
    // The sampling length is taken from the text of the program, so the program must be loaded
    // first.
    measurement.SetSamplingLength(program.GetSmpTime(program.m_sProgram));
    measurement.SetSamplingCycle(m_SamplingInfo.m_iSmpCycle);
    return program;
}

// When the library is not ready, both outputs keep the values the caller gave them, so they should
// be set beforehand.
void CMeasurementSheet::ToSystemAxis(int serialAxis, int& system, int& axis) {
    const framework::CKVTIF& kvtif = framework::Kvtif();
    if (kvtif.IsReady()) kvtif.ConvertSerialAxisToSystemAxis(serialAxis, &system, &axis);
}

bool CMeasurementSheet::ResultsToSave(INT_PTR result) const { return RangesToSave(result, m_ExecutePage.IsDone()); }

INT_PTR CMeasurementSheet::RunModal() {
    if (Init() == 0) {
        AfxMessageBox(framework::LoadText(framework::IDS_NC_LINK_FAILED), MB_ICONSTOP);
        return kWizardShown;
    }
    // Checked before the dialog opens, so the user does not enter conditions for a measurement
    // that cannot start.
    if (CheckNcForMeasurement() != 0) return kStoppedBeforeWizard;
    PrepareConditions();

    const std::unique_ptr<CConditionDialog> dialog = MakeConditionDialog();
    // The dialog needs both objects before it opens, as its lists are filled from them.
    if (dialog->SetData(&m_AxisTable, &m_SamplingInfo) == 0) return kStoppedBeforeWizard;
    const INT_PTR answer = dialog->DoModal();
    // Only IDCANCEL stops here. Any other answer goes on to the measurement, but just IDOK saves
    // the conditions.
    if (answer == IDCANCEL) {
        SendMessage(framework::GetMainWindow(), framework::Messages().measureCanceled, 0, 0);
        return kStoppedBeforeWizard;
    }
    if (answer == IDOK) SaveSettings(kSaveConditions);
    CreateMeasurement();
    // The flag is set in ConfigureMeasurement, so it is tested only once the measurement has been
    // created.
    if (m_bProgramRefused) {
        // Back to the launcher, which builds the program again.
        SendMessage(framework::GetMainWindow(), framework::Messages().measureCanceled, 0, 0);
        return kStoppedBeforeWizard;
    }
    // The wizard's return value and the execution page's done flag decide together whether the
    // results are saved.
    if (ResultsToSave(DoModal())) SaveSettings(kSaveResults);
    return kWizardShown;
}

}  // namespace measure
