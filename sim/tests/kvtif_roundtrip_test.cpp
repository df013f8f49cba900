// The NC's sampled-result file read back by the NC interface library itself:
// a configuration, a run and a fetch through its exports, and the channels it
// delivers compared with the plant's own signals at the sampling instants.
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "kvtif/tests/kvtif_fixture.h"
#include "ncwire/codes.h"

namespace {

constexpr double kMmPerMetre = 1000;  // the plant works in mm, the library delivers metres
constexpr double kPositionCount = 1 / 2e6;  // m, one count of position unit B

using namespace kvtif_testing;

using ConfigureFn = int (*)(int*, int*, const int*, const int*, int, const double*, int);
using FetchFn = int (*)(double**, int*, int*, double*, int*);

class SampledRoundTrip : public KvtifOnSimulatedNc {
protected:
    explicit SampledRoundTrip(sim::MachineSpec spec = machine()) : KvtifOnSimulatedNc(std::move(spec)) {}
    void SetUp() override {
        KvtifOnSimulatedNc::SetUp();
        nc.set_sample_hook(
            [this](long long tick, const std::vector<sim::ServoSignals>& axes, const sim::ServoSignals& spindle) {
                std::lock_guard guard(m_mutex);
                m_plant[tick] = axes;
                m_spindle[tick] = spindle;
            });
    }
    sim::ServoSignals plant_at(long long tick, int axis) {
        std::lock_guard guard(m_mutex);
        return m_plant.at(tick).at(static_cast<std::size_t>(axis));
    }
    // What an M-sequence sample of `periods` servo periods from `tick` holds:
    // the mean of the currents and speeds over them (the drive's decimation).
    sim::ServoSignals mean_from(long long tick, long long periods, int axis) {
        sim::ServoSignals m = plant_at(tick + periods - 1, axis);
        m.speed_command = m.speed_feedback = m.current_command = m.current_feedback = 0;
        for (long long t = tick; t < tick + periods; ++t) {
            const sim::ServoSignals p = plant_at(t, axis);
            m.speed_command += p.speed_command / static_cast<double>(periods);
            m.speed_feedback += p.speed_feedback / static_cast<double>(periods);
            m.current_command += p.current_command / static_cast<double>(periods);
            m.current_feedback += p.current_feedback / static_cast<double>(periods);
        }
        return m;
    }

    // The operator runs a manual-data-input program; the tick of the recording's first sample.
    long long start_mdi(const std::string& body) {
        EXPECT_EQ(nc.put_file("M01:\\PRG\\MDI\\MDI.PRG", body), 0);
        nc.set_mode(1, sim::kModeMdi);
        const long long first = nc.now() + 1;
        nc.press_cycle_start(1);
        return first;
    }
    // The status poll of a tuning run until the NC reports the end; its last state.
    int poll_until_done() {
        int status = 7;
        for (int i = 0; i < 20 && status != 0; ++i) {
            Sleep(500);
            if (lib->fn<int (*)(int*)>("SamplingGetStatus")(&status) != 0) return -1;
        }
        return status;
    }
    // A measurement run: the program's end, then the stop that closes the recording.
    int run_measurement(const std::string& body, long long& first) {
        first = start_mdi(body);
        for (int i = 0; i < 20 && nc.running(1); ++i) Sleep(500);
        if (nc.running(1)) return -1;
        return lib->call("SamplingStop");
    }
    sim::ServoSignals spindle_at(long long tick) {
        std::lock_guard guard(m_mutex);
        return m_spindle.at(tick);
    }

    // X's information item as the library answers it.
    double information(const char* item) {
        double value = 0;
        using InfoFn = int (*)(int, int, const char*, void*, int);
        EXPECT_EQ(lib->fn<InfoFn>("GetInformation")(0, 0, item, &value, 3), 0) << item;
        return value;
    }
    // The excitation's first bit meets the axis at rest: the current command
    // steps by the amplitude the library converts with, gain x VLOOP_PROP_GAIN x
    // the current conversion constant percent, in the bit's direction. Later
    // bits meet a moving axis whose speed loop answers them too.
    void expect_first_step_at_the_librarys_scale(long long armed, int gain, double conversion) {
        const double amplitude = gain * information("VLOOP_PROP_GAIN") * conversion;  // %
        ASSERT_GT(amplitude, 0.5);
        std::vector<std::pair<double, double>> steps;  // (speed command, current command)
        for (long long t = armed + 1; t < nc.now(); ++t) {
            const sim::ServoSignals now = plant_at(t, 0), before = plant_at(t - 1, 0);
            steps.emplace_back(now.speed_command - before.speed_command, now.current_command - before.current_command);
        }
        double largest = 0;
        for (const auto& [speed, current] : steps) largest = std::max(largest, std::fabs(speed));
        ASSERT_GT(largest, 0) << "the excitation ran";
        const auto first = std::find_if(steps.begin(), steps.end(),
                                        [&](const auto& step) { return std::fabs(step.first) > largest / 4; });
        ASSERT_NE(first, steps.end());
        EXPECT_NEAR(std::fabs(first->first), largest / 2, largest * 0.01) << "from rest to the first bit: half a change";
        EXPECT_NEAR(first->second * (first->first > 0 ? 1 : -1), amplitude, 0.1 * amplitude);
    }

private:
    std::mutex m_mutex;
    std::map<long long, sim::ServoSignals> m_spindle;
    std::map<long long, std::vector<sim::ServoSignals>> m_plant;
};

// One ordinary configuration: the axes and signal codes as a plug-in passes them.
struct RoundTripCase {
    const char* name;
    std::vector<int> axes;     // of part system 1
    std::vector<int> targets;
    int drive_kind = 2;        // of X and Y
};

class SampledRoundTripCases : public SampledRoundTrip, public ::testing::WithParamInterface<RoundTripCase> {
protected:
    SampledRoundTripCases() : SampledRoundTrip(with_drives(GetParam().drive_kind)) {}
    static sim::MachineSpec with_drives(int kind) {
        sim::MachineSpec spec = machine();
        spec.systems.at(0).axes.at(0).drive_kind = kind;
        spec.systems.at(0).axes.at(1).drive_kind = kind;
        return spec;
    }
};

// The plant's value of a signal code in the unit the library delivers it, with one raw unit's size.
std::pair<double, double> expected(int target, int drive_kind, const sim::ServoSignals& p) {
    constexpr double kFactor = 2048, kCurrentUnit = kFactor / 65536.0;
    constexpr double kPulsesPerPeriod = 100000.0 * 2.0 / 9000.0;  // speed pulses a turn x servo period
    if (drive_kind == 0) {
        switch (target) {
        case 16: return {p.speed_feedback / 60.0 * 0.01, 10.0 / 6e6};  // m/s in the drive's feed units
        case 1: return {p.current_command / kCurrentUnit, 0.51};          // the drive's raw current
        default: break;
        }
    }
    switch (target) {
    case 80: return {p.speed_feedback, 0.006};                          // r/min
    case 81: return {p.current_feedback, 0.51};                         // %, as it stands
    case 34: return {p.droop / kMmPerMetre, kPositionCount};                      // m
    case 32: return {p.position_feedback / kMmPerMetre, kPositionCount};          // m
    case 17: return {p.speed_command, 60.0 / kPulsesPerPeriod};         // r/min
    case 16: return {p.speed_feedback / 60.0 * 0.01, 0.01 / kPulsesPerPeriod};  // m/s of a 10 mm pitch
    case 1: return {p.current_command, kCurrentUnit};                   // %
    default: return {0, 0};
    }
}

TEST_P(SampledRoundTripCases, ChannelsComeBackAsThePlantsSignalsInPhysicalUnits) {
    const RoundTripCase& c = GetParam();
    load();
    ASSERT_EQ(init_and_target(), 0);
    const int count = static_cast<int>(c.targets.size());
    std::vector<int> systems(c.targets.size(), 0), axes = c.axes, flags(c.targets.size(), 1);
    const double seconds = 0.5;
    ASSERT_EQ(lib->fn<ConfigureFn>("SamplingSetSamplingConfiguration")(systems.data(), axes.data(), c.targets.data(),
                                                                       flags.data(), count, &seconds, 0),
              0);
    ASSERT_EQ(lib->fn<int (*)(double)>("SamplingReadyToStart")(seconds), 0);

    const long long first = start_mdi("G91G01X20.Y-10.F3000.\r\nG04X0.2\r\nM30\r\n%");
    ASSERT_EQ(poll_until_done(), 0);

    std::vector<std::vector<double>> data(c.targets.size(), std::vector<double>(2000));
    std::vector<double*> buffers;
    for (auto& d : data) buffers.push_back(d.data());
    int channels = count, samples = 2000, slave = 0;
    double period = 0;
    ASSERT_EQ(lib->fn<FetchFn>("SamplingGetSampledData")(buffers.data(), &channels, &samples, &period, &slave), 0);
    ASSERT_EQ(channels, count);
    EXPECT_EQ(samples, 281) << "0.5 s in periods of 16/9 ms";
    EXPECT_NEAR(period, 16.0 / 9000.0, 1e-12);

    double moved = 0;
    for (int j = 0; j < samples; ++j) {
        for (std::size_t k = 0; k < c.targets.size(); ++k) {
            const sim::ServoSignals p = plant_at(first + 8LL * j, c.axes[k]);
            const auto [value, unit] = expected(c.targets[k], c.drive_kind, p);
            ASSERT_NEAR(data[k][static_cast<std::size_t>(j)], value, unit) << "sample " << j << ", signal " << k;
            moved = std::max(moved, std::fabs(p.droop));
        }
    }
    EXPECT_GT(moved, 0.05) << "the samples cover the move";
}

INSTANTIATE_TEST_SUITE_P(
    Configurations, SampledRoundTripCases,
    ::testing::Values(RoundTripCase{"speed_current_droop", {0, 0, 0}, {80, 1, 34}},
                      RoundTripCase{"overshoot_set", {0, 0, 0, 0}, {80, 81, 34, 17}},
                      RoundTripCase{"two_axes", {0, 0, 0, 1, 1, 1}, {32, 16, 1, 32, 16, 1}},
                      RoundTripCase{"two_axes_kind0", {0, 0, 0, 1, 1, 1}, {32, 16, 1, 32, 16, 1}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// At a constant feed the position loop holds the droop at v / PGN1: the
// library reads it in metres, from v in m/s and PGN1 in 1/s.
TEST_F(SampledRoundTrip, DroopAtConstantSpeedIsTheSpeedOverThePositionGain) {
    load();
    ASSERT_EQ(init_and_target(), 0);
    // Speed, current and droop of X, as the ordinary configurations take them.
    int systems[] = {0, 0, 0}, axes[] = {0, 0, 0}, flags[] = {1, 1, 1};
    const int targets[] = {80, 1, 34};
    const double seconds = 1.5;
    ASSERT_EQ(lib->fn<ConfigureFn>("SamplingSetSamplingConfiguration")(systems, axes, targets, flags, 3, &seconds, 0), 0);
    ASSERT_EQ(lib->fn<int (*)(double)>("SamplingReadyToStart")(seconds), 0);
    const long long first = start_mdi("G91G01X100.F3000.\r\nM30\r\n%");
    ASSERT_EQ(poll_until_done(), 0);

    std::vector<double> speed_rpm(2000), current(2000), droop(2000);
    double* buffers[] = {speed_rpm.data(), current.data(), droop.data()};
    int channels = 3, samples = 2000, slave = 0;
    double period = 0;
    ASSERT_EQ(lib->fn<FetchFn>("SamplingGetSampledData")(buffers, &channels, &samples, &period, &slave), 0);
    ASSERT_GT(samples, 800);

    const double v = 3000.0 / 60.0 / kMmPerMetre;  // m/s
    const sim::Datum pgn1 = [&] {
        sim::Datum d;
        EXPECT_EQ(nc.get_data(0, 1, 96, sim::sv::PGN1, 2, d), sim::kOk);
        return d;
    }();
    ASSERT_GT(pgn1.number, 0);
    // 1.2 s after the start the feed has long been constant (100 mm take 2 s).
    const int j = static_cast<int>(1.2 / period);
    const double speed = (plant_at(first + 8LL * j, 0).position_command - plant_at(first + 8LL * j - 8, 0).position_command) /
                         (8 * 2.0 / 9000.0) / kMmPerMetre;
    ASSERT_NEAR(speed, v, v * 1e-6) << "the command moves at the programmed feed";
    EXPECT_NEAR(droop[static_cast<std::size_t>(j)], v / static_cast<double>(pgn1.number), 0.01 * v / pgn1.number + kPositionCount);
}

// A measurement of X's servo and control signals, a current command and a
// speed command sharing one NC value.
TEST_F(SampledRoundTrip, MeasurementSignalsComeBackAsThePlantsSignals) {
    load();
    ASSERT_EQ(init_and_target(), 0);
    using MesConfigureFn = int (*)(int*, int*, const int*, const int*, int, int, const double*, int, int, int, int);
    using MesFetchFn = int (*)(double**, int*, int*, double*, int);
    const std::vector<int> targets = {0, 1, 17, 16, 32, 34, 64, 72};
    std::vector<int> systems(targets.size(), 0), axes(targets.size(), 0), flags(targets.size(), 1);
    const double period_ms = 1.0;
    ASSERT_EQ(lib->fn<MesConfigureFn>("SamplingSetSamplingConfigurationForMes")(
                  systems.data(), axes.data(), targets.data(), flags.data(), static_cast<int>(targets.size()), 0,
                  &period_ms, 0, 0, 0, 0),
              0);
    ASSERT_EQ(lib->fn<int (*)(double)>("SamplingReadyToStart")(0.0), 0);
    long long first = 0;
    ASSERT_EQ(run_measurement("G91G01X20.F3000.\r\nM30\r\n%", first), 0);

    std::vector<std::vector<double>> data(targets.size(), std::vector<double>(3000));
    std::vector<double*> buffers;
    for (auto& d : data) buffers.push_back(d.data());
    int channels = static_cast<int>(targets.size()), samples = 3000;
    double period = 0;
    ASSERT_EQ(lib->fn<MesFetchFn>("SamplingGetSampledDataForMes")(buffers.data(), &channels, &samples, &period, 1), 0);
    ASSERT_EQ(channels, static_cast<int>(targets.size()));
    ASSERT_GT(samples, 100);
    EXPECT_NEAR(period, 16.0 / 9000.0, 1e-12);

    // The measurement takes the currents in percent, as they stand.
    for (int j = 0; j < samples; ++j) {
        const sim::ServoSignals p = plant_at(first + 8LL * j, 0);
        const double want[] = {std::round(p.current_feedback), std::round(p.current_command),
                               p.speed_command, p.speed_feedback, p.position_feedback / kMmPerMetre, p.droop / kMmPerMetre,
                               static_cast<double>(p.control_in[0]), static_cast<double>(p.control_out[0])};
        const double unit[] = {1, 1, 0.006, 0.006, kPositionCount, kPositionCount, 0, 0};
        for (std::size_t k = 0; k < targets.size(); ++k) {
            ASSERT_NEAR(data[k][static_cast<std::size_t>(j)], want[k], unit[k]) << "sample " << j << ", signal " << k;
        }
    }
}

// The spindle's signals of a tapping measurement beside the hole axis's position.
TEST_F(SampledRoundTrip, SpindleSignalsComeBackInDegrees) {
    load();
    ASSERT_EQ(init_and_target(), 0);
    using MesConfigureFn = int (*)(int*, int*, const int*, const int*, int, int, const double*, int, int, int, int);
    using MesFetchFn = int (*)(double**, int*, int*, double*, int);
    // Z, then spindle unit 0's position feedback and command.
    int systems[] = {0, 0, 0}, axes[] = {2, 0, 0};
    const int targets[] = {32, 48, 49}, flags[] = {1, 1, 1};
    const double period_ms = 1.0;
    ASSERT_EQ(lib->fn<MesConfigureFn>("SamplingSetSamplingConfigurationForMes")(systems, axes, targets, flags, 3, 0,
                                                                               &period_ms, 0, 0, 2, 0),
              0);
    ASSERT_EQ(lib->fn<int (*)(double)>("SamplingReadyToStart")(0.0), 0);
    long long first = 0;
    ASSERT_EQ(run_measurement("M03S600\r\nG04X0.5\r\nM30\r\n%", first), 0);

    std::vector<double> z(3000), feedback(3000), command(3000);
    double* buffers[] = {z.data(), feedback.data(), command.data()};
    int channels = 3, samples = 3000;
    double period = 0;
    ASSERT_EQ(lib->fn<MesFetchFn>("SamplingGetSampledDataForMes")(buffers, &channels, &samples, &period, 1), 0);
    ASSERT_EQ(channels, 3);
    ASSERT_GT(samples, 100);
    double turned = 0;
    for (int j = 0; j < samples; ++j) {
        const long long tick = first + 8LL * j;
        // Metres, and spindle degrees / 1000, within one count.
        ASSERT_NEAR(z[static_cast<std::size_t>(j)], plant_at(tick, 2).position_feedback / kMmPerMetre, kPositionCount) << j;
        const sim::ServoSignals s = spindle_at(tick);
        ASSERT_NEAR(feedback[static_cast<std::size_t>(j)], s.position_feedback / 1000, 1e-6) << j;
        ASSERT_NEAR(command[static_cast<std::size_t>(j)], s.position_command / 1000, 1e-6) << j;
        turned = std::max(turned, std::fabs(s.position_command));
    }
    EXPECT_GT(turned, 360.0) << "the spindle turned while sampled";
}

// An M-sequence measurement of X: excitation at the speed command, speed
// command and feedback sampled every other servo period, as the bits are held,
// each sample the mean of its two periods.
TEST_F(SampledRoundTrip, MSequenceSamplesOfAKind2DriveComeBackAsThePlantsSpeeds) {
    load();
    ASSERT_EQ(init_and_target(), 0);
    ASSERT_EQ(lib->call("KvtStartAdjustment"), 0);
    using SetFn = int (*)(int, int, int);
    for (const auto& [name, value] : std::vector<std::pair<const char*, int>>{
             {"MsigSetAddingPosition", 1}, {"MsigSetGain", 50}, {"MsigSetRegNum", 7}, {"MsigSetInitialRegState", 1},
             {"MsigSetGenTimeExponent", 1}, {"MsigSetSamplingTimeExponent", 1}, {"MsigSetNumberOfData", 4096}}) {
        ASSERT_EQ(lib->fn<SetFn>(name)(0, 0, value), 0) << name;
    }
    const int targets[] = {17, 16};
    ASSERT_EQ(lib->fn<int (*)(int, int, const int*, int, int)>("MsigSetSamplingAddress")(0, 0, targets, 2, 0), 0);
    ASSERT_EQ(lib->fn<SetFn>("MsigAddStart")(0, 0, 0), 0);

    // The operator starts the cycle the library asked for.
    const long long first = start_mdi("G04X2.\r\nM30\r\n%");
    ASSERT_EQ(poll_until_done(), 0);

    std::vector<double> command(5000), feedback(5000);
    double* buffers[] = {command.data(), feedback.data()};
    int channels = 2, samples = 5000, slave = 0;
    double period = 0;
    ASSERT_EQ(lib->fn<FetchFn>("SamplingGetSampledData")(buffers, &channels, &samples, &period, &slave), 0);
    ASSERT_EQ(channels, 2);
    EXPECT_EQ(samples, 4096) << "4096 points, one every other period";
    EXPECT_NEAR(period, 4.0 / 9000.0, 1e-12);

    const double pitch = 0.01;                                 // m per turn
    const double unit = pitch / (100000.0 * 2.0 / 9000.0);     // m/s of one raw unit
    int positive = 0;
    for (int j = 0; j < samples; ++j) {
        const sim::ServoSignals p = mean_from(first + 2LL * j, 2, 0);
        ASSERT_NEAR(command[static_cast<std::size_t>(j)], p.speed_command / 60.0 * pitch, unit) << j;
        ASSERT_NEAR(feedback[static_cast<std::size_t>(j)], p.speed_feedback / 60.0 * pitch, unit) << j;
        positive += command[static_cast<std::size_t>(j)] > 0;
    }
    // The excitation dominates the command: as many positive as negative bits, within a period's worth.
    EXPECT_NEAR(positive, samples / 2, 130);
}

// X and Y in tandem: the start from X names Y in the recording's channels,
// and Y is excited with its own settings, its samples beside X's.
class TandemRoundTrip : public SampledRoundTrip {
protected:
    TandemRoundTrip() : SampledRoundTrip([] {
        sim::MachineSpec spec = machine();
        spec.systems.at(0).axes.at(0).params["tandem"].value = "2";
        spec.systems.at(0).axes.at(1).params["tandem"].value = "1";
        return spec;
    }()) {}
};

TEST_F(TandemRoundTrip, MSequenceFromTheMasterExcitesThePartnerToo) {
    load();
    ASSERT_EQ(init_and_target(), 0);
    ASSERT_EQ(lib->call("KvtStartAdjustment"), 0);
    using SetFn = int (*)(int, int, int);
    constexpr int kPartnerSerial = 2;  // Y, 1-based
    for (int axis : {0, 1}) {
        for (const auto& [name, value] : std::vector<std::pair<const char*, int>>{
                 {"MsigSetAddingPosition", 1}, {"MsigSetGain", 50}, {"MsigSetRegNum", 7},
                 {"MsigSetInitialRegState", 1}, {"MsigSetGenTimeExponent", 1}, {"MsigSetSamplingTimeExponent", 1},
                 {"MsigSetNumberOfData", 4096}}) {
            ASSERT_EQ(lib->fn<SetFn>(name)(0, axis, value), 0) << name;
        }
    }
    const int targets[] = {17, 16};
    using AddressFn = int (*)(int, int, const int*, int, int);
    ASSERT_EQ(lib->fn<AddressFn>("MsigSetSamplingAddress")(0, 0, targets, 2, 0), 0);
    ASSERT_EQ(lib->fn<AddressFn>("MsigSetSamplingAddress")(0, 1, targets, 2, kPartnerSerial), 0);
    ASSERT_EQ(lib->fn<SetFn>("MsigAddStart")(0, 0, kPartnerSerial), 0);
    const long long first = start_mdi("G04X2.\r\nM30\r\n%");
    ASSERT_EQ(poll_until_done(), 0);

    std::vector<std::vector<double>> rows(4, std::vector<double>(5000));
    double* buffers[] = {rows[0].data(), rows[1].data(), rows[2].data(), rows[3].data()};
    int channels = 4, samples = 5000, slave = 0;
    double period = 0;
    ASSERT_EQ(lib->fn<FetchFn>("SamplingGetSampledData")(buffers, &channels, &samples, &period, &slave), 0);
    ASSERT_EQ(channels, 4);
    const double pitch = 0.01;
    const double unit = pitch / (100000.0 * 2.0 / 9000.0);
    int positive = 0;
    for (int j = 0; j < samples; ++j) {
        const sim::ServoSignals p = mean_from(first + 2LL * j, 2, 1);
        ASSERT_NEAR(rows[2][static_cast<std::size_t>(j)], p.speed_command / 60.0 * pitch, unit) << j;
        ASSERT_NEAR(rows[3][static_cast<std::size_t>(j)], p.speed_feedback / 60.0 * pitch, unit) << j;
        positive += rows[2][static_cast<std::size_t>(j)] > 0;
    }
    // The partner's command is its own excitation: as many positive as negative bits.
    EXPECT_NEAR(positive, samples / 2, 130);
}

// The automatic operator starts an M-sequence run that has no program: the
// excitation alone runs until the recording is full, at the library's scale.
TEST_F(SampledRoundTrip, OperatorStartsAnMSequenceWithoutProgramAtTheLibrarysCurrentScale) {
    load();
    ASSERT_EQ(init_and_target(), 0);
    ASSERT_EQ(lib->call("KvtStartAdjustment"), 0);
    constexpr int kGain = 100;
    using SetFn = int (*)(int, int, int);
    for (const auto& [name, value] : std::vector<std::pair<const char*, int>>{
             {"MsigSetAddingPosition", 1}, {"MsigSetGain", kGain}, {"MsigSetRegNum", 7}, {"MsigSetInitialRegState", 1},
             {"MsigSetGenTimeExponent", 0}, {"MsigSetSamplingTimeExponent", 1}, {"MsigSetNumberOfData", 4096}}) {
        ASSERT_EQ(lib->fn<SetFn>(name)(0, 0, value), 0) << name;
    }
    const int targets[] = {17, 16};
    ASSERT_EQ(lib->fn<int (*)(int, int, const int*, int, int)>("MsigSetSamplingAddress")(0, 0, targets, 2, 0), 0);
    const long long armed = nc.now();
    ASSERT_EQ(lib->fn<SetFn>("MsigAddStart")(0, 0, 0), 0);
    ASSERT_EQ(poll_until_done(), 0) << "the operator's start ran the recording to its end";
    EXPECT_EQ(nc.runs_started(1), 1);
    EXPECT_EQ(nc.run_item(1), 2) << "the run ended with the recording";

    expect_first_step_at_the_librarys_scale(armed, kGain, information("CURRENT_CONVERSION_CONST"));
}

// A kind-0 drive answers through NC items; its M-sequence recording is a line
// of drive items per servo period.
class Kind0RoundTrip : public SampledRoundTrip {
protected:
    Kind0RoundTrip() : SampledRoundTrip([] {
        sim::MachineSpec spec = machine();
        spec.systems.at(0).axes.at(0).drive_kind = 0;
        return spec;
    }()) {}
};

TEST_F(Kind0RoundTrip, MSequenceCurrentFeedbackComesBackInTheDrivesUnits) {
    load();
    ASSERT_EQ(init_and_target(), 0);
    ASSERT_EQ(lib->call("KvtStartAdjustment"), 0);
    using SetFn = int (*)(int, int, int);
    ASSERT_EQ(lib->fn<SetFn>("MsigSetAddingPosition")(0, 0, 0), 0);
    ASSERT_EQ(lib->fn<SetFn>("MsigSetGain")(0, 0, 100), 0);
    ASSERT_EQ(lib->fn<SetFn>("MsigSetNumberOfData")(0, 0, 4096), 0);
    const int targets[] = {0};
    ASSERT_EQ(lib->fn<int (*)(int, int, const int*, int, int)>("MsigSetSamplingAddress")(0, 0, targets, 1, 0), 0);
    ASSERT_EQ(lib->fn<SetFn>("MsigAddStart")(0, 0, 0), 0);
    const long long first = start_mdi("G04X2.\r\nM30\r\n%");
    ASSERT_EQ(poll_until_done(), 0);

    std::vector<double> current(9000);
    double* buffers[] = {current.data()};
    int channels = 1, samples = 9000, slave = 0;
    double period = 0;
    ASSERT_EQ(lib->fn<FetchFn>("SamplingGetSampledData")(buffers, &channels, &samples, &period, &slave), 0);
    ASSERT_EQ(channels, 1);
    EXPECT_EQ(samples, 1024) << "2048 values of the two current items";
    EXPECT_NEAR(period, 2.0 / 9000.0, 1e-12);
    double excited = 0;
    for (int j = 0; j < samples; ++j) {
        const double raw = plant_at(first + j, 0).current_feedback * 65536.0 / 2048.0;
        ASSERT_NEAR(current[static_cast<std::size_t>(j)], raw, 0.51) << j;
        excited = std::max(excited, std::fabs(raw));
    }
    EXPECT_GT(excited, 50) << "the excitation drove the current";
}

// The kind-0 drive takes its excitation at the speed command through item 68,
// at the scale of a kind-2 drive. It has no current conversion constant to
// report (the library answers 0): its current factor F / 65536 stands in.
TEST_F(Kind0RoundTrip, MSequenceAtTheSpeedCommandStepsTheCurrentAtTheLibrarysScale) {
    load();
    ASSERT_EQ(init_and_target(), 0);
    ASSERT_EQ(lib->call("KvtStartAdjustment"), 0);
    constexpr int kGain = 400;  // a step well above what the position loop adds at rest
    using SetFn = int (*)(int, int, int);
    ASSERT_EQ(lib->fn<SetFn>("MsigSetAddingPosition")(0, 0, 1), 0);
    ASSERT_EQ(lib->fn<SetFn>("MsigSetGain")(0, 0, kGain), 0);
    ASSERT_EQ(lib->fn<SetFn>("MsigSetNumberOfData")(0, 0, 4096), 0);
    const int targets[] = {0};
    ASSERT_EQ(lib->fn<int (*)(int, int, const int*, int, int)>("MsigSetSamplingAddress")(0, 0, targets, 1, 0), 0);
    const long long armed = nc.now();
    ASSERT_EQ(lib->fn<SetFn>("MsigAddStart")(0, 0, 0), 0);
    ASSERT_EQ(poll_until_done(), 0);
    EXPECT_EQ(information("CURRENT_CONVERSION_CONST"), 0);
    const double conversion = nc.spec().systems.at(0).axes.at(0).drive_factor / 65536.0;
    expect_first_step_at_the_librarys_scale(armed, kGain, conversion);
}

}  // namespace
