/*
 * Checks how a machine description is built, either from the built-in default or from an ini file,
 * and how the simulator chooses its socket path and loopback address. The file tests load ini text
 * through sim::load_machine and inspect the resulting spec or the error string; the shipped files
 * are also handed to sim::Nc and queried item by item. The address tests derive names from sample
 * program folders, with a scope guard swapping environment variables and putting them back.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "ncwire/codes.h"
#include "ncwire/nc_item_table.h"
#include "ncwire/wire.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "sim/machine.h"
#include "sim/nc.h"

namespace {

// AXIOTUNE_SCRATCH_DIR must be set before the tests run: the getenv result goes straight into a
// path, which cannot be built from null.
std::filesystem::path scratch(const char* name) {
    return std::filesystem::path(std::getenv("AXIOTUNE_SCRATCH_DIR")) / name;
}

// ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper: the
// calling test is marked failed but carries on.
void write(const std::filesystem::path& p, const std::string& text) {
    std::error_code ec;
    ASSERT_TRUE(platform::fs::write_file_atomic(p, text, ec)) << ec.message();
}

TEST(DefaultMachine, IsAThreeAxisMachiningCentreWithOneSpindle) {
    const sim::MachineSpec m = sim::default_machine();
    ASSERT_EQ(m.systems.size(), 1u);
    ASSERT_EQ(m.systems[0].axes.size(), 3u);
    EXPECT_EQ(m.systems[0].axes[0].name, "X");
    EXPECT_EQ(m.systems[0].axes[2].name, "Z");
    EXPECT_EQ(m.spindles.size(), 1u);
    EXPECT_EQ(m.plc_axes.size(), 0u);
    EXPECT_EQ(m.controller_type, 0);
    EXPECT_EQ(m.model.substr(4, 4), "1012");
    EXPECT_TRUE(m.auto_operator);
    const auto& rapid = m.systems[0].axes[0].params.at("rapid");
    EXPECT_EQ(rapid.value, "40000");
    EXPECT_TRUE(rapid.limited);
    EXPECT_EQ(rapid.upper, 999999);
}

// The machines shipped beside the default, as the NC reports them through
// its items: a tandem pair, a second part system, the TCP controller.
struct ShippedMachine {
    const char* file;
    int controller_type;
    std::vector<int> axes_per_system;
    // Entry j belongs to axis j + 1, and partners are 1-based too, with 0 for none: {0, 4, 0, 2}
    // pairs axes 2 and 4 with each other.
    std::vector<long long> tandem_partners;  // item 99 of each axis of part system 1
};
class ShippedMachines : public ::testing::TestWithParam<ShippedMachine> {};
TEST_P(ShippedMachines, LoadAndAnswerWithTheirLayout) {
    const ShippedMachine& c = GetParam();
    sim::MachineSpec spec;
    std::string error;
    ASSERT_TRUE(sim::load_machine(std::filesystem::path(NCSIM_MACHINES_DIR) / c.file, spec, error)) << error;
    sim::Nc nc(spec);
    EXPECT_EQ(nc.controller_type(), c.controller_type);
    // Translates an item number into the major and minor class for this controller type, then
    // reads it from the NC. It uses EXPECT because the bare return in ASSERT does not compile in a
    // lambda that returns a value.
    auto number = [&](int system, int axis, int item) {
        const auto classes = sim::item_class(c.controller_type, sim::Variant::system, item);
        EXPECT_TRUE(classes.has_value());
        sim::Datum d;
        EXPECT_EQ(nc.get_data(system, axis, classes->major, classes->minor, 3, d), sim::kOk) << item;
        return d.number;
    };
    // Part system 0 with axis 0 addresses the machine as a whole; real part systems count from 1.
    // For two_systems.ini this reads 2, and the loop below then reads 3 and 2.
    EXPECT_EQ(number(0, 0, nc_item::kPartSystems), static_cast<long long>(c.axes_per_system.size()));
    for (std::size_t i = 0; i < c.axes_per_system.size(); ++i) {
        EXPECT_EQ(number(static_cast<int>(i) + 1, 0, nc_item::kAxesPerSystem), c.axes_per_system[i]);
    }
    for (std::size_t j = 0; j < c.tandem_partners.size(); ++j) {
        EXPECT_EQ(number(1, static_cast<int>(j) + 1, nc_item::kTandemPartner), c.tandem_partners[j]) << j;
    }
}
INSTANTIATE_TEST_SUITE_P(Files, ShippedMachines,
                         ::testing::Values(ShippedMachine{"tandem.ini", 0, {4}, {0, 4, 0, 2}},
                                           ShippedMachine{"two_systems.ini", 0, {3, 2}, {0, 0, 0}},
                                           ShippedMachine{"tcp.ini", 1, {3}, {0, 0, 0}}),
                         [](const auto& info) {
                             // gtest allows only letters, digits and underscores in a parameter
                             // name, so the extension is cut off: "two_systems.ini" becomes
                             // "two_systems".
                             const std::string file = info.param.file;
                             return file.substr(0, file.find('.'));
                         });

TEST(MachineFile, ReadsLayoutParametersAndServoValues) {
    const auto file = scratch("two.ini");
    // The text has CRLF line ends and spells servo keys both as SV23 and sv7, so the checks below
    // also hold the loader to accepting these.
    write(file,
          "[Machine]\r\nController=R31\r\nSystems=2\r\nPlcAxes=1\r\nSpindles=0\r\nAutoOperator=0\r\n"
          "[System1]\r\nAxes=3\r\n[System2]\r\nAxes=2\r\nG1bF=5000,1,9000\r\n"
          "[System2.Axis1]\r\nName=U\r\nAmpType=A1\r\nSV23=1500\r\nsv7=65535\r\nG0tL=55\r\n"
          "ResonanceHz=820\r\nLoadInertia=0.004\r\nGravity=-5\r\n"
          "[Plc1]\r\nAmpType=P1\r\n");
    sim::MachineSpec m;
    std::string error;
    ASSERT_TRUE(sim::load_machine(file, m, error)) << error;
    EXPECT_EQ(m.controller_type, 1);
    ASSERT_EQ(m.systems.size(), 2u);
    EXPECT_EQ(m.systems[1].axes.size(), 2u);
    EXPECT_EQ(m.systems[1].axes[0].name, "U");
    // The default letter follows the axis position, not its neighbour's name: axis 1 being U still
    // leaves axis 2 as Y.
    EXPECT_EQ(m.systems[1].axes[1].name, "Y");  // unnamed axes take the next address letter
    EXPECT_EQ(m.systems[1].axes[0].servo.at(23), 1500);
    // 65535 must stay as written and not wrap to -1 as a signed 16-bit value would.
    EXPECT_EQ(m.systems[1].axes[0].servo.at(7), 65535);
    EXPECT_EQ(m.systems[1].axes[0].params.at("G0tL").value, "55");
    EXPECT_EQ(m.systems[1].axes[0].plant.resonance_hz, 820);
    EXPECT_EQ(m.systems[1].axes[0].plant.load_inertia, 0.004);
    EXPECT_EQ(m.systems[1].axes[0].plant.gravity, -5);
    // Axis 2 has no section of its own, so it keeps the PlantSpec default; the 820 given for axis
    // 1 must not carry over.
    EXPECT_EQ(m.systems[1].axes[1].plant.resonance_hz, sim::PlantSpec{}.resonance_hz);
    // A parameter line reads value, lower, upper, so G1bF=5000,1,9000 gives a lower limit of 1.
    EXPECT_EQ(m.systems[1].params.at("G1bF").lower, 1);
    ASSERT_EQ(m.plc_axes.size(), 1u);
    EXPECT_EQ(m.plc_axes[0].amp_type, "P1");
    EXPECT_FALSE(m.auto_operator);
}

struct BadCase {
    const char* text;
    // Text that must occur in the error message, matched as a case-sensitive substring.
    const char* mentions;
};
class MachineFileErrors : public ::testing::TestWithParam<BadCase> {};
TEST_P(MachineFileErrors, NameTheOffendingKey) {
    const auto file = scratch("bad.ini");
    write(file, GetParam().text);
    sim::MachineSpec m;
    std::string error;
    EXPECT_FALSE(sim::load_machine(file, m, error));
    EXPECT_NE(error.find(GetParam().mentions), std::string::npos) << error;
}
// The two rapid cases differ: "100,5" gives one limit without the other, while "100,9,5" has its
// lower limit above the upper.
INSTANTIATE_TEST_SUITE_P(Cases, MachineFileErrors, ::testing::Values(
    BadCase{"[Machine]\nController=XX\n", "Controller"},
    BadCase{"[Machine]\nSystems=8\n", "Systems"},
    BadCase{"[Machine]\nSystems=1\n[System1]\nAxes=9\n", "Axes"},
    BadCase{"[System1]\nAxes=1\n[System1.Axis1]\nrapid=100,5\n", "rapid"},
    BadCase{"[System1]\nAxes=1\n[System1.Axis1]\nrapid=100,9,5\n", "rapid"},
    BadCase{"[System1]\nAxes=1\n[System1.Axis1]\nSoftMinus=10\nSoftPlus=-10\n", "SoftMinus"},
    BadCase{"[Machine]\nBasePeriod=9\n", "BasePeriod"},
    BadCase{"[System1]\nAxes=1\n[System1.Axis1]\nDriveKind=1\n", "DriveKind"},
    BadCase{"[System1]\nAxes=1\n[System1.Axis1]\nMotorInertia=0\n", "MotorInertia"},
    BadCase{"[System1]\nAxes=1\n[System1.Axis1]\nResonanceHz=2300\n", "ResonanceHz"},
    BadCase{"[Spindle1]\nCoulomb=-1\n", "Coulomb"}));

}  // namespace

namespace {

// Sets an environment variable for one scope (unset when value is null).
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) {
            // The value is copied before set() runs, because setenv and unsetenv may invalidate
            // the pointer from getenv.
            m_old = old;
            m_had = true;
        }
        set(value);
    }
    ~ScopedEnv() { set(m_had ? m_old.c_str() : nullptr); }

private:
    void set(const char* value) {
        if (value != nullptr) {
            ::setenv(m_name, value, 1);
        } else {
            ::unsetenv(m_name);
        }
    }

    // Only the pointer is kept, so the name must outlive the guard; the string literals used here
    // do.
    const char* m_name;
    std::string m_old;
    // Tells a variable that was unset from one that was empty, so the destructor restores the
    // right state.
    bool m_had = false;
};

TEST(NcsimSocket, EachProgramFolderHasItsOwnUnlessOneIsGiven) {
    // The override must be cleared first, since it wins even over a configured path, as the last
    // check shows.
    ScopedEnv noOverride("AXIOTUNE_NCSIM_SOCKET", nullptr);
    ScopedEnv runtime("XDG_RUNTIME_DIR", "/run/user/1000");
    const std::string first = sim::wire::default_socket_path("/home/a/axiotune/build/dev/dist");
    const std::string second = sim::wire::default_socket_path("/home/b/axiotune/build/dev/dist");
    EXPECT_NE(first, second);
    EXPECT_EQ(first, sim::wire::default_socket_path("/home/a/axiotune/build/dev/dist/"));
    // rfind with position 0 can match only at the start, so a result of 0 means the path has this
    // prefix.
    EXPECT_EQ(first.rfind("/run/user/1000/axiotune-ncsim-", 0), 0u) << first;
    EXPECT_EQ(sim::wire::socket_path(""), sim::wire::default_socket_path(platform::fs::program_dir()));
    EXPECT_EQ(sim::wire::socket_path("/tmp/configured.sock"), "/tmp/configured.sock");
    {
        ScopedEnv noRuntime("XDG_RUNTIME_DIR", nullptr);
        EXPECT_EQ(
            sim::wire::default_socket_path("/x").rfind("/tmp/axiotune-ncsim-" + std::to_string(::getuid()) + "/", 0),
            0u);
    }
    ScopedEnv given("AXIOTUNE_NCSIM_SOCKET", "/tmp/given.sock");
    EXPECT_EQ(sim::wire::socket_path("/tmp/configured.sock"), "/tmp/given.sock");
}

// Each installation and user has a loopback address of its own for the TCP
// controller's fixed ports, away from 127.0.0.1 and the addresses beside it.
TEST(NcsimTcpAddress, EachProgramFolderAndUserHasItsOwnLoopbackAddress) {
    const std::string first = sim::wire::default_tcp_address("/home/a/axiotune/build/run/dist", 1000);
    EXPECT_EQ(first, sim::wire::default_tcp_address("/home/a/axiotune/build/run/dist/", 1000));
    // Different spellings of one folder must give one address, so the path has to be normalised
    // before the address is derived.
    EXPECT_EQ(first, sim::wire::default_tcp_address("/home/a/axiotune/build/../build/run/dist", 1000));
    EXPECT_NE(first, sim::wire::default_tcp_address("/home/a/axiotune/build/run/dist", 1001));
    std::set<std::string> seen;
    const std::regex kLoopback(R"(127\.([0-9]+)\.([0-9]+)\.([0-9]+))");
    for (int clone = 0; clone < 200; ++clone) {
        for (const unsigned user : {0u, 1000u, 1001u}) {
            const std::string address =
                sim::wire::default_tcp_address("/home/u/clone" + std::to_string(clone) + "/build/run/dist", user);
            // The match results point into address, which therefore has to be a named string that
            // outlives them.
            std::smatch parts;
            ASSERT_TRUE(std::regex_match(address, parts, kLoopback)) << address;
            const int second = std::stoi(parts[1]), third = std::stoi(parts[2]), fourth = std::stoi(parts[3]);
            // A second octet of at least 1 rules out all of 127.0.x.x, including 127.0.0.1. The
            // last octet also avoids 0 and 255, while the third may take its full range.
            EXPECT_TRUE(second >= 1 && second <= 254 && third <= 255 && fourth >= 1 && fourth <= 254) << address;
            seen.insert(address);
        }
    }
    // 200 folders times 3 users must give 600 different addresses. The range above holds about
    // 16.5 million, so even an evenly scattering derivation has roughly a 1% chance of a clash
    // here; changing the derivation can fail this check alone.
    EXPECT_EQ(seen.size(), 600u);
}

}  // namespace
