// plugin_libs/freq_response/freq_rsps_compute.cpp
// From sampled records to responses: decimation stages identified one by
// one, the stage and band responses joined with a cross-fade, the other
// loop derived, the phase put into its window, and the features read.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "matwrap/mat_wrap.h"
#include "plugin_libs/freq_response/freq_rsps.h"

namespace freqrsps {
namespace {

constexpr int kResponseRows = 3;
constexpr int kFreqRow = 0, kGainRow = 1, kPhaseRow = 2;
constexpr double kDegenerate = 1e-16;
constexpr double kTurn = 360.0;
constexpr double kHalfTurn = 180.0;
// Peaks lower than this above their surroundings are no resonance.
constexpr double kResonanceHeight = 3.0;
// A missing phase at a join's centre counts as this value.
constexpr double kMissingPhase = -1.0;
// Which list a band's responses go to.
constexpr int kFromDifference = 0;
constexpr int kFromResponse = 1;

bool is_response(const CMatrix& m) { return m.Row() == kResponseRows && m.Col() >= 1 && m.ValPtr(0) != nullptr; }

// The first value where a curve's search row reaches a level; false when it never does.
bool first_crossing(const CMatWrap& wrap, const CMatrix& curve, int valueRow, double level, double* value) {
    CMatrix points(0, 0);
    if (wrap.GetCrossPointValue(&points, curve, kFreqRow, valueRow, level) != 0) return false;
    if (points.Col() < 1 || points.ValPtr(0) == nullptr) return false;
    *value = points[0][0];
    return true;
}

// Moves every phase of a response by a number of degrees.
void shift_phase(CMatrix& m, double degrees) {
    for (int i = 0; i < m.Col(); ++i) m[kPhaseRow][i] += degrees;
}

// Removes jumps of more than half a turn between neighbouring phases.
void unwrap_phase(CMatrix& m) {
    for (int i = 1; i < m.Col(); ++i) {
        const double step = m[kPhaseRow][i] - m[kPhaseRow][i - 1];
        if (step > kHalfTurn) {
            for (int j = i; j < m.Col(); ++j) m[kPhaseRow][j] -= kTurn;
        } else if (step < -kHalfTurn) {
            for (int j = i; j < m.Col(); ++j) m[kPhaseRow][j] += kTurn;
        }
    }
}

// The response of the loop seen through 1 / (1 + sign L): sign +1 gives the
// closed loop of an open loop L, sign -1 the open loop of a closed loop.
void convert_loop(CMatrix* out, const CMatrix& in, double sign) {
    const int n = in.Col();
    CMatrix result(kResponseRows, n);
    for (int i = 0; i < n; ++i) {
        const double g = std::pow(10.0, in[kGainRow][i] / 20.0);
        const double phi = in[kPhaseRow][i] * std::numbers::pi / 180.0;
        const double c = std::cos(phi), s = std::sin(phi);
        result[kFreqRow][i] = in[kFreqRow][i];
        const double h = g * g + sign * 2.0 * g * c + 1.0;
        if (std::fabs(h) < kDegenerate) {
            result[kGainRow][i] = i > 0 ? result[kGainRow][i - 1] : 0.0;
        } else {
            result[kGainRow][i] = 10.0 * std::log10(g * g / h);
        }
        if (std::fabs(s) < kDegenerate && std::fabs(c + sign * g) < kDegenerate) {
            result[kPhaseRow][i] = i > 0 ? result[kPhaseRow][i - 1] : 0.0;
        } else {
            result[kPhaseRow][i] = std::atan2(s, c + sign * g) * 180.0 / std::numbers::pi;
        }
    }
    unwrap_phase(result);
    *out = std::move(result);
}

// Appends count columns of a response, from start on, to the lists of a new response.
void take_columns(std::vector<double> (&rows)[kResponseRows], const CMatrix& m, int start, int count) {
    for (int i = start; i < start + count; ++i) {
        for (int r = 0; r < kResponseRows; ++r) rows[r].push_back(m[r][i]);
    }
}

}  // namespace

void CFreqRsps::TakeRecord(int band, const CMatrix& record, double period) {
    m_aBand[band].dSamplingPeriod = period;
    m_amResponseRecord[band] = record;
    if (m_nMode == kModeMachine) {
        m_amDifferenceRecord[band] = record;
        return;
    }
    // Command minus feedback is what the open loop sees as its input.
    CMatrix difference(record);
    for (int i = 0; i < difference.Col(); ++i) difference[0][i] = record[0][i] - record[1][i];
    m_amDifferenceRecord[band] = std::move(difference);
}

int CFreqRsps::CalcBandResponses(const CMatWrap& wrap, int band) {
    const CMatrix* records[2] = {&m_amDifferenceRecord[band], &m_amResponseRecord[band]};
    for (int list = kFromDifference; list <= kFromResponse; ++list) {
        ResponseList& bands = m_aBandRsps[list];
        const int status = CalcBandResponse(wrap, &bands.amResponse[band], *records[list],
                                            m_aBand[band].dSamplingPeriod, m_aBandData[band], &bands.anValid[band],
                                            &m_aStages[list][band]);
        if (status != 0) return status;
    }
    return 0;
}

void CFreqRsps::FilterAndDecimate(const CMatWrap& wrap, CMatrix* out, const CMatrix& record, int factor,
                                  CMatrix* numerator, CMatrix* denominator) const {
    CMatrix filtered(0, 0);
    const CMatrix* source = &record;
    if (wrap.DigitalFilter(&filtered, numerator, denominator, record) == 0) source = &filtered;
    const int n = record.Col();
    const int m = (n + factor - 1) / factor;
    CMatrix result(record.Row(), m);
    for (int row = 0; row < record.Row(); ++row) {
        for (int j = 0; j < m; ++j) result[row][j] = (*source)[row][j * factor];
    }
    *out = std::move(result);
}

int CFreqRsps::CalcBandResponse(const CMatWrap& wrap, CMatrix* out, const CMatrix& record, const double& period,
                                const CFreqBandData& band, int* valid, ResponseList* stages) const {
    ResponseList local;
    ResponseList& pieces = stages != nullptr ? *stages : local;
    for (int k = 0; k < kMaxStages; ++k) {
        pieces.anValid[k] = 0;
        pieces.amResponse[k].DataFree();
    }
    for (int k = 0; k < band.nStageNum; ++k) {
        const int factor = band.anDecimation[k];
        const double stagePeriod = period * factor;
        // A stage whose Nyquist frequency does not reach the analysed range has nothing to give.
        if (0.5 / stagePeriod <= m_dMinFreq) continue;
        pieces.anValid[k] = 1;
        CMatrix decimated(0, 0);
        const CMatrix* stageRecord = &record;
        if (factor != 1) {
            // The filter routine normalises its coefficients in place: hand it copies.
            CMatrix numerator(band.amNumerator[k]);
            CMatrix denominator(band.amDenominator[k]);
            FilterAndDecimate(wrap, &decimated, record, factor, &numerator, &denominator);
            stageRecord = &decimated;
        }
        const int status = wrap.CalculateFrequencyResponse(&pieces.amResponse[k], *stageRecord, m_dMinFreq,
                                                           m_dMaxFreq, stagePeriod, band.anArxOrder[k],
                                                           band.anArxOrder[k]);
        if (status != 0) return status;
    }
    *valid = MergeStages(wrap, out, pieces.amResponse, band.aMerge, band.nStageNum, pieces.anValid);
    return 0;
}

int CFreqRsps::MergeStages(const CMatWrap& wrap, CMatrix* out, const CMatrix* responses,
                           const MergeRecord* records, int count, const int* valid) {
    const auto usable = [&](int k) { return valid[k] != 0 && is_response(responses[k]); };
    if (count < 1 || !usable(0)) return 0;
    int top = count - 1;
    while (!usable(top)) --top;
    CMatrix merged(responses[top]);
    for (int k = top - 1; k >= 0; --k) {
        if (usable(k)) JoinResponses(wrap, &merged, responses[k], records[k]);
    }
    *out = std::move(merged);
    return 1;
}

void CFreqRsps::JoinResponses(const CMatWrap& wrap, CMatrix* out, const CMatrix& next, const MergeRecord& record) {
    CMatrix& merged = *out;
    const double c = record.dCenter;
    double a = 0.0, b = 0.0;
    if (c > 0.0) {
        a = c * std::pow(record.dLower / c, record.dLowerWeight);
        b = c * std::pow(record.dUpper / c, record.dUpperWeight);
        double phaseM = kMissingPhase, phaseN = kMissingPhase;
        const bool hasM = first_crossing(wrap, merged, kPhaseRow, c, &phaseM);
        const bool hasN = first_crossing(wrap, next, kPhaseRow, c, &phaseN);
        const double d = phaseM - phaseN;
        if ((hasM || hasN) && std::fabs(d) > kHalfTurn) {
            const double turns = std::ceil((std::fabs(d) - kHalfTurn) / kTurn);
            shift_phase(merged, d > 0.0 ? -kTurn * turns : kTurn * turns);
        }
    }
    std::vector<double> rows[kResponseRows];
    int start = 0, count = 0;
    FindRange(merged, kFreqRow, 0.0, a, &start, &count);
    take_columns(rows, merged, start, count);

    FindRange(merged, kFreqRow, a, b, &start, &count);
    for (int k = 0; k < count; ++k) {
        const int i = start + k;
        const double f = merged[kFreqRow][i];
        rows[kFreqRow].push_back(f);
        for (int r = kGainRow; r <= kPhaseRow; ++r) {
            double value = 0.0;
            if (first_crossing(wrap, next, r, f, &value)) {
                rows[r].push_back(((count - k) * merged[r][i] + k * value) / count);
            } else {
                rows[r].push_back(merged[r][i]);
            }
        }
    }

    const double last = next.Col() > 0 ? next[kFreqRow][next.Col() - 1] : 0.0;
    FindRange(next, kFreqRow, b, last, &start, &count);
    take_columns(rows, next, start, count);

    const int n = static_cast<int>(rows[kFreqRow].size());
    CMatrix joined(kResponseRows, n);
    for (int r = 0; r < kResponseRows; ++r) {
        for (int i = 0; i < n; ++i) joined[r][i] = rows[r][static_cast<std::size_t>(i)];
    }
    merged = std::move(joined);
}

void CFreqRsps::FindRange(const CMatrix& m, int row, const double& low, const double& high, int* start,
                          int* count) {
    const auto inside = [&](int i) { return low < m[row][i] && m[row][i] <= high; };
    int first = 0;
    while (first < m.Col() && !inside(first)) ++first;
    if (first >= m.Col()) {
        *start = 0;
        *count = 0;
        return;
    }
    int last = m.Col() - 1;
    while (last > first && !inside(last)) --last;
    *start = first;
    *count = last - first + 1;
}

void CFreqRsps::ClosedLoopFromOpenLoop(CMatrix* out, const CMatrix& in) { convert_loop(out, in, 1.0); }

void CFreqRsps::OpenLoopFromClosedLoop(CMatrix* out, const CMatrix& in) { convert_loop(out, in, -1.0); }

void CFreqRsps::ShiftPhaseWindow(CMatrix& response) {
    if (response.Col() < 1 || response.Row() < kResponseRows) return;
    const double first = response[kPhaseRow][0];
    const int turns = static_cast<int>((std::fabs(first + 90.0) + kHalfTurn) / kTurn);
    if (turns == 0) return;
    shift_phase(response, first > 0.0 ? -kTurn * turns : kTurn * turns);
}

int CFreqRsps::MergeResponses(const CMatWrap& wrap) {
    const ResponseList& difference = m_aBandRsps[kFromDifference];
    const ResponseList& response = m_aBandRsps[kFromResponse];
    const auto merge = [&](CMatrix* out, const ResponseList& bands) {
        return MergeStages(wrap, out, bands.amResponse, m_aBandJoin, m_nBandNum, bands.anValid);
    };
    switch (m_nMode) {
        case kModeClosedLoop:
            if (!merge(&m_mClosed, response)) return kClosedMergeFailed;
            OpenLoopFromClosedLoop(&m_mOpen, m_mClosed);
            break;
        case kModeOpenLoop:
            if (!merge(&m_mOpen, difference)) return kOpenMergeFailed;
            ClosedLoopFromOpenLoop(&m_mClosed, m_mOpen);
            break;
        case kModeBoth:
            if (!merge(&m_mOpen, difference)) return kBothOpenMergeFailed;
            if (!merge(&m_mClosed, response)) return kBothClosedMergeFailed;
            break;
        default:
            if (!merge(&m_mOpen, difference)) return kMachineMergeFailed;
            m_mClosed = m_mOpen;
            break;
    }
    ShiftPhaseWindow(m_mOpen);
    ShiftPhaseWindow(m_mClosed);
    DebugBox("Calculation is done.");
    return 0;
}

namespace {

// Whether a phase [deg] lies exactly on -180 + 360 k.
bool on_phase_crossing(double phase) { return std::fmod(phase + kHalfTurn, kTurn) == 0.0; }

// The lowest margin of phase the window gives the first phase (-270 .. 90
// degrees): -90, as far below 0 as a margin of a delayed loop's first
// crossover can read.
constexpr double kLowestMargin = -90.0;

// A margin of phase brought by whole turns into -90 .. 270, the range the
// phase window gives the first crossover: near 0 the sign tells on which side
// of the crossing the phase lies; near 180 the phase is far from it either way.
double principal_margin(double margin) {
    return margin - kTurn * std::floor((margin - kLowestMargin) / kTurn);
}

}  // namespace

void CFreqRsps::LoopMargins(const CMatrix& open, CMatrix* gainMargins, CMatrix* phaseMargins) {
    // A phase crossing is wherever the loop's phase passes -180 + 360 k: the
    // library's rule tests -180 alone, but a loop whose phase has turned once
    // more (-540) or sits a turn higher (+180) meets the same point of the
    // plane. The crossings are found as the library finds its own (a strict
    // crossing interpolated linearly, or a point exactly on the level), in
    // order of frequency; the loop's gain margin, the smallest, comes first.
    std::vector<double> margins;
    const int n = is_response(open) ? open.Col() : 0;
    for (int i = 0; i + 1 < n; ++i) {
        const double f0 = open[kFreqRow][i], f1 = open[kFreqRow][i + 1];
        const double g0 = open[kGainRow][i], g1 = open[kGainRow][i + 1];
        const double p0 = open[kPhaseRow][i], p1 = open[kPhaseRow][i + 1];
        const double low = std::min(p0, p1), high = std::max(p0, p1);
        std::vector<std::pair<double, double>> step;  // (frequency, margin)
        for (double level = kTurn * std::floor((low + kHalfTurn) / kTurn) - kHalfTurn; level < high; level += kTurn) {
            if (!(level > low)) continue;
            const double f = f0 + (f1 - f0) / (p1 - p0) * (level - p0);
            step.emplace_back(f, -(g0 + (g1 - g0) / (f1 - f0) * (f - f0)));
        }
        if (p0 > p1) std::reverse(step.begin(), step.end());
        for (const auto& [f, margin] : step) margins.push_back(margin);
        if (on_phase_crossing(p0)) margins.push_back(-g0);
        if (i + 2 == n && on_phase_crossing(p1)) margins.push_back(-g1);
    }
    std::stable_sort(margins.begin(), margins.end());
    gainMargins->DataFree();
    if (!margins.empty()) {
        CMatrix m(1, static_cast<int>(margins.size()));
        for (int k = 0; k < m.Col(); ++k) m[0][k] = margins[static_cast<std::size_t>(k)];
        *gainMargins = std::move(m);
    }
    // A phase margin tells how far the phase lies from a crossing, on the
    // branch of the first crossover.
    for (int k = 0; k < phaseMargins->Col(); ++k) (*phaseMargins)[0][k] = principal_margin((*phaseMargins)[0][k]);
}

int CFreqRsps::GetFeatures(CMatrix* resonances, CMatrix* antiResonances, CMatrix* gainMargins,
                           CMatrix* phaseMargins, CMatrix* crossovers) const {
    const CMatWrap wrap;
    CMatrix peaks(0, 0);
    // A response the features cannot be read from leaves the outputs alone:
    // they start empty, so that no earlier run's features are reported.
    gainMargins->DataFree();
    phaseMargins->DataFree();
    crossovers->DataFree();
    wrap.GetFreqRspsInfo(m_mOpen, &peaks, gainMargins, phaseMargins, crossovers);
    LoopMargins(m_mOpen, gainMargins, phaseMargins);

    std::vector<int> kept;
    for (int i = 0; i < peaks.Col(); ++i) {
        if (peaks[2][i] > kResonanceHeight) kept.push_back(i);
    }
    const int m = static_cast<int>(kept.size());
    resonances->DataFree();
    antiResonances->DataFree();
    if (m > 0) {
        CMatrix r(3, m), a(2, m);
        // Anchor 0 is the response's first point, anchor k + 1 resonance k;
        // anti-resonance k is the lowest point from anchor k up to anchor k + 1.
        double anchorF = m_mOpen.Col() > 0 ? m_mOpen[kFreqRow][0] : 0.0;
        double anchorG = m_mOpen.Col() > 0 ? m_mOpen[kGainRow][0] : 0.0;
        int column = 0;
        for (int k = 0; k < m; ++k) {
            const int p = kept[static_cast<std::size_t>(k)];
            for (int row = 0; row < 3; ++row) r[row][k] = peaks[row][p];
            double lowF = anchorF, lowG = anchorG;
            while (column < m_mOpen.Col() && m_mOpen[kFreqRow][column] < peaks[0][p]) {
                if (m_mOpen[kGainRow][column] < lowG) {
                    lowF = m_mOpen[kFreqRow][column];
                    lowG = m_mOpen[kGainRow][column];
                }
                ++column;
            }
            a[0][k] = lowF;
            a[1][k] = lowG;
            anchorF = peaks[0][p];
            anchorG = peaks[1][p];
        }
        *resonances = std::move(r);
        *antiResonances = std::move(a);
    }
    if (phaseMargins->Col() == 0) return kNoPhaseMargin;
    if (gainMargins->Col() == 0) return kNoGainMargin;
    if (crossovers->Col() == 0) return kNoCrossover;
    return 0;
}

}  // namespace freqrsps
