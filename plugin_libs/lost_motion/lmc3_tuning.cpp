// plugin_libs/lost_motion/lmc3_tuning.cpp
#include "plugin_libs/lost_motion/lmc3_tuning.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "platform/message_box.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/run_program.h"
#include "plugin_framework/strings.h"

namespace backlash {

namespace {

constexpr std::size_t kLogLineSize = 256;

// The lost-motion type bits: type 2 in SSF1 bits 8 and 9, type 3 in SSF5
// bits 0 and 1; bit 1 of SSF5 switches type 3 on.
constexpr int kSsf1LostMotionOff = 0xFCFF;
constexpr int kSsf5LostMotionOff = 0xFFFC;
// Bit 1 is among the two bits the mask above clears, so WriteParameters can switch on again what
// ClearCompensationBits switched off.
constexpr int kSsf5Type3On = 0x0002;

constexpr int kCompensationOff = 0;
constexpr int kCompensationOn = 1;

// Sampled signals of each plane axis: position, speed, current.
constexpr int kSignalCodes[3] = {32, 16, 1};
constexpr int kSampledSignals = kPlaneAxes * 3;

// LMC1 offsets of the refinement passes around the fitted value.
constexpr int kRefinementOffsets[] = {0, +1, -1, +2, -2};

// The parameters a run may write, kept before its first write.
constexpr const char* kTouchedNames[] = {"SSF1", "SSF5", "LMC1", "LMCk", "LMCc", "TOF"};

// Number of trials after the first one at offset 0: level 3 gives 2 passes, so RefineLmc1 tries
// the offsets 0, +1 and -1. Levels outside 2 to 5 give 0, and Tune then skips the refinement. A
// result above 4 would index past the end of kRefinementOffsets.
int refinement_passes(int level) {
    switch (level) {
    case 2: return 1;
    case 3: return 2;
    case 4: return 3;
    case 5: return 4;
    default: return 0;
    }
}

double first_or_zero(const std::vector<double>& values) { return values.empty() ? 0.0 : values.front(); }

}  // namespace

CLmc3Tuning::CLmc3Tuning() = default;
CLmc3Tuning::~CLmc3Tuning() = default;

// --- setters --------------------------------------------------------------

int CLmc3Tuning::SetTargets(const int systems[kPlaneAxes], const int axes[kPlaneAxes]) {
    // Both axes are checked before either is stored, so a refused call leaves the earlier targets
    // whole.
    for (int k = 0; k < kPlaneAxes; ++k)
        if (systems[k] < 0 || axes[k] < 0) return 0;
    for (int k = 0; k < kPlaneAxes; ++k) {
        m_iTargetSystemNum[k] = systems[k];
        m_iTargetAxisNum[k] = axes[k];
    }
    return 1;
}

int CLmc3Tuning::SetTorqueOffsetFlags(const int flags[kPlaneAxes]) {
    for (int k = 0; k < kPlaneAxes; ++k) m_iTorqueOffset[k] = flags[k];
    return 1;
}

int CLmc3Tuning::SetExamAreaAngle(double degrees) {
    // Written as a negation so that a NaN is refused too. The angle is kept in radians: 90 degrees
    // become 0.25 * 2 * pi, about 1.571.
    if (!(degrees > 0)) return 0;
    m_dExamAreaAngle = degrees / 360.0 * 2.0 * std::numbers::pi;
    return 1;
}

int CLmc3Tuning::SetEfficiencyCheck(int check) {
    m_iEfficiencyCheck = check;
    return 1;
}

int CLmc3Tuning::SetMaxIterationNum(int count) {
    if (count <= 0) return 0;
    m_lMaxIterationNum = count;
    return 1;
}

int CLmc3Tuning::SetConvergenceTol(double tol) {
    if (!(tol > 0)) return 0;
    m_dConvergenceTol = tol;
    return 1;
}

int CLmc3Tuning::SetTestPrograms(const CStringArray& paths, const double lengths[kLmc3Programs]) {
    if (paths.GetSize() != kLmc3Programs) return 0;
    m_saTestProgramPath.RemoveAll();
    // MeasureCircles samples programs 1 and 3, so these two need a length above 0; programs 0 and
    // 2 are the start moves and may have none.
    if (!(lengths[1] > 0) || !(lengths[3] > 0)) return 0;
    for (int j = 0; j < kLmc3Programs; ++j) {
        m_saTestProgramPath.Add(paths[j]);
        m_dProgramLength[j] = lengths[j];
    }
    return 1;
}

int CLmc3Tuning::SetRadii(const std::vector<double>& circle1, const std::vector<double>& circle2) {
    m_Radii[0] = circle1;
    m_Radii[1] = circle2;
    // Signs are dropped and the value is divided by 1000: a radius of -50 is kept as 0.05. Run
    // multiplies by 1000 again to log it in mm.
    for (std::vector<double>& radii : m_Radii)
        for (double& r : radii) r = std::fabs(r) / 1000.0;
    return 1;
}

int CLmc3Tuning::SetFeeds(const std::vector<double>& circle1, const std::vector<double>& circle2) {
    m_Feeds[0] = circle1;
    m_Feeds[1] = circle2;
    return 1;
}

int CLmc3Tuning::SetTuningLevel(int level) {
    m_iTuningLevel = level;
    return 1;
}

// --- the run ----------------------------------------------------------------

int CLmc3Tuning::CheckParameter() {
    int ok = 1;
    char line[kLogLineSize];
    // fail logs and clears ok but does not return, so the checks that use it can report several
    // bad settings in one run.
    auto fail = [&](const char* format, auto... args) {
        std::snprintf(line, sizeof line, format, args...);
        Write(line);
        ok = 0;
    };
    if (m_nShowGraph == 1 && m_pDrawGraph == nullptr) fail("m_pDrawGraph = NULL\n");
    if (m_nShowGraph == 1 && m_nFontHeight <= 0) fail("m_iFontHeight = %d\n", m_nFontHeight);
    for (int k = 0; k < kPlaneAxes; ++k) {
        if (m_iTargetAxisNum[k] < 0) fail("m_iTargetAxisNum[%d] = %d\n", k, m_iTargetAxisNum[k]);
        if (m_iTargetSystemNum[k] < 0) fail("m_iTargetSystemNum[%d] = %d\n", k, m_iTargetSystemNum[k]);
    }
    if (m_saTestProgramPath.GetSize() != kLmc3Programs)
        fail("m_saTestProgramPath.GetSize = %d\n", static_cast<int>(m_saTestProgramPath.GetSize()));
    for (int j : {1, 3})
        if (!(m_dProgramLength[j] > 0)) fail("m_dProgramLength[%d] = %lf\n", j, m_dProgramLength[j]);
    // A circle needs its radius: an empty list cannot be checked "every radius above 0".
    for (const std::vector<double>& radii : m_Radii) {
        if (radii.empty()) return 0;
        for (double r : radii)
            if (!(r > 0)) return 0;
    }
    if (!(m_dExamAreaAngle > 0)) fail("m_dExamAreaAngle = %lf\n", m_dExamAreaAngle);
    if (m_lMaxIterationNum <= 0) fail("m_lMaxIterationNum = %d\n", m_lMaxIterationNum);
    if (!(m_dConvergenceTol > 0)) fail("m_dConvergenceTol = %lf\n", m_dConvergenceTol);
    return ok;
}

int CLmc3Tuning::SaveTouchedParameters() {
    for (int k = 0; k < kPlaneAxes; ++k) {
        // The list must start empty, since a second run of the same object would otherwise append
        // a second set of values, taken after the first run's writes, and the restore would put
        // both back in turn.
        m_Saved[k].clear();
        for (const char* name : kTouchedNames) {
            int value = 0;
            const int code = framework::Kvtif().ServoGetParameter(m_iTargetSystemNum[k], m_iTargetAxisNum[k], name, &value);
            if (code != 0) return code;
            m_Saved[k].push_back({name, value});
        }
    }
    return 0;
}

void CLmc3Tuning::RestoreTouchedParameters() {
    char line[kLogLineSize];
    for (int k = 0; k < kPlaneAxes; ++k) {
        const int s = m_iTargetSystemNum[k];
        const int a = m_iTargetAxisNum[k];
        for (const Touched& t : m_Saved[k]) {
            // An NC that does not answer the read would not take the write:
            // the wizard's restore waits for it and puts the value back.
            int now = 0;
            if (const int code = framework::Kvtif().ServoGetParameter(s, a, t.name, &now);
                code != 0 || now == t.value) {
                if (code != 0) {
                    std::snprintf(line, sizeof line, "Ax.%d: %s = %d not read (%d)\n", k + 1, t.name, t.value, code);
                    Write(line);
                }
                continue;
            }
            // A failed write is logged and the loop goes on, so one parameter that cannot be put
            // back does not keep the rest from being restored.
            if (const int code = framework::Kvtif().ServoSetParameter(s, a, t.name, t.value); code != 0) {
                std::snprintf(line, sizeof line, "Ax.%d: %s = %d not restored (%d)\n", k + 1, t.name, t.value, code);
                Write(line);
            }
        }
    }
}

int CLmc3Tuning::ClearCompensationBits() {
    for (int k = 0; k < kPlaneAxes; ++k) {
        const int s = m_iTargetSystemNum[k];
        const int a = m_iTargetAxisNum[k];
        int ssf1 = 0;
        int ssf5 = 0;
        if (const int code = framework::Kvtif().ServoGetParameter(s, a, "SSF1", &ssf1); code != 0) return code;
        if (const int code = framework::Kvtif().ServoGetParameter(s, a, "SSF5", &ssf5); code != 0) return code;
        // The masks clear the type bits and keep the rest of the low 16: 0x0312 in SSF1 becomes
        // 0x0012, and 0x0013 in SSF5 becomes 0x0010. Both parameters of an axis are read before
        // either is written, so a failed read leaves that axis unchanged.
        if (const int code = framework::Kvtif().ServoSetParameter(s, a, "SSF1", ssf1 & kSsf1LostMotionOff); code != 0)
            return code;
        if (const int code = framework::Kvtif().ServoSetParameter(s, a, "SSF5", ssf5 & kSsf5LostMotionOff); code != 0)
            return code;
    }
    return 0;
}

int CLmc3Tuning::MeasureCircles() {
    int systems[kSampledSignals], axes[kSampledSignals], codes[kSampledSignals], flags[kSampledSignals];
    for (int k = 0; k < kPlaneAxes; ++k) {
        // Entries 0 to 2 are position, speed and current of the first axis, 3 to 5 those of the
        // second. This order must match the rows IdentifyFriction reads, where the time row comes
        // first and shifts each signal down by one.
        for (int j = 0; j < 3; ++j) {
            systems[3 * k + j] = m_iTargetSystemNum[k];
            axes[3 * k + j] = m_iTargetAxisNum[k];
            codes[3 * k + j] = kSignalCodes[j];
            flags[3 * k + j] = 1;
        }
    }
    framework::CRunProgram runner;
    if (runner.SetTargets(kSampledSignals, systems, axes, codes, flags) == 0) return kBadData;
    if (runner.SetDebugMessages(m_nShowWarningDialog) == 0) return kBadData;
    for (int c = 0; c < kCircles; ++c) {
        for (int sampling : {0, 1}) {
            // Each circle is a pair, the start move with sampling off and then the circle with
            // sampling on: circle 0 uses programs 0 and 1, circle 1 uses 2 and 3. The data is
            // fetched once per circle, after its sampled run.
            const int program = 2 * c + sampling;
            if (runner.SetSamplingMode(sampling) == 0 ||
                runner.SetProgramPath(m_saTestProgramPath[program].GetString()) == 0)
                return framework::kRunBadSettings;
            // A start move without its own sampling time runs untimed.
            if (m_dProgramLength[program] > 0 && runner.SetSamplingLength(m_dProgramLength[program]) == 0)
                return framework::kRunBadSettings;
            if (const int code = runner.Run(); code != 0) return code;
        }
        if (const int code = runner.GetData(m_mRaw[c]); code != 0) return code;
    }
    return 0;
}

// Measures again without a new friction fit, so the refinement and the final check keep the
// identification that the model came from.
int CLmc3Tuning::MeasureAndProcess() {
    const int code = MeasureCircles();
    if (code == kProgramAreaFull)
        AfxMessageBox(framework::LoadText(framework::IDS_NO_PROGRAM_AREA).GetString(), MB_OK | MB_ICONERROR);
    if (code != 0) return code;
    return ProcessCircles();
}

int CLmc3Tuning::IdentifyAndProcess() {
    int code = MeasureCircles();
    if (code == kProgramAreaFull)
        AfxMessageBox(framework::LoadText(framework::IDS_NO_PROGRAM_AREA).GetString(), MB_OK | MB_ICONERROR);
    // Each step runs only while code is still 0, so the first error is the one returned. The peak
    // speeds come before the fit because IdentifyFriction picks the circle of each axis by them.
    if (code == 0) code = ComputePeakSpeeds();
    if (code == 0) code = m_Fit.IdentifyFriction(m_mRaw, m_dPeakSpeed);
    if (code == 0) code = ProcessCircles();
    return code;
}

int CLmc3Tuning::WriteParameters() {
    char line[kLogLineSize];
    for (int k = 0; k < kPlaneAxes; ++k) {
        const int s = m_iTargetSystemNum[k];
        const int a = m_iTargetAxisNum[k];
        const Lmc3Parameters& p = m_Result[k];
        int ssf5 = 0;
        if (const int code = framework::Kvtif().ServoGetParameter(s, a, "SSF5", &ssf5); code != 0) return code;
        // OR keeps the other bits of SSF5: 0x0010 becomes 0x0012. The write itself comes last,
        // after LMC1, LMCk, LMCc and TOF, so the first call does not switch type 3 on before its
        // values are in place.
        ssf5 |= kSsf5Type3On;
        for (const auto& [name, value] : {std::pair{"LMC1", p.LMC1}, std::pair{"LMCk", p.LMCk}, std::pair{"LMCc", p.LMCc}})
            if (const int code = framework::Kvtif().ServoSetParameter(s, a, name, value); code != 0) return code;
        std::snprintf(line, sizeof line, "Ax.%d: LMC1 = %d, LMCk = %d , LMCc = %d\n", k + 1, p.LMC1, p.LMCk, p.LMCc);
        Write(line);
        if (m_iTorqueOffset[k] == 1) {
            if (const int code = framework::Kvtif().ServoSetParameter(s, a, "TOF", p.TOF); code != 0) return code;
            std::snprintf(line, sizeof line, "Ax.%d: TOF = %d\n", k + 1, p.TOF);
            Write(line);
        }
        if (const int code = framework::Kvtif().ServoSetParameter(s, a, "SSF5", ssf5); code != 0) return code;
    }
    return 0;
}

int CLmc3Tuning::RefineLmc1() {
    char line[kLogLineSize];
    int base[kPlaneAxes];
    double best[kPlaneAxes] = {0.0, 0.0};
    // The offsets count from the fitted value, which must be copied because the loop overwrites
    // m_Result. With a base of 40 and two passes the trials are 40, 41 and 39; errors of 5, 4 and
    // 6 would keep 41.
    for (int k = 0; k < kPlaneAxes; ++k) base[k] = m_Result[k].LMC1;
    for (int p = 0; p <= m_iRefinementPasses; ++p) {
        int tried[kPlaneAxes];
        for (int k = 0; k < kPlaneAxes; ++k) {
            const int s = m_iTargetSystemNum[k];
            const int a = m_iTargetAxisNum[k];
            int lower = 0;
            int upper = 0;
            int attribute = 0;
            if (const int code = framework::Kvtif().ServoGetLimit(s, a, "LMC1", &lower, &upper, &attribute); code != 0)
                return code;
            // Near a limit the clamp can repeat a trial: with a base of 100 and an upper limit of
            // 100, offset +1 gives 100 again. tried holds the clamped value, so the stored result
            // is one that was really measured.
            int value = base[k] + kRefinementOffsets[p];
            if (value < lower) value = lower;
            if (value > upper) value = upper;
            if (const int code = framework::Kvtif().ServoSetParameter(s, a, "LMC1", value); code != 0) return code;
            tried[k] = value;
            std::snprintf(line, sizeof line, "Ax.%d: LMC1 = %d\n", k + 1, value);
            Write(line);
        }
        // One measurement serves both axes: each has its own new LMC1 in the servo by now, and
        // each is judged by its own error below.
        if (const int code = MeasureAndProcess(); code != 0) return code;
        if (m_nShowGraph == 1) DrawCircles(false);
        if (m_nShowWarningDialog == 1) AfxMessageBox("LMC3Tuning :Pause.", MB_OK);
        if (const int code = FindReversalWindows(false); code != 0) return code;
        for (int k = 0; k < kPlaneAxes; ++k) {
            const double error = QuadrantError(k);
            std::snprintf(line, sizeof line, "Ax.%d: Roundness = %e\n", k + 1, error);
            Write(line);
            // Pass 0 sets the mark; later ones must be strictly better, so a tie keeps the earlier
            // trial.
            if (p == 0 || error < best[k]) {
                best[k] = error;
                m_Result[k].LMC1 = tried[k];
            }
        }
    }
    // The servo still holds the last trial, which need not be the best one, so the kept values are
    // written once more.
    return WriteParameters();
}

int CLmc3Tuning::Tune() {
    if (const int code = IdentifyAndProcess(); code != 0) return code;
    if (m_nShowGraph == 1) DrawCircles(true);
    if (m_nShowWarningDialog == 1) AfxMessageBox("LMC3Tuning : Click OK to adjust parameters.", MB_OK);
    if (const int code = FindReversalWindows(true); code != 0) return code;
    double model[kPlaneAxes][kModelValues];
    if (const int code = m_Fit.SearchModel(model); code != 0) return code;
    for (int k = 0; k < kPlaneAxes; ++k) {
        const int code = CLmc3ModelFit::ConvertToParameters(m_iTargetSystemNum[k], m_iTargetAxisNum[k], model[k],
                                                            m_Fit.Identification(k).C, &m_Result[k]);
        if (code != 0) return code;
    }
    // The whole model must be in the servo before the refinement, because RefineLmc1 changes LMC1
    // alone in its trials and measures with LMCk, LMCc and type 3 already set.
    if (const int code = WriteParameters(); code != 0) return code;
    if (m_iRefinementPasses > 0) {
        if (const int code = RefineLmc1(); code != 0) return code;
    }
    // This last measurement changes no parameter, yet its failure still ends in the restore made
    // by Run.
    if (m_iEfficiencyCheck == 1) {
        if (const int code = MeasureAndProcess(); code != 0) return code;
    }
    if (m_nShowGraph == 1) DrawCircles(false);
    return 0;
}

int CLmc3Tuning::FailWithCompensationOn(int code) {
    // Once, without waiting: with the NC gone the library keeps what it
    // switched off, and the wizard's restore of the parameters puts it back
    // with them once the NC answers, or names it in its one box.
    if (const int r = framework::Kvtif().NcSetMachineCompensationStatus(kCompensationOn); r != 0)
        WriteFormat("NcSetMachineCompensationStatus(%d) not succeeded (%d): left to the restore\n", kCompensationOn, r);
    // The restore comes after the compensation switch and cannot change the result: the caller
    // gets the code of the failure that led here.
    RestoreTouchedParameters();
    return code;
}

int CLmc3Tuning::Run() {
    char line[kLogLineSize];
    Write("\n<LMC3Tuning>\n");
    if (CheckParameter() == 0) {
        Write("Illegal parameter\n");
        return kBadSettings;
    }
    // Settings are handed over at the start of each run, so a setter called between runs takes
    // effect at the next one.
    m_iRefinementPasses = refinement_passes(m_iTuningLevel);
    m_Fit.SetMaxIterationNum(m_lMaxIterationNum);
    m_Fit.SetConvergenceTol(m_dConvergenceTol);
    for (int k = 0; k < kPlaneAxes; ++k) {
        std::snprintf(line, sizeof line, "Ax.%d: System = %d, Axis = %d\n", k + 1, m_iTargetSystemNum[k],
                      m_iTargetAxisNum[k]);
        Write(line);
    }
    for (int c = 0; c < kCircles; ++c) {
        std::snprintf(line, sizeof line, "F%d = %lf mm/min, R%d = %lf mm\n", c + 1, first_or_zero(m_Feeds[c]), c + 1,
                      first_or_zero(m_Radii[c]) * 1000.0);
        Write(line);
    }
    std::snprintf(line, sizeof line, "MaxEvalNum = %d, Tol= %le\n", m_lMaxIterationNum, m_dConvergenceTol);
    Write(line);
    if (m_nShowWarningDialog == 1) AfxMessageBox("LMC3Tuning : Click OK and press Cycle Start button.", MB_OK);

    // The values must be saved before ClearCompensationBits makes the first write. A failure here
    // has nothing to undo, so it returns at once.
    if (const int code = SaveTouchedParameters(); code != 0) return code;
    // Measured with a compensation still on, the fit would be wrong: a bit
    // that cannot be cleared ends the run.
    if (const int code = ClearCompensationBits(); code != 0) {
        RestoreTouchedParameters();
        return code;
    }
    if (const int code = framework::Kvtif().NcSetMachineCompensationStatus(kCompensationOff); code != 0) {
        // The library puts back what it had cleared; the status goes back on
        // all the same, as after every later failure.
        return FailWithCompensationOn(code);
    }
    // A failed tuning goes through the restore of the saved parameters; a successful one leaves
    // the new ones in the servo, and just the machine compensation is switched on again.
    if (const int code = Tune(); code != 0) return FailWithCompensationOn(code);
    if (m_nShowWarningDialog == 1) AfxMessageBox("LMC3Tuning :Done.", MB_OK);
    if (const int code = framework::Kvtif().NcSetMachineCompensationStatus(kCompensationOn); code != 0) return code;
    Write("\n</LMC3Tuning>\n");
    return 0;
}

}  // namespace backlash
