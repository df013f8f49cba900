/*
 * Takes a time-series measurement from the NC checks to the end of its last pass. RunModal calls
 * Initialize, CheckNc and RebuildConditions once, then loops: the condition dialog edits
 * m_SamplingInfo, SaveConditions stores it, PrepareMeasurement turns it into a measurement for the
 * execution page, and the wizard runs. The settings go from the ini file into the channel members,
 * from there into m_SamplingInfo, and from that back to the file. The execution page sets
 * m_iRemeasure through a callback, and the loop goes round again only while it is 1.
 */
#include "plugins/ampsample/amp_sample_sheet.h"

#include <cstdlib>

#include "platform/message_box.h"
#include "plugin_framework/kept_axis_names.h"
#include "plugin_framework/kvt_ini_accessor.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/main_window.h"
#include "plugin_framework/messages.h"
#include "plugin_framework/nc_info.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_framework/strings.h"
#include "plugins/ampsample/amp_sample_measurement.h"
#include "plugins/ampsample/mes_cond_set_dlg.h"
#include "plugins/ampsample/strings.h"
#include "plugin_libs/measurement/checked_program.h"
#include "plugin_libs/measurement/kept_axis.h"
#include "plugin_libs/measurement/launcher_settings.h"
#include "plugin_libs/measurement/mes_program_data.h"
#include "plugin_libs/measurement/samp_item_info.h"

namespace ampsample {

namespace {

using framework::CKvtIniAccessor;
using measure::kMaxChannels;

constexpr int kLoopEnded = 1;
constexpr int kStopped = 2;
// Shares its number with kStopped but never meets it: this one ends the wizard, whose result
// RunModal does not look at.
constexpr int kFinishCloses = 2;
constexpr int kMeasurementRequest = 3;  // bits 0 and 1
constexpr char kLauncherSettings[] = "ProbeHub.ini";
constexpr char kItemSection[] = "TimeSeries_Pre";
constexpr char kConditionSection[] = "TimeSeries";
// Describes the NC that the channels' serial axes were kept for, so it has to be rewritten
// whenever those axes are.
constexpr char kCountSection[] = "TimeSeries_AxisCnt";
constexpr double kDefaultDroopReturnWidth = 50.0;
constexpr char kDefaultDevice[] = "0";
// One entry per channel, in channel order. A channel with no kept data type starts from its entry
// here, so channels 5 to 8 start with no data.
constexpr int kDefaultData[kMaxChannels] = {measure::kDataSpeedFeedback, measure::kDataCurrentFeedback,
                                             measure::kDataPositionDroop, measure::kDataPositionFeedback,
                                             measure::kDataNone, measure::kDataNone, measure::kDataNone,
                                             measure::kDataNone};
// The order is that of the second index of m_dRanges and of the arguments of SetChannelRange;
// change all three together.
const char* const kRangeKeys[4] = {"_XMax", "_XMin", "_YMax", "_YMin"};

constexpr char kAxisNamesKey[] = "AxisNames";

// The table's order is kept, because a serial axis is an index into this list.
CStringArray AxisNamesOf(const framework::CAdjustInfoAry& table) {
    CStringArray names;
    for (INT_PTR i = 0; i < table.GetSize(); ++i) names.Add(table.GetAt(i).m_strName);
    return names;
}

// Channels count from 0 in the code and from 1 in the file: channel 0 with the stem "SmpAxisCH"
// gives "SmpAxisCH1".
CString ChannelKey(const char* stem, int c) {
    CString key;
    key.Format("%s%d", stem, c + 1);
    return key;
}

}  // namespace

CAmpSampleSheet::CAmpSampleSheet(UINT nIDCaption, CDialogLogic* pParentWnd, UINT iSelectPage, CBitmap* hbmWatermark,
                                 void* hpalWatermark, CBitmap* hbmHeader)
    : CWizardBaseSheet(nIDCaption, pParentWnd, iSelectPage, hbmWatermark, hpalWatermark, hbmHeader),
      m_EndPage(framework::LoadText(framework::IDS_PLUGIN_NAME)) {
    // Placeholders until LoadTimeSeriesSettings fills the channels; -1 stands for nothing chosen.
    for (int c = 0; c < kMaxChannels; ++c) {
        m_iChannelAxis[c] = m_iChannelData[c] = m_iChannelConversion[c] = -1;
        m_iChannelCheck[c] = 1;
    }
    // The page knows its owner only through this callback. It is a member of the sheet, so the
    // captured pointer lasts as long as the page does.
    m_ExecutePage.SetRemeasureSink([this](int request) { SetRemeasure(request); });
}

CAmpSampleSheet::~CAmpSampleSheet() = default;

int CAmpSampleSheet::OnFinishPage() {
    EndDialog(kFinishCloses);
    return 0;
}

// Returns 0 when the axis table cannot be loaded, before anything else is read, and 1 otherwise.
// It has to run before RebuildConditions, which copies the members filled here.
int CAmpSampleSheet::Initialize() {
    if (m_AxisTable.LoadFromNc() == 0) return 0;
    const measure::LauncherSettings probe;
    // Highest axis number accepted from the file, taken from the kept counts with this NC's counts
    // as defaults: 3 servo, 1 PLC and 1 spindle axis give 5. It is worked out before
    // LoadTimeSeriesSettings replaces those counts with this NC's, so it fits the axes as they
    // were kept.
    m_iSelectableAxes = probe.Int(kCountSection, "SrvAxisCount", m_AxisTable.m_nNcAxisCount) +
                        probe.Int(kCountSection, "PLCAxisCount", m_AxisTable.m_nPlcAxisCount) +
                        probe.Int(kCountSection, "SPAxisCount", m_AxisTable.m_nSpindleCount);

    const measure::KvtMeasurementSettings kvt = measure::LoadKvtMeasurementSettings();
    m_iFontHeight = kvt.fontHeight;
    m_iShowGraph = kvt.showGraph;
    m_iShowWarningDialog = kvt.showWarningDialog;
    m_sProgramPath = kvt.programPath;
    // The droop's display settings: the switch is only made present.
    const CKvtIniAccessor ini;
    int droopReturn = 0;
    if (ini.GetInt("GraphSetting", "Droop_Return", droopReturn) == 0) ini.WriteInt("GraphSetting", "Droop_Return", 1);
    // A result of 0 is taken as no kept width: 50 is then used and also written, so the next start
    // finds it.
    if (ini.GetDouble("GraphSetting", "Droop_Return_Width", m_dDroopReturnWidth) == 0) {
        m_dDroopReturnWidth = kDefaultDroopReturnWidth;
        ini.WriteDouble("GraphSetting", "Droop_Return_Width", m_dDroopReturnWidth);
    }
    LoadTimeSeriesSettings();
    // Pages are added only to an empty sheet, so a second call cannot add them twice. The end page
    // must come last, because the execution page removes the last page after a success.
    if (GetPageCount() == 0) {
        AddPage(&m_ExecutePage);
        AddPage(&m_EndPage);
    }
    return 1;
}

// Needs m_AxisTable and m_iSelectableAxes to be set. The kept names and counts are read before the
// channels and replaced only after them; written earlier, they would make this NC look like the
// kept one and no axis would be moved.
void CAmpSampleSheet::LoadTimeSeriesSettings() {
    const measure::LauncherSettings s;
    s.Int(kItemSection, "Axis1", -1);
    s.Switch(kItemSection, "AutoScale", 1);
    m_iNcInch = s.Switch("ProbeHub_Pre", "NCInch", 0);
    // The channels' serial axes count the axes of the NC they were kept on
    // (its axis names, or only its counts in a file of an older AmpSample):
    // each goes to the axis of the same name on this NC (of the same kind and
    // place without the names), and one whose axis this NC lacks is emptied,
    // and said.
    const measure::AxisLayout now{m_AxisTable.m_nNcAxisCount, m_AxisTable.m_nPlcAxisCount,
                                  m_AxisTable.m_nSpindleCount};
    const measure::AxisLayout kept{s.Int(kCountSection, "SrvAxisCount", now.ncAxes),
                                   s.Int(kCountSection, "PLCAxisCount", now.plcAxes),
                                   s.Int(kCountSection, "SPAxisCount", now.spindles)};
    const CStringArray names = AxisNamesOf(m_AxisTable);
    CString keptNames;
    // After a failed read the names are cleared, and an empty list makes both helpers below work
    // from the axis counts instead.
    if (s.Ini().GetString(kCountSection, kAxisNamesKey, keptNames) == 0) keptNames.Empty();
    const CStringArray keptAxes = framework::SplitAxisNames(keptNames);
    const auto carry = [&](int serial) {
        return keptAxes.GetSize() > 0 ? framework::CarryAxisByName(serial, keptAxes, names)
                                      : measure::CarryKeptAxis(serial, kept, now);
    };
    const auto keptName = [&](int serial) {
        return keptAxes.GetSize() > 0 ? keptAxes.GetAt(serial) : measure::KeptAxisName(serial, kept);
    };
    CString emptied;
    for (int c = 0; c < kMaxChannels; ++c) {
        m_iChannelCheck[c] = s.Int(kConditionSection, ChannelKey("SmpChkCH", c), 1);
        m_iChannelAxis[c] = s.Int(kConditionSection, ChannelKey("SmpAxisCH", c), -1);
        if (m_iChannelAxis[c] > m_iSelectableAxes) {
            m_iChannelAxis[c] = -1;
            s.Ini().WriteInt(kConditionSection, ChannelKey("SmpAxisCH", c), -1);
        }
        // With kept names X, Y, Z and an NC that now has X, Z, a channel on serial axis 2 moves to
        // 1, and a channel on 1 is emptied and listed for the message. An axis that stays where it
        // was is not written again.
        const int carried = carry(m_iChannelAxis[c]);
        if (carried != m_iChannelAxis[c]) {
            if (carried == measure::kNoKeptAxis) {
                CString line;
                // The name is looked up with the old serial axis, so this has to come before the
                // member is overwritten. The line break goes in front of each entry but the first,
                // as in "CH2: Y".
                line.Format("%sCH%d: %s", emptied.IsEmpty() ? "" : "\n", c + 1,
                            keptName(m_iChannelAxis[c]).GetString());
                emptied += line;
            }
            m_iChannelAxis[c] = carried;
            s.Ini().WriteInt(kConditionSection, ChannelKey("SmpAxisCH", c), carried);
        }
        m_iChannelData[c] = s.Int(kConditionSection, ChannelKey("SmpDataCH", c), kDefaultData[c]);
        m_iChannelConversion[c] = s.Int(kConditionSection, ChannelKey("CnvUnitNoCH", c), 0);
        for (int r = 0; r < 4; ++r) {
            CString key;
            // Channel 2 with r 3 reads "CH3_YMin" into m_dRanges[2][3].
            key.Format("CH%d%s", c + 1, kRangeKeys[r]);
            m_dRanges[c][r] = s.Double(kConditionSection, key, 0.0);
        }
    }
    m_iStartTrigger = s.Int(kConditionSection, "SampTrgStart", 0);
    m_iEndTrigger = s.Int(kConditionSection, "SampTrgEnd", 1);
    m_iCommonNo = s.Int(kConditionSection, "SampCommonNo", 0);
    CString device;
    // The device is text, so its default is written and used here by hand when the key is missing.
    if (!s.Present(kConditionSection, "SampPlcDevice", device)) {
        s.Ini().WriteString(kConditionSection, "SampPlcDevice", kDefaultDevice);
        device = CString(kDefaultDevice);
    }
    m_sPlcDevice = device;
    m_iTimeSelected = s.Int(kConditionSection, "SampTimeSelect", 0);
    m_iSamplingTime = s.Int(kConditionSection, "SampTime", 639);
    m_iFormProcess = s.Int(kConditionSection, "SampFormProcess", 0);
    m_iSamplingCycle = s.Int(kConditionSection, "SamplingCycle", 1);
    // The channels now count this NC's axes.
    s.Ini().WriteString(kCountSection, kAxisNamesKey, framework::JoinAxisNames(names));
    // Counts and names are written as one set, after the channels were moved, so that the next
    // load reads the serial axes against the right NC.
    s.Ini().WriteInt(kCountSection, "SrvAxisCount", now.ncAxes);
    s.Ini().WriteInt(kCountSection, "PLCAxisCount", now.plcAxes);
    s.Ini().WriteInt(kCountSection, "SPAxisCount", now.spindles);
    // One message covers all emptied channels, and comes after the file is complete.
    if (!emptied.IsEmpty()) {
        CString text;
        text.Format(framework::LoadText(IDS_KEPT_CHANNELS_EMPTIED).GetString(), emptied.GetString());
        AfxMessageBox(text, MB_ICONINFORMATION);
    }
}

// Returns 0 to go on, or kStopped once the operator has been told why. Only controller type 0 goes
// through the checks below; other types pass at once.
int CAmpSampleSheet::CheckNc() {
    int type = -1;
    if (framework::GetNcControllerType(type) != 0) {
        AfxMessageBox("NCType Not Found", MB_ICONSTOP);
        return kStopped;
    }
    if (type != 0) return 0;
    framework::CKVTIF& kvtif = framework::Kvtif();
    // Starts at 0, so a query that fails without setting it leads to the detailed checks.
    int bit = 0;
    kvtif.CheckNcStatusForKVTFunction(0, &bit);
    if (bit == 0) {
        char text[32] = {};
        // The first byte is compared as a number, not as the character '1'. A read that fails does
        // not stop the flow.
        if (kvtif.NcGetInformation("KVT", text, 0) == 0 && text[0] == 1) {
            AfxMessageBox(framework::LoadText(framework::IDS_DISABLE_TUNING), MB_ICONSTOP);
            return kStopped;
        }
        char aux[32] = {};
        // The result has to be tested too: the buffer starts as zeros, so a failed read would
        // otherwise look like an output that is switched off.
        if (kvtif.NcGetInformation("AUX08", aux, 0) == 0 && aux[0] == 0) {
            AfxMessageBox(framework::LoadText(framework::IDS_ENABLE_SAMPLED_OUTPUT), MB_ICONSTOP);
            return kStopped;
        }
    }
    // Reset because the variable is used again: the request below must rest on this second answer,
    // not on the first.
    bit = 0;
    if (kvtif.CheckNcStatusForKVTFunction(0, &bit) == 0 && bit == 1) {
        const int request = kMeasurementRequest;
        kvtif.SetKVTRequestToCNCFunction(&request);
    }
    return 0;
}

// Adds an item for each channel, checked or not, so at first an item's place equals its channel
// number. It runs once, before the loop, so what the operator changes in the dialog is still there
// on the next pass.
void CAmpSampleSheet::RebuildConditions() {
    // Without this a second call would append another set of channels.
    m_SamplingInfo.m_aryItems.RemoveAll();
    for (int c = 0; c < kMaxChannels; ++c) {
        m_SamplingInfo.m_aryItems.Add(
            measure::CSampItemInfo(m_iChannelCheck[c], m_iChannelAxis[c], m_iChannelData[c], c));
        m_SamplingInfo.m_iUnitConv[c] = m_iChannelConversion[c];
    }
    m_SamplingInfo.m_iStartTrigger = m_iStartTrigger;
    m_SamplingInfo.m_iEndTrigger = m_iEndTrigger;
    m_SamplingInfo.m_iCommonNo = m_iCommonNo;
    m_SamplingInfo.m_sPlcDevice = m_sPlcDevice;
    m_SamplingInfo.m_iSmpCycle = m_iSamplingCycle;
    m_SamplingInfo.m_iSmpTimeSelected = m_iTimeSelected;
    m_SamplingInfo.m_iSmpBuff = m_iSamplingTime;
    m_SamplingInfo.m_iFormProcess = m_iFormProcess;
}

// Writes what the dialog left in m_SamplingInfo, not the channel members. The axis names and
// counts go along, since the item axes count the axes of m_AxisTable. The graph ranges are not
// written here.
void CAmpSampleSheet::SaveConditions() {
    const CKvtIniAccessor ini(kLauncherSettings);
    ini.WriteString(kCountSection, kAxisNamesKey, framework::JoinAxisNames(AxisNamesOf(m_AxisTable)));
    ini.WriteInt(kCountSection, "SrvAxisCount", m_AxisTable.m_nNcAxisCount);
    ini.WriteInt(kCountSection, "PLCAxisCount", m_AxisTable.m_nPlcAxisCount);
    ini.WriteInt(kCountSection, "SPAxisCount", m_AxisTable.m_nSpindleCount);
    // Every channel that has an item keeps its conversion, matched by its
    // channel number rather than its place in the list.
    for (int i = 0; i < m_SamplingInfo.m_aryItems.GetSize(); ++i) {
        const measure::CSampItemInfo item = m_SamplingInfo.m_aryItems.GetAt(i);
        const int c = item.m_iChannel;
        // A number outside the channels would index past m_iUnitConv and make up a key no channel
        // reads. A channel without an item keeps its earlier values in the file.
        if (c < 0 || c >= kMaxChannels) continue;
        ini.WriteInt(kConditionSection, ChannelKey("SmpChkCH", c), item.m_iCheck);
        ini.WriteInt(kConditionSection, ChannelKey("SmpAxisCH", c), item.m_iAxis);
        ini.WriteInt(kConditionSection, ChannelKey("SmpDataCH", c), item.m_iDataType);
        ini.WriteInt(kConditionSection, ChannelKey("CnvUnitNoCH", c), m_SamplingInfo.m_iUnitConv[c]);
    }
    ini.WriteInt(kConditionSection, "SamplingCycle", m_SamplingInfo.m_iSmpCycle);
    ini.WriteInt(kConditionSection, "SampTrgStart", m_SamplingInfo.m_iStartTrigger);
    ini.WriteInt(kConditionSection, "SampTrgEnd", m_SamplingInfo.m_iEndTrigger);
    ini.WriteInt(kConditionSection, "SampCommonNo", m_SamplingInfo.m_iCommonNo);
    ini.WriteString(kConditionSection, "SampPlcDevice", m_SamplingInfo.m_sPlcDevice);
    ini.WriteInt(kConditionSection, "SampTimeSelect", m_SamplingInfo.m_iSmpTimeSelected);
    ini.WriteInt(kConditionSection, "SampTime", m_SamplingInfo.m_iSmpBuff);
    ini.WriteInt(kConditionSection, "SampFormProcess", m_SamplingInfo.m_iFormProcess);
}

// The program is loaded first, so a failure returns before the execution page has been given
// anything.
bool CAmpSampleSheet::PrepareMeasurement() {
    measure::CMesProgramData program;
    if (measure::LoadMeasurementProgram(kItemSection, m_sProgramPath, program) == 0) return false;
    // Shared by the measurement and the page, so the page can still read the waves when the run
    // has ended.
    auto result = std::make_shared<CTimeSeriesResult>();
    auto measurement = std::make_unique<CAmpSampleMeasurement>(result);
    measurement->SetDrawGraph(&framework::PluginFrame().GetDrawGraph());
    measurement->SetShowGraph(m_iShowGraph);
    measurement->SetShowWarningDialog(m_iShowWarningDialog);
    measurement->SetFontHeight(m_iFontHeight);
    measurement->SetDroopReturnWidth(m_dDroopReturnWidth);

    int systems[kMaxChannels], axes[kMaxChannels], codes[kMaxChannels], items[kMaxChannels];
    int checked = 0;
    const framework::CKVTIF& kvtif = framework::Kvtif();
    for (int i = 0; i < kMaxChannels; ++i) {
        // A slot stays at -1 when its item is unchecked or the list is shorter than the channel
        // count.
        systems[i] = axes[i] = codes[i] = items[i] = -1;
        if (i >= m_SamplingInfo.m_aryItems.GetSize()) continue;
        const measure::CSampItemInfo item = m_SamplingInfo.m_aryItems.GetAt(i);
        if (item.m_iCheck != 1) continue;
        kvtif.ConvertSerialAxisToSystemAxis(item.m_iAxis, &systems[i], &axes[i]);
        codes[i] = item.m_iDataType;
        // The item's own channel number is passed on, as its place in the list need not be the
        // same.
        items[i] = item.m_iChannel;
        ++checked;
    }
    measurement->SetTargets(systems, axes, codes, checked, items);
    measurement->SetTwoTargetFlags(m_SamplingInfo.m_iTwoTarget);
    measurement->SetCnvUnitTypes(m_SamplingInfo.m_iUnitConv);
    measurement->SetTestProgramPath(m_sProgramPath);
    measurement->SetStartTrigger(m_SamplingInfo.m_iStartTrigger);
    measurement->SetEndTrigger(m_SamplingInfo.m_iEndTrigger);
    measurement->SetCommonNo(m_SamplingInfo.m_iCommonNo);
    measurement->SetPlcDevice(m_SamplingInfo.m_sPlcDevice);
    measurement->SetSamplingCycle(m_SamplingInfo.m_iSmpCycle);
    measurement->SetSamplingTimeSetting(m_SamplingInfo.m_iSmpBuff);
    measurement->SetFormProcess(m_SamplingInfo.m_iFormProcess);
    m_SamplingInfo.m_dPrgSmpTime = program.GetSmpTime(program.m_sProgram);
    // A negative time means the program gives no usable length, and the measurement is then left
    // without one. Zero is passed on.
    if (m_SamplingInfo.m_dPrgSmpTime >= 0.0) measurement->SetSamplingLength(m_SamplingInfo.m_dPrgSmpTime);
    measurement->SetInch(m_iNcInch);
    for (int c = 0; c < kMaxChannels; ++c) {
        measurement->SetChannelRange(c, &m_dRanges[c][0], &m_dRanges[c][1], &m_dRanges[c][2], &m_dRanges[c][3]);
    }
    // The measurement is moved away here and the local pointer is empty afterwards, so each setter
    // has to be called above this line.
    m_ExecutePage.SetJob(std::move(measurement), result, m_iShowGraph);
    // The page needs the triggers as well, to label them for the operator.
    m_ExecutePage.SetTriggers(m_SamplingInfo.m_iStartTrigger, m_SamplingInfo.m_iEndTrigger,
                              m_SamplingInfo.m_iCommonNo, m_SamplingInfo.m_sPlcDevice);
    m_ExecutePage.SetFormProcess(m_SamplingInfo.m_iFormProcess);
    return true;
}

INT_PTR CAmpSampleSheet::RunModal() {
    // The main window hears of the plug-in's end however the flow ends.
    struct PostEnd {
        // Being the first local object, it is destroyed last: the message is posted on each
        // return, after the dialog is gone.
        ~PostEnd() { PostMessage(framework::GetMainWindow(), framework::Messages().measureProgramEnd, 0, 0); }
    } postEnd;
    if (Initialize() == 0) {
        AfxMessageBox(framework::LoadText(framework::IDS_NC_LINK_FAILED), MB_ICONSTOP);
        return kLoopEnded;
    }
    if (CheckNc() != 0) return kStopped;
    RebuildConditions();
    // Drops a request left from an earlier call.
    m_iRemeasure = 0;
    // One dialog serves all passes. It is set up once with the addresses of the axis table and the
    // conditions, which belong to the sheet and outlive it.
    CMesCondSetDlg dialog;
    if (dialog.Init(&m_AxisTable, &m_SamplingInfo, m_iNcInch) == 0) return kStopped;
    do {
        int zero = 0;
        // StopMeasurement leaves this flag at 1; it has to be cleared before the next pass.
        framework::Kvtif().SetMesCanceledFlg(&zero);
        if (dialog.DoModal() != IDOK) {
            // Sent rather than posted, so the main window has dealt with the cancel before the end
            // message is queued.
            SendMessage(framework::GetMainWindow(), framework::Messages().measureCanceled, 0, 0);
            return kStopped;
        }
        SaveConditions();
        if (!PrepareMeasurement()) {
            // Back to the launcher, which builds the program again.
            SendMessage(framework::GetMainWindow(), framework::Messages().measureCanceled, 0, 0);
            return kStopped;
        }
        framework::Kvtif().PreparedDispData();
        // The end page is removed after a success: each pass starts with both.
        if (GetPageCount() < 2) AddPage(&m_EndPage);
        // The result is not used. The execution page sets the request to 0 when it opens, so
        // another pass needs a request made during this one, by the back button or by a failed
        // run.
        DoModal();
    } while (m_iRemeasure == 1);
    return kLoopEnded;
}

}  // namespace ampsample
