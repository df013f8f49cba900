// plugins/placegain/overshoot_tuning.cpp
#include "plugins/placegain/overshoot_tuning.h"

#include <algorithm>
#include <cmath>

#include "graph/text_info.h"
#include "platform/message_box.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/strings.h"
#include "plugin_libs/position_loop_result/axis_programs.h"
#include "plugins/placegain/strings.h"

namespace placegain {

namespace {

using framework::Kvtif;

// The signals sampled on the axis, in row order after the time row.
constexpr int kSampledSignals = 4;
// The evaluation reads droop from row 3 and speed command from row 4, and kCurrentRow is 2, so
// changing this order means changing those row numbers too.
constexpr int kSignalCodes[kSampledSignals] = {80, 81, 34, 17};  // speed fb, current fb, droop, speed cmd
constexpr int kCurrentRow = 2;
constexpr double kCurrentPeakQuestion = 90.0;  // % of the reference
constexpr double kMetresToMicrons = 1000000.0;
constexpr int kNcInt32 = 3;
constexpr int kNcDouble = 5;

bool Is01(int v) { return v == 0 || v == 1; }

void ShowText(UINT id, UINT icon) { AfxMessageBox(framework::LoadText(id).GetString(), MB_OK | icon); }

void ShowGain(UINT id, int pgn1) {
    CString text;
    text.Format(framework::LoadText(id).GetString(), pgn1);
    AfxMessageBox(text.GetString(), MB_OK | MB_ICONERROR);
}

}  // namespace

COvershootTuning::COvershootTuning() = default;
COvershootTuning::~COvershootTuning() = default;

// --- setters ------------------------------------------------------------------

int COvershootTuning::SetTarget(int system, int axis) {
    if (system < 0 || axis < 0) return 0;
    m_iTargetSystemNum = system;
    m_iTargetAxisNum = axis;
    return 1;
}

// A refused value leaves the earlier limit in place, unlike in the setters below that store first
// and then report.
int COvershootTuning::SetAccelerateOvershootLimit(const double& limit) {
    if (limit < 0) return 0;
    m_dAccelerateOvershootLimit = limit;
    return 1;
}

int COvershootTuning::SetDecelerateOvershootLimit(const double& limit) {
    if (limit < 0) return 0;
    m_dDecelerateOvershootLimit = limit;
    return 1;
}

int COvershootTuning::SetOvershootTolerance(const double& tolerance) {
    if (tolerance < 0) return 0;
    m_dOvershootTolerance = tolerance;
    return 1;
}

// The value is stored even when it is refused, so CheckParameter finds it again and stops Run.
int COvershootTuning::SetAdjustBasis(int basis) {
    m_iAdjustBasis = basis;
    return Is01(basis) ? 1 : 0;
}

int COvershootTuning::SetTimeConstant2Switch(int on) {
    m_bTimeConstant2 = on;
    return 1;
}

int COvershootTuning::SetEvaluationVariant(int variant) {
    m_iEvaluation = variant;
    return 1;
}

// Only the pointer is kept: the table must stay alive and unchanged while Run uses it.
// NextGainStep expects its entries in ascending order, and the count is set separately.
int COvershootTuning::SetGainTable(const double* table) {
    m_pGainTable = table;
    return 1;
}

int COvershootTuning::SetGainTableCount(int count) {
    m_iGainTableCount = count;
    return 1;
}

int COvershootTuning::SetDroopReturn(int on) {
    m_bDroopReturn = on;
    return 1;
}

// Stored even when negative. CheckParameter rejects it only when the gain is fixed and the time
// constant switch is on, the one case in which it is written.
int COvershootTuning::SetTimeConstant2Value(const double& ms) {
    m_dTimeConstant2 = ms;
    return ms < 0 ? 0 : 1;
}

int COvershootTuning::SetPosGainLimit(const double& limit) {
    m_dPosGainLimit = limit;
    return limit < 0 ? 0 : 1;
}

int COvershootTuning::SetPosGainMin(const double& minimum) {
    m_dPosGainMin = minimum;
    return minimum < 0 ? 0 : 1;
}

int COvershootTuning::SetPosGainMax(const double& maximum) {
    m_dPosGainMax = maximum;
    return maximum < 0 ? 0 : 1;
}

// Both values are tested before either is stored, so a refused call cannot leave a mixed pair.
int COvershootTuning::SetFeedMode(int interp, int feed) {
    if (!Is01(interp) || !Is01(feed)) return 0;
    m_iInterp = interp;
    m_iFeed = feed;
    return 1;
}

int COvershootTuning::SetCurrentReference(const double& reference) {
    // Written as a negated comparison so that NaN is refused along with zero and negative values;
    // the reference is later a divisor.
    if (!(reference > 0)) return 0;
    m_dCurrentReference = reference;
    return 1;
}

int COvershootTuning::SetDroopReturnWidth(double width) {
    if (!IsDroopReturnWidth(width)) return 0;
    m_dDroopReturnWidth = width;
    return 1;
}

int COvershootTuning::SetPrograms(const CStringArray& programs, const double* seconds) {
    return m_Programs.Set(programs, seconds);
}

// --- the procedure --------------------------------------------------------------

int COvershootTuning::CheckParameter() {
    // A failed test does not end the check, so the log lists all the bad settings found in one
    // run.
    int ok = 1;
    auto fail = [&](const CString& line) {
        Write(line.GetString());
        ok = 0;
    };
    CString line;
    if (m_nShowGraph != 0 && m_pDrawGraph == nullptr) fail("m_pDrawGraph = NULL\n");
    if (m_nShowGraph != 0 && m_nFontHeight <= 0) {
        line.Format("m_iFontHeight = %d\n", m_nFontHeight);
        fail(line);
    }
    if (m_iTargetSystemNum < 0) {
        line.Format("m_iTargetSystemNum = %d\n", m_iTargetSystemNum);
        fail(line);
    }
    if (m_iTargetAxisNum < 0) {
        line.Format("m_iTargetAxisNum = %d\n", m_iTargetAxisNum);
        fail(line);
    }
    if (m_dAccelerateOvershootLimit < 0) {
        line.Format("m_dAccelerateOvershootLimit = %lf\n", m_dAccelerateOvershootLimit);
        fail(line);
    }
    if (m_dDecelerateOvershootLimit < 0) {
        line.Format("m_dDecelerateOvershootLimit = %lf\n", m_dDecelerateOvershootLimit);
        fail(line);
    }
    if (m_dOvershootTolerance < 0) {
        line.Format("m_dOvershootTolerance = %lf\n", m_dOvershootTolerance);
        fail(line);
    }
    if (m_dDroopReturnWidth <= 0 || m_dDroopReturnWidth > kMaxDroopReturnWidth)
        fail("m_dDroopReturnWidth <= 0.000  ||  m_dDroopReturnWidth > 100000.000\n");
    // A measuring program whose length was not read would sample for none
    // (or for another program's).
    if (!m_Programs.HasSamplingLength()) {
        line.Format("m_dSmpTime = %lf\n", m_Programs.length[1]);
        fail(line);
    }
    // A step needs a basis to choose it, a table to step through and a
    // current to compare the peak with.
    if (!Is01(m_iAdjustBasis)) {
        line.Format("m_iAdjustBasis = %d\n", m_iAdjustBasis);
        fail(line);
    }
    if (m_pGainTable == nullptr || m_iGainTableCount <= 0) {
        line.Format("m_iGainTableCount = %d\n", m_iGainTableCount);
        fail(line);
    }
    if (!(m_dCurrentReference > 0)) {
        line.Format("m_dCurrentReference = %lf\n", m_dCurrentReference);
        fail(line);
    }
    // A limit below the lowest gain allowed would write a gain of 0 (no
    // position loop).
    if (m_iAdjustBasis == 1 && std::trunc(m_dPosGainLimit) < std::max(1.0, m_dPosGainMin)) {
        line.Format("m_dPosGainLimit = %lf\n", m_dPosGainLimit);
        fail(line);
    }
    if (m_iAdjustBasis == 0 && m_bTimeConstant2 != 0 && m_dTimeConstant2 < 0) {
        line.Format("m_dTimeConstant2 = %lf\n", m_dTimeConstant2);
        fail(line);
    }
    return ok;
}

// Stops at the first failing read, so after an error the members may mix new and earlier values.
int COvershootTuning::ReadGains() {
    if (const int r = Kvtif().ServoGetParameter(m_iTargetSystemNum, m_iTargetAxisNum, "PGN1", &m_iPGN1); r != 0)
        return r;
    if (const int r = Kvtif().ServoGetParameter(m_iTargetSystemNum, m_iTargetAxisNum, "PGN2", &m_iPGN2); r != 0)
        return r;
    return Kvtif().ServoGetParameter(m_iTargetSystemNum, m_iTargetAxisNum, "VQJC", &m_iVQJC);
}

// Writes the gain and the two values derived from it, stopping at the first error with the earlier
// writes left in force. A gain of 31 gives PGN2 = 82, as 248 / 3 is cut to an integer, and VQJC =
// 186. The members are not updated here; they change at the next read.
int COvershootTuning::WriteGains(int pgn1) {
    const struct {
        const char* name;
        int value;
    } writes[] = {{"PGN1", pgn1}, {"PGN2", Pgn2Of(pgn1)}, {"VQJC", VqjcOf(pgn1)}};
    for (const auto& w : writes) {
        const int r = Kvtif().ServoSetParameter(m_iTargetSystemNum, m_iTargetAxisNum, w.name, w.value);
        if (r != 0) {
            WriteFormat("NCSetError %s", w.name);
            return r;
        }
        WriteFormat("NCSet %s:%d\n", w.name, w.value);
    }
    return 0;
}

// Reads the first table entry, so CheckParameter must have accepted the table. A minimum of 10
// with a first entry of 20 gives 20.
int COvershootTuning::LowestGain() const {
    return static_cast<int>(std::max(std::trunc(m_dPosGainMin), m_pGainTable[0]));
}

int COvershootTuning::Run() {
    Write("\n<OvershootTuning>\n");
    WriteFormat("OvershootLimit:%f / %f\n", m_dAccelerateOvershootLimit, m_dDecelerateOvershootLimit);
    if (CheckParameter() == 0) {
        Write("Ileagal parameter\n");
        return kResultBadSettings;
    }
    // One past the end is no valid entry. NextGainStep must be called with iteration 0 first,
    // which replaces it with a position found from the current gain.
    m_iGainIndex = m_iGainTableCount;
    m_bExceeded = 0;
    if (const int r = Kvtif().ServoGetParameter(m_iTargetSystemNum, m_iTargetAxisNum, "PGN1", &m_iPGN1); r != 0)
        return r;

    const int lo = static_cast<int>(std::trunc(m_dPosGainMin));
    if (m_iAdjustBasis == 0) {
        if (m_iPGN1 < lo || m_iPGN1 > static_cast<int>(std::trunc(m_dPosGainMax))) {
            ShowGain(IDS_PGN1_OUT_OF_RANGE, m_iPGN1);
            WriteFormat("Pgn1 data invalid Error : %d\n", m_iPGN1);
            return kResultGainOutOfRange;
        }
    } else {
        if (m_iPGN1 < lo) {
            ShowGain(IDS_PGN1_TOO_LOW, m_iPGN1);
            WriteFormat("Pgn1 data too low Error : %d\n", m_iPGN1);
            return kResultGainOutOfRange;
        }
        const int hi = static_cast<int>(std::trunc(m_dPosGainLimit));
        if (m_iPGN1 > hi) {
            if (const int r = WriteGains(hi); r != 0) return r;
            // Having started above the limit counts as having exceeded it: TuneStep will then only
            // lower the gain, and accepts the first measurement that meets the limits.
            m_bExceeded = 1;
        }
    }

    // One pass reads the gains, measures with them and lets the step function judge the record and
    // write the next gains. The loop has no pass limit of its own; it ends by an error, a limit
    // code or done.
    for (int iteration = 0;; ++iteration) {
        if (const int r = ReadGains(); r != 0) return r;
        WriteFormat("PGN1:%d PGN2:%d VQJC:%d\n", m_iPGN1, m_iPGN2, m_iVQJC);
        if (const int r = Measure(); r != 0) {
            if (r == kResultNoProgramArea) ShowText(framework::IDS_NO_PROGRAM_AREA, MB_ICONERROR);
            return r;
        }
        int done = 0;
        const int r = m_iAdjustBasis == 0 ? FixedGainStep(done, iteration) : TuneStep(done, iteration);
        // The two limit codes are held back until the figures of this measurement have been logged
        // and drawn; other codes leave at once.
        if (r != 0 && r != kResultGainAtLimit && r != kResultLowerLimit) return r;
        WriteFormat("Overshoot +:%f / %f -:%f / %f\n", m_dOvershoot[kAccPlus], m_dOvershoot[kDecPlus],
            m_dOvershoot[kAccMinus], m_dOvershoot[kDecMinus]);
        // StepStart may have drawn this record before asking its question. Drawing changes the
        // droop row to um, so a second drawing would scale it again. The text still shows the
        // gains that were measured, not those the step has just written.
        if (m_bResultDrawn != 0) {
            m_bResultDrawn = 0;
        } else if (m_nShowGraph != 0) {
            DrawResult();
        }
        if (r == kResultLowerLimit) {
            ShowText(IDS_LOWER_LIMIT, MB_ICONERROR);
            return r;
        }
        if (r == kResultGainAtLimit) return r;
        if (done == 0) continue;
        // The last step may have written new gains without touching the members, so they are read
        // back before being handed to the caller. The limit codes return above this point and
        // leave the result record alone.
        if (const int rr = ReadGains(); rr != 0) return rr;
        if (m_pResult != nullptr) *m_pResult = GainRecord{m_iPGN1, m_iPGN2, m_iVQJC};
        WriteFormat("PGN1:%d PGN2:%d VQJC:%d\n", m_iPGN1, m_iPGN2, m_iVQJC);
        Write("</OvershootTuning>\n");
        return 0;
    }
}

void COvershootTuning::FreeSamplingArrays(int* codes, int* axes, int* systems, int* flags) {
    delete[] codes;
    delete[] axes;
    delete[] systems;
    delete[] flags;
}

// Samples the four signals on the same axis and system and replaces the record in m_mtxData. The
// arrays are lent to the call and released after it on success and on an error code alike.
int COvershootTuning::Measure() {
    int* codes = new int[kSampledSignals];
    int* axes = new int[kSampledSignals];
    int* systems = new int[kSampledSignals];
    int* flags = new int[kSampledSignals];
    for (int i = 0; i < kSampledSignals; ++i) {
        codes[i] = kSignalCodes[i];
        axes[i] = m_iTargetAxisNum;
        systems[i] = m_iTargetSystemNum;
        flags[i] = 1;
    }
    const int r = RunAxisPrograms(AxisSignals{systems, axes, codes, flags, kSampledSignals}, m_Programs,
                                  m_nShowWarningDialog, true, m_mtxData);
    FreeSamplingArrays(codes, axes, systems, flags);
    return r;
}

// A peak of 76 against a reference of 80 gives 95. The division relies on a reference above zero,
// which CheckParameter demands.
double COvershootTuning::GetCurrentPeakPercent() const {
    // The current feedback is sampled in percent, as the reference is.
    return m_mtxData.GetFabsMax(kCurrentRow) / m_dCurrentReference * 100.0;
}

// The common start of both step functions: evaluates the record, asks about a high current peak,
// rereads PGN1 and reports whether the limits are met. A return other than 0 means the caller must
// not step the gain.
int COvershootTuning::StepStart(int& done, bool& within) {
    EvaluateOvershoot();
    // The floor of -1 turns kNotMeasurable (-2) into a value below any accepted limit, so a figure
    // that could not be measured counts as within.
    const double accMax = std::max({-1.0, m_dOvershoot[kAccPlus], m_dOvershoot[kAccMinus]});
    const double decMax = std::max({-1.0, m_dOvershoot[kDecPlus], m_dOvershoot[kDecMinus]});
    if (GetCurrentPeakPercent() > kCurrentPeakQuestion) {
        // Drawn before the question so the user can look at the curve while deciding. It has to
        // follow EvaluateOvershoot, which needs the droop in its sampled unit.
        if (m_nShowGraph != 0) {
            DrawResult();
            m_bResultDrawn = 1;
        }
        if (AfxMessageBox(framework::LoadText(IDS_CURRENT_PEAK).GetString(), MB_OKCANCEL | MB_ICONQUESTION) ==
            IDCANCEL) {
            done = 1;
            return kResultCurrentCancelled;
        }
    }
    if (const int r = Kvtif().ServoGetParameter(m_iTargetSystemNum, m_iTargetAxisNum, "PGN1", &m_iPGN1); r != 0) {
        if (m_iAdjustBasis == 1) Write("NCGetError PGN1");
        return r;
    }
    if (m_iAdjustBasis == 1) WriteFormat("PGN1:%d\n", m_iPGN1);
    within = m_dAccelerateOvershootLimit >= accMax && m_dDecelerateOvershootLimit >= decMax;
    return 0;
}

int COvershootTuning::FixedGainStep(int& done, int iteration) {
    bool within = false;
    if (const int r = StepStart(done, within); r != 0) return r;
    if (within) {
        done = 1;
        return 0;
    }
    // The time constant gets a single try, after the first measurement that misses the limits.
    // Returning 0 with done still 0 makes Run measure again at the same gain.
    if (m_bTimeConstant2 == 1 && iteration == 0) {
        double original = 0;
        if (const int r = GetInterpAccelParameter(m_iInterp, m_iFeed, "TIME_CONST2", original); r != 0) return r;
        // Kept because the result of this measurement is drawn after the new value is written;
        // BuildResultText shows this one instead of reading the control.
        m_iOrgTimeConstant2 = static_cast<int>(original);
        m_bOrgTimeConstant2Read = 1;
        const int r = SetInterpAccelParameter(m_iInterp, m_iFeed, "TIME_CONST2", &m_dTimeConstant2);
        WriteFormat("NCSet TimeConstant2:%d\n", static_cast<int>(m_dTimeConstant2));
        if (r != 0) {
            Write("NCSetError TimeConstant2");
            return r;
        }
        return 0;
    }
    if (m_iPGN1 <= static_cast<int>(std::trunc(m_dPosGainMin))) return kResultLowerLimit;
    // When the first pass went to the time constant, the first gain step comes at iteration 1 and
    // must still reach NextGainStep as 0. Otherwise the index would start from the table's end,
    // whatever the present gain.
    int next = static_cast<int>(NextGainStep(iteration - (m_bTimeConstant2 == 1 ? 1 : 0), m_iPGN1, 1));
    // The first table entry cannot be stepped below: the gain is at its lower limit.
    if (next >= m_iPGN1 && m_iPGN1 >= m_pGainTable[0]) return kResultLowerLimit;
    if (next < m_dPosGainMin || next < LowestGain()) {
        next = LowestGain();
        done = 1;
    }
    return WriteGains(next);
}

// Climbs the table while the limits are met and descends once they are not. Because m_bExceeded
// stays set for the rest of the run, the search changes direction at most once and cannot swing
// between two neighbouring gains.
int COvershootTuning::TuneStep(int& done, int iteration) {
    bool within = false;
    if (const int r = StepStart(done, within); r != 0) return r;
    if (!within) {
        m_bExceeded = 1;
        int clamped = 0;
        const int r = LowerPositionGains(clamped, iteration);
        // A gain clamped at the bottom ends the search, as there is nothing lower to try.
        done = clamped;
        return r;
    }
    if (m_bExceeded == 0) {
        int capped = 0;
        const int r = SetPositionGains(capped, iteration);
        done = capped;
        return r;
    }
    // Reached when the limits are met after an earlier excess: the gain just measured is kept.
    done = 1;
    // After the four-move evaluation the stop figure is unmeasured anyway, so the acceleration
    // figure alone decides here.
    if (m_dOvershoot[kAccPlus] == kNotMeasurable && m_dOvershoot[kDecPlus] == kNotMeasurable) {
        Write("Accelerate And Decelerate Overshoot Too Low Error \n");
        return kResultGainAtLimit;
    }
    return 0;
}

int COvershootTuning::SetPositionGains(int& capped, int iteration) {
    capped = 0;
    int next = static_cast<int>(NextGainStep(iteration, m_iPGN1, 0));
    const int limit = static_cast<int>(std::trunc(m_dPosGainLimit));
    // Past the table's last entry there is no higher gain to try.
    if (next <= m_iPGN1) {
        capped = 1;
        return 0;
    }
    // With entries 30, 40, 50, a gain of 40 and a limit of 45, the step to 50 is cut to 45 and
    // capped ends the search.
    if (next > limit) {
        next = limit;
        capped = 1;
    }
    return WriteGains(next);
}

int COvershootTuning::LowerPositionGains(int& clamped, int iteration) {
    clamped = 0;
    // Already at the minimum: nothing is written, and the code makes Run tell the user that the
    // lower limit is reached.
    if (m_iPGN1 <= m_dPosGainMin) {
        clamped = 1;
        return kResultLowerLimit;
    }
    int next = static_cast<int>(NextGainStep(iteration, m_iPGN1, 1));
    if (next >= m_iPGN1 && m_iPGN1 >= m_pGainTable[0]) {
        clamped = 1;
        return kResultLowerLimit;
    }
    if (next < m_dPosGainMin || next < LowestGain()) {
        next = LowestGain();
        clamped = 1;
    }
    if (const int r = WriteGains(next); r != 0) return r;
    // The clamped gain has been written by now; the code tells Run to finish with it rather than
    // measure again.
    return clamped == 1 ? kResultGainAtLimit : 0;
}

// Iteration 0 finds the current gain in the table; later calls only move the stored index and
// ignore current. With entries 20, 30, 40, a gain of 30 steps down to 20 or up to 40. At either
// end the same entry comes back, which callers detect by comparing it with the present gain.
double COvershootTuning::NextGainStep(int iteration, const double& current, int down) {
    const int last = m_iGainTableCount - 1;
    if (iteration == 0) {
        int exact = -1;
        int notAbove = -1;  // the last entry not above the current gain
        for (int i = 0; i <= last; ++i) {
            if (m_pGainTable[i] == current && exact < 0) exact = i;
            if (m_pGainTable[i] <= current) notAbove = i;
        }
        // Taking the neighbour is already the step, so the index is not moved again. With entries
        // 20, 30, 40, a gain of 35 goes down to 30 or up to 40; a gain of 50 stepping up gets 40,
        // which SetPositionGains takes as the end of the table.
        if (exact < 0) {
            // Off the table: the neighbouring entry, kept inside the table.
            m_iGainIndex = down != 0 ? std::max(notAbove, 0) : std::min(notAbove + 1, last);
            return m_pGainTable[m_iGainIndex];
        }
        m_iGainIndex = exact;
    }
    m_iGainIndex = std::clamp(m_iGainIndex + (down != 0 ? -1 : 1), 0, last);
    return m_pGainTable[m_iGainIndex];
}

// --- S-curve time constant ------------------------------------------------------

int COvershootTuning::GetInterpAccelParameter(int interp, int feed, const char* name, double& value) {
    const CString full = AccelParameterName(interp, feed, name);
    int raw = 0;
    const int r = Kvtif().NcGetParameter(m_iTargetSystemNum, m_iTargetAxisNum, full.GetString(), &raw, kNcInt32);
    value = raw;
    return r;
}

int COvershootTuning::SetInterpAccelParameter(int interp, int feed, const char* name, const double* value) {
    const CString full = AccelParameterName(interp, feed, name);
    return Kvtif().NcSetParameter(m_iTargetSystemNum, m_iTargetAxisNum, full.GetString(), value, kNcDouble);
}

// --- result drawing -------------------------------------------------------------

void COvershootTuning::BuildResultText(CTextInfo& text) {
    text.SetLogFontHeight(m_nFontHeight);
    text.SetColor(RGB(0, 0, 0));
    // System and axis are counted from 0 inside and shown from 1.
    text.AddFMT("Target Sys. %d / Axis %d", m_iTargetSystemNum + 1, m_iTargetAxisNum + 1);
    text.AddSTR(" ");
    text.AddFMT("PGN1: %d", m_iPGN1);
    text.AddFMT("PGN2: %d", m_iPGN2);
    text.AddFMT("VQJC: %d", m_iVQJC);
    int timeConstant = 0;
    // The saved value is used once: it belongs to the measurement made before the time constant
    // was changed. Later results read the current value instead.
    if (m_bOrgTimeConstant2Read != 0) {
        timeConstant = m_iOrgTimeConstant2;
        m_bOrgTimeConstant2Read = 0;
    } else {
        double now = 0;
        GetInterpAccelParameter(m_iInterp, m_iFeed, "TIME_CONST2", now);
        timeConstant = static_cast<int>(now);
        WriteFormat("NCSet TimeConstant2:%d\n", timeConstant);
    }
    text.AddFMT("Time Constant2: %d", timeConstant);
    text.AddSTR(" ");
    text.AddSTR("                 Acceleration    Stop");
    auto figure = [](double v) {
        CString s;
        // An exact comparison works because the constant is assigned unchanged. A measured
        // 0.0000025 is shown as 2.50.
        if (v == kNotMeasurable) {
            s = "***";
        } else {
            s.Format("%-5.2f", v * kMetresToMicrons);
        }
        return s;
    };
    // The temporary strings live until the end of the full statement, so their character pointers
    // stay valid during the call.
    text.AddFMT("Overshoot(+):%s[um] / %s[um]", figure(m_dOvershoot[kAccPlus]).GetString(),
                figure(m_dOvershoot[kDecPlus]).GetString());
    text.AddFMT("Overshoot(-):%s[um] / %s[um]", figure(m_dOvershoot[kAccMinus]).GetString(),
                figure(m_dOvershoot[kDecMinus]).GetString());
}

void COvershootTuning::DrawResult() {
    // CheckParameter demands a graph only when m_nShowGraph is set, so a direct call without one
    // simply does nothing.
    if (m_pDrawGraph == nullptr) return;
    CTextInfo text;
    BuildResultText(text);
    // The drawing turns the droop row into um; the evaluation of this record is done.
    DrawResultGraphs(*m_pDrawGraph, m_mtxData, DroopScale{m_bDroopReturn, m_dDroopReturnWidth}, text);
}

}  // namespace placegain
