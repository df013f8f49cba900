// plugins/placegain/overshoot_evaluation.cpp
// The four overshoot figures of one sampled test run: the droop's overshoot
// on the constant-speed plateau after each acceleration, and its overshoot
// past zero after each stop. Every window is kept inside the record.
#include <algorithm>

#include "plugins/placegain/overshoot_tuning.h"

namespace placegain {

namespace {

constexpr int kTimeRow = 0;
constexpr int kDroopRow = 3;
constexpr int kSpeedCommandRow = 4;
constexpr double kMoveShare = 0.5;       // of the peak speed command: a move
constexpr double kStoppedShare = 0.05;   // end of the deceleration
constexpr double kPlateauShare = 0.95;   // constant speed
constexpr double kShortestPlateau = 0.3; // s

// One record's rows, read only.
class Record {
public:
    explicit Record(const CMatrix& m)
        : t(m.ValPtr(kTimeRow)), d(m.ValPtr(kDroopRow)), v(m.ValPtr(kSpeedCommandRow)), n(m.Col()) {}

    // Keeps window bounds worked out from other indexes inside the record. It needs n of at least
    // 1, which EvaluateOvershoot ensures by returning early for fewer than two columns.
    int Clamp(int j) const { return std::clamp(j, 0, n - 1); }

    // The first (last) j in [a, b] that meets the test; 0 when none does.
    template <class Test> int First(int a, int b, Test test) const {
        // The scan covers both ends of the window. A result of 0 can mean a match at sample 0 or
        // no match at all; a plateau without a match thus becomes p1 = p2 = 0, whose duration of 0
        // s marks it as too short.
        for (int j = Clamp(a), end = Clamp(b); j <= end; ++j)
            if (test(v[j])) return j;
        return 0;
    }
    template <class Test> int Last(int a, int b, Test test) const {
        for (int j = Clamp(b), begin = Clamp(a); j >= begin; --j)
            if (test(v[j])) return j;
        return 0;
    }

    // +1 when the speed command sums to 0 or more over [a, b], else -1.
    double Sign(int a, int b) const {
        // Tested before clamping, because Clamp could turn a reversed window into a valid one.
        if (b < a) return 1.0;
        double sum = 0;
        for (int j = Clamp(a), end = Clamp(b); j <= end; ++j) sum += v[j];
        return sum >= 0 ? 1.0 : -1.0;
    }

    struct Extreme {
        double value = 0;
        int index = 0;
    };
    struct PeakValley {
        Extreme peak, valley;
        double Figure() const { return peak.value - valley.value; }
    };

    // Finds the highest sigma * d first, then the lowest value after it, so a dip before the peak
    // does not count. Values 1, 4, 3, 2, 3 give peak 4, valley 2 and a figure of 2. A droop that
    // only rises has its peak at the end and a figure of 0, so the figure is never negative.
    PeakValley PeakToValley(int a, int m, double sigma) const {
        a = Clamp(a);
        m = Clamp(m);
        PeakValley pv;
        pv.peak = {sigma * d[a], a};
        for (int j = a + 1; j <= m; ++j)
            if (sigma * d[j] > pv.peak.value) pv.peak = {sigma * d[j], j};
        pv.valley = pv.peak;
        for (int j = pv.peak.index + 1; j <= m; ++j)
            if (sigma * d[j] < pv.valley.value) pv.valley = {sigma * d[j], j};
        return pv;
    }

    // Starts from the sample at a, so a window with m below a still returns a real value and
    // index. On equal values the earliest sample is kept.
    Extreme SettlingMinimum(int a, int m, double sigma) const {
        a = Clamp(a);
        m = Clamp(m);
        Extreme u{sigma * d[a], a};
        for (int j = a + 1; j <= m; ++j)
            if (sigma * d[j] < u.value) u = {sigma * d[j], j};
        return u;
    }

    const double* t;
    const double* d;
    const double* v;
    int n;
};

// The constant-speed plateau of a move and its first half.
struct Plateau {
    int p1 = 0, p2 = 0;
    double Duration(const Record& r) const { return r.t[p2] - r.t[p1]; }
    // The search for the overshoot stops here, so the later half of the plateau does not affect
    // the figure. With p1 = 100 and p2 = 301 the end is sample 200.
    int HalfEnd() const { return (p1 + p2) / 2; }
};

// The 95 % threshold is taken from the peak of the whole record, not of this move. With vmax = 200
// the plateau runs from the first to the last sample above 190, including any dips between them.
Plateau PlateauOf(const Record& r, int a, int b, bool positive, double vmax, double vmin) {
    auto constant = [=](double x) { return positive ? x > kPlateauShare * vmax : x < kPlateauShare * vmin; };
    return Plateau{r.First(a, b, constant), r.Last(a, b, constant)};
}

}  // namespace

void COvershootTuning::EvaluateOvershoot() {
    // Set before the size check, so that a record too small to evaluate does not keep the figures
    // of the previous one.
    for (double& figure : m_dOvershoot) figure = kNotMeasurable;
    // Row 4 is the highest row read, so this one test covers the time and droop rows as well.
    if (m_mtxData.Row() <= kSpeedCommandRow || m_mtxData.Col() < 2) return;
    const Record r(m_mtxData);
    const int last = r.n - 1;
    double vmax = r.v[0], vmin = r.v[0];
    for (int j = 1; j <= last; ++j) {
        vmax = std::max(vmax, r.v[j]);
        vmin = std::min(vmin, r.v[j]);
    }
    auto positiveMove = [=](double x) { return x > kMoveShare * vmax; };
    auto negativeMove = [=](double x) { return x < kMoveShare * vmin; };
    const int s1 = r.First(0, last, positiveMove);
    const int e1 = r.Last(0, last, positiveMove);
    // Uses the lower 5 % threshold, so d1 lies near standstill while e1 still lies on the ramp.
    // With vmax = 200 the move ends below 100, the deceleration below 10.
    const int d1 = r.Last(0, last, [=](double x) { return x > kStoppedShare * vmax; });
    const int s2 = r.First(0, last, negativeMove);
    const int e2 = r.Last(0, last, negativeMove);
    const int d2 = r.Last(0, last, [=](double x) { return x < kStoppedShare * vmin; });
    const int mid = (e1 + s2) / 2;
    // Gives the second stop a window as long as the first one, which ends halfway to the next
    // move. With e1 = 400, d1 = 420, s2 = 600 and d2 = 920, mid is 500 and decEnd is 1000, 80
    // samples after each stop.
    const int decEnd = mid - d1 + d2;
    if (m_iEvaluation == 1) {
        EvaluateTwoMoves(s1, e1, d1, s2, e2, d2, mid, decEnd, vmax, vmin);
    } else {
        EvaluateFourMoves(s1, e1, s2, e2, vmax, vmin);
    }
}

void COvershootTuning::EvaluateTwoMoves(int s1, int e1, int d1, int s2, int e2, int d2, int mid, int decEnd,
                                        double vmax, double vmin) {
    const Record r(m_mtxData);
    // Multiplying by the sign of the move lets both directions share one search: droop in the
    // direction of travel counts as positive and overshoot past zero as negative.
    const double sigmaA = r.Sign(s1, e1);
    const double sigmaB = r.Sign(s2, e2);
    const Plateau a = PlateauOf(r, s1, e1, true, vmax, vmin);
    const Plateau b = PlateauOf(r, s2, e2, false, vmax, vmin);
    const auto accPlus = r.PeakToValley(a.p1, a.HalfEnd(), sigmaA);
    const auto accMinus = r.PeakToValley(b.p1, b.HalfEnd(), sigmaB);
    m_dOvershoot[kAccPlus] = accPlus.Figure();
    m_dOvershoot[kAccMinus] = accMinus.Figure();
    const auto uPlus = r.SettlingMinimum(d1, mid, sigmaA);
    const auto uMinus = r.SettlingMinimum(d2, decEnd, sigmaB);
    // The minimum is negated to make overshoot positive, then the tolerance is taken off. A
    // minimum of -0.000003 with a tolerance of 0.000001 gives 0.000002; a droop that stays above
    // zero gives 0.
    m_dOvershoot[kDecPlus] = std::max(0.0, -uPlus.value - m_dOvershootTolerance);
    m_dOvershoot[kDecMinus] = std::max(0.0, -uMinus.value - m_dOvershootTolerance);
    // Only the acceleration figures depend on the plateau length. The log lines below still show
    // the extremes found on a short plateau.
    if (a.Duration(r) < kShortestPlateau) m_dOvershoot[kAccPlus] = kNotMeasurable;
    if (b.Duration(r) < kShortestPlateau) m_dOvershoot[kAccMinus] = kNotMeasurable;

    WriteFormat("*** [Acc] ( + )  Max  T : %f V : %.9f   Min  T : %f V : %.9f ***\n", r.t[accPlus.peak.index],
        accPlus.peak.value, r.t[accPlus.valley.index], accPlus.valley.value);
    WriteFormat("*** [Acc] ( - )  Max  T : %f V : %.9f   Min  T : %f V : %.9f ***\n", r.t[accMinus.peak.index],
        accMinus.peak.value, r.t[accMinus.valley.index], accMinus.valley.value);
    WriteFormat("*** [Dec] ( + )  T: %f V : %.9f   ( - )  T : %f V : %.9f ***\n", r.t[uPlus.index], -uPlus.value,
        r.t[uMinus.index], -uMinus.value);
}

void COvershootTuning::EvaluateFourMoves(int s1, int e1, int s2, int e2, double vmax, double vmin) {
    const Record r(m_mtxData);
    auto positiveMove = [=](double x) { return x > kMoveShare * vmax; };
    auto negativeMove = [=](double x) { return x < kMoveShare * vmin; };
    // The record is expected to alternate +, -, +, -, so the first move of one direction bounds
    // the search in the other. With positive moves at 100-200 and 500-600 and negative ones at
    // 300-400 and 700-800, s1 = 100, e1 = 600, s2 = 300 and e2 = 800, which yields p1e = 200, n1e
    // = 400, p2s = 500 and n2s = 700.
    const int p1e = r.Last(s1 + 1, s2, positiveMove);
    const int n1e = r.Last(s2, e1, negativeMove);
    const int p2s = r.First(s2, e1, positiveMove);
    const int n2s = r.First(e1, e2, negativeMove);
    struct Move {
        int a, b;
        bool positive;
    };
    const Move moves[4] = {{s1, p1e, true}, {s2, n1e, false}, {p2s, e1, true}, {n2s, e2, false}};
    static const char* const kLines[4] = {
        "*** [Acc : 1] ( + )  Max  T : %f V : %.9f   Min  T : %f V : %.9f ***\n",
        "*** [Acc : 1] ( - )  Mac  T : %f V : %.9f   Min  T : %f V : %.9f ***\n",
        "*** [Acc : 2] ( + )  Max  T : %f V : %.9f   Min  T : %f V : %.9f ***\n",
        "*** [Acc : 2] ( - )  Mac  T : %f V : %.9f   Min  T : %f V : %.9f ***\n"};
    double figures[4];
    for (int k = 0; k < 4; ++k) {
        const Move& m = moves[k];
        const Plateau p = PlateauOf(r, m.a, m.b, m.positive, vmax, vmin);
        const auto pv = r.PeakToValley(p.p1, p.HalfEnd(), r.Sign(m.a, m.b));
        figures[k] = p.Duration(r) < kShortestPlateau ? kNotMeasurable : pv.Figure();
        CString line;
        line.Format(kLines[k], r.t[pv.peak.index], pv.peak.value, r.t[pv.valley.index], pv.valley.value);
        Write(line.GetString());
    }
    // The worse of the two moves counts. As kNotMeasurable is negative and real figures are not,
    // one measurable move is enough to give a figure.
    m_dOvershoot[kAccPlus] = std::max(figures[0], figures[2]);
    m_dOvershoot[kAccMinus] = std::max(figures[1], figures[3]);
    // No stop windows are searched here. StepStart raises these values to -1, so they cannot break
    // the deceleration limit.
    m_dOvershoot[kDecPlus] = m_dOvershoot[kDecMinus] = kNotMeasurable;
}

}  // namespace placegain
