// drivemath/resonance.cpp
#include "drivemath/resonance.h"

#include <cmath>
#include <numbers>

#include "drivemath/entry.h"

namespace drivemath {
namespace {

// Both thresholds are strict: a peak exactly 2 dB above its valley, or exactly 1.01 times its
// frequency, is dropped.
constexpr double kMinimumDepthDb = 2.0;
constexpr double kMinimumFrequencyRatio = 1.01;
// 1.2 / (2 pi): 1.2 times a resonance in rad/s, expressed in Hz.
constexpr double kLimitAboveResonance = 0.19098593171027442;

std::int64_t values_in(const double* row) {
    // The product is formed in 64 bits, so large header counts don't overflow an int.
    return std::int64_t(std::abs(read_count(row[0]))) * std::abs(read_count(row[1]));
}

}  // namespace

namespace {

// Valleys and peaks from point `first` on, while the frequency is at most
// upper (rad/s) or a valley waits for its peak; pairs kept when deep and wide.
int scan_pairs(ResonancePairs& pairs, std::int64_t first, double upper, const double* gain,
               const double* frequency) {
    // Clearing first means that no pairs from an earlier call survive, whatever status is
    // returned.
    pairs = ResonancePairs{};
    const std::int64_t n = values_in(gain);
    const double* g = gain + 2;
    const double* f = frequency + 2;
    std::vector<std::int64_t> valleys, peaks;
    bool pending = false;
    // The tests read g[k - 1] and g[k + 1], so first must be at least 1 and the last point is
    // never a candidate. A valley found below upper may therefore take its peak from beyond it.
    for (std::int64_t k = first; k + 1 < n && (f[k] <= upper || pending); ++k) {
        // The uneven comparison picks the last point of a flat bottom: 5, 3, 3, 6 gives the second
        // 3. Peaks likewise take the last point of a flat top.
        if (g[k - 1] >= g[k] && g[k] < g[k + 1]) {
            valleys.push_back(k);
            pending = true;
        }
        // A peak counts only after a valley, so a maximum ahead of the first valley is ignored.
        if (pending && g[k - 1] <= g[k] && g[k] > g[k + 1]) {
            peaks.push_back(k);
            pending = false;
        }
        // The limit applies to the raw candidates, so shallow or narrow pairs that would be
        // dropped later still count towards it.
        if (valleys.size() > std::size_t(kMaxResonancePairs) ||
            peaks.size() > std::size_t(kMaxResonancePairs)) {
            return DRIVEMATH_TOO_MANY;
        }
    }
    // The loop keeps going while a valley waits, so a valley still pending here means the data ran
    // out before its peak.
    if (pending) {
        valleys.pop_back();
    }
    if (valleys.size() != peaks.size()) {
        return DRIVEMATH_SIZE;
    }
    for (std::size_t j = 0; j < valleys.size(); ++j) {
        const std::int64_t v = valleys[j];
        const std::int64_t p = peaks[j];
        // A valley of -10 dB at 100 rad/s with a peak of -7 dB at 100.5 passes on depth (3 dB) but
        // fails on the ratio, 1.005.
        if (g[p] - g[v] > kMinimumDepthDb && f[p] / f[v] > kMinimumFrequencyRatio) {
            // The 2 added skips the header, so a stored position indexes the flat gain or phase
            // array directly.
            pairs.valley_positions.push_back(double(v + 2));
            pairs.valley_frequencies.push_back(f[v]);
            pairs.peak_positions.push_back(double(p + 2));
            pairs.peak_frequencies.push_back(f[p]);
        }
    }
    return DRIVEMATH_OK;
}

int check_gain_and_frequency(const double* gain, const double* frequency) {
    Dims dg, df;
    if (const int status = real_row_vector(gain, dg); status != DRIVEMATH_OK) {
        return status;
    }
    if (const int status = real_row_vector(frequency, df); status != DRIVEMATH_OK) {
        return status;
    }
    // scan_pairs takes its count from the gain alone and reads the frequencies at the same
    // indices, so the lengths have to match.
    return dg.cols == df.cols ? DRIVEMATH_OK : DRIVEMATH_SIZE;
}

// The main pair: the only one, else the first deeper than 10 dB, else the first.
void choose_main_pair(const ResonancePairs& pairs, const double* gain, double& resonance,
                      double& anti_resonance) {
    constexpr double kMainDepthDb = 10.0;
    const std::size_t count = pairs.peak_positions.size();
    // Without pairs both outputs keep their values, which is why the callers set them to 0
    // beforehand.
    if (count == 0) {
        return;
    }
    std::size_t chosen = 0;
    if (count > 1) {
        // Pairs are in scan order, so depths of 4, 12 and 20 dB select the second, not the
        // deepest; 4 and 6 dB fall back to the first.
        for (std::size_t j = 0; j < count; ++j) {
            const double depth = std::abs(gain[std::int64_t(pairs.valley_positions[j])] -
                                          gain[std::int64_t(pairs.peak_positions[j])]);
            if (depth > kMainDepthDb) {
                chosen = j;
                break;
            }
        }
    }
    resonance = pairs.peak_frequencies[chosen];
    anti_resonance = pairs.valley_frequencies[chosen];
}

}  // namespace

int find_resonance_pairs(ResonancePairs& pairs, double& limit_hz, const double* gain,
                         const double* frequency) {
    const int status =
        scan_pairs(pairs, 1, 2.0 * std::numbers::pi * limit_hz, gain, frequency);
    if (status != DRIVEMATH_OK) {
        return status;
    }
    if (!pairs.peak_frequencies.empty()) {
        // The limit can only go up. A last peak at 628.3 rad/s (100 Hz) gives 120 Hz, which
        // replaces 110 but not 150. The scan isn't repeated with the raised limit.
        const double raised = kLimitAboveResonance * pairs.peak_frequencies.back();
        if (raised > limit_hz) {
            limit_hz = raised;
        }
    }
    return DRIVEMATH_OK;
}

int find_resonance_pairs_in_band(ResonancePairs& pairs, double lower_hz, double upper_hz,
                                 const double* gain, const double* frequency) {
    if (const int status = check_gain_and_frequency(gain, frequency); status != DRIVEMATH_OK) {
        return status;
    }
    if (lower_hz > upper_hz) {
        return DRIVEMATH_FAILED;
    }
    const std::int64_t n = values_in(gain);
    const double lower = 2.0 * std::numbers::pi * lower_hz;
    // Starts at 1 because the scan looks one point back. If no frequency reaches lower, first ends
    // at n and the scan returns no pairs with an OK status.
    std::int64_t first = 1;
    while (first < n && !(frequency[2 + first] >= lower)) {
        ++first;
    }
    return scan_pairs(pairs, first, 2.0 * std::numbers::pi * upper_hz, gain, frequency);
}

int select_main_resonance(double& resonance, double& anti_resonance, const double* response) {
    Dims d;
    int shape = 0;
    if (const int status = get_shape(response, d, shape); status != DRIVEMATH_OK) {
        return status;
    }
    if (shape != kMatrix) {
        return DRIVEMATH_SHAPE_CLASS;
    }
    if (d.rows != 3) {
        return DRIVEMATH_SIZE;
    }
    resonance = 0.0;
    anti_resonance = 0.0;
    // The scan expects flat arrays with their own headers, so the first row (gain) and third row
    // (frequency) are copied out of the row-major response.
    std::vector<double> gain(std::size_t(d.cols) + 2), frequency(std::size_t(d.cols) + 2);
    gain[0] = frequency[0] = 1.0;
    gain[1] = frequency[1] = double(d.cols);
    std::copy(response + 2, response + 2 + d.cols, gain.begin() + 2);
    std::copy(response + 2 + 2 * std::int64_t(d.cols), response + 2 + 3 * std::int64_t(d.cols),
              frequency.begin() + 2);
    // Used as a limit in Hz, the last frequency is multiplied by 2 pi in the scan, so on a
    // positive ascending grid the whole row is covered.
    double limit_hz = frequency.back();
    ResonancePairs pairs;
    if (const int status = find_resonance_pairs(pairs, limit_hz, gain.data(), frequency.data());
        status != DRIVEMATH_OK) {
        return status;
    }
    choose_main_pair(pairs, gain.data(), resonance, anti_resonance);
    return DRIVEMATH_OK;
}

int correct_resonance_phase(const double* gain, double* phase, const double* frequency,
                            double limit_hz) {
    ResonancePairs pairs;
    // limit_hz is a by-value copy here, so raising it doesn't reach the caller.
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
        // A fall of more than half a turn across the pair is taken as a wrap: -90 before the
        // valley and -300 at the peak lifts the peak to 60. The shift runs to the end of the row,
        // so later pairs compare phases already moved.
        if (phase[r] - phase[p] > 180.0) {
            for (std::int64_t i = v; i < end; ++i) {
                phase[i] += 360.0;
            }
        }
    }
    for (std::int64_t i = 2; i < end; ++i) {
        // One turn at most is removed, after all the shifts: 150 becomes -210, while 135 itself
        // stays.
        if (phase[i] > 135.0) {
            phase[i] -= 360.0;
        }
    }
    return DRIVEMATH_OK;
}

}  // namespace drivemath

using namespace drivemath;

int32_t ReAnalyzData(double* resonance, double* anti_resonance, const FlatMatrix* gain,
                     const FlatMatrix* frequency, double lower_hz, double upper_hz) {
    return guarded([&] {
        // Checked before the outputs are zeroed, so badly shaped input leaves them untouched; a
        // later failure leaves both at 0.
        if (const int status = check_gain_and_frequency(gain, frequency); status != DRIVEMATH_OK) {
            return status;
        }
        *resonance = 0.0;
        *anti_resonance = 0.0;
        ResonancePairs pairs;
        if (const int status =
                find_resonance_pairs_in_band(pairs, lower_hz, upper_hz, gain, frequency);
            status != DRIVEMATH_OK) {
            return status;
        }
        choose_main_pair(pairs, gain, *resonance, *anti_resonance);
        // The cast makes this return an int like the others, as the lambda's deduced return type
        // requires.
        return int(DRIVEMATH_OK);
    });
}
