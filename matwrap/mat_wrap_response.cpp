// matwrap/mat_wrap_response.cpp
// The frequency response identified from an excitation record, and the
// features read from a response: level crossings, gain and phase margins,
// vibration peaks.
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "matwrap/mat_wrap.h"

namespace matwrap::detail {
namespace {

// Fits a model to a two-row record through Arx, evaluates it with Dbode and stores the outcome as
// rows of frequency, gain and phase. The feature readers take that layout as given: they walk
// neighbouring columns and interpolate linearly where a curve passes its level. GetFreqRspsInfo
// joins them; the static readers append to arrays, which become vectors and then matrices. Nothing
// is kept in the object between calls, so results travel through the output arguments alone.
constexpr int kBodePoints = 400;
// GetPhaseMargine measures from the same level by adding 180, so the two have to change together.
constexpr double kPhaseCrossing = -180.0;

// Ascending exchange sort that carries companion lists along.
void sort_together(std::vector<std::vector<double>*> lists) {
    // keys is itself one of the lists swapped below, so the next comparison already sees the new
    // order. Companion lists must be at least as long as the first: keys 30, 10 with companions 1,
    // 2 end as 10, 30 and 2, 1.
    std::vector<double>& keys = *lists.front();
    for (std::size_t j = 0; j < keys.size(); ++j) {
        for (std::size_t k = j + 1; k < keys.size(); ++k) {
            if (keys[k] < keys[j]) {
                for (std::vector<double>* list : lists) std::swap((*list)[j], (*list)[k]);
            }
        }
    }
}

// A 1-row or n-row matrix made of equally long lists; 0 x 0 when they are empty.
bool rows_to_matrix(CMatrix* out, const std::vector<const std::vector<double>*>& rows) {
    const int n = static_cast<int>(rows.front()->size());
    if (n == 0) {
        out->DataFree();
        return true;
    }
    CMatrix result(static_cast<int>(rows.size()), n);
    // The result is built aside, so out is still untouched when its block cannot be had; clearing
    // it is left to the caller.
    if (result.ValPtr(0) == nullptr) return false;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (int i = 0; i < n; ++i) result[static_cast<int>(r)][i] = (*rows[r])[static_cast<std::size_t>(i)];
    }
    *out = std::move(result);
    return true;
}

std::vector<double> to_vector(const CArray<double, double>& a) {
    return std::vector<double>(a.GetData(), a.GetData() + a.GetSize());
}

}  // namespace
}  // namespace matwrap::detail

using namespace matwrap::detail;

// Arx takes the two record rows in the opposite order, output first. Its result rows 0 and 1 go on
// to Dbode as numerator and denominator, and the first status other than 0 is returned as it came.
int CMatWrap::CalculateFrequencyResponse(CMatrix* const out, const CMatrix& record, const double& fmin,
                                         const double& fmax, const double& t, int na, int nb) const {
    const CMatrix input = record.RowVector(0);
    const CMatrix output = record.RowVector(1);
    // A failure leaves out as the caller had it: the response is made aside.
    CMatrix model(0, 0);
    int status = Arx(&model, output, input, na, nb);
    if (status != 0) return status;
    CMatrix bode(0, 0);
    // Dbode gets the ends of the range as log10 of the angular frequency: 10 Hz becomes 62.83
    // rad/s and then about 1.798. Both limits must therefore be above 0.
    status = Dbode(&bode, model.RowVector(0), model.RowVector(1), std::log10(2.0 * std::numbers::pi * fmin),
                   std::log10(2.0 * std::numbers::pi * fmax), kBodePoints, t);
    if (status != 0) return status;
    const int n = bode.Col();
    CMatrix response(3, n);
    if (response.ValPtr(0) == nullptr) return kStatusBadInput;
    // A phase curve that starts above 0 is moved down by one full turn as a whole: a start of 170
    // becomes -190, and the steps between columns stay as they were. Column 0 exists here, because
    // a result without columns has already failed the ValPtr test.
    const double shift = bode[1][0] > 0.0 ? -360.0 : 0.0;
    for (int i = 0; i < n; ++i) {
        // The rows change places, since Dbode delivers gain, phase and angular frequency while the
        // readers below want the frequency first.
        response[0][i] = bode[2][i] * 0.5 / std::numbers::pi;
        response[1][i] = bode[0][i];
        response[2][i] = bode[1][i] + shift;
    }
    *out = std::move(response);
    return 0;
}

// The values come back in ascending order of value, not in the order of the columns. When nothing
// crosses the level, out becomes 0 x 0 and the status is still 0.
int CMatWrap::GetCrossPointValue(CMatrix* out, const CMatrix& curve, int searchRow, int valueRow,
                                 const double& level) const {
    const CMatRowVectorConst s = curve[searchRow];
    const CMatRowVectorConst v = curve[valueRow];
    std::vector<double> values;
    for (int i = 0; i + 1 < curve.Col(); ++i) {
        if (s[i] == level) {
            values.push_back(v[i]);
        } else if ((s[i] <= level && level < s[i + 1]) || (s[i] >= level && level > s[i + 1])) {
            // Here level lies strictly between the two samples, so the divisor cannot be 0. With s
            // going from 2 to 6, v from 10 to 20 and level 3, the value is 10 + 10 / 4 * 1 = 12.5.
            values.push_back(v[i] + (v[i + 1] - v[i]) / (s[i + 1] - s[i]) * (level - s[i]));
        }
    }
    sort_together({&values});
    if (!rows_to_matrix(out, {&values})) {
        out->DataFree();
        return kStatusBadInput;
    }
    return 0;
}

void CMatWrap::GetGainMargine(const CMatrix& response, CArray<double, double>* margins) {
    const CMatRowVectorConst x = response[0], g = response[1], p = response[2];
    const int n = response.Col();
    for (int i = 0; i + 1 < n; ++i) {
        // Strict comparisons leave a sample lying exactly on the level to the equality tests
        // below, so it is not counted twice, and they keep the phase difference used as divisor
        // away from 0.
        const bool crosses = (p[i] > kPhaseCrossing && kPhaseCrossing > p[i + 1]) ||
                             (p[i] < kPhaseCrossing && kPhaseCrossing < p[i + 1]);
        if (crosses) {
            // The frequency of the crossing is found first, then the gain there. Phase -170 to
            // -190 over 10 to 20 Hz gives 15 Hz; gain -6 to -10 dB gives -8 dB there, hence a
            // margin of 8.
            const double f = x[i] + (x[i + 1] - x[i]) / (p[i + 1] - p[i]) * (kPhaseCrossing - p[i]);
            const double gf = g[i] + (g[i + 1] - g[i]) / (x[i + 1] - x[i]) * (f - x[i]);
            margins->Add(-gf);
        }
        if (p[i] == kPhaseCrossing) margins->Add(-g[i]);
        // The loop ends one column early because it reads pairs, so the last sample is tested with
        // the last pair.
        if (i == n - 2 && p[n - 1] == kPhaseCrossing) margins->Add(-g[n - 1]);
    }
}

void CMatWrap::GetPhaseMargine(const CMatrix& response, CArray<double, double>* margins,
                               CArray<double, double>* frequencies) {
    const CMatRowVectorConst x = response[0], g = response[1], p = response[2];
    const int n = response.Col();
    for (int i = 0; i + 1 < n; ++i) {
        double f = 0.0, phase = 0.0;
        bool found = true;
        if ((g[i] > 0.0 && 0.0 > g[i + 1]) || (g[i] < 0.0 && 0.0 < g[i + 1])) {
            // Gain 2 to -2 dB over 10 to 20 Hz crosses 0 at 15 Hz. A phase going from -120 to -140
            // is -130 there, which makes the margin 50.
            f = x[i] + (x[i + 1] - x[i]) / (g[i + 1] - g[i]) * (0.0 - g[i]);
            phase = p[i] + (p[i + 1] - p[i]) / (x[i + 1] - x[i]) * (f - x[i]);
        } else if (g[i] == 0.0) {
            f = x[i];
            phase = p[i];
        } else if (i == n - 2 && g[n - 1] == 0.0) {
            f = x[n - 1];
            phase = p[n - 1];
        } else {
            found = false;
        }
        if (found) {
            // Margin and frequency are added together, so both arrays keep the same length and
            // order, as rows_to_matrix needs when it pairs them.
            margins->Add(phase + 180.0);
            frequencies->Add(f);
        }
    }
}

// The curve is cut into ranges at its valleys, and a range yields at most its highest inner peak.
// Fewer than three columns give no valleys and so no peaks.
void CMatWrap::GetVidPeak(const CMatrix& response, CArray<double, double>* frequencies,
                          CArray<double, double>* gains, CArray<double, double>* heights) {
    const CMatRowVectorConst x = response[0], g = response[1];
    const int n = response.Col();
    std::vector<int> valleys;
    for (int i = 1; i + 1 < n; ++i) {
        if (i == 1) valleys.push_back(0);
        if (g[i - 1] > g[i] && g[i] < g[i + 1]) {
            // A later valley splits the curve only if it is deeper than the last one kept. For
            // gains 0, -5, 3, -2, 6, 1, -8, -4 the kept indices are 0, 1, 6 and 7; the dip of -2
            // is passed over, and the peak of 6 stands for the range from 1 to 6.
            if (valleys.size() == 1 || g[valleys.back()] > g[i]) valleys.push_back(i);
        }
        if (i == n - 2) valleys.push_back(n - 1);
    }
    std::vector<double> fs, gs, hs;
    for (std::size_t v = 0; v + 1 < valleys.size(); ++v) {
        const int left = valleys[v], right = valleys[v + 1];
        int peak = -1;
        for (int k = left + 1; k <= right - 2; ++k) {
            if (g[k - 1] < g[k] && g[k] > g[k + 1] && (peak < 0 || g[k] > g[peak])) peak = k;
        }
        if (peak < 0) continue;
        double base = g[left];
        // The height is measured from the left valley when the right one is higher, otherwise from
        // the line joining both. In the example above, with x equal to the index, the base is -5 -
        // 3 / 5 * 3 = -6.8 and the height 12.8.
        if (!(g[right] > g[left])) {
            base = g[left] + (g[right] - g[left]) / (x[right] - x[left]) * (x[peak] - x[left]);
        }
        fs.push_back(x[peak]);
        gs.push_back(g[peak]);
        hs.push_back(g[peak] - base);
    }
    sort_together({&fs, &gs, &hs});
    for (std::size_t i = 0; i < fs.size(); ++i) {
        frequencies->Add(fs[i]);
        gains->Add(gs[i]);
        heights->Add(hs[i]);
    }
}

int CMatWrap::GetFreqRspsInfo(const CMatrix& response, CMatrix* peaks, CMatrix* gainMargins,
                              CMatrix* phaseMargins, CMatrix* crossovers) const {
    // A response without its three rows is refused before any output is touched.
    if (response.Row() < 3) return kStatusBadInput;
    // The outputs are emptied before the response is read, so none of them may be the response
    // itself.
    peaks->DataFree();
    gainMargins->DataFree();
    phaseMargins->DataFree();
    crossovers->DataFree();
    try {
        CArray<double, double> gains, margins, frequencies, peakF, peakG, peakH;
        GetGainMargine(response, &gains);
        GetPhaseMargine(response, &margins, &frequencies);
        GetVidPeak(response, &peakF, &peakG, &peakH);
        const std::vector<double> g = to_vector(gains), m = to_vector(margins), f = to_vector(frequencies);
        const std::vector<double> pf = to_vector(peakF), pg = to_vector(peakG), ph = to_vector(peakH);
        // Features that were not found give 0 x 0 matrices and still count as success. The
        // crossover frequencies are delivered twice, as row 1 of phaseMargins and alone in
        // crossovers.
        const bool made = rows_to_matrix(gainMargins, {&g}) && rows_to_matrix(phaseMargins, {&m, &f}) &&
                          rows_to_matrix(crossovers, {&f}) && rows_to_matrix(peaks, {&pf, &pg, &ph});
        if (made) return 0;
    } catch (...) {
    }
    // A failure may come after some matrices were filled, so all four are emptied again and no
    // partial set is handed out.
    peaks->DataFree();
    gainMargins->DataFree();
    phaseMargins->DataFree();
    crossovers->DataFree();
    return kStatusBadInput;
}
