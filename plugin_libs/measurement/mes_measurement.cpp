// plugin_libs/measurement/mes_measurement.cpp
#include "plugin_libs/measurement/mes_measurement.h"

#include <cstdarg>

#include "platform/message_box.h"
#include "plugin_framework/kvt_ini_accessor.h"
#include "plugin_framework/strings.h"
#include "plugin_libs/measurement/mes_run_program.h"
#include "plugin_libs/measurement/mes_sampling_info.h"

namespace measure {

namespace {

// Takes a measurement from its settings to the drawn graph: Run checks the parameters, has a
// CMesRunProgram sample the program's run, then calls the derived class's Evaluate and, with
// graphs on, DrawResult. The setters fill fields that start out negative, so a target or cycle
// that was never set shows up as a finding in the check. CheckParameters may also replace the
// sampling time and makes sure there is a program path, so SampleData must come after it.
constexpr char kLauncherSettings[] = "ProbeHub.ini";

}  // namespace

CMesMeasurement::CMesMeasurement(const char* name, int item) : m_sName(name), m_iItem(item) {}

CMesMeasurement::~CMesMeasurement() = default;

int CMesMeasurement::SetTestProgramPath(const char* path) {
    if (path == nullptr || *path == '\0') return 0;
    // The list is emptied first, so it holds just the latest path, the one SampleData reads at
    // index 0; a refused path leaves the earlier one in place.
    m_saTestProgramPath.RemoveAll();
    m_saTestProgramPath.Add(CString(path));
    return 1;
}

int CMesMeasurement::SetSamplingLength(const double& seconds) {
    // The negated comparison refuses NaN as well as zero and negative lengths.
    if (!(seconds > 0.0)) return 0;
    m_dSmpTime = seconds;
    return 1;
}

int CMesMeasurement::SetSamplingCycle(int n) {
    if (n < kFewestCycles || n > kMostCycles) return 0;
    m_dSmpCycle = n * kBaseSamplingPeriodMs;
    return 1;
}

int CMesMeasurement::SetTargets(const int* systems, const int* axes, const int* dataCodes) {
    if (systems == nullptr || axes == nullptr || dataCodes == nullptr) return 0;
    // All values are checked before the first is stored, so a refusal leaves the earlier targets
    // whole rather than half replaced.
    for (int i = 0; i < kTargets; ++i) {
        if (systems[i] < 0 || axes[i] < 0 || dataCodes[i] < 0) return 0;
    }
    for (int i = 0; i < kTargets; ++i) {
        m_iTargetSystemNum[i] = systems[i];
        m_iTargetAxisNum[i] = axes[i];
        m_iDataType[i] = dataCodes[i];
    }
    return 1;
}

int CMesMeasurement::CheckPointersSet(std::initializer_list<NamedPointer> pointers) {
    int valid = 1;
    for (const NamedPointer& p : pointers) {
        if (p.pointer == nullptr) {
            LogFinding("%s = NULL\n", p.name);
            // The loop goes on after a null pointer, so the log names all that are unset in one
            // pass.
            valid = 0;
        }
    }
    return valid;
}

void CMesMeasurement::LogFinding(const char* format, ...) {
    va_list args;
    va_start(args, format);
    CString line;
    line.FormatV(format, args);
    va_end(args);
    Write(line);
}

void CMesMeasurement::DebugBox(const char* step) const {
    if (m_nShowWarningDialog == 1) AfxMessageBox(m_sName + " : " + step);
}

int CheckDrawingAndProgram(framework::CWriteTuningLog& log, int showGraph, const CDrawGraph* graphs, int fontHeight,
                           const CStringArray& programs) {
    int valid = 1;
    CString line;
    if (showGraph == 1 && graphs == nullptr) {
        log.Write("m_pDrawGraph = NULL\n");
        valid = 0;
    }
    if (showGraph == 1 && fontHeight <= 0) {
        line.Format("m_iFontHeight = %d\n", fontHeight);
        log.Write(line);
        valid = 0;
    }
    if (programs.GetSize() < 1) {
        line.Format("m_saTestProgramPath.GetSize = %d\n", static_cast<int>(programs.GetSize()));
        log.Write(line);
        valid = 0;
    }
    return valid;
}

int CMesMeasurement::CheckParameters() {
    int valid = CheckDrawingAndProgram(*this, m_nShowGraph, m_pDrawGraph, m_nFontHeight, m_saTestProgramPath);
    // SetTargets fills entries 0 and 1; a class whose TargetCount is 3 or 4 must fill the rest
    // itself, or their default of -1 is reported here.
    for (int i = 0; i < TargetCount(); ++i) {
        if (m_iTargetAxisNum[i] < 0) {
            LogFinding("m_iTargetAxisNum[%d] = %d\n", i, m_iTargetAxisNum[i]);
            valid = 0;
        }
        if (m_iTargetSystemNum[i] < 0) {
            LogFinding("m_iTargetSystemNum[%d] = %d\n", i, m_iTargetSystemNum[i]);
            valid = 0;
        }
    }
    if (m_dSmpCycle < 0.0 || (RefusesZeroCycle() && m_dSmpCycle == 0.0)) {
        LogFinding("m_dSmpCycle = %lf\n", m_dSmpCycle);
        valid = 0;
    }
    // A program that is not sent has no sampling time of its own to go by.
    int sendProgram = 0;
    const framework::CKvtIniAccessor settings(kLauncherSettings);
    if (settings.GetInt(MeasurementSection(m_iItem), "SendPrg", sendProgram) == 0 || sendProgram == 0) {
        // This overrides what SetSamplingLength stored: a length of 30.0 becomes 10.0 when SendPrg
        // is missing or 0.
        m_dSmpTime = kUnsentProgramSeconds;
    } else if (m_dSmpTime < 0.0) {
        LogFinding("m_dSmpTime = %lf\n", m_dSmpTime);
        valid = 0;
    }
    // Runs even after earlier findings, so the log also gets the measurement's own.
    if (CheckOwnParameters() == 0) valid = 0;
    return valid;
}

int CMesMeasurement::SampleData() {
    const int count = TargetCount();
    const int flags[kMostTargets] = {1, 1, 1, 1};
    CMesRunProgram run;
    run.SetTargets(count, m_iTargetSystemNum, m_iTargetAxisNum, m_iDataType, flags);
    run.SetSamplingCycle(m_dSmpCycle);
    run.SetSamplingMode(1);
    run.SetDebugMessages(m_nShowWarningDialog);
    // GetAt(0) relies on CheckParameters having refused an empty path list.
    run.SetProgramPath(m_saTestProgramPath.GetAt(0));
    run.SetSamplingLength(m_dSmpTime);
    return MapSamplingResult(SampleMeasurement(run, m_iItem, m_mtxRawData));
}

int CMesMeasurement::Run() {
    DebugBox("Check DLL Function Pointer and Parameters.");
    Write("\n<" + m_sName + ">\n");
    if (CheckParameters() == 0) {
        Write("Ilegal parameter\n");
        return kMesBadSettings;
    }
    DebugBox("Click OK and press Cycle Start button.");
    if (const int result = SampleData(); result != 0) {
        // The code has passed MapSamplingResult by now, so a class that renames kRunNoProgramArea
        // gets no message here.
        if (result == kRunNoProgramArea)
            AfxMessageBox(framework::LoadText(framework::IDS_NO_PROGRAM_AREA), MB_ICONSTOP);
        return result;
    }
    if (const int result = Evaluate(); result != 0) return result;
    if (m_nShowGraph == 1) {
        DebugBox("Draw Graph.");
        DrawResult();
    }
    DebugBox("Done.");
    Write("\n</" + m_sName + ">\n");
    return 0;
}

}  // namespace measure
