// drivemath/resonance.cpp
#include "drivemath/resonance.h"

#include <cmath>
#include <numbers>

namespace drivemath {
namespace {

constexpr double kMinimumDepthDb = 2.0;
constexpr double kMinimumFrequencyRatio = 1.01;
// 1.2 / (2 pi): 1.2 times a resonance in rad/s, expressed in Hz.
constexpr double kLimitAboveResonance = 0.19098593171027442;

std::int64_t values_in(const double* row) {
    return std::int64_t(std::abs(read_count(row[0]))) * std::abs(read_count(row[1]));
}

}  // namespace

int find_resonance_pairs(ResonancePairs& pairs, double& limit_hz, const double* gain,
                         const double* frequency) {
    pairs = ResonancePairs{};
    const std::int64_t n = values_in(gain);
    const double* g = gain + 2;
    const double* f = frequency + 2;
    const double limit = 2.0 * std::numbers::pi * limit_hz;
    std::vector<std::int64_t> valleys, peaks;
    bool pending = false;
    for (std::int64_t k = 1; k + 1 < n && (f[k] <= limit || pending); ++k) {
        if (g[k - 1] >= g[k] && g[k] < g[k + 1]) {
            valleys.push_back(k);
            pending = true;
        }
        if (pending && g[k - 1] <= g[k] && g[k] > g[k + 1]) {
            peaks.push_back(k);
            pending = false;
        }
        if (valleys.size() > std::size_t(kMaxResonancePairs) ||
            peaks.size() > std::size_t(kMaxResonancePairs)) {
            return DRIVEMATH_TOO_MANY;
        }
    }
    if (pending) {
        valleys.pop_back();
    }
    if (valleys.size() != peaks.size()) {
        return DRIVEMATH_SIZE;
    }
    for (std::size_t j = 0; j < valleys.size(); ++j) {
        const std::int64_t v = valleys[j];
        const std::int64_t p = peaks[j];
        if (g[p] - g[v] > kMinimumDepthDb && f[p] / f[v] > kMinimumFrequencyRatio) {
            pairs.valley_positions.push_back(double(v + 2));
            pairs.valley_frequencies.push_back(f[v]);
            pairs.peak_positions.push_back(double(p + 2));
            pairs.peak_frequencies.push_back(f[p]);
        }
    }
    if (!pairs.peak_frequencies.empty()) {
        const double raised = kLimitAboveResonance * pairs.peak_frequencies.back();
        if (raised > limit_hz) {
            limit_hz = raised;
        }
    }
    return DRIVEMATH_OK;
}

int correct_resonance_phase(const double* gain, double* phase, const double* frequency,
                            double limit_hz) {
    ResonancePairs pairs;
    if (const int status = find_resonance_pairs(pairs, limit_hz, gain, frequency);
        status != DRIVEMATH_OK) {
        return status;
    }
    const std::int64_t end = values_in(phase) + 2;
    for (std::size_t j = 0; j < pairs.valley_positions.size(); ++j) {
        const auto v = std::int64_t(pairs.valley_positions[j]);
        const auto p = std::int64_t(pairs.peak_positions[j]);
        // Compare from five points before the valley where there are five
        // points of data before it; never from the header.
        const std::int64_t r = v - 5 >= 2 ? v - 5 : v;
        if (phase[r] - phase[p] > 180.0) {
            for (std::int64_t i = v; i < end; ++i) {
                phase[i] += 360.0;
            }
        }
    }
    for (std::int64_t i = 2; i < end; ++i) {
        if (phase[i] > 135.0) {
            phase[i] -= 360.0;
        }
    }
    return DRIVEMATH_OK;
}

}  // namespace drivemath
