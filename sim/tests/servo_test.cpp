// The servo axes against what their physics says: frequency responses of the
// velocity loop from the model, notch, position-loop overshoot, acceleration
// current and its limit, friction and lost-motion compensation, circles and
// synchronous tapping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>
#include <vector>

#include "ncwire/codes.h"
#include "sim/item_map.h"
#include "sim/sampled_file.h"
#include "sim_test_util.h"

namespace {

using cd = std::complex<double>;
constexpr double kPi = std::numbers::pi;
constexpr double kTick = sim::kTickSeconds;

double db(double v) { return 20 * std::log10(v); }

struct Record {
    std::vector<std::vector<sim::ServoSignals>> axes;  // per tick, per serial axis
    std::vector<sim::ServoSignals> spindle;
    std::vector<double> sync;
};

sim::MachineSpec quiet_machine() {
    sim::MachineSpec spec = simtest::machine();
    spec.auto_operator = false;
    return spec;
}

void set_servo(sim::Nc& nc, int axis, int number, int value) {
    ASSERT_EQ(simtest::write_servo(nc, axis, number, value), sim::kOk);
}

void set_param(sim::Nc& nc, int axis, int item, const std::string& value) {
    ASSERT_EQ(simtest::write_item(nc, 1, axis, item, sim::Datum::of(value)), sim::kOk);
}

// Runs a program from cycle start to its end and a short settling time after it.
Record run(sim::Nc& nc, std::initializer_list<const char*> lines, double settle = 0.3) {
    Record r;
    nc.set_sample_hook([&](long long, const std::vector<sim::ServoSignals>& axes, const sim::ServoSignals& sp) {
        r.axes.push_back(axes);
        r.spindle.push_back(sp);
    });
    EXPECT_EQ(nc.put_file(simtest::kSlot, simtest::program(lines)), sim::kOk);
    EXPECT_EQ(nc.select_program(1, "99999999"), sim::kOk);
    nc.press_cycle_start();
    for (long i = 0; i < simtest::ticks(60) && nc.run_item(1) != 2; ++i) {
        nc.advance(1);
        r.sync.push_back(nc.tapping_sync_error());
    }
    EXPECT_EQ(nc.run_item(1), 2) << nc.alarm(1);
    nc.advance(simtest::ticks(settle));
    nc.set_sample_hook(nullptr);
    return r;
}

// --- the velocity loop's frequency response --------------------------------

// The model's open loop at f: PI (integrator updated after use) and notch at
// the servo period T; the current command held for T and a first-order
// current loop stepped at h that takes it at its next step, the two-mass
// plant with a hold of h, and speed from the difference of two angles T apart.
cd model_open_loop(const sim::ServoAxis& a, const sim::PlantSpec& p, double f, double notch_hz = 0) {
    const double T = kTick, h = kTick / sim::ServoAxis::kCurrentSubSteps, w = 2 * kPi * f;
    const cd s(0, w), z = std::exp(s * h), zi = 1.0 / z, zti = std::exp(-s * T);
    const double jm = p.motor_inertia, jl = p.load_inertia, wr = 2 * kPi * p.resonance_hz;
    const double k = wr * wr / (1 / jm + 1 / jl);
    const double c = 2 * p.spring_damping * std::sqrt(k * jm * jl / (jm + jl));
    const double b = p.viscous * p.rated_current / 100 * p.torque_constant / (1000 * 2 * kPi / 60);
    const cd plant = (jl * s * s + (c + b) * s + k) /
                     (s * (jm * jl * s * s + (c * (jm + jl) + b * jm) * s + k * (jm + jl) + c * b) + b * k);
    const double kp = a.proportional_gain(), wi = 100.0;  // VIA 1000
    const cd pi = kp * (1.0 + wi * T * zti / (1.0 - zti));
    const double alpha = 1 - std::exp(-2 * kPi * p.current_loop_hz * h);
    cd held = 0;  // the period's command over the current loop's steps
    for (int j = 0; j < sim::ServoAxis::kCurrentSubSteps; ++j) held += std::pow(zi, j);
    held /= sim::ServoAxis::kCurrentSubSteps;
    const cd current = alpha / (1.0 - (1 - alpha) * zi) * held;
    const cd hold_and_difference = std::exp(-s * h / 2.0) * (1.0 - zti) / (s * T);
    cd notch = 1;
    if (notch_hz > 0) {
        // The bilinear map: the analog prototype at the warped frequency.
        const double w0 = 2 / T * std::tan(kPi * notch_hz * T), ww = 2 / T * std::tan(w * T / 2);
        const cd sw(0, ww);
        notch = (sw * sw + w0 * w0) / (sw * sw + 2 * 0.35 * w0 * sw + w0 * w0);
    }
    return p.torque_constant * pi * notch * current * plant * hold_and_difference;
}

// Speed feedback over speed command with a sine injected at the speed command.
cd measure_closed_loop(sim::Nc& nc, double f, double amplitude_rpm = 100) {
    const auto [command, feedback] =
        simtest::speed_response(nc, f, amplitude_rpm, simtest::ticks(0.15), simtest::ticks(1.0));
    return feedback / command;
}

sim::MachineSpec linear_machine() {
    sim::MachineSpec spec = quiet_machine();
    auto& p = spec.systems[0].axes[0].plant;
    p.coulomb = 0;
    p.noise = 0;
    p.backlash = 0;
    return spec;
}

TEST(VelocityLoop, MeasuredResponseMatchesTheModelWithTheResonanceWhereConfigured) {
    sim::Nc nc(linear_machine());
    const auto axis = nc.servo_axis(1, 1);
    const auto& plant = axis.plant();
    ASSERT_NEAR(axis.proportional_gain(), 180.0 / 100 * 0.4, 1e-12) << "VGN1 / RNG2 x 0.4";
    for (double f : {20.0, 50.0, 100.0, 200.0, 300.0, 450.0, 800.0}) {
        SCOPED_TRACE(f);
        const cd l = model_open_loop(axis, plant, f);
        const cd t_model = l / (1.0 + l);
        const cd t = measure_closed_loop(nc, f);
        EXPECT_NEAR(db(std::abs(t)), db(std::abs(t_model)), f <= 300 ? 1.0 : 2.0) << "closed loop";
        const cd l_meas = t / (1.0 - t);
        if (f <= 300) {
            EXPECT_NEAR(db(std::abs(l_meas)), db(std::abs(l)), 1.5) << "open loop";
        }

    }
    // The closed loop peaks where the model peaks, next to the configured resonance.
    double peak_f = 0, peak = -1e9, model_f = 0, model_peak = -1e9;
    for (double f = 560; f <= 800; f += 10) {
        const double m = db(std::abs(measure_closed_loop(nc, f)));
        if (m > peak) peak = m, peak_f = f;
        const cd l = model_open_loop(axis, plant, f);
        const double mm = db(std::abs(l / (1.0 + l)));
        if (mm > model_peak) model_peak = mm, model_f = f;
    }
    EXPECT_NEAR(peak_f, model_f, 20);
    EXPECT_NEAR(peak, model_peak, 1.5);
    EXPECT_GT(peak, 3.0) << "the default axis needs a notch";
    EXPECT_NEAR(peak_f, plant.resonance_hz, 0.12 * plant.resonance_hz);
}

TEST(VelocityLoop, ANotchAtTheResonanceLowersThePeak) {
    sim::Nc nc(linear_machine());
    auto peak = [&] {
        double best = -1e9;
        for (double f = 560; f <= 800; f += 20) best = std::max(best, db(std::abs(measure_closed_loop(nc, f))));
        return best;
    };
    const double before = peak();
    set_servo(nc, 1, sim::sv::FHz1, 650);
    set_servo(nc, 1, sim::sv::SSF2, 0);  // depth 0: the deepest
    const double deep = peak();
    EXPECT_LT(deep, before - 6) << before << " -> " << deep;
    // The measured response with the notch still follows the model.
    const auto axis = nc.servo_axis(1, 1);
    const cd l = model_open_loop(axis, axis.plant(), 300, 650);
    EXPECT_NEAR(db(std::abs(measure_closed_loop(nc, 300))), db(std::abs(l / (1.0 + l))), 1.0);
    // A shallow notch (depth 7) lowers it less.
    set_servo(nc, 1, sim::sv::SSF2, 7 << 1);
    const double shallow = peak();
    EXPECT_GT(shallow, deep + 1);
    EXPECT_LT(shallow, before);
}

// --- position loop and acceleration -----------------------------------------

// Overshoot of the droop after the command stops, mm.
double overshoot(const Record& r, int axis) {
    double lowest = 0;
    for (const auto& t : r.axes) lowest = std::min(lowest, t[static_cast<std::size_t>(axis)].droop);
    return -lowest;
}

TEST(PositionLoop, RaisingPgn1RaisesTheDroopOvershootAfterAnAcceleration) {
    std::vector<double> seen;
    for (int pgn1 : {15, 33, 70}) {
        sim::Nc nc(quiet_machine());
        set_servo(nc, 1, sim::sv::PGN1, pgn1);
        set_servo(nc, 1, sim::sv::PGN2, pgn1 * 8 / 3);
        set_servo(nc, 1, sim::sv::VQJC, pgn1 * 6);
        const Record r = run(nc, {"G91G01X50.F5000.", "M30"});
        seen.push_back(overshoot(r, 0));
        // Droop at constant feed is speed / PGN1.
        const double v = 5000.0 / 60;
        EXPECT_NEAR(r.axes[r.axes.size() / 3][0].droop, v / pgn1, 0.05 * v / pgn1) << pgn1;
    }
    EXPECT_LT(seen[0], seen[1]);
    EXPECT_LT(seen[1], seen[2]);
    EXPECT_GT(seen[2], 2 * seen[0]);
}

TEST(PositionLoop, AccelerationFeedForwardRelievesTheVelocityLoop) {
    // Mean speed error of the velocity loop (r/min) while the command accelerates.
    auto lag = [](int ffc) {
        sim::Nc nc(quiet_machine());
        set_servo(nc, 1, sim::sv::FFC, ffc);
        const Record r = run(nc, {"G91G01X50.F5000.", "M30"});
        std::vector<double> acc(r.axes.size(), 0.0);
        double top = 0;
        for (std::size_t i = 2; i < r.axes.size(); ++i) {
            const double p0 = r.axes[i - 2][0].position_command, p1 = r.axes[i - 1][0].position_command;
            acc[i] = (r.axes[i][0].position_command - 2 * p1 + p0) / (kTick * kTick);
            top = std::max(top, std::fabs(acc[i]));
        }
        double sum = 0;
        int n = 0;
        for (std::size_t i = 0; i < r.axes.size(); ++i) {
            if (std::fabs(acc[i]) < 0.5 * top) continue;
            sum += (r.axes[i][0].speed_command - r.axes[i][0].speed_feedback) * (acc[i] > 0 ? 1 : -1);
            ++n;
        }
        return sum / n;
    };
    const double without = lag(0), with = lag(100);
    EXPECT_GT(without, 1) << "the integrator must build the accelerating torque";
    EXPECT_LT(std::fabs(with), 0.5 * without) << without << " -> " << with;
}

TEST(Acceleration, ShorterTimeConstantsRaiseThePeakCurrentUntilItSaturates) {
    std::vector<double> peaks;
    for (const char* tl : {"200", "100", "50", "5", "2"}) {
        sim::Nc nc(quiet_machine());
        set_param(nc, 1, nc_item::kG0TimeLinear, tl);
        set_param(nc, 1, nc_item::kG0TimeFirst, "0");
        const Record r = run(nc, {"G91G00X200.", "M30"});
        double peak = 0;
        bool flagged = false;
        for (const auto& t : r.axes) {
            peak = std::max(peak, std::fabs(t[0].current_command));
            flagged = flagged || (t[0].control_out[1] & 0x1000);
        }
        peaks.push_back(peak);
        EXPECT_EQ(flagged, peak >= sim::PlantSpec{}.max_current) << "the current-limit output, G0tL " << tl;
        EXPECT_TRUE(r.axes.back()[0].control_out[0] & 0x1000) << "in position once settled";
        EXPECT_FALSE(r.axes[r.axes.size() / 4][0].control_out[0] & 0x1000) << "not while moving";
    }
    const double limit = sim::PlantSpec{}.max_current;
    EXPECT_LT(peaks[0], peaks[1]);
    EXPECT_LT(peaks[1], peaks[2]);
    EXPECT_LT(peaks[2], limit);
    EXPECT_NEAR(peaks[3], limit, 1e-9);
    EXPECT_NEAR(peaks[4], limit, 1e-9);
    // The rigid-body torque of the acceleration: J a / Kt.
    const sim::PlantSpec p;
    const double a = 40000.0 / 60 / 0.1 / (10.0 / (2 * kPi));  // rad/s^2 at G0tL 100 ms
    const double pct = (p.motor_inertia + p.load_inertia) * a / p.torque_constant / p.rated_current * 100;
    EXPECT_NEAR(peaks[1], pct + p.coulomb, 0.25 * pct);

    // ILMT lowers the limit below the amplifier's maximum.
    sim::Nc limited(quiet_machine());
    set_servo(limited, 1, sim::sv::ILMT, 120);
    set_param(limited, 1, nc_item::kG0TimeLinear, "5");
    const Record r = run(limited, {"G91G00X200.", "M30"});
    double peak = 0;
    for (const auto& t : r.axes) peak = std::max(peak, std::fabs(t[0].current_command));
    EXPECT_NEAR(peak, 120, 1e-9);
}

// --- friction and lost motion -----------------------------------------------

// A machine whose axes slide without Coulomb friction: the reference that
// shows what friction adds.
sim::MachineSpec frictionless() {
    sim::MachineSpec spec = quiet_machine();
    for (auto& a : spec.systems[0].axes) a.plant.coulomb = 0;
    return spec;
}

// Mean current command over the middle of each stroke of a reciprocation, and
// the largest gap of the position feedback to the frictionless machine's.
struct Strokes { double up = 0, down = 0, glitch = 0; };
Record reciprocation(sim::Nc& nc, const char* word) {
    const std::string up = std::string("G91G01") + word + "20.F2000.", down = std::string("G91G01") + word + "-20.";
    return run(nc, {up.c_str(), down.c_str(), up.c_str(), "M30"});
}
Strokes reciprocate(sim::Nc& nc, int axis, const char* word) {
    const Record r = reciprocation(nc, word);
    sim::Nc twin(frictionless());
    const Record ref = reciprocation(twin, word);
    const auto a = static_cast<std::size_t>(axis);
    Strokes s;
    const std::size_t n = std::min(r.axes.size(), ref.axes.size()), stroke = simtest::ticks(0.6);
    auto mean = [&](std::size_t from) {
        double sum = 0;
        const std::size_t lo = from + stroke / 4, hi = from + 3 * stroke / 4;
        for (std::size_t i = lo; i < hi && i < n; ++i) sum += r.axes[i][a].current_command;
        return sum / static_cast<double>(hi - lo);
    };
    s.up = mean(0);
    s.down = mean(stroke);
    for (std::size_t i = 0; i < n; ++i) {
        s.glitch = std::max(s.glitch, std::fabs(r.axes[i][a].position_feedback - ref.axes[i][a].position_feedback));
    }
    return s;
}

TEST(Friction, TheCurrentAtConstantFeedShowsFrictionAndGravity) {
    sim::Nc nc(quiet_machine());
    const Strokes z = reciprocate(nc, 2, "Z");
    const double gravity = 15, coulomb = 6;
    const double viscous = 2 * 2000.0 / 10.0 / 1000.0;  // % per 1000 r/min at 200 r/min
    EXPECT_NEAR((z.up + z.down) / 2, gravity, 1.0) << "the load hangs on the axis";
    EXPECT_NEAR((z.up - z.down) / 2, coulomb + viscous, 1.0) << "friction opposes each stroke";
}

TEST(Friction, TorqueOffsetAndLostMotionCompensationCancelTheReversalStep) {
    sim::Nc plain(quiet_machine());
    const Strokes before = reciprocate(plain, 2, "Z");
    sim::Nc tuned(quiet_machine());
    set_servo(tuned, 3, sim::sv::TOF, 15);
    set_servo(tuned, 3, sim::sv::LMC1, 12);  // 2 x Coulomb
    set_servo(tuned, 3, sim::sv::SSF1, 0x0200);
    tuned.advance(simtest::ticks(0.5));  // the integrator gives back what the offset now holds
    const Strokes after = reciprocate(tuned, 2, "Z");
    EXPECT_NEAR(after.up, before.up, 1.0) << "the torque offset replaces what the integrator held";
    EXPECT_GT(before.glitch, 0.001);
    EXPECT_LT(after.glitch, 0.5 * before.glitch) << before.glitch << " -> " << after.glitch;
}

// Lost-motion compensation type 3 alone (no velocity or position loop to answer
// it): after each reversal of the speed command, in the new direction,
// min(10 LMCc |v| + 1e4 LMCk |dx| - LMC1/2, LMC1/2) %, v [m/s] the commanded
// speed and dx [m] the distance commanded since the reversal.
TEST(Friction, LostMotionType3FollowsTheFrictionModelAfterEachReversal) {
    constexpr int kLmc1 = 20, kLmcK = 100, kLmcC = 50;
    const double half = kLmc1 / 2.0;
    for (double rpm : {6.0, 30.0}) {
        SCOPED_TRACE(rpm);
        sim::ServoAxis axis(sim::PlantSpec{}, kTick);
        axis.set_parameters({{sim::sv::VGN1, 0}, {sim::sv::PGN1, 0}, {sim::sv::SSF5, 0x0002}, {sim::sv::LMC1, kLmc1},
                             {sim::sv::LMCk, kLmcK}, {sim::sv::LMCc, kLmcC}},
                            0);
        axis.set_position(0);
        const double v = rpm / 60 * sim::kDefaultPitch / 1000;  // m/s on the default screw
        for (int direction : {1, -1, 1}) {
            axis.set_injection(sim::Injection::speed, direction * rpm);
            for (int n = 1; n <= simtest::ticks(0.2); ++n) {
                axis.tick(0);
                const double dx = v * kTick * n;
                const double expected = direction * std::min(10.0 * kLmcC * v + 1e4 * kLmcK * dx - half, half);
                ASSERT_NEAR(axis.signals().current_command, expected, 1e-9) << direction << " tick " << n;
            }
            EXPECT_NEAR(axis.signals().current_command, direction * half, 1e-9) << "no lasting speed term";
        }
    }
}

// --- circles ------------------------------------------------------------------

// Feedback radius over the circle (centre X 0, Y 0), tick by tick; 0 off it.
std::vector<double> circle_radii(sim::Nc& nc, const char* feed) {
    const std::string block = std::string("G91G02I-10.F") + feed + "P1";
    const Record r = run(nc, {"G91G01X10.F500.", "G04X0.3", block.c_str(), "M30"}, 0.2);
    std::vector<double> radii;
    for (const auto& t : r.axes) {
        const double cx = t[0].position_command, cy = t[1].position_command;
        // On the circle, away from where it starts and ends.
        const bool on = std::hypot(cx, cy) > 9.5 && std::fabs(std::atan2(cy, cx)) > 20 * kPi / 180;
        radii.push_back(on ? std::hypot(t[0].position_feedback, t[1].position_feedback) : 0.0);
    }
    return radii;
}

struct Circle { double reduction = 0, glitch = 0; };
Circle circle(sim::Nc& nc, const char* feed) {
    const std::vector<double> radii = circle_radii(nc, feed);
    sim::Nc twin(frictionless());
    const std::vector<double> ref = circle_radii(twin, feed);
    std::vector<double> on;
    Circle c;
    for (std::size_t i = 0; i < radii.size() && i < ref.size(); ++i) {
        if (radii[i] == 0 || ref[i] == 0) continue;
        on.push_back(radii[i]);
        c.glitch = std::max(c.glitch, std::fabs(radii[i] - ref[i]));
    }
    if (on.size() < 100) return c;
    std::sort(on.begin(), on.end());
    c.reduction = 10 - on[on.size() / 2];
    return c;
}

TEST(Circle, RadiusReductionGrowsWithFeedAndLostMotionReducesQuadrantGlitches) {
    sim::Nc slow(quiet_machine());
    const Circle a = circle(slow, "1000.");
    sim::Nc fast(quiet_machine());
    const Circle b = circle(fast, "4000.");
    EXPECT_GT(a.reduction, 0);
    EXPECT_GT(b.reduction, 4 * a.reduction) << a.reduction << " " << b.reduction;
    EXPECT_GT(a.glitch, 0.001) << "friction at the quadrants";

    sim::Nc compensated(quiet_machine());
    for (int axis : {1, 2}) {
        set_servo(compensated, axis, sim::sv::LMC1, 16);
        set_servo(compensated, axis, sim::sv::SSF1, 0x0200);
    }
    const Circle c = circle(compensated, "1000.");
    EXPECT_LT(c.glitch, 0.6 * a.glitch) << a.glitch << " -> " << c.glitch;

    // The friction-model compensation works as well.
    sim::Nc model(quiet_machine());
    for (int axis : {1, 2}) {
        set_servo(model, axis, sim::sv::LMC1, 16);
        set_servo(model, axis, sim::sv::LMCk, 480);  // 8 % over about 5 um
        set_servo(model, axis, sim::sv::SSF5, 0x0002);
    }
    const Circle d = circle(model, "1000.");
    EXPECT_LT(d.glitch, 0.6 * a.glitch) << a.glitch << " -> " << d.glitch;
}

// --- the spindle --------------------------------------------------------------

TEST(Tapping, TheSpindleLagsTheHoleAxisWhileTheyAccelerate) {
    sim::Nc nc(quiet_machine());
    const Record r = run(nc, {"G90G00Z0.", "S1000M03", "G84Z-20.R-2.F1.", "M30"});
    // Split the synchronised strokes into their steady middle and the rest.
    std::vector<double> speed(r.sync.size(), 0.0);
    double top = 0;
    for (std::size_t i = 1; i < r.sync.size(); ++i) {
        speed[i] = std::fabs(r.spindle[i].position_command - r.spindle[i - 1].position_command) / kTick;
        if (r.sync[i] != 0) top = std::max(top, speed[i]);
    }
    ASSERT_GT(top, 5000) << "1000 r/min is 6000 degrees per second";
    double steady = 0, accel = 0;
    for (std::size_t i = 1; i < r.sync.size(); ++i) {
        if (r.sync[i] == 0 || speed[i] < 1) continue;
        double& worst = speed[i] > 0.97 * top ? steady : accel;
        worst = std::max(worst, std::fabs(r.sync[i]));
    }
    EXPECT_GT(accel, 0.05) << "degrees";
    EXPECT_GT(accel, 2 * steady) << accel << " " << steady;
    EXPECT_NEAR(nc.spindle_axis().signals().position_feedback, nc.spindle_angle(), 0.05);
}

// --- what the NC reports --------------------------------------------------

TEST(ServoReports, DriveRegistersAndAdaptiveFilterComeFromThePlant) {
    sim::Nc nc(quiet_machine());
    auto reg = [&](int r) { return simtest::drive_register(nc, r); };
    auto real = [&](int r) {
        const std::uint32_t bits = reg(r) | (reg(r + 1) << 16);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return static_cast<double>(f);
    };
    const sim::PlantSpec p;
    EXPECT_NEAR(real(0x1022) / 10000, p.motor_inertia, 1e-9);
    EXPECT_NEAR(real(0x1028), p.torque_constant, 1e-6);
    EXPECT_NEAR(real(0x1020), p.rated_current, 1e-6);
    EXPECT_NEAR(256.0 / reg(0x1000), kTick * 1000, 1e-4) << "BASE_T in ms";
    EXPECT_NEAR(2048.0 / 65536 * reg(0x100A), p.max_current, 0.01);
    double sum = 0;
    std::vector<long long> seen;
    for (int i = 0; i < 20; ++i) {
        sim::Datum d;
        const sim::ItemClass filter = simtest::classes(nc_item::kFilterFrequency);
        ASSERT_EQ(nc.get_data(0, 1, filter.major, filter.minor, 3, d), sim::kOk) << "as a number";
        seen.push_back(d.number);
        sum += static_cast<double>(d.number);
    }
    EXPECT_NEAR(sum / 20, 650, 10);
    EXPECT_NE(*std::min_element(seen.begin(), seen.end()), *std::max_element(seen.begin(), seen.end()))
        << "the estimate is noisy";
}

// Raw sampled values decode, with the drive registers the NC interface library
// reads, to the physical signals.
TEST(ServoReports, RawSignalsDecodeWithTheDriveDataToThePhysicalValues) {
    sim::Nc nc(quiet_machine());
    const Record r = run(nc, {"G91G01X30.F3000.", "M30"}, 0.05);
    const auto& sig = r.axes[r.axes.size() / 2][0];
    const auto axis = nc.servo_axis(1, 1);
    auto reg = [&](int number) { return static_cast<double>(simtest::drive_register(nc, number)); };
    const double base_t = 256.0 / reg(0x1000), vfb = reg(0x1009), drv_tv = reg(0x1002);
    const double tv = std::ldexp(1.0, static_cast<int>(drv_tv)) * base_t / 1000;
    const double vdm = reg(0x1006) + 65536 * reg(0x1007);
    const double pit = 10, pc1 = 1, pc2 = 1, rng1 = 100, factor = 2048;  // PIT in mm
    // The sampled file's encoding with the plant's own data: its servo period
    // and speed detector, the machine's screw, gear and position detector.
    sim::sampled_file::Conversion plant;
    plant.factor = factor;
    plant.vfb = 1;
    plant.tv = kTick;
    plant.vdm = axis.speed_pulses();
    plant.pit = pit;
    plant.pc1 = pc1;
    plant.pc2 = pc2;
    plant.rng1 = rng1;
    const auto raw = [&](int code, double v) { return static_cast<double>(sim::sampled_file::raw(code, v, plant)); };
    // The decoding of each conversion code.
    EXPECT_NEAR(raw(1, sig.current_command) * factor / 65536, sig.current_command, factor / 65536);
    EXPECT_NEAR(raw(4, sig.speed_feedback) / vfb / tv / vdm * 60, sig.speed_feedback, 1e-6)
        << "the speed feedback is whole detector pulses per period";
    const double feed = 3.0 / 60;  // m/s
    const double count = 1 / vfb / tv / vdm * (pit / 1000) * (pc1 / pc2);  // m/s of one raw unit
    EXPECT_NEAR(raw(3, feed) * count, feed, count / 2);
    const double position = sig.position_feedback / 1000, droop = sig.droop / 1000;  // m
    EXPECT_NEAR(pit / rng1 / 1e6 * raw(6, position), position, 1e-12)
        << "a position is a whole number of detector pulses";
    EXPECT_NEAR(pit * raw(5, droop) / 1000 / 60 / 100, droop, 1e-6);
}

}  // namespace

namespace {

double peak_current(const Record& r, int axis) {
    double peak = 0;
    for (const auto& t : r.axes) peak = std::max(peak, std::fabs(t[static_cast<std::size_t>(axis)].current_command));
    return peak;
}

}  // namespace

// SSF4 bit 6 selects the higher of the amplifier's two current-limit bases
// (6138 instead of 5456); ILMT lowers the limit from either. Other bits of
// SSF4 leave it alone. A large current excitation drives the command into it.
TEST(Acceleration, Ssf4Bit6SelectsTheHigherCurrentLimitBase) {
    const double base = sim::PlantSpec{}.max_current, high = base * 6138.0 / 5456.0;
    struct Case {
        int ssf4, ilmt;
        double limit;
    };
    for (const Case& c : {Case{0, 0, base}, Case{0x40, 0, high}, Case{0xBF, 0, base}, Case{0xFF, 0, high},
                          Case{0x40, 150, 150}, Case{0x40, 320, 320}}) {
        SCOPED_TRACE(testing::Message() << "SSF4 " << c.ssf4 << " ILMT " << c.ilmt);
        sim::Nc nc(quiet_machine());
        set_servo(nc, 1, sim::sv::SSF4, c.ssf4);
        set_servo(nc, 1, sim::sv::ILMT, c.ilmt);
        Record r;
        nc.set_sample_hook([&](long long, const std::vector<sim::ServoSignals>& axes, const sim::ServoSignals&) {
            r.axes.push_back(axes);
        });
        nc.set_injection(1, 1, sim::Injection::current, 1000);
        nc.advance(20);
        nc.set_sample_hook(nullptr);
        EXPECT_NEAR(peak_current(r, 0), c.limit, 1e-9);
        EXPECT_NEAR(nc.servo_axis(1, 1).current_limit(), c.limit, 1e-9);
        EXPECT_EQ(r.axes.front()[0].control_out[1], 0x1000) << "at its limit";
        const auto& in = r.axes.back()[0].control_in;
        EXPECT_EQ(in[4] & 1, (c.ssf4 & 0x40) ? 1 : 0) << "the base the NC selected";
        EXPECT_EQ((in[0] >> 4) & 1, c.ilmt > 0 && c.ilmt < high ? 1 : 0) << "a limit parameter in force";
    }
}

// Emergency stop: no torque, the moving axis is braked to rest and its
// feedback follows it beyond the command; the weighted axis is held by its
// brake. Released, the commands take over where the axes stand and the
// amplifiers hold there.
TEST(EmergencyStop, ServoOffTheAxesCoastToRestAndReleaseHoldsWhereTheyStand) {
    sim::Nc nc(quiet_machine());
    ASSERT_GT(sim::default_machine().systems[0].axes[2].plant.gravity, 0) << "Z carries a weight";
    Record r;
    nc.set_sample_hook([&](long long, const std::vector<sim::ServoSignals>& axes, const sim::ServoSignals&) {
        r.axes.push_back(axes);
    });
    ASSERT_EQ(nc.put_file(simtest::kSlot, simtest::program({"G91G01X100.F3000.", "M30"})), sim::kOk);
    ASSERT_EQ(nc.select_program(1, "99999999"), sim::kOk);
    nc.emergency_stop_after_start(simtest::ticks(0.5));
    nc.press_cycle_start();
    nc.advance(simtest::ticks(1.0));
    nc.set_sample_hook(nullptr);
    ASSERT_EQ(nc.condition(1), sim::kCondEmergency);

    std::size_t stop = 0;
    while (stop < r.axes.size() && (r.axes[stop][0].control_out[0] & 2)) ++stop;
    ASSERT_GT(stop, std::size_t(100));
    ASSERT_LT(stop, r.axes.size() - 100);
    const auto& before = r.axes[stop - 1];
    EXPECT_EQ(before[0].control_out[0] & 3, 3) << "ready and servo on";
    EXPECT_EQ(before[0].control_in[0] & 3, 3);
    EXPECT_NEAR(before[0].speed_feedback, 300, 30) << "50 mm/s on a 10 mm screw";
    bool braking = false;
    for (std::size_t t = stop; t < r.axes.size(); ++t) {
        for (const auto& a : r.axes[t]) {
            EXPECT_EQ(a.current_command, 0);
            EXPECT_EQ(a.speed_command, 0);
            EXPECT_EQ(a.control_out[0] & 3, 0);
            EXPECT_EQ(a.control_in[0] & 3, 0);
        }
        braking = braking || (r.axes[t][0].control_out[4] & 1);
    }
    EXPECT_TRUE(braking) << "the dynamic brake acted";
    EXPECT_LT(std::fabs(r.axes[stop + 25][0].current_feedback), 1.0) << "the current is gone within ~5 ms";
    const auto& end = r.axes.back();
    EXPECT_EQ(end[0].control_out[2] & 1, 1) << "zero speed";
    EXPECT_EQ(std::fabs(end[0].speed_feedback), 0);
    const double coast = end[0].position_feedback - before[0].position_feedback;
    EXPECT_GT(coast, 0.1) << "the feedback followed the coasting table";
    EXPECT_LT(coast, 3);
    EXPECT_NEAR(end[0].machine_position, end[0].position_feedback, sim::PlantSpec{}.backlash + 1e-3);
    EXPECT_NEAR(end[0].droop, nc.position(1)[0] - end[0].position_feedback, 1e-9) << "the droop stays measured";
    EXPECT_NEAR(end[2].position_feedback, before[2].position_feedback, 0.002) << "the brake holds the weight";
    EXPECT_EQ(end[2].control_out[4] & 2, 2);

    nc.reset();
    nc.advance(2);
    EXPECT_FALSE(nc.servo_axis(1, 1).servo_on()) << "a reset does not lift the stop";

    nc.set_emergency_stop(false);
    const std::vector<double> at_release = {end[0].position_feedback, end[1].position_feedback,
                                            end[2].position_feedback};
    for (std::size_t j = 0; j < 3; ++j) EXPECT_NEAR(nc.position(1)[j], at_release[j], 1e-6);
    nc.advance(simtest::ticks(0.5));
    for (int j = 0; j < 3; ++j) {
        SCOPED_TRACE(j);
        const sim::ServoAxis a = nc.servo_axis(1, j + 1);
        EXPECT_TRUE(a.servo_on());
        EXPECT_EQ(a.signals().control_out[0], 0x1003) << "ready, servo on and in position";
        EXPECT_NEAR(a.signals().position_feedback, at_release[static_cast<std::size_t>(j)], 0.002);
    }
    EXPECT_NEAR(nc.servo_axis(1, 3).signals().current_feedback, 15, 2) << "the loops carry the weight again";
}

// The control words against what the NC sets and what the amplifier does,
// along a move out and back.
TEST(ControlWords, InputsFollowTheSettingsAndOutputsTheMotion) {
    sim::Nc nc(quiet_machine());
    set_servo(nc, 1, sim::sv::FHz2, 900);
    set_servo(nc, 1, sim::sv::SSF1, 0x100);  // lost motion type 2
    set_servo(nc, 1, sim::sv::FFC, 50);
    const Record r = run(nc, {"G91G01X20.F3000.", "G01X-20.", "M30"});
    int forward = 0, backward = 0, reached = 0;
    for (const auto& t : r.axes) {
        const sim::ServoSignals& x = t[0];
        EXPECT_EQ(x.control_in[1], 0x12) << "notch 2 and lost-motion type 2";
        EXPECT_EQ(x.control_in[3] & 6, 4) << "acceleration feed forward, no velocity feed forward";
        EXPECT_EQ(x.control_in[2], 0);
        EXPECT_EQ(x.control_in[5] & 1, x.speed_command > 0 ? 1 : 0);
        EXPECT_EQ((x.control_in[5] >> 1) & 1, x.speed_command < 0 ? 1 : 0);
        const bool moving = std::fabs(x.speed_feedback) >= sim::ServoAxis::kZeroSpeedRpm;
        EXPECT_EQ(x.control_out[2] & 1, moving ? 0 : 1);
        // Constant feed, out and back.
        const bool out = x.position_command > 5 && x.position_command < 15;
        if (out && x.speed_command > 250) {
            ++forward;
            EXPECT_EQ(x.control_out[3], 1);
            reached += x.control_out[5] & 1;
        } else if (out && x.speed_command < -250) {
            ++backward;
            EXPECT_EQ(x.control_out[3], 2);
            reached += x.control_out[5] & 1;
        }
    }
    EXPECT_GT(forward, 500);
    EXPECT_GT(backward, 500);
    EXPECT_GT(reached, (forward + backward) * 9 / 10) << "speed at its command at constant feed";
    EXPECT_EQ(r.axes.back()[0].control_out[5] & 1, 1);

    nc.set_injection(1, 1, sim::Injection::speed, 5);
    nc.set_injection(1, 2, sim::Injection::position, 0.001);
    nc.advance(1);
    EXPECT_EQ(nc.servo_axis(1, 1).signals().control_in[2], 2);
    EXPECT_EQ(nc.servo_axis(1, 2).signals().control_in[2], 4);
}

// The table behind the backlash, along moves out and back: after a move the
// table trails the load by half the backlash on the side the load came from;
// a reversal shorter than the backlash leaves the table where it stood.
TEST(Backlash, TheTableTrailsTheLoadByHalfTheBacklashAfterEachReversal) {
    struct Case {
        const char* name;
        double backlash;              // mm
        std::vector<double> targets;  // mm, approached in turn from 0
        double table;                 // mm, where the table stands at the end
    } const cases[] = {
        {"OutOnly", 0.1, {1.0}, 1.0 - 0.05},
        {"BackOnly", 0.1, {-1.0}, -1.0 + 0.05},
        {"OutAndBack", 0.1, {1.0, 0.0}, 0.0 + 0.05},
        {"OutBackOut", 0.1, {1.0, 0.5, 0.8}, 0.8 - 0.05},
        {"ReversalWithinTheBacklash", 0.1, {1.0, 0.97}, 1.0 - 0.05},
        {"ReversalJustPastTheBacklash", 0.1, {1.0, 0.88}, 0.88 + 0.05},
        {"SmallBacklash", 0.002, {1.0, 0.0}, 0.0 + 0.001},
        {"NoBacklash", 0.0, {1.0, 0.0}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::PlantSpec p;
        p.backlash = c.backlash;
        p.coulomb = 0;  // no friction: at rest the load stands where the motor does
        p.noise = 0;
        sim::ServoAxis axis(p, kTick);
        axis.set_parameters({}, 0);
        axis.set_position(0);
        double command = 0;
        for (double target : c.targets) {
            // 10 mm/s to the target, then settling.
            const double step = 10.0 * kTick * (target > command ? 1 : -1);
            while (std::fabs(target - command) > std::fabs(step)) {
                command += step;
                axis.tick(command);
            }
            command = target;
            for (long i = 0; i < simtest::ticks(0.5); ++i) axis.tick(command);
        }
        const sim::ServoSignals& s = axis.signals();
        EXPECT_NEAR(s.position_feedback, command, 0.5e-3) << "the motor stands at the command";
        EXPECT_NEAR(s.machine_position, c.table, 0.5e-3);
    }
}
