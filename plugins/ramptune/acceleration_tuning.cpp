// plugins/ramptune/acceleration_tuning.cpp
#include "plugins/ramptune/acceleration_tuning.h"

#include <cmath>

#include "graph/text_info.h"
#include "platform/message_box.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/strings.h"
#include "plugin_libs/position_loop_result/result_drawing.h"

namespace ramptune {

namespace {

using framework::Kvtif;

// The signals sampled on the axis, in row order after the time row.
constexpr int kSampledSignals = 3;
// The order sets the rows of m_mtxData: with the time in row 0, speed is row 1, current row 2 and
// droop row 3. Moving an entry here means changing kCurrentRow as well.
constexpr int kSignalCodes[kSampledSignals] = {80, 1, 34};  // speed fb, current command, droop
constexpr int kCurrentRow = 2;
constexpr double kPercent = 0.01;
constexpr double kLeastPercent = 1.0;
constexpr double kMostShare = 1.0;
// No time constant is written below 1 ms: 0 would switch the filter off.
constexpr double kLeastTimeConstant = 1.0;
constexpr int kNcInt32 = 3;
constexpr int kNcNameSize = 64;

bool Is01(int v) { return v == 0 || v == 1; }

// A switch of 0 or 1 into `kept`: 1, or 0 with nothing kept.
int KeepSwitch(int on, int& kept) {
    if (!Is01(on)) return 0;
    kept = on;
    return 1;
}

// A percentage of at least kLeastPercent into `share` as a fraction: 1, or 0
// with nothing kept.
int KeepShare(double percent, double& share) {
    // Written as a negation so that a value that is not a number is refused too. 80 is kept as 0.8
    // and 0.5 is refused. There is no upper bound here; CheckParameter refuses a share above 1
    // where it is used.
    if (!(percent >= kLeastPercent)) return 0;
    share = percent * kPercent;
    return 1;
}

}  // namespace

CAccelerationTuning::CAccelerationTuning() = default;
CAccelerationTuning::~CAccelerationTuning() = default;

// --- setters ------------------------------------------------------------------

int CAccelerationTuning::SetCurrentLimit(double limit) {
    if (!(limit > 0)) return 0;
    m_dCurrentLimit = limit;
    return 1;
}

int CAccelerationTuning::SetFeedMode(int mode) { return KeepSwitch(mode, m_iFeedMode); }

int CAccelerationTuning::SetComplementMode(int mode) { return KeepSwitch(mode, m_iComplementMode); }

int CAccelerationTuning::SetTarget(int system, int axis) {
    if (system < 0 || axis < 0) return 0;
    m_iTargetSystemNum = system;
    m_iTargetAxisNum = axis;
    return 1;
}

int CAccelerationTuning::SetTimeConst1TuningParameters(int parameter1, int parameter2) {
    if (parameter1 <= 0 || parameter2 <= 0) return 0;
    m_iTimeConst1TuningParameter1 = parameter1;
    m_iTimeConst1TuningParameter2 = parameter2;
    return 1;
}

int CAccelerationTuning::SetAdjustBasis(int basis) { return KeepSwitch(basis, m_iAdjustBasis); }

int CAccelerationTuning::SetFixedCurrentPercent(double percent) { return KeepShare(percent, m_dFixedShare); }

int CAccelerationTuning::SetTargetCurrentPercent(double percent) { return KeepShare(percent, m_dTargetShare); }

int CAccelerationTuning::SetTimeConst2Setting(int on) { return KeepSwitch(on, m_iTimeConst2Setting); }

int CAccelerationTuning::SetTimeConst2Percent(double percent) { return KeepShare(percent, m_dTimeConst2Share); }

// Takes any value; whether the factor is positive is tested in CheckParameter, before the
// procedure uses it.
int CAccelerationTuning::SetTimeConstCoe(double coe) {
    TimeConstCoe = coe;
    return 1;
}

int CAccelerationTuning::SetDroopReturn(int on) {
    m_iDroopReturn = on;
    return 1;
}

int CAccelerationTuning::SetDroopReturnWidth(double width) {
    if (!placegain::IsDroopReturnWidth(width)) return 0;
    m_dDroopReturnWidth = width;
    return 1;
}

int CAccelerationTuning::SetTestPrograms(const CStringArray& programs, const double* lengths) {
    return m_Programs.Set(programs, lengths);
}

// --- NC parameters of the mode ------------------------------------------------

CString CAccelerationTuning::ModeParameterName(const char* item) const {
    // The stage and the feed go into the name, so one procedure serves all four modes and reaches
    // only the parameters of its own.
    return placegain::AccelParameterName(m_iComplementMode, m_iFeedMode, item);
}

int CAccelerationTuning::ReadModeParameter(const char* item, double& value) {
    int raw = 0;
    const int r = Kvtif().NcGetParameter(m_iTargetSystemNum, m_iTargetAxisNum, ModeParameterName(item).GetString(),
                                         &raw, kNcInt32);
    // On a failed read the variable keeps its former value.
    if (r == 0) value = raw;
    return r;
}

// The member keeps its fraction until the next read: 39.375 goes to the NC as 39, and the next
// phase starts from 39 because it reads the parameters again.
int CAccelerationTuning::WriteModeParameter(const char* item, double value) {
    const int raw = static_cast<int>(value);  // written truncated towards zero
    return Kvtif().NcSetParameter(m_iTargetSystemNum, m_iTargetAxisNum, ModeParameterName(item).GetString(), &raw,
                                  kNcInt32);
}

int CAccelerationTuning::ReadModeParameters(bool logFailure) {
    const struct {
        const char* item;
        double* value;
        const char* error;
    } reads[] = {{"MAX_SPEED", &m_dMaxSpeed, "NCGet Error MaxSpeed:%d\n"},
                 {"TIME_CONST1", &m_dTimeConst1, "NCGet Error TimeConstant1:%d\n"},
                 {"TIME_CONST2", &m_dTimeConst2, "NCGet Error TimeConstant2:%d\n"}};
    // Stops at the first failure, so the entries after it keep their earlier values. The logged
    // number is the value held from before, not the result code, which goes to the caller.
    for (const auto& read : reads) {
        if (const int r = ReadModeParameter(read.item, *read.value); r != 0) {
            if (logFailure) WriteFormat(read.error, static_cast<int>(*read.value));
            return r;
        }
    }
    return 0;
}

double CAccelerationTuning::SCurveTimeConst2() const {
    // Uses the first time constant as it stands now, so callers must change that one first. With a
    // share of 0.5, 60 gives 30, while 1 gives 0.5 and is raised to 1.
    const double tc2 = m_dTimeConst2Share * m_dTimeConst1;
    return tc2 > kLeastTimeConstant ? tc2 : kLeastTimeConstant;
}

int CAccelerationTuning::Confirm() const {
    // With the dialog switched off every change counts as confirmed. Cancelling returns a result
    // other than 0, which the phases and Run pass on, and so ends the tuning.
    if (m_nShowWarningDialog != 1) return 0;
    CString text;
    text.Format("TimeConstatn1 : %d\nTimeConstant2 : %d", static_cast<int>(m_dTimeConst1),
                static_cast<int>(m_dTimeConst2));
    return AfxMessageBox(text.GetString(), MB_OKCANCEL) == IDOK ? 0 : kResultConfirmationCancelled;
}

int CAccelerationTuning::WriteTimeConstants(const char* tc1Error, const char* tc2Error) {
    // If the first write fails the second is not tried. With the S-curve setting off, the second
    // time constant on the NC stays untouched.
    if (const int r = WriteModeParameter("TIME_CONST1", m_dTimeConst1); r != 0) {
        WriteFormat(tc1Error, static_cast<int>(m_dTimeConst1));
        return r;
    }
    if (m_iTimeConst2Setting == 1) {
        if (const int r = WriteModeParameter("TIME_CONST2", m_dTimeConst2); r != 0) {
            WriteFormat(tc2Error, static_cast<int>(m_dTimeConst2));
            return r;
        }
    }
    return 0;
}

void CAccelerationTuning::LogMaxCurrent() {
    WriteFormat("MaxCurrent:%f TimeConstatn1:%d TimeConstant2:%d\n", MaxCurrent(), static_cast<int>(m_dTimeConst1),
        static_cast<int>(m_dTimeConst2));
}

double CAccelerationTuning::MaxCurrent() const {
    // Without a current row or without samples the peak is 0, which Measure turns into a failed
    // measurement.
    if (m_mtxData.Row() <= kCurrentRow || m_mtxData.Col() == 0) return 0;
    return m_mtxData.GetFabsMax(kCurrentRow);
}

double CAccelerationTuning::DecreaseShare() const {
    // Any basis other than 0 picks the target share, even one that was never set; CheckParameter
    // therefore tests the basis before it looks at the share.
    return m_iAdjustBasis != 0 ? m_dTargetShare : m_dFixedShare;
}

// --- the procedure --------------------------------------------------------------

int CAccelerationTuning::CheckParameter() {
    // Goes on after a failure, so that the log names all bad settings of a run and not just the
    // first one.
    int ok = 1;
    auto fail = [&](const CString& line) {
        Write(line.GetString());
        ok = 0;
    };
    CString line;
    if (m_nShowGraph == 1 && m_pDrawGraph == nullptr) fail("m_pDrawGraph=NULL, m_bShowGraph=TRUE\n");
    if (m_nShowGraph == 1 && m_nFontHeight <= 0) {
        line.Format("m_iFontHeight=%d, m_bShowGraph=TRUE\n", m_nFontHeight);
        fail(line);
    }
    if (m_iTargetSystemNum < 0) {
        line.Format("m_iTargetSystemNum=%d\n", m_iTargetSystemNum);
        fail(line);
    }
    if (m_iTargetAxisNum < 0) {
        line.Format("m_iTargetAxisNum=%d\n", m_iTargetAxisNum);
        fail(line);
    }
    if (!(m_dCurrentLimit > 0)) {
        line.Format("m_dCurrentLimit=%d\n", static_cast<int>(m_dCurrentLimit));
        fail(line);
    }
    if (m_iTimeConst1TuningParameter1 <= 0) {
        line.Format("m_iTimeConst1TuningParameter1=%d\n", m_iTimeConst1TuningParameter1);
        fail(line);
    }
    if (m_iTimeConst1TuningParameter2 <= 0) {
        line.Format("m_iTimeConst1TuningParameter2=%d\n", m_iTimeConst1TuningParameter2);
        fail(line);
    }
    // A basis left unset, a share of none or of more than the limit, or a
    // factor that is not positive divides by zero or never ends the
    // decrease phase.
    if (!Is01(m_iAdjustBasis)) {
        line.Format("m_iAdjustBasis=%d\n", m_iAdjustBasis);
        fail(line);
    }
    const double share = DecreaseShare();
    // The share must lie above 0 and at most at 1, which is the whole current limit. It is judged
    // only with a valid basis, because otherwise it is not known which share will be used.
    if (Is01(m_iAdjustBasis) && !(share > 0 && share <= kMostShare)) {
        line.Format("CurrentShare=%f\n", share);
        fail(line);
    }
    if (!Is01(m_iTimeConst2Setting) || (m_iTimeConst2Setting == 1 && !(m_dTimeConst2Share > 0))) {
        line.Format("m_iTimeConst2Setting=%d TimeConst2Share=%f\n", m_iTimeConst2Setting, m_dTimeConst2Share);
        fail(line);
    }
    if (!(TimeConstCoe > 0)) {
        line.Format("TimeConstCoe=%f\n", TimeConstCoe);
        fail(line);
    }
    if (m_bSettingsRefused) fail("a setting was refused\n");
    // A measuring program whose length was not read would sample for none
    // (or for another program's).
    if (!m_Programs.HasSamplingLength()) {
        // Entry 1 is the length of the measuring program; entry 0 belongs to the positioning
        // program.
        line.Format("m_dSmpTime=%f\n", m_Programs.length[1]);
        fail(line);
    }
    if (m_dDroopReturnWidth <= 0 || m_dDroopReturnWidth > placegain::kMaxDroopReturnWidth) {
        Write("m_dDroopReturnWidth <= 0.000  ||  m_dDroopReturnWidth > 100000.000\n");
        return 0;
    }
    return ok;
}

int CAccelerationTuning::Measure(int firstRun) {
    int systems[kSampledSignals], axes[kSampledSignals], codes[kSampledSignals], flags[kSampledSignals];
    for (int i = 0; i < kSampledSignals; ++i) {
        // All signals come from the tuned axis, and only the code differs from one entry to the
        // next.
        systems[i] = m_iTargetSystemNum;
        axes[i] = m_iTargetAxisNum;
        codes[i] = kSignalCodes[i];
        flags[i] = 1;
    }
    if (const int r = placegain::RunAxisPrograms(placegain::AxisSignals{systems, axes, codes, flags, kSampledSignals},
                                                 m_Programs, m_nShowWarningDialog, firstRun != 0, m_mtxData);
        r != 0)
        return r;
    // A record without any current did not measure the acceleration.
    if (!(MaxCurrent() > 0)) {
        // Without this stop a peak of 0 would lie under every limit, and the decrease phase would
        // end as if the axis had been tuned.
        Write("MaxCurrent:0 no motion measured\n");
        return kResultMeasurementFailed;
    }
    return 0;
}

int CAccelerationTuning::MeasureStep(int firstRun) {
    // Only the missing program area gets a message box of its own here; other failures go back to
    // the caller without one.
    const int r = Measure(firstRun);
    if (r == kResultNoProgramArea)
        AfxMessageBox(framework::LoadText(framework::IDS_NO_PROGRAM_AREA).GetString(), MB_OK | MB_ICONERROR);
    return r;
}

// Checks the settings, reads the mode's parameters, then measures and corrects in turns. Each
// phase judges the latest record and writes new time constants only if it is not done, so the next
// measurement runs with them. With the time constant as basis only the decrease phase runs; with
// the target current a rough step and, if needed, the increase phase come before it. The first
// result other than 0 ends the run.
int CAccelerationTuning::Run() {
    Write("\n<AccelerationTuning>\n");
    WriteFormat("ComplementMode:%d FeedMode:%d TimeConst1CurrentPercent::%f\n", m_iComplementMode, m_iFeedMode,
        DecreaseShare());
    if (m_iTimeConst2Setting == 1) WriteFormat("TimeConst2Percent::%f\n", m_dTimeConst2Share);
    if (CheckParameter() == 0) {
        Write("Ilegal parameter\n");
        return kResultBadSettings;
    }
    if (const int r = ReadModeParameters(false); r != 0) return r;
    // The decrease phase stops at the largest time constant the NC takes.
    char ncName[kNcNameSize] = {};
    int lower = 0, attribute = 0;
    if (const int r = Kvtif().NcGetAccelerationTargetName(m_iComplementMode, m_iFeedMode, "TIME_CONSTANT1", ncName);
        r != 0)
        return r;
    // Only the upper limit is used later; the lower one and the attribute are read because the
    // call delivers them.
    if (const int r = Kvtif().NcGetLimit(ncName, &lower, &m_iTimeConst1Maximum, &attribute); r != 0) return r;
    m_bMeasured = false;

    if (m_iAdjustBasis == kBasisTargetCurrentFixed) {
        if (const int r = MeasureStep(1); r != 0) return r;
        m_bMeasured = true;
        // Kept from the record made with the original time constants, since it decides below
        // whether the increase phase is needed at all.
        const double firstPeak = MaxCurrent();
        m_strPhaseName = "RoughTuningPhase";
        if (m_nShowGraph == 1) DrawResult();
        Write("<RoughTuningPhase>\n");
        if (const int r = RoughTuningPhase(); r != 0) return r;
        Write("</RoughTuningPhase>\n");
        Write("<PreciseIncreaseTuningPhase>\n");
        // With a limit of 200 and a share of 0.8 the target is 160. A first peak of 120 leaves
        // room, so the time constant is shortened step by step; a first peak of 180 was already
        // too high, and the decrease phase does the rest.
        if (firstPeak < m_dTargetShare * m_dCurrentLimit) {
            for (int done = 0; done == 0;) {
                if (const int r = MeasureStep(0); r != 0) return r;
                m_strPhaseName = "PreciseIncreaseTuningPhase";
                // Drawn before the phase changes the members, so the time constants in the text
                // are those the record was made with.
                if (m_nShowGraph == 1) DrawResult();
                if (const int r = PreciseIncreaseTuningPhase(done); r != 0) return r;
            }
        }
        Write("</PreciseIncreaseTuningPhase>\n");
    }

    Write("<PreciseDecreaseTuningPhase>\n");
    // Runs for either basis. It is done only when a fresh record stays within the limit, so values
    // written by the rough or the increase phase are always measured before the run succeeds.
    for (int done = 0; done == 0;) {
        // The first-run flag is 1 only if this run has not measured yet, which is the case when
        // the target-current branch was skipped.
        if (const int r = MeasureStep(m_bMeasured ? 0 : 1); r != 0) return r;
        m_bMeasured = true;
        m_strPhaseName = "PreciseDecreaseTuningPhase";
        if (m_nShowGraph == 1) DrawResult();
        if (const int r = PreciseDecreaseTuningPhase(done); r != 0) return r;
    }
    Write("</PreciseDecreaseTuningPhase>\n");
    Write("</AccelerationTuning>\n");
    return 0;
}

int CAccelerationTuning::RoughTuningPhase() {
    const double peak = MaxCurrent();
    if (const int r = ReadModeParameters(true); r != 0) return r;
    // Takes the peak current as inversely proportional to the time constant. With 50 ms, a peak of
    // 120 and a target of 160 this gives 37.5, and the factor 1.05 makes it 39.375. A peak of 180
    // gives 56.25 and then 59.0625.
    const double d = m_dTimeConst1 * peak / (m_dTargetShare * m_dCurrentLimit);
    m_dTimeConst1 = TimeConstCoe * (d > 1 ? d : 1.0);
    // A factor below 1 must not take the filter off.
    if (m_dTimeConst1 < kLeastTimeConstant) m_dTimeConst1 = kLeastTimeConstant;
    if (const int r = WriteModeParameter("TIME_CONST1", m_dTimeConst1); r != 0) {
        WriteFormat("NCSet Error TimeConstant1:%d\n", static_cast<int>(m_dTimeConst1));
        return r;
    }
    // Derived after the first time constant has its new value, so that the S-curve part keeps its
    // share of it.
    if (m_iTimeConst2Setting == 1) {
        m_dTimeConst2 = SCurveTimeConst2();
        if (const int r = WriteModeParameter("TIME_CONST2", m_dTimeConst2); r != 0) {
            WriteFormat("NCSet Error TimeConstant2:%d\n", static_cast<int>(m_dTimeConst2));
            return r;
        }
    }
    // Here the new values are already on the NC when the question is asked; the precise phases ask
    // before their regular writes.
    if (const int r = Confirm(); r != 0) return r;
    LogMaxCurrent();
    return 0;
}

int CAccelerationTuning::PreciseIncreaseTuningPhase(int& done) {
    if (const int r = ReadModeParameters(true); r != 0) return r;
    // Reaching the target exactly is enough. Nothing is written then, so the time constants that
    // gave this record stay.
    if (m_dTargetShare * m_dCurrentLimit <= MaxCurrent()) {
        LogMaxCurrent();
        done = 1;
        return 0;
    }
    // Each round takes off the first tuning parameter. From 39 with a step of 10 the values are
    // 29, 19 and 9; the next would be -1, so 1 is written and the phase ends there even if the
    // target was not reached.
    m_dTimeConst1 -= m_iTimeConst1TuningParameter1;
    if (m_dTimeConst1 < kLeastTimeConstant) {
        m_dTimeConst1 = kLeastTimeConstant;
        if (m_iTimeConst2Setting == 1) m_dTimeConst2 = kLeastTimeConstant;
        if (const int r = WriteTimeConstants("NCSetError TimeConstant1:%d\n", "NCSet Error TimeConstant2:%d\n"); r != 0)
            return r;
        LogMaxCurrent();
        // Ends without another measurement in this phase; the decrease phase measures the smallest
        // value next and lengthens it again if the current is too high.
        done = 1;
        return 0;
    }
    if (m_iTimeConst2Setting == 1) m_dTimeConst2 = SCurveTimeConst2();
    if (const int r = Confirm(); r != 0) return r;
    if (const int r = WriteTimeConstants("NCSetError TimeConstant1:%d\n", "NCSetError TimeConstant2:%d\n"); r != 0)
        return r;
    done = 0;
    LogMaxCurrent();
    return 0;
}

int CAccelerationTuning::PreciseDecreaseTuningPhase(int& done) {
    if (const int r = ReadModeParameters(true); r != 0) return r;
    // A peak equal to the limit passes. With a current limit of 200 and a share of 0.8, a peak of
    // 160 ends the phase and 165 lengthens the time constant by the second tuning parameter.
    if (DecreaseShare() * m_dCurrentLimit >= MaxCurrent()) {
        LogMaxCurrent();
        done = 1;
        return 0;
    }
    // Past the largest time constant the NC takes the current cannot be
    // brought under the limit.
    if (m_dTimeConst1 + m_iTimeConst1TuningParameter2 > m_iTimeConst1Maximum) {
        // Tested before the step is added, so no value above the maximum is written. With a
        // maximum of 500 and a step of 5, 495 may still go to 500, while 496 stops here and stays
        // on the NC.
        WriteFormat("TimeConstant1 at its maximum:%d\n", m_iTimeConst1Maximum);
        return kResultTimeConstantAtMaximum;
    }
    m_dTimeConst1 += m_iTimeConst1TuningParameter2;
    // Follows the lengthened first time constant; both are written together below, so the next
    // record shows the effect of the pair.
    if (m_iTimeConst2Setting == 1) m_dTimeConst2 = SCurveTimeConst2();
    if (const int r = Confirm(); r != 0) return r;
    if (const int r = WriteTimeConstants("NCSetError TimeConstant1:%d\n", "NCSetError TimeConstant2:%d\n"); r != 0)
        return r;
    done = 0;
    LogMaxCurrent();
    return 0;
}

// --- result drawing -------------------------------------------------------------

void CAccelerationTuning::BuildResultText(CTextInfo& text) const {
    text.SetLogFontHeight(m_nFontHeight);
    text.SetColor(RGB(0, 0, 0));
    // Systems and axes are counted from 0 inside and shown from 1.
    text.AddFMT("Target Sys. %d / Axis %d", m_iTargetSystemNum + 1, m_iTargetAxisNum + 1);
    text.AddSTR(" ");
    text.AddSTR(m_strPhaseName.GetString());
    text.AddSTR(" ");
    text.AddFMT("Max Current Original: %d", static_cast<int>(m_dCurrentLimit));
    // The limit in force for the chosen basis, so a peak above this number in the drawing means
    // that the decrease phase will go on.
    text.AddFMT("Max Current Limit: %d", static_cast<int>(DecreaseShare() * m_dCurrentLimit));
    text.AddFMT("Max Current: %d", static_cast<int>(MaxCurrent()));
    text.AddFMT("Max Speed: %d", static_cast<int>(m_dMaxSpeed));
    text.AddFMT("Time Constant1: %d", static_cast<int>(m_dTimeConst1));
    text.AddFMT("Time Constant2: %d", static_cast<int>(m_dTimeConst2));
}

void CAccelerationTuning::DrawResult() {
    if (m_pDrawGraph == nullptr) return;
    CTextInfo text;
    BuildResultText(text);
    CMatrix shown = m_mtxData;  // the drawing folds the droop row in place
    placegain::DrawResultGraphs(*m_pDrawGraph, shown, placegain::DroopScale{m_iDroopReturn, m_dDroopReturnWidth},
                                text, placegain::kCurrentCommandTitle);
}

}  // namespace ramptune
