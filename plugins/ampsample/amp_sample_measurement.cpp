/*
 * Runs one time-series measurement on the NC and turns the raw samples into display units. The
 * setters collect the settings; Execute checks them, refuses a start that could not trigger the
 * sampling, samples through a CTimeSeriesRunProgram, reports failures in message boxes and, once
 * samples are there, fills the shared CTimeSeriesResult. The item index kept with each channel
 * selects its entry in the two-signal flags and the unit types. The cycle, flags, unit types,
 * droop width and all channel ranges must be set before Execute, or the check refuses the
 * measurement. A cancel can arrive through the library's flag or through the page's, so both are
 * consulted.
 */
#include "plugins/ampsample/amp_sample_measurement.h"

#include <cmath>
#include <cstdlib>

#include "platform/message_box.h"
#include "plugin_framework/kvt_ini_accessor.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/nc_info.h"
#include "plugin_framework/run_page.h"
#include "plugin_framework/run_program.h"
#include "plugin_framework/strings.h"
#include "plugin_libs/measurement/execute_status_page.h"
#include "plugin_libs/measurement/mes_measurement.h"
#include "plugin_libs/measurement/mes_run_program.h"
#include "plugin_libs/measurement/samp_item_info.h"
#include "plugin_libs/measurement/strings.h"
#include "plugin_libs/measurement/time_series_run_program.h"
#include "plugins/ampsample/strings.h"

namespace ampsample {

namespace {

constexpr char kName[] = "AmpSampleMeasurement";
constexpr char kLauncherSettings[] = "ProbeHub.ini";
constexpr char kLauncherItemSection[] = "TimeSeries_Pre";
// Lies below kUnused, so the parameter check rejects it in any channel, while -1 passes from the
// second channel on.
constexpr int kNotSet = -2;
constexpr int kUnused = -1;
constexpr double kMaxDroopReturnWidth = 100000.0;
constexpr double kMinDroopReturnWidth = 0.001;
constexpr int kMaxCycleMultiple = 255;

// What the NC interface library answers when the NC refuses the signals.
constexpr int kControlSignalRefused = 0x300021;
// The cast yields the negative int with the same bits, the form in which Execute compares it with
// the int result of the run.
constexpr int kNcRunning = static_cast<int>(0x80051003u);

constexpr double kMetresToMm = 1000.0;
constexpr double kMetresToInch = 39.37007874015748;
constexpr double kMetresToUm = 1000000.0;
constexpr double kMetresToTenThousandthInch = 39370.078740157485;
constexpr double kMmToInch = 0.03937007874015748;
constexpr double kDegreesPerTurn = 360.0;
constexpr double kSecondsPerMinute = 60.0;

bool is_speed(int code) { return code == measure::kDataSpeedFeedback || code == measure::kDataSpeedCommand; }
bool is_position(int code) {
    return code == measure::kDataPositionFeedback || code == measure::kDataPositionCommand;
}

// The value starts at 1, which is neutral as factor and as divisor: if the call leaves it
// untouched, the parameter does not change the scaling.
int servo_parameter(int system, int axis, const char* name) {
    int value = 1;
    framework::Kvtif().ServoGetParameter(system, axis, name, &value);
    return value;
}

}  // namespace

// The local static is initialised once even if two threads come first together. The measurement
// only reads the flag, so it must be back at 0 before a run that is to deliver a result.
std::atomic<int>& PageCancelFlag() {
    static std::atomic<int> flag{0};
    return flag;
}

// The factor 125/9 is in microseconds and the last division makes milliseconds: code 0 gives about
// 0.0139 ms, code 3 gives 8 x 13.89 us = 0.1111 ms.
double BaseCycleMs(int baseCode) { return std::pow(2.0, baseCode) * 125.0 / 9.0 / 1000.0; }

// Comparing end with text separates an answer without a number, which gives -1, from a genuine 0,
// which is a usable exponent.
int ReadBaseCycleCode() {
    char text[64] = {};
    if (framework::Kvtif().NcGetInformation("MCP_CYCLE", text, 0) != 0) return -1;
    char* end = nullptr;
    const long code = std::strtol(text, &end, 10);
    return end != text ? static_cast<int>(code) : -1;
}

CAmpSampleMeasurement::CAmpSampleMeasurement(std::shared_ptr<CTimeSeriesResult> result)
    : m_pResult(std::move(result)) {
    for (int c = 0; c < measure::kMaxChannels; ++c) {
        m_iTargetAxisNum[c] = m_iTargetSystemNum[c] = m_iTarget[c] = m_iItemIndex[c] = kNotSet;
    }
}

CAmpSampleMeasurement::~CAmpSampleMeasurement() = default;

// The parameter pack makes this a template whose body is known only here, so calls belong in this
// source file. The arguments go into a printf-style format and must match its specifiers.
void CAmpSampleMeasurement::LogFinding(const char* format, auto... args) {
    CString line;
    line.Format(format, args...);
    Write(line);
}

void CAmpSampleMeasurement::DebugBox(const char* text) const {
    if (m_nShowWarningDialog == 1) AfxMessageBox(CString(kName) + " : " + text);
}

// All four arrays are read up to kMaxChannels whatever the count, so each needs that many entries.
// Used entries are packed to the front: with entries 0 and 2 used and 1 all negative, they become
// channels 0 and 1. The count should equal the number of entries kept, because sampling and
// conversion run up to it.
int CAmpSampleMeasurement::SetTargets(const int* systems, const int* axes, const int* dataCodes, int count,
                                      const int* items) {
    if (count < 1 || systems == nullptr || axes == nullptr || dataCodes == nullptr || items == nullptr) return 0;
    m_iChannelCount = count;
    int kept = 0;
    for (int c = 0; c < measure::kMaxChannels; ++c) {
        // Only an entry with all three values negative is dropped; a partly filled one is kept and
        // left to the parameter check.
        if (systems[c] < 0 && axes[c] < 0 && dataCodes[c] < 0) continue;
        m_iTargetSystemNum[kept] = systems[c];
        m_iTargetAxisNum[kept] = axes[c];
        m_iTarget[kept] = dataCodes[c];
        // The caller's item number moves along with the entry, so flags and unit types are still
        // found after the packing.
        m_iItemIndex[kept] = items[c];
        ++kept;
    }
    for (int c = kept; c < measure::kMaxChannels; ++c) {
        m_iTargetSystemNum[c] = m_iTargetAxisNum[c] = m_iTarget[c] = m_iItemIndex[c] = kUnused;
    }
    return 1;
}

int CAmpSampleMeasurement::SetTwoTargetFlags(const int* flags) {
    if (flags == nullptr) return 0;
    // Only the pointer is kept: the array must live until BuildResult has read it, and needs an
    // entry for each item number below kMaxChannels.
    m_pTwoTargetFlag = flags;
    return 1;
}

int CAmpSampleMeasurement::SetCnvUnitTypes(const int* numbers) {
    if (numbers == nullptr) return 0;
    // Kept as a pointer too; ConvertChannel reads it by item number, so the array must outlive the
    // conversion.
    m_pCnvUnitType = numbers;
    return 1;
}

int CAmpSampleMeasurement::SetSamplingTimeSetting(int index) {
    m_iSmpBuff = index;
    return 1;
}

int CAmpSampleMeasurement::SetFormProcess(int form) {
    m_iSampFormPrc = form;
    return 1;
}

int CAmpSampleMeasurement::SetStartTrigger(int trigger) {
    m_iStartTrigger = trigger;
    return 1;
}

int CAmpSampleMeasurement::SetEndTrigger(int trigger) {
    m_iEndTrigger = trigger;
    return 1;
}

int CAmpSampleMeasurement::SetCommonNo(int number) {
    m_iCommonNo = number;
    return 1;
}

int CAmpSampleMeasurement::SetPlcDevice(const char* device) {
    m_sPlcDevice = device != nullptr ? device : "";
    return 1;
}

int CAmpSampleMeasurement::SetSamplingLength(const double& seconds) {
    if (seconds < 0.0) return 0;
    m_dSamplingLength = seconds;
    return 1;
}

int CAmpSampleMeasurement::SetDroopReturnWidth(double width) {
    // Written as a negated range test so that a NaN, for which both comparisons are false, is
    // refused as well.
    if (!(width >= kMinDroopReturnWidth && width <= kMaxDroopReturnWidth)) return 0;
    m_dDroopReturnWidth = width;
    return 1;
}

// A multiple out of range leaves the earlier cycle in place, whereas an unreadable base period
// resets it. With base code 3 and a multiple of 8 the cycle is 0.1111 x 8 = 0.8889 ms.
int CAmpSampleMeasurement::SetSamplingCycle(int multiple) {
    if (multiple < 1 || multiple > kMaxCycleMultiple) return 0;
    m_iCycleMultiple = multiple;
    m_iBaseCode = ReadBaseCycleCode();
    // Without the NC's base period the time row would be wrong: the cycle
    // stays unset and the parameter check refuses the measurement.
    if (m_iBaseCode < 0) {
        m_dSmpCycle = -1.0;
        return 0;
    }
    m_dSmpCycle = BaseCycleMs(m_iBaseCode) * multiple;
    return 1;
}

// Replaces the list rather than adding to it, as SampleData runs only the first entry.
int CAmpSampleMeasurement::SetTestProgramPath(const char* path) {
    if (path == nullptr || *path == '\0') return 0;
    m_saTestProgramPath.RemoveAll();
    m_saTestProgramPath.Add(CString(path));
    return 1;
}

int CAmpSampleMeasurement::SetInch(int inch) {
    m_iInch = inch;
    return 1;
}

// Stores the pointers, not the limits. Each axis is compared only when both of its ends are given,
// and equal ends pass; a missing pointer is accepted here but makes CheckParameters fail. A
// refused call keeps the former range.
int CAmpSampleMeasurement::SetChannelRange(int channel, double* xMax, double* xMin, double* yMax, double* yMin) {
    if (channel < 0 || channel >= measure::kMaxChannels) return 0;
    if ((xMax != nullptr && xMin != nullptr && *xMin > *xMax) || (yMax != nullptr && yMin != nullptr && *yMin > *yMax))
        return 0;
    m_Ranges[channel] = Range{xMax, xMin, yMax, yMin};
    return 1;
}

// Goes on after a finding so that the log shows further ones from the same attempt. Besides
// checking, it may replace the sampling length, so it has to run before SampleData.
int CAmpSampleMeasurement::CheckParameters() {
    int valid = measure::CheckDrawingAndProgram(*this, m_nShowGraph, m_pDrawGraph, m_nFontHeight, m_saTestProgramPath);
    if (m_iChannelCount > 0) {
        // Goes through all slots, not just the used ones; those that SetTargets filled with -1
        // pass from the second on.
        for (int c = 0; c < measure::kMaxChannels; ++c) {
            // The first channel must be set; the others may be unused (-1).
            const int lowest = c == 0 ? 0 : kUnused;
            if (m_iTargetAxisNum[c] < lowest) {
                LogFinding("m_iTargetAxisNum[%d] = %d\n", c, m_iTargetAxisNum[c]);
                valid = 0;
            }
            if (m_iTargetSystemNum[c] < lowest) {
                LogFinding("m_iTargetSystemNum[%d] = %d\n", c, m_iTargetSystemNum[c]);
                valid = 0;
            }
            if (m_iTarget[c] < lowest) {
                LogFinding("m_iTarget[%d] = %d\n", c, m_iTarget[c]);
                valid = 0;
            }
        }
    }
    if (m_dSmpCycle < 0.0) {
        LogFinding("m_dSmpCycle = %lf\n", m_dSmpCycle);
        valid = 0;
    }
    if (m_iSmpBuff < 0) {
        LogFinding("m_iSmpBuff = %d\n", m_iSmpBuff);
        valid = 0;
    }
    if (m_iSampFormPrc < 0) {
        LogFinding("m_iSampFormPrc = %d\n", m_iSampFormPrc);
        valid = 0;
    }
    // A program that is not sent has no length of its own to go by.
    int sendProgram = 0;
    const framework::CKvtIniAccessor settings(kLauncherSettings);
    // A zero from the call and a zero as the value both count as a program that is not sent, and
    // the length given to SetSamplingLength is then overwritten.
    if (settings.GetInt(kLauncherItemSection, "SendPrg", sendProgram) == 0 || sendProgram == 0) {
        m_dSamplingLength = measure::kUnsentProgramSeconds;
    }
    if (m_pTwoTargetFlag == nullptr) {
        LogFinding("m_pTwoTargetFlag = NULL\n");
        valid = 0;
    }
    if (m_pCnvUnitType == nullptr) {
        LogFinding("m_pCnvUnitType = NULL\n");
        valid = 0;
    }
    if (m_dDroopReturnWidth <= 0.0 || m_dDroopReturnWidth > kMaxDroopReturnWidth) {
        LogFinding("m_dDroopReturnWidth <= 0.000  ||  m_dDroopReturnWidth > 100000.000\n");
        valid = 0;
    }
    // The four range pointers are required for every slot, including channels that are not used.
    for (int c = 0; c < measure::kMaxChannels; ++c) {
        const Range& r = m_Ranges[c];
        if (r.xMax == nullptr) LogFinding("m_pdCh%dMaxX = NULL\n", c);
        if (r.yMax == nullptr) LogFinding("m_pdCh%dMaxY = NULL\n", c);
        if (r.xMin == nullptr) LogFinding("m_pdCh%dMinX = NULL\n", c);
        if (r.xMax == nullptr || r.yMax == nullptr || r.xMin == nullptr || r.yMin == nullptr) valid = 0;
    }
    return valid;
}

// Returns 0 for a finished and for a cancelled series, -1 when the runner refuses the targets or
// the PLC device, and otherwise the first nonzero code of a call. Nothing is asked of the NC
// interface here before the runner has its settings.
int CAmpSampleMeasurement::SampleData() {
    framework::CKVTIF& kvtif = framework::Kvtif();
    const int count = m_iChannelCount;
    std::vector<int> systems(m_iTargetSystemNum, m_iTargetSystemNum + count);
    std::vector<int> axes(m_iTargetAxisNum, m_iTargetAxisNum + count);
    std::vector<int> codes(m_iTarget, m_iTarget + count);
    const std::vector<int> flags(static_cast<std::size_t>(count), 1);

    measure::CTimeSeriesRunProgram run;
    if (run.SetTargets(count, systems.data(), axes.data(), codes.data(), flags.data()) == 0) return -1;
    run.SetSamplingLength(m_dSamplingLength);
    run.SetSamplingMode(1);
    run.SetDebugMessages(m_nShowWarningDialog);
    run.SetProgramPath(m_saTestProgramPath.GetAt(0));
    run.SetStartTrigger(m_iStartTrigger);
    run.SetEndTrigger(m_iEndTrigger);
    run.SetCommonNo(m_iCommonNo);
    if (run.SetPlcDevice(m_sPlcDevice) == 0) return -1;
    run.SetSamplingCycle(m_dSmpCycle);
    run.SetSamplingTimeSetting(m_iSmpBuff);
    run.SetFormProcess(m_iSampFormPrc);

    if (const int r = kvtif.ResetSmpCounter(); r != 0) return r;
    int remeasure = 0;
    // Each pass clears the remeasurement flag first, so another pass follows only if the flag was
    // set during this one; a leftover 1 would repeat the run again.
    do {
        int zero = 0;
        if (const int r = kvtif.SetRemeasurementFlg(&zero); r != 0) return r;
        if (const int r = run.Run(measure::kItemTimeSeries); r != 0) return r;
        if (const int r = kvtif.GetRemeasurementFlg(&remeasure); r != 0) return r;
        if (const int r = kvtif.GetMesCanceledFlg(&m_iCancelled); r != 0) return r;
        // Leaves before the data is fetched, so a cancelled run does not touch the raw matrix or
        // the sample count.
        if (m_iCancelled == 1) return 0;
    } while (remeasure == 1);

    if (const int r = run.GetData(m_mtxRawData); r != 0) return r;
    // The cancel flag is read once more because a cancel can arrive during the fetch. The count is
    // taken over only when the flag could be read and is not 1.
    if (kvtif.GetMesCanceledFlg(&m_iCancelled) == 0 && m_iCancelled != 1) m_iSampleCount = run.GetSampleCount();
    return 0;
}

// Row 0 of the result is the time row and row c + 1 belongs to channel c. If channel 0 is a pair
// and channel 1 is not, result row 1 is raw row 1 minus raw row 2, and result row 2 is raw row 3.
void CAmpSampleMeasurement::BuildResult() {
    CTimeSeriesResult& out = *m_pResult;
    const int columns = m_mtxRawData.Col();
    out.data.ReNew(m_iChannelCount + 1, columns);
    // Zeroed first because the copy below stops when the raw rows run out; channels beyond that
    // point stay at zero.
    for (int r = 0; r <= m_iChannelCount; ++r)
        for (int i = 0; i < columns; ++i) out.data[r][i] = 0.0;
    for (int i = 0; i < columns; ++i) out.data[0][i] = m_mtxRawData[0][i];
    // A channel that is the difference of two signals takes two raw rows.
    int raw = 1;
    for (int c = 0; c < m_iChannelCount && raw < m_mtxRawData.Row(); ++c) {
        const int item = m_iItemIndex[c];
        // The range test protects the flag lookup; a channel with an item number outside it counts
        // as a single signal.
        const bool pair = item >= 0 && item < measure::kMaxChannels && m_pTwoTargetFlag[item] == 1;
        for (int i = 0; i < columns; ++i) {
            out.data[c + 1][i] = m_mtxRawData[raw][i];
            if (pair && raw + 1 < m_mtxRawData.Row()) out.data[c + 1][i] -= m_mtxRawData[raw + 1][i];
        }
        raw += pair ? 2 : 1;
    }
    for (int c = 0; c < m_iChannelCount; ++c) {
        // Converted after the subtraction, so a pair is scaled once, as a difference.
        ConvertChannel(out.data, c);
        out.droop[c] = m_iTarget[c] == measure::kDataPositionDroop;
    }
    out.channels = m_iChannelCount;
    out.samples = m_iSampleCount;
    out.cycleMultiple = m_iCycleMultiple;
    out.baseCode = m_iBaseCode;
}

// Speeds, positions and droop each have their own scaling; a row with any other signal code keeps
// its raw values. The direction flag is passed on for positions and droop, while speeds get 0 in
// its place.
void CAmpSampleMeasurement::ConvertChannel(CMatrix& rows, int c) const {
    framework::CKVTIF& kvtif = framework::Kvtif();
    int system = m_iTargetSystemNum[c];
    int axis = m_iTargetAxisNum[c];
    const int row = c + 1;
    const int item = m_iItemIndex[c];
    const int conversion = item >= 0 && item < measure::kMaxChannels ? m_pCnvUnitType[item] : 0;
    int negate = 0;
    // System and axis are passed by pointer, so local copies are used and the stored targets stay
    // as set. The calls below work with whatever the copies hold afterwards.
    kvtif.IsCounterClockwise(&system, &axis, &negate);
    const int code = m_iTarget[c];
    if (is_speed(code)) {
        if (conversion == measure::kUnitSpeedRevPerMin) return;
        const int pit = servo_parameter(system, axis, "PIT");
        const int pc1 = servo_parameter(system, axis, "PC1");
        const int pc2 = servo_parameter(system, axis, "PC2");
        int linear = 0;
        kvtif.IsLinearMotor(system, axis, &linear);
        int serial = 0;
        char state[64] = {};
        // Taken as a spindle when any of three steps says so: no serial axis number, no state
        // answer, or a nonzero state. The order matters, since the state query needs the serial
        // number from the first step.
        const bool spindle = kvtif.ConvertSystemAxisToSerialAxis(system, axis, &serial) != 0 ||
                             kvtif.NcGetInformation("SP_AXIS_STATE_INC_SERIALAXIS", state, serial) != 0 ||
                             std::atoi(state) != 0;
        if (spindle) {
            // Turns become degrees: 10 rev/min gives 3600 degrees per minute.
            rows.Mul(row, kDegreesPerTurn, 0);
        } else if (linear == 1) {
            rows.Mul(row, pc1 * kSecondsPerMinute, 0);
            rows.Div(row, pc2);
        } else {
            // With PC1 = 1, PIT = 10 and PC2 = 2, a raw speed of 1000 becomes 1000 x 10 / 2 =
            // 5000.
            rows.Mul(row, static_cast<double>(pc1 * pit), 0);
            rows.Div(row, pc2);
        }
        // Applied on top of the scaling above, and only if both the inch setting and the channel's
        // unit ask for it: 1000 becomes 39.37.
        if (m_iInch == 1 && conversion == measure::kUnitSpeedInchPerMin) rows.Mul(row, kMmToInch, 0);
    } else if (is_position(code)) {
        // Rotary positions keep the factor 1000 even with the inch setting. For a linear one,
        // 0.0254 becomes 1 inch or 25.4 mm.
        const bool inch = conversion != measure::kUnitPositionRotary && m_iInch == 1;
        rows.Mul(row, inch ? kMetresToInch : kMetresToMm, negate);
    } else if (code == measure::kDataPositionDroop) {
        const bool metric = conversion == measure::kUnitDroopRotary || m_iInch != 1;
        // The time row, row 0, is handed over together with the droop row and the return width.
        rows.DroopReturn(row, 0, m_dDroopReturnWidth, metric ? kMetresToUm : kMetresToTenThousandthInch, negate);
    }
}

int CAmpSampleMeasurement::ProgramSystem() const {
    int system = -1, axis = -1;
    const int moved = measure::ReadLauncherDigitsKey(kLauncherItemSection, "Axis1");
    if (framework::Kvtif().ConvertSerialAxisToSystemAxis(moved, &system, &axis) != 0) return -1;
    return system;
}

// Refuses only a proven mismatch; whatever cannot be read lets the run go on. With two part
// systems and the program in system 0, a first channel in system 1 is refused, while one in system
// 2 passes because it lies behind the part systems.
bool CAmpSampleMeasurement::RunCanStartSampling() {
    // Only the launcher's own program is known to run where its axis lies; a
    // program of the operator's runs wherever the operator starts it.
    if (m_iStartTrigger != measure::kTriggerCycle || !measure::LauncherSendsProgram(kLauncherItemSection)) return true;
    const int programSystem = ProgramSystem();
    // The NC starts a series with the run of its first signal's part system.
    const int channelSystem = m_iTargetSystemNum[0];
    if (programSystem < 0 || channelSystem < 0 || channelSystem == programSystem) return true;
    // PLC axes and spindles count as systems of their own after the part
    // systems: a start of any part system starts their sampling.
    char count[32] = {};
    if (framework::Kvtif().NcGetInformation("SYSNUM_SERVO", count, 0) != 0) return true;
    const int partSystems = std::atoi(count);
    if (programSystem >= partSystems || channelSystem >= partSystems) return true;
    CString why;
    // Systems count from 0 inside and from 1 in the message, hence the + 1.
    why.Format(framework::LoadText(IDS_CHANNELS_ON_OTHER_SYSTEM).GetString(), programSystem + 1, channelSystem + 1,
               programSystem + 1);
    const CString text = framework::LoadText(IDS_SAMPLING_NOT_STARTED) + "\n" + why;
    Write(text + "\n");
    AfxMessageBox(text, MB_ICONEXCLAMATION);
    return false;
}

// The added reason depends on the start trigger; with the manual trigger the general sentence
// stands alone.
void CAmpSampleMeasurement::ReportNothingSampled() {
    CString text = framework::LoadText(IDS_NOTHING_SAMPLED);
    if (m_iStartTrigger == measure::kTriggerCycle) {
        text += "\n" + framework::LoadText(IDS_RUN_START_NOT_SEEN);
    } else if (m_iStartTrigger != measure::kTriggerManual) {
        text += "\n" + framework::LoadText(IDS_NO_START_TRIGGER);
    }
    Write(text + "\n");
    AfxMessageBox(text, MB_ICONEXCLAMATION);
}

void CAmpSampleMeasurement::ReportStoppedRun() {
    // The series' part system is that of its first channel, where the run's
    // state is followed.
    CString text = framework::LoadText(measure::IDS_STOPPED);
    const CString reason = framework::NcAlarmReason(m_iTargetSystemNum[0]);
    if (!reason.IsEmpty()) text += "\n" + reason;
    Write(text + "\n");
    // Put on the page before the box opens, so the page already shows the reason while the box
    // waits for the user.
    framework::ShowOnRunPage(text);
    AfxMessageBox(text, MB_ICONSTOP);
}

// The order of the tests decides what the user sees: a cancel comes before every error box, a
// silent NC before the single error codes, and an empty series last. Each early return leaves the
// shared result as it was.
int CAmpSampleMeasurement::Execute() {
    framework::CKVTIF& kvtif = framework::Kvtif();
    DebugBox("Check DLL Function Pointer and Parameters.");
    Write("\n<AmpSampleMeasurement>\n");
    if (CheckParameters() == 0) {
        Write("Ilegal parameter\n");
        return kAmpBadParameters;
    }
    if (!RunCanStartSampling()) return kAmpRunCannotStartSampling;
    DebugBox("Click OK and press Cycle Start button.");
    const int r = SampleData();
    // Read again here because SampleData can return on an error before it reaches its own reading.
    // The outcome is kept, as the error boxes further down appear only if this call succeeded.
    const int cancelRead = kvtif.GetMesCanceledFlg(&m_iCancelled);
    if ((cancelRead == 0 && m_iCancelled == 1) || PageCancelFlag().load() == 1) return r;
    if (framework::IsNcIfReady() && measure::NcStoppedAnswering(r)) {
        // The page says it too, rather than the connection error the
        // library posted when its call went unanswered.
        framework::ShowOnRunPage(measure::NcStoppedAnsweringStatus());
        AfxMessageBox(measure::NcStoppedAnsweringMessage(), MB_ICONSTOP);
        // The NC stopped answering: whatever the run said, it did not succeed.
        return r != 0 ? r : kAmpTimedOut;
    }
    // The runner refused the run before the NC was asked, and told why.
    if (r == measure::kMesBadSettings) return r;
    if (cancelRead == 0) {
        if (r != 0) {
            if (r == measure::kRunEmergencyStop || r == measure::kRunReset) {
                ReportStoppedRun();
                return r;
            }
            // The communication error is the fallback for codes that have no text of their own
            // below.
            UINT text = framework::IDS_NC_COMMUNICATION_ERROR;
            if (r == measure::kRunNoProgramArea)
                text = framework::IDS_NO_PROGRAM_AREA;
            else if (r == kControlSignalRefused) text = IDS_CONTROL_SIGNAL;
            else if (r == kNcRunning) text = IDS_NC_RUNNING;
            AfxMessageBox(framework::LoadText(text), MB_ICONSTOP);
            return r;
        }
        // Starts at 1, so the confirmation is requested only if the call actually delivers a 0.
        int released = 1;
        kvtif.GetReleaseTranFlg(&released);
        if (released == 0) framework::ConfirmReleaseTransfer();
    }
    // Tested a second time because the user may have cancelled while the steps above were running.
    if (PageCancelFlag().load() == 1) return r;
    // A run without samples still returns its own code, which can be 0, so the caller cannot tell
    // from the code alone that a result was built.
    if (m_iSampleCount < 1) {
        if (cancelRead == 0) ReportNothingSampled();
        return r;
    }
    BuildResult();
    if (m_nShowGraph == 1) DebugBox("Draw Graph.");
    DebugBox("Done.");
    Write("\n</AmpSampleMeasurement>\n");
    return r;
}

}  // namespace ampsample
