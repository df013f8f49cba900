// plugin_libs/freq_response/tests/record_h1.h
// The open loop a velocity-loop measurement recorded, estimated without the
// engine's fit: per band, the cross spectrum of the loop's input (command
// minus feedback, row 0 of the difference record) with its output (the
// feedback, row 1) over the input's auto spectrum, on the record's last whole
// period of the excitation, each frequency of the engine's grid the mean over
// the bins within 6 % of it; the bands' gains joined as the engine joins
// them. The same estimate as the oracle's record_crossover_hz
// (tests/oracle/friction).
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "plugin_libs/freq_response/freq_rsps.h"

namespace freqrsps_test {

// Half-width of the smoothing over neighbouring bins, relative.
constexpr double kRecordSmoothing = 0.06;

// The gain [dB] of one band's H1 at each frequency of the grid.
inline std::vector<double> record_gain(const freqrsps::CFreqRsps& engine, int band, const std::vector<double>& grid) {
    const CMatrix& record = engine.GetDifferenceRecord(band);
    const freqrsps::BandSetting& setting = engine.GetBandSetting(band);
    // One period of the maximum-length sequence the generator's register makes.
    const int period = (1 << setting.nRegNum) - 1;
    const int start = record.Col() - period;
    EXPECT_GE(start, 0) << "a record shorter than one period of the excitation";
    if (start < 0) return {};
    const double binHz = 1.0 / (period * setting.dSamplingPeriod);
    // The bins the grid asks for, each once.
    std::vector<std::complex<double>> in(period / 2 + 1), out(period / 2 + 1);
    std::vector<bool> done(period / 2 + 1, false);
    std::vector<std::complex<double>> turns(period);
    for (int k = 0; k < period; ++k) turns[k] = std::polar(1.0, -2.0 * std::numbers::pi * k / period);
    const auto spectra = [&](int bin) {
        if (done[bin]) return;
        std::complex<double> x = 0, y = 0;
        for (int n = 0, k = 0; n < period; ++n, k = (k + bin) % period) {
            x += record[0][start + n] * turns[k];
            y += record[1][start + n] * turns[k];
        }
        in[bin] = x;
        out[bin] = y;
        done[bin] = true;
    };
    std::vector<double> gain;
    for (const double f : grid) {
        int low = static_cast<int>(std::ceil(f * (1.0 - kRecordSmoothing) / binHz));
        int high = static_cast<int>(std::floor(f * (1.0 + kRecordSmoothing) / binHz));
        low = std::max(low, 1);
        high = std::min(high, period / 2);
        if (low > high) low = high = std::clamp(static_cast<int>(std::lround(f / binHz)), 1, period / 2);
        std::complex<double> cross = 0;
        double power = 0;
        for (int bin = low; bin <= high; ++bin) {
            spectra(bin);
            cross += std::conj(in[bin]) * out[bin];
            power += std::norm(in[bin]);
        }
        gain.push_back(20.0 * std::log10(std::abs(cross / power)));
    }
    return gain;
}

// The first fall of the recorded open loop's gain through 0 dB [Hz], on the
// engine's grid (the open loop's frequencies); 0 when it never falls through.
inline double record_crossover(const freqrsps::CFreqRsps& engine) {
    const CMatrix& open = engine.GetOpenLoop();
    std::vector<double> grid;
    for (int i = 0; i < open.Col(); ++i) grid.push_back(open[0][i]);
    std::vector<double> gain = record_gain(engine, 0, grid);
    if (engine.GetBandCount() > 1) {
        // The slow band below sqrt(c l), the fast one above sqrt(c u), blended column by column between.
        const freqrsps::MergeRecord& join = engine.GetBandJoin(0);
        const double a = std::sqrt(join.dCenter * join.dLower), b = std::sqrt(join.dCenter * join.dUpper);
        const std::vector<double> slow = record_gain(engine, 1, grid);
        std::vector<std::size_t> blend;
        for (std::size_t i = 0; i < grid.size(); ++i) {
            if (grid[i] <= a) gain[i] = slow[i];
            if (grid[i] > a && grid[i] <= b) blend.push_back(i);
        }
        const double n = static_cast<double>(blend.size());
        for (std::size_t k = 0; k < blend.size(); ++k) {
            const std::size_t i = blend[k];
            gain[i] = ((n - k) * slow[i] + k * gain[i]) / n;
        }
    }
    for (std::size_t i = 1; i < gain.size(); ++i) {
        if (gain[i - 1] > 0.0 && gain[i] <= 0.0) {
            return grid[i - 1] + gain[i - 1] / (gain[i - 1] - gain[i]) * (grid[i] - grid[i - 1]);
        }
    }
    return 0.0;
}

}  // namespace freqrsps_test
