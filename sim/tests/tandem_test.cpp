// The tandem machine's pair, Y and V: two motors on one load, each drive on
// its own loops, against the pair's model (tests/oracle/tandem) and against
// what one load means for the motors' positions.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "sim_test_util.h"

namespace {

using cd = std::complex<double>;
constexpr double kRpm = 60.0 / (2 * std::numbers::pi);  // r/min per rad/s
// Y and V: their place among the NC axes (the sample hook's order) and their
// axis numbers in part system 1 and in the servo parameters' addressing.
constexpr int kMasterSerial = 1, kSlaveSerial = 3;
constexpr int kMasterAxis = 2, kSlaveAxis = 4;

// The tandem machine without the Coulomb friction and the current noise,
// which the pair's linear model leaves out.
sim::MachineSpec linear_tandem_machine() {
    sim::MachineSpec spec;
    std::string error;
    EXPECT_TRUE(sim::load_machine(std::filesystem::path(NCSIM_MACHINES_DIR) / "tandem.ini", spec, error)) << error;
    spec.auto_operator = false;
    for (sim::AxisSpec& a : spec.systems.at(0).axes) {
        a.plant.coulomb = 0;
        a.plant.noise = 0;
    }
    return spec;
}

struct ModelPoint {
    double f, gain, phase;  // Hz, dB, deg
};

std::vector<ModelPoint> model_points(const std::string& model) {
    std::ifstream in(std::string(NCSIM_TANDEM_ORACLE_DIR) + "/pair_points.txt");
    std::vector<ModelPoint> points;
    std::string line, name;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        ModelPoint p{};
        if (fields >> name >> p.f >> p.gain >> p.phase && name == model) points.push_back(p);
    }
    return points;
}

double wrapped(double degrees) { return std::remainder(degrees, 360.0); }

// The machine response as FrameBode measures it, at the fixed position loop
// it sets on both axes: the same sine at the current command of both drives,
// the master's speed feedback over its current command, one sample a period.
TEST(TandemPair, TheMastersMachineResponseIsThatOfTheMotorsOnTheirSharedLoad) {
    constexpr double kAmplitude = 50;  // % of the rated current
    constexpr double kSettleSeconds = 0.2, kRecordSeconds = 0.4;
    constexpr double kGainTolerance = 0.3, kPhaseTolerance = 2.0;  // dB, deg
    const std::vector<ModelPoint> pair = model_points("master"), alone = model_points("Y_alone");
    ASSERT_FALSE(pair.empty());
    ASSERT_EQ(pair.size(), alone.size());
    sim::Nc nc(linear_tandem_machine());
    for (int axis : {kMasterAxis, kSlaveAxis}) {
        for (auto [number, value] : {std::pair{sim::sv::PGN1, 15}, {sim::sv::PGN2, 40}, {sim::sv::VQJC, 90}}) {
            ASSERT_EQ(simtest::write_servo(nc, axis, number, value), sim::kOk);
        }
    }
    const sim::PlantSpec plant = nc.servo_axis(1, kMasterAxis).plant();
    const double nm_per_pct = plant.rated_current / 100.0 * plant.torque_constant;
    sim::ServoSignals master;
    nc.set_sample_hook([&](long long, const std::vector<sim::ServoSignals>& axes, const sim::ServoSignals&) {
        master = axes.at(kMasterSerial);
    });
    for (std::size_t k = 0; k < pair.size(); ++k) {
        const double w = 2 * std::numbers::pi * pair[k].f;
        const long settle = simtest::ticks(kSettleSeconds);
        // Whole cycles of the sine: the test's frequencies divide the servo rate.
        const long cycle = std::lround(sim::kTicksPerSecond / pair[k].f);
        const long count = simtest::ticks(kRecordSeconds) / cycle * cycle;
        cd current = 0, speed = 0;
        for (long i = 0; i < settle + count; ++i) {
            const double t = static_cast<double>(i) * sim::kTickSeconds;
            for (int axis : {kMasterAxis, kSlaveAxis}) {
                nc.set_injection(1, axis, sim::Injection::current, kAmplitude * std::sin(w * t));
            }
            nc.advance(1);
            if (i < settle) continue;
            const cd e = std::exp(cd(0, -w * t));
            current += master.current_command * nm_per_pct * e;
            speed += master.speed_feedback / kRpm * e;
        }
        const cd response = speed / current;
        const double gain = 20 * std::log10(std::abs(response)), phase = std::arg(response) * 180 / std::numbers::pi;
        std::printf("%6.1f Hz: %7.3f dB %8.2f deg; model %7.3f dB %8.2f deg; Y alone %7.3f dB %8.2f deg\n",
                    pair[k].f, gain, phase, pair[k].gain, pair[k].phase, alone[k].gain, alone[k].phase);
        EXPECT_NEAR(gain, pair[k].gain, kGainTolerance) << pair[k].f << " Hz";
        EXPECT_NEAR(wrapped(phase - pair[k].phase), 0.0, kPhaseTolerance) << pair[k].f << " Hz";
    }
    nc.set_sample_hook(nullptr);
}

// Y's program moves V with it: the NC gives the slave its master's command,
// and the two motors, joined by the load through their screws, stand apart
// by no more than the screws' deflection under the acceleration's torque.
TEST(TandemPair, TheSlaveTakesItsMastersCommandAndItsMotorStaysWithTheLoad) {
    constexpr double kTarget = 50;             // mm
    constexpr double kScrewDeflection = 0.002; // mm: the screws' 1 Nm / 8,190 Nm/rad is 0.2 um
    constexpr double kDetectorCount = 0.0002;  // mm, two counts of the position detector
    sim::Nc nc(linear_tandem_machine());
    double largest = 0;
    bool same_command = true;
    nc.set_sample_hook([&](long long, const std::vector<sim::ServoSignals>& axes, const sim::ServoSignals&) {
        const sim::ServoSignals &y = axes.at(kMasterSerial), &v = axes.at(kSlaveSerial);
        same_command = same_command && y.position_command == v.position_command;
        largest = std::max(largest, std::fabs(y.position_feedback - v.position_feedback));
    });
    ASSERT_EQ(nc.put_file(simtest::kSlot, simtest::program({"G91G01Y50.F3000.", "M30"})), sim::kOk);
    ASSERT_EQ(nc.select_program(1, "99999999"), sim::kOk);
    nc.press_cycle_start();
    for (long i = 0; i < simtest::ticks(5) && nc.run_item(1) != 2; ++i) nc.advance(1);
    ASSERT_EQ(nc.run_item(1), 2) << nc.alarm(1);
    nc.advance(simtest::ticks(0.5));
    nc.set_sample_hook(nullptr);
    EXPECT_TRUE(same_command);
    EXPECT_LT(largest, kScrewDeflection + kDetectorCount);
    EXPECT_NEAR(nc.servo_axis(1, kMasterAxis).signals().position_feedback, kTarget, kDetectorCount);
    EXPECT_NEAR(nc.servo_axis(1, kSlaveAxis).signals().position_feedback, kTarget, kDetectorCount);
}

}  // namespace
