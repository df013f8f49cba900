// drivemath/tests/simulation_test.cpp
// The servo-axis simulation against what any sound loop must show: the time
// base and sample count, a speed that settles on the quantised command, a
// position that follows, and the refusals before anything is written.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "drivemath/drivemath.h"
#include "drivemath/tests/support.h"

using namespace drivemath_test;

namespace {

constexpr double kP = 0.00011;
constexpr double kSentinel = -12345.0;

struct Row {
    double rpm, flag, accel, constant, decel, dwell;
};

std::vector<double> Profile(std::initializer_list<Row> rows) {
    std::vector<double> p(2 + 120, 0.0);
    p[0] = 10;
    p[1] = 12;
    int r = 0;
    for (const Row& row : rows) {
        const double v[6] = {row.rpm, row.flag, row.accel, row.constant, row.decel, row.dwell};
        std::copy(v, v + 6, p.begin() + 2 + 12 * r);
        ++r;
    }
    return p;
}

struct Axis {
    // Motor: inertia, inductance, resistance, torque constant, back EMF, limit %, rated torque.
    std::vector<double> motor{0.002, 0.005, 0.5, 0.8, 0.5, 300, 5};
    std::vector<double> mechanism{20000, 0.1, 1, 1};  // spring, damping, motor and load factors
    std::vector<double> gains{60, 40, 300, 20};       // model, position, speed gain, integral ms
    std::vector<double> filter{4, 8, 16, 0, 0, 0, 0};  // a stable model filter
    std::vector<double> inertia{0, 0, 0, 0, 0, 0, 0, 0.004, 0, 0};
    double pulses = 1e6;
};

struct SimRun {
    int status = -1;
    double record[2] = {kSentinel, kSentinel};
    std::vector<double> out[12];
    int samples() const { return int(record[1]) + 2; }
};

SimRun Physical(const Axis& ax, const std::vector<double>& profile, double e) {
    SimRun r;
    const std::size_t room = std::size_t(e / kP) + 10;
    for (auto& o : r.out) o.assign(room, kSentinel);
    r.status = rmfc1_kx7(r.out[1].data(), r.out[2].data(), r.out[3].data(), profile.data(),
                         r.out[5].data(), r.out[6].data(), r.out[7].data(), r.out[8].data(),
                         r.out[9].data(), r.out[10].data(), r.out[11].data(), kP,
                         ax.motor.data(), ax.mechanism.data(), ax.gains.data(), ax.filter.data(),
                         e, ax.pulses, r.record);
    return r;
}

SimRun Model(const Axis& ax, const std::vector<double>& profile, double e,
          const std::vector<double>& b) {
    // A rigid body at the position-loop period: speed += torque * P / J.
    const std::vector<double> a{1, 1, 1}, c{1, 1, 1}, d{1, 1, 0};
    SimRun r;
    const std::size_t room = std::size_t(e / kP) + 10;
    for (auto& o : r.out) o.assign(room, kSentinel);
    r.status = rmfc2_kx7(r.out[1].data(), r.out[2].data(), r.out[3].data(), profile.data(),
                         r.out[5].data(), r.out[6].data(), r.out[7].data(), r.out[8].data(),
                         r.out[9].data(), r.out[10].data(), r.out[11].data(), kP,
                         ax.motor.data(), ax.inertia.data(), ax.gains.data(), ax.filter.data(),
                         e, a.data(), b.data(), c.data(), d.data(), ax.pulses, r.record);
    return r;
}

std::vector<double> RigidB(const Axis& ax) {
    return {1, 1, kP / ax.inertia[7]};
}

// Index of the sample at time t (s) for a run of thinning 1.
std::size_t At(double t) {
    return std::size_t(t / kP);
}

}  // namespace

TEST(ServoSimulation, TimeBaseAndSampleCount) {
    const Axis ax;
    struct Case {
        double e, period, nominal;
    };
    for (const Case c : {Case{1.0, 0.00011, 9090}, Case{0.3, 0.00011, 2727}}) {
        const SimRun r = Physical(ax, Profile({}), c.e);
        ASSERT_EQ(r.status, DRIVEMATH_OK);
        EXPECT_DOUBLE_EQ(r.record[0], c.period);
        EXPECT_EQ(r.record[1], c.nominal);
        // K samples and the last repeated once; nothing written beyond.
        const long s = long(10 * c.e / kP);
        const long k = ((s - 2) / 10 + 1 - 1) / 1;
        EXPECT_NE(r.out[2][std::size_t(k)], kSentinel);
        EXPECT_EQ(r.out[2][std::size_t(k)], r.out[2][std::size_t(k - 1)]);
        EXPECT_EQ(r.out[2][std::size_t(k + 1)], kSentinel);
        EXPECT_TRUE(c.nominal - k == 0 || c.nominal - k == 1);
    }
    // Ten seconds are thinned by two: 45454 nominal samples of 0.22 ms.
    double record[2];
    std::vector<double> big(50000, 0.0);
    const std::vector<double> zero = Profile({});
    std::vector<double> o[11];
    for (auto& v : o) v.assign(50000, 0.0);
    ASSERT_EQ(rmfc1_kx7(o[0].data(), o[1].data(), o[2].data(), zero.data(), o[3].data(),
                        o[4].data(), o[5].data(), o[6].data(), o[7].data(), o[8].data(),
                        o[9].data(), kP, ax.motor.data(), ax.mechanism.data(), ax.gains.data(),
                        ax.filter.data(), 10.0, ax.pulses, record),
              DRIVEMATH_OK);
    EXPECT_DOUBLE_EQ(record[0], 0.00022);
    EXPECT_EQ(record[1], 45454);
}

TEST(ServoSimulation, TheAxisSettlesOnTheQuantisedCommandAndStops) {
    const Axis ax;
    // 300 r/min: 50 ms up, 200 ms at speed, 50 ms down, 100 ms still.
    const std::vector<double> profile = Profile({{300, 0, 0.05, 0.2, 0.05, 0.1}});
    const double target = 300 * 0.10471975511965977;
    const double quantised =
        std::trunc(target * ax.pulses / (2 * std::numbers::pi) + 0.5) * 2 * std::numbers::pi /
        ax.pulses;
    for (const SimRun& r : {Physical(ax, profile, 0.45), Model(ax, profile, 0.45, RigidB(ax))}) {
        ASSERT_EQ(r.status, DRIVEMATH_OK);
        const std::size_t cruise = At(0.2);
        EXPECT_DOUBLE_EQ(r.out[5][cruise], quantised);
        EXPECT_NEAR(r.out[7][cruise], quantised, 0.01 * quantised);
        // At steady speed the model filter lags the command by speed / model gain
        // (less the one command step by which the command is read ahead), and the
        // motor follows the shaped command closely.
        EXPECT_NEAR(r.out[1][cruise], quantised / ax.gains[0] - quantised * 2 * kP, 1e-4);
        EXPECT_NEAR(r.out[2][cruise], quantised / ax.gains[0], 0.01);
        EXPECT_LT(std::fabs(r.out[3][cruise]), 0.01);
        const std::size_t still = At(0.44);
        EXPECT_EQ(r.out[5][still], 0.0);
        EXPECT_NEAR(r.out[7][still], 0.0, 0.01 * quantised);
        EXPECT_LT(std::fabs(r.out[3][still]), 1e-3);
        // The current never leaves its limit.
        const double limit = ax.motor[6] / ax.motor[3] * ax.motor[5] * 0.01;
        for (std::size_t k = 0; k < At(0.44); ++k) {
            ASSERT_LE(std::fabs(r.out[9][k]), limit + 1e-12);
            ASSERT_LE(std::fabs(r.out[11][k]), limit + 1e-12);
        }
    }
}

TEST(ServoSimulation, LoadModelAndQuantisation) {
    Axis ax;
    // -2.7 pulses per second quantises to -2 whole pulses.
    ax.pulses = 1000;
    const double rpm = -2.7 * 60 / 1000;
    const SimRun slow = Physical(ax, Profile({{rpm, 0, 0.01, 0.05, 0.01, 0.01}}), 0.1);
    ASSERT_EQ(slow.status, DRIVEMATH_OK);
    EXPECT_NEAR(slow.out[5][At(0.04)], -2 * 2 * std::numbers::pi / 1000, 1e-15);
    // Without a load the load speed is zero throughout; with one it moves.
    const Axis with_load;
    Axis rigid;
    rigid.mechanism[3] = 0;
    const std::vector<double> profile = Profile({{300, 0, 0.05, 0.1, 0.05, 0.0}});
    const SimRun loaded = Physical(with_load, profile, 0.2);
    const SimRun bare = Physical(rigid, profile, 0.2);
    ASSERT_EQ(loaded.status, DRIVEMATH_OK);
    ASSERT_EQ(bare.status, DRIVEMATH_OK);
    for (std::size_t k = 0; k < At(0.19); ++k) {
        ASSERT_EQ(bare.out[8][k], 0.0);
    }
    EXPECT_GT(loaded.out[8][At(0.1)], 1.0);
    const SimRun model = Model(with_load, profile, 0.2, RigidB(with_load));
    for (std::size_t k = 0; k < At(0.19); ++k) {
        ASSERT_EQ(model.out[8][k], 0.0);
    }
}

TEST(ServoSimulation, ContinuationFlagRampsFromTheSegmentSpeed) {
    Axis ax;
    // 100 r/min then 200 r/min without stopping: the second ramp starts at 100.
    const std::vector<double> profile =
        Profile({{100, 1, 0.02, 0.05, 0.02, 0.0}, {200, 0, 0.02, 0.05, 0.02, 0.02}});
    const SimRun r = Physical(ax, profile, 0.2);
    ASSERT_EQ(r.status, DRIVEMATH_OK);
    const double v1 = 100 * 0.10471975511965977;
    const double v2 = 200 * 0.10471975511965977;
    const double pulse = 2 * std::numbers::pi / ax.pulses;
    EXPECT_NEAR(r.out[5][At(0.06)], v1, pulse);
    // Halfway up the second ramp the command is halfway between the speeds.
    EXPECT_NEAR(r.out[5][At(0.07 + 0.01)], (v1 + v2) / 2, 0.06 * v2);
    EXPECT_NEAR(r.out[5][At(0.12)], v2, pulse);
    EXPECT_EQ(r.out[5][At(0.19)], 0.0);
}

TEST(ServoSimulation, RefusesBadRecordsBeforeWritingAnything) {
    struct Case {
        int status;
        void (*spoil)(Axis&, std::vector<double>&);
    };
    const Case cases[] = {
        {100, [](Axis& a, std::vector<double>&) { a.motor[1] = 0; }},
        {101, [](Axis& a, std::vector<double>&) { a.mechanism[1] = 1.5; }},
        {101, [](Axis& a, std::vector<double>&) { a.mechanism[2] = 0; }},
        {102, [](Axis& a, std::vector<double>&) { a.gains[3] = 0; }},
        {103, [](Axis& a, std::vector<double>&) { a.filter[1] = 0; }},
        {103, [](Axis& a, std::vector<double>&) { a.filter[5] = -1; }},
        // A negative value 7..12 in a row after the end row.
        {106, [](Axis&, std::vector<double>& p) { p[2 + 12 * 5 + 8] = -1; }},
        {DRIVEMATH_PARAMETER, [](Axis& a, std::vector<double>&) { a.pulses = 0; }},
    };
    for (const Case& c : cases) {
        Axis ax;
        std::vector<double> profile = Profile({{100, 0, 0.01, 0.01, 0.01, 0.01}});
        c.spoil(ax, profile);
        const SimRun r = Physical(ax, profile, 0.05);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.record[0], kSentinel) << c.status;
        EXPECT_EQ(r.out[1][0], kSentinel) << c.status;
    }
    Axis ax;
    ax.inertia[7] = 0;
    EXPECT_EQ(Model(ax, Profile({}), 0.05, RigidB(Axis{})).status, 100);
}

TEST(ServoSimulation, StopsOnOverspeedAndOnAPlantThatDoesNotFit) {
    const Axis ax;
    // 12,000 r/min is above the 1047 rad/s the simulation allows; a ramp the
    // current limit can follow gets there.
    const SimRun fast = Physical(ax, Profile({{12000, 0, 1.0, 0.1, 1.0, 0}}), 1.2);
    EXPECT_EQ(fast.status, 104);
    EXPECT_DOUBLE_EQ(fast.record[0], kP);
    EXPECT_NE(fast.out[7][0], kSentinel);
    const SimRun misfit = Model(ax, Profile({}), 0.05, {2, 1, 1, 1});
    EXPECT_EQ(misfit.status, 107);
    EXPECT_DOUBLE_EQ(misfit.record[0], kP);
}

TEST(ServoSimulation, ShapedSpeedIsTheModelFiltersStepResponse) {
    // An acceleration shorter than two ticks makes the speed command a step;
    // the shaped speed then follows the filter's own step response, whatever
    // the plant does.
    const Axis ax;
    const std::vector<double> profile = Profile({{100, 0, 0.0001, 0.3, 0.0001, 0.0}});
    const Flat& expected = Ref("sim.model_step");
    for (const SimRun& r : {Physical(ax, profile, 0.2), Model(ax, profile, 0.2, RigidB(ax))}) {
        ASSERT_EQ(r.status, DRIVEMATH_OK);
        const double v = r.out[5][0];
        EXPECT_NEAR(v, 100 * 0.10471975511965977, 2 * std::numbers::pi / ax.pulses);
        // Each integrator takes the value its successor has just updated, so the
        // sampled chain runs about two command steps (four samples) ahead, in
        // stairs of one command step.
        for (std::size_t k = 0; k + 4 < 1500; k += 5) {
            EXPECT_NEAR(r.out[6][k] / v, expected[k + 4], 0.015) << k;
        }
    }
}
