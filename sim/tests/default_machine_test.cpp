// What the default machine lets each tuning find, read from the plant's
// responses with the rule the tuning applies to them: X's resonance needs a
// notch at its starting VGN1 (against the open loop computed from the plant
// model under tests/oracle/sim/), the droop overshoot after an acceleration
// grows past its default limit inside the position-gain table, and short
// time constants drive the peak current to the acceleration tuning's default
// target. Gravity and friction are covered by the servo tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "ncwire/codes.h"
#include "sim/item_map.h"
#include "sim_test_util.h"

namespace {

using cd = std::complex<double>;
constexpr double kPi = std::numbers::pi;
constexpr double kTick = sim::kTickSeconds;

// The velocity-loop tuning's references as KVT.ini ships them.
constexpr double kGainMarginReference = 6, kPhaseMarginReference = 40, kPeakLimit = 0;
// Where the measured open loop resolves the model: above -30 dB and below 1800 Hz.
constexpr double kResolvedGain = -30, kResolvedFrequency = 1800;

double db(cd v) { return 20 * std::log10(std::abs(v)); }
double degrees(cd v) { return std::arg(v) * 180 / kPi; }

void set_servo(sim::Nc& nc, int axis, int number, int value) {
    ASSERT_EQ(simtest::write_servo(nc, axis, number, value), sim::kOk);
}

// The default machine without what is not linear (friction, backlash, noise),
// so that its velocity loop can be compared with the linear model.
sim::MachineSpec linear_machine() {
    sim::MachineSpec spec = simtest::machine();
    spec.auto_operator = false;
    for (auto& a : spec.systems[0].axes) {
        a.plant.coulomb = 0;
        a.plant.noise = 0;
        a.plant.backlash = 0;
    }
    return spec;
}

// --- X: a resonance that needs a notch ----------------------------------------

struct OraclePoint {
    double f, gain, phase, notched_gain, notched_phase;
};
struct Oracle {
    int notch_hz = 0;
    std::vector<OraclePoint> points;
};

Oracle read_oracle() {
    Oracle o;
    std::ifstream in(std::string(NCSIM_ORACLE_DIR) + "/velocity_loop.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#' || line.rfind("features", 0) == 0) continue;
        std::istringstream s(line);
        if (line.rfind("notch", 0) == 0) {
            std::string word;
            s >> word >> o.notch_hz;
            continue;
        }
        OraclePoint p{};
        if (s >> p.f >> p.gain >> p.phase >> p.notched_gain >> p.notched_phase) o.points.push_back(p);
    }
    return o;
}

// The open loop as the tuning measures it: speed feedback over the speed
// error, with the excitation at the speed command. A sine over whole periods.
cd measure_open_loop(sim::Nc& nc, double f, double amplitude_rpm = 200) {
    const long whole_cycles = simtest::ticks(std::max(1.0, std::ceil(0.5 * f)) / f);  // about half a second
    const auto [command, feedback] = simtest::speed_response(nc, f, amplitude_rpm, simtest::ticks(0.1), whole_cycles);
    nc.advance(simtest::ticks(0.05));
    return feedback / (command - feedback);
}

struct Margins {
    double peak = -100, gain_margin = 0, phase_margin = 0;
    bool has_gain_margin = false, has_phase_margin = false;
};

// The features the tuning judges, from a response over ascending frequencies:
// the highest gain above the target-peak floor of 200 Hz, the gain margin where
// the phase first crosses -180 degrees, the phase margin where the gain first
// crosses 0 dB.
Margins margins(const std::vector<double>& f, const std::vector<double>& gain, const std::vector<double>& phase) {
    Margins m;
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (f[i] > 200) m.peak = std::max(m.peak, gain[i]);
    }
    for (std::size_t i = 0; i + 1 < f.size(); ++i) {
        if (!m.has_gain_margin && (phase[i] + 180) * (phase[i + 1] + 180) < 0) {
            const double r = (-180 - phase[i]) / (phase[i + 1] - phase[i]);
            m.gain_margin = -(gain[i] + r * (gain[i + 1] - gain[i]));
            m.has_gain_margin = true;
        }
        if (!m.has_phase_margin && gain[i] * gain[i + 1] < 0) {
            const double r = -gain[i] / (gain[i + 1] - gain[i]);
            m.phase_margin = phase[i] + r * (phase[i + 1] - phase[i]) + 180;
            m.has_phase_margin = true;
        }
    }
    return m;
}

// Every fourth point of the oracle's grid, and every point around the resonance.
std::vector<OraclePoint> checkpoints(const Oracle& o) {
    std::vector<OraclePoint> out;
    for (std::size_t i = 0; i < o.points.size(); ++i) {
        const double f = o.points[i].f;
        if (i % 4 == 0 || (f > 500 && f < 900)) out.push_back(o.points[i]);
    }
    return out;
}

TEST(DefaultMachine, XsResonanceViolatesTheReferencesAtItsStartingVgn1AndMeetsThemWithTheNotch) {
    const Oracle oracle = read_oracle();
    ASSERT_GT(oracle.points.size(), 300u) << "tests/oracle/sim/velocity_loop.txt";
    ASSERT_GT(oracle.notch_hz, 0);
    const std::vector<OraclePoint> points = checkpoints(oracle);

    for (bool notched : {false, true}) {
        SCOPED_TRACE(notched ? "with the notch" : "at the starting VGN1");
        sim::Nc nc(linear_machine());
        ASSERT_EQ(nc.servo_axis(1, 1).plant().resonance_hz, 650) << "the machine the oracle was computed for";
        if (notched) {
            set_servo(nc, 1, sim::sv::FHz1, oracle.notch_hz);
            set_servo(nc, 1, sim::sv::SSF2, 0);  // depth 0, the depth a peak this high gets
        }
        std::vector<double> f, gain, phase;
        for (const OraclePoint& p : points) {
            const cd l = measure_open_loop(nc, p.f);
            const double model_gain = notched ? p.notched_gain : p.gain;
            const double model_phase = notched ? p.notched_phase : p.phase;
            // Phases compared modulo a turn, as the measurement gives them.
            const double phase_error = std::remainder(degrees(l) - model_phase, 360.0);
            // Where the loop answers the excitation with a few detector pulses
            // only (deep in the anti-resonance or the notch, near the Nyquist
            // frequency) the quantised speed cannot follow the model.
            if (model_gain > kResolvedGain && p.f < kResolvedFrequency) {
                EXPECT_NEAR(db(l), model_gain, 1.0) << p.f << " Hz";
                EXPECT_NEAR(phase_error, 0, 5.0) << p.f << " Hz";
            }
            f.push_back(p.f);
            gain.push_back(db(l));
            phase.push_back(model_phase + phase_error);  // unwrapped along the model's phase
        }
        const Margins m = margins(f, gain, phase);
        ASSERT_TRUE(m.has_gain_margin && m.has_phase_margin);
        if (!notched) {
            EXPECT_GT(m.peak, kPeakLimit + 6) << "the resonance stands well above 0 dB: a notch is needed";
        } else {
            EXPECT_LE(m.peak, kPeakLimit - 3) << "the notch takes the resonance below the limit";
            EXPECT_GE(m.gain_margin, kGainMarginReference);
            EXPECT_GE(m.phase_margin, kPhaseMarginReference);
        }
    }
}

// --- the position loop: overshoot after an acceleration ----------------------

struct Sample {
    double droop, speed_command;
};

std::vector<Sample> run_move(sim::Nc& nc, int axis, std::initializer_list<const char*> lines) {
    std::vector<Sample> r;
    const auto a = static_cast<std::size_t>(axis - 1);
    nc.set_sample_hook([&](long long, const std::vector<sim::ServoSignals>& axes, const sim::ServoSignals&) {
        r.push_back({axes[a].droop / 1000, axes[a].speed_command});  // m, as the tuning reads the droop
    });
    EXPECT_EQ(nc.put_file(simtest::kSlot, simtest::program(lines)), sim::kOk);
    EXPECT_EQ(nc.select_program(1, "99999999"), sim::kOk);
    nc.press_cycle_start();
    for (long i = 0; i < simtest::ticks(30) && nc.run_item(1) != 2; ++i) nc.advance(1);
    EXPECT_EQ(nc.run_item(1), 2) << nc.alarm(1);
    nc.set_sample_hook(nullptr);
    return r;
}

// The overshoot tuning's figure for the positive move of a two-move run: the
// droop's fall from its peak in the first half of the constant-speed plateau.
double acceleration_overshoot(const std::vector<Sample>& r) {
    double vmax = 0;
    for (const Sample& s : r) vmax = std::max(vmax, s.speed_command);
    std::size_t s1 = 0, e1 = 0;
    for (std::size_t j = 0; j < r.size(); ++j) {
        if (r[j].speed_command <= 0.5 * vmax) continue;
        if (s1 == 0) s1 = j;
        e1 = j;
    }
    std::size_t p1 = 0, p2 = 0;
    for (std::size_t j = s1; j <= e1; ++j) {
        if (r[j].speed_command <= 0.95 * vmax) continue;
        if (p1 == 0) p1 = j;
        p2 = j;
    }
    EXPECT_GT(static_cast<double>(p2 - p1) * kTick, 0.3) << "a plateau the tuning evaluates";
    const std::size_t m = (p1 + p2) / 2;
    std::size_t peak = p1;
    for (std::size_t j = p1 + 1; j <= m; ++j) {
        if (r[j].droop > r[peak].droop) peak = j;
    }
    double valley = r[peak].droop;
    for (std::size_t j = peak + 1; j <= m; ++j) valley = std::min(valley, r[j].droop);
    return r[peak].droop - valley;
}

TEST(DefaultMachine, YsOvershootAfterTheRapidAccelerationGrowsPastItsDefaultLimitInsideTheGainTable) {
    constexpr double kRapidAccelerationLimit = 4e-6;  // m, the tuning's default for G0
    // The position-gain table from PGN1 23 on: below, the position loop is too
    // slow for the 350 mm stroke to leave the 0.3 s plateau the tuning evaluates.
    const int table[] = {23, 26, 33, 38, 47, 60, 70, 80, 90, 100};
    std::vector<double> seen;
    for (int pgn1 : table) {
        SCOPED_TRACE(pgn1);
        sim::Nc nc(simtest::machine());
        set_servo(nc, 2, sim::sv::PGN1, pgn1);
        set_servo(nc, 2, sim::sv::PGN2, pgn1 * 8 / 3);
        set_servo(nc, 2, sim::sv::VQJC, pgn1 * 6);
        seen.push_back(acceleration_overshoot(run_move(nc, 2, {"G91G00Y-350.", "G04X0.5", "G00Y350.", "M30"})));
    }
    const auto first_past = std::find_if(seen.begin(), seen.end(), [](double v) { return v > kRapidAccelerationLimit; });
    ASSERT_NE(first_past, seen.end()) << "the overshoot passes the limit inside the table";
    const auto at = static_cast<std::size_t>(first_past - seen.begin());
    EXPECT_GE(table[at], 47) << "the usual gains stay within it";
    EXPECT_LE(table[at], 80);
    for (std::size_t i = at; i + 1 < seen.size(); ++i) EXPECT_GT(seen[i + 1], seen[i]) << "it grows with the gain";
}

// --- acceleration: the peak current against the time constant ----------------

TEST(DefaultMachine, ShortTimeConstantsDriveXsPeakCurrentToTheAccelerationTuningsTarget) {
    constexpr double kTargetShare = 0.80;  // the tuning's default target, of the current limit
    auto peak_at = [](int time_constant_ms, double& limit) {
        sim::Nc nc(simtest::machine());
        EXPECT_EQ(simtest::write_item(nc, 1, 1, nc_item::kG0TimeLinear, sim::Datum::of(std::to_string(time_constant_ms))),
                  sim::kOk);
        double peak = 0;
        nc.set_sample_hook([&](long long, const std::vector<sim::ServoSignals>& axes, const sim::ServoSignals&) {
            peak = std::max(peak, std::fabs(axes[0].current_command));
        });
        EXPECT_EQ(nc.put_file(simtest::kSlot, simtest::program({"G91G00X200.", "M30"})), sim::kOk);
        EXPECT_EQ(nc.select_program(1, "99999999"), sim::kOk);
        nc.press_cycle_start();
        for (long i = 0; i < simtest::ticks(10) && nc.run_item(1) != 2; ++i) nc.advance(1);
        EXPECT_EQ(nc.run_item(1), 2);
        nc.set_sample_hook(nullptr);
        limit = nc.servo_axis(1, 1).current_limit();
        return peak;
    };
    double limit = 0;
    const double at_default = peak_at(100, limit);
    const double target = kTargetShare * limit;
    EXPECT_LT(at_default, 0.5 * target) << "the machine's own time constant leaves room";
    const double at_15 = peak_at(15, limit), at_10 = peak_at(10, limit);
    EXPECT_LT(at_15, target);
    EXPECT_GE(at_10, target) << "reached between 15 and 10 ms";
    EXPECT_LT(at_10, limit) << "before the amplifier's limit";
}

}  // namespace
