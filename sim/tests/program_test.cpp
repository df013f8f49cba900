#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ncwire/codes.h"
#include "sim/alarm_text.h"
#include "sim/gcode.h"
#include "sim_test_util.h"

namespace {

using simtest::program;
using simtest::ticks;

struct Trace {
    long duration = -1;            // periods from cycle start to the end of the program
    std::vector<double> end, lo, hi;
    double spindle_max = 0, spindle_end = 0;
    std::string alarm;
};

// Runs a program in MEM mode from cycle start to its end, noting the extremes.
Trace run(const std::string& text, sim::MachineSpec spec = simtest::machine(), long limit = ticks(120)) {
    spec.auto_operator = false;
    sim::Nc nc(spec);
    Trace t;
    EXPECT_EQ(nc.put_file(simtest::kSlot, text), sim::kOk);
    EXPECT_EQ(nc.select_program(1, "99999999"), sim::kOk);
    nc.press_cycle_start();
    t.lo = t.hi = nc.position(1);
    for (long i = 0; i < limit; ++i) {
        if (nc.run_item(1) == 2) {
            t.duration = i;
            break;
        }
        if (!nc.running(1)) break;
        nc.advance(1);
        const auto p = nc.position(1);
        for (std::size_t a = 0; a < p.size(); ++a) {
            t.lo[a] = std::min(t.lo[a], p[a]);
            t.hi[a] = std::max(t.hi[a], p[a]);
        }
        t.spindle_max = std::max(t.spindle_max, std::fabs(nc.spindle_angle()));
    }
    t.end = nc.position(1);
    t.spindle_end = nc.spindle_angle();
    t.alarm = nc.alarm(1);
    return t;
}

// Durations of the default machine, worked by hand from its parameters:
// X rapid 40000 mm/min, G0tL 100 ms, G0t1 0, clamp 10000, G1tL 100, G1t1 20;
// Z rapid 30000, G0tL 120, G1tL 120; G1bF 10000, G1btL 200, SfiltG0/G1 10 ms.
struct Shape {
    const char* name;
    std::string text;
    double seconds;
    std::vector<double> end;
};

class ProgramShapes : public ::testing::TestWithParam<Shape> {};

TEST_P(ProgramShapes, EndWhereAndWhenWorkedOut) {
    const Shape& s = GetParam();
    const Trace t = run(s.text);
    ASSERT_EQ(t.alarm, "");
    ASSERT_GE(t.duration, 0) << "program did not end";
    EXPECT_NEAR(t.duration, ticks(s.seconds), 4) << s.name;
    for (std::size_t a = 0; a < s.end.size(); ++a) EXPECT_NEAR(t.end[a], s.end[a], 1e-6) << s.name << " axis " << a;
}

INSTANTIATE_TEST_SUITE_P(Catalogue, ProgramShapes, ::testing::Values(
    // after interpolation: 100 mm at 3000 mm/min is 2 s, plus both filters, then the dwell
    Shape{"cutting reciprocation",
          program({"(smptime=6.29)", "G91G94G64G49G40", "G01X100.F3000.", "G04X0.5", "G01X-100.F3000.", "G04X0.5", "M30"}),
          2 * (2.0 + 0.1 + 0.02 + 0.5), {0, 0, 0}},
    // twice: the moves blend, so only the last one waits for the filters
    Shape{"reciprocation twice",
          program({"(smptime=9.6)", "G91G94G64G49G40", "G01X100.F3000.", "G01X-100.F3000.", "G01X100.F3000.",
                   "G01X-100.F3000.", "G04X0.5", "M30"}),
          4 * 2.0 + 0.12 + 0.5, {0, 0, 0}},
    // rapid after interpolation: 100 mm at 40000 mm/min is 0.15 s
    Shape{"rapid reciprocation after interpolation",
          program({"(smptime=1)", "G91G94G64G49G40", "G00X100.", "G04X0", "G00X-100.", "G04X0", "M30"}),
          2 * (0.15 + 0.1), {0, 0, 0}},
    // rapid before interpolation: trapezoid of 0.15 s + 0.1 s ramp, then SfiltG0
    Shape{"rapid reciprocation before interpolation",
          program({"(smptime=1)", "G91G94G61.1G49G40", "G00X100.", "G04X0", "G00X-100.", "G04X0", "M30"}),
          2 * (0.15 + 0.1 + 0.01), {0, 0, 0}},
    // cutting before interpolation: ramp 50/833.3 s = 0.06 s, then SfiltG1
    Shape{"cutting one-way before interpolation",
          program({"(smptime=3)", "G91G94G61.1G49G40", "G01Y100.F3000.", "G04X1.", "M30"}),
          2.0 + 0.06 + 0.01 + 1.0, {0, 100, 0}},
    Shape{"one-way minus with dwell in milliseconds",
          program({"(smptime=3)", "G91G94G64G49G40", "G01Z-60.F3000.", "G04X250", "M30"}),
          1.2 + 0.12 + 0.02 + 0.25, {0, 0, -60}},
    // a number without a point is read in the least input increment (0.001 mm)
    Shape{"least input increment", program({"G91G01X5000F600.", "M30"}), 0.5 + 0.12, {5, 0, 0}},
    Shape{"reference position move",
          program({"(smptime=0)", "G90G94G64G49G40G00", "X10.Y-20.", "Z100.", "M30"}),
          // X and Y together at the rapid rate of the longer leg, then Z alone
          20 / (40000 / 60.0) + 0.12 + 100 / (30000 / 60.0) + 0.14, {10, -20, 100}},
    // two full turns of radius 50 at 1000 mm/min, before interpolation
    Shape{"full circle G17 two turns",
          program({"(smptime=37.7)", "(R=50.)", "(F=1000.)", "G91G94G61.1", "G17", "G02I50.F1000.P2", "M30"}),
          2 * 2 * M_PI * 50 / (1000 / 60.0) + (1000 / 60.0) / (10000 / 60.0 / 0.2) + 0.01, {0, 0, 0}},
    Shape{"reference return",
          program({"G91G01X20.F6000.", "G28X0.", "M30"}),
          0.2 + 0.12 + 20 / (40000 / 60.0) + 0.1, {0, 0, 0}}));

struct Plane {
    const char* code;
    const char* block;
    int centre_axis, other_axis;
    double first_extreme;  // the other axis's value a quarter turn in
};
class CirclePlanes : public ::testing::TestWithParam<Plane> {};
TEST_P(CirclePlanes, TurnAroundTheCentreInTheirPlane) {
    const Plane& p = GetParam();
    const Trace t = run(program({"(smptime=19)", "G91G94G64", p.code, p.block, "M30"}));
    ASSERT_EQ(t.alarm, "");
    ASSERT_GE(t.duration, 0);
    const bool z = p.centre_axis == 2 || p.other_axis == 2;  // Z's filters are 20 ms longer
    EXPECT_NEAR(t.duration, ticks(2 * M_PI * 50 / (1000 / 60.0) + (z ? 0.14 : 0.12)), 4);
    EXPECT_NEAR(t.hi[p.centre_axis], 100, 0.05);
    EXPECT_NEAR(t.lo[p.centre_axis], 0, 1e-6);
    EXPECT_NEAR(t.hi[p.other_axis], 50, 0.05);
    EXPECT_NEAR(t.lo[p.other_axis], -50, 0.05);
    for (double e : t.end) EXPECT_NEAR(e, 0, 1e-6);
}
INSTANTIATE_TEST_SUITE_P(Planes, CirclePlanes, ::testing::Values(
    Plane{"G17", "G02I50.F1000.", 0, 1, 50},
    Plane{"G18", "G03K50.F1000.", 2, 0, 50},
    Plane{"G19", "G02J50.F1000.", 1, 2, 50}));

TEST(Programs, ClockwiseCircleGoesUpFirstInG17) {
    sim::MachineSpec spec = simtest::machine();
    spec.auto_operator = false;
    sim::Nc nc(spec);
    ASSERT_EQ(nc.put_file(simtest::kSlot, program({"G91G94G64", "G17", "G02I50.F1000.", "M30"})), sim::kOk);
    ASSERT_EQ(nc.select_program(1, "99999999"), sim::kOk);
    nc.press_cycle_start();
    nc.advance(ticks(M_PI * 50 / 2 / (1000 / 60.0) + 0.06));  // a quarter turn and the filters' delay
    const auto p = nc.position(1);
    EXPECT_NEAR(p[0], 50, 0.2);
    EXPECT_NEAR(p[1], 50, 0.2);
}

TEST(Programs, RoundedSquareOfRadiusArcsClosesOnItself) {
    // The measurement generator's square, clockwise: side 100, corner radius 20.
    const Trace t = run(program({"(smptime=12)", "G91G94G64G49G40", "G17", "N1G01X60.F1000.",
                                 "G02X20.Y-20.R20.", "G01Y-60.", "G02X-20.Y-20.R20.", "G01X-60.",
                                 "G02X-20.Y20.R20.", "G01Y60.", "G02X20.Y20.R20.", "G04X0", "M30"}));
    ASSERT_EQ(t.alarm, "");
    ASSERT_GE(t.duration, 0);
    EXPECT_NEAR(t.duration, ticks((4 * 60 + 2 * M_PI * 20) / (1000 / 60.0) + 0.12), 4);
    EXPECT_NEAR(t.hi[0], 80, 0.05);
    EXPECT_NEAR(t.lo[0], -20, 0.05);
    EXPECT_NEAR(t.lo[1], -100, 0.05);
    EXPECT_NEAR(t.hi[1], 0, 0.05);
    for (double e : t.end) EXPECT_NEAR(e, 0, 1e-6);
}

TEST(Programs, SynchronousTappingTurnsTheSpindleWithTheHoleAxis) {
    // S1000, pitch 1: 1000 mm/min; R point 5 below, 20 deep, no dwell, then G04X1.
    const Trace t = run(program({"(smptime=3.4)", "G91G94G64G49G40", "S1000", "G84Z-20.R-5.P0.F1.L1,R1", "G04X1.", "M30"}));
    ASSERT_EQ(t.alarm, "");
    ASSERT_GE(t.duration, 0);
    const double rapid = 5 / (30000 / 60.0) + 0.14, feed = 20 / (1000 / 60.0) + 0.14;
    // each of the four strokes settles its filters one period early per filter
    EXPECT_NEAR(t.duration, ticks(2 * rapid + 2 * feed + 1.0), 10);
    EXPECT_NEAR(t.lo[2], -25, 1e-6);
    EXPECT_NEAR(t.end[2], 0, 1e-6);
    EXPECT_NEAR(t.spindle_max, 20 * 360.0, 1e-3) << "20 turns down";
    EXPECT_NEAR(t.spindle_end, 0, 1e-3) << "and 20 back";
}

TEST(Programs, LatheWordsUAndWMoveXAndZIncrementally) {
    sim::MachineSpec spec = simtest::machine();
    spec.systems[0].axes.erase(spec.systems[0].axes.begin() + 1);  // X and Z
    const Trace t = run(program({"(smptime=1)", "G98G97G40", "G00X10.Z5.", "G01U-4.F600.", "W-2.5", "M30"}), spec);
    ASSERT_EQ(t.alarm, "");
    ASSERT_GE(t.duration, 0);
    EXPECT_NEAR(t.end[0], 6, 1e-6);
    EXPECT_NEAR(t.end[1], 2.5, 1e-6);
}

// Canned tapping from Z5: where the R point and the hole bottom lie, by the
// machine's kind and the hole word. A lathe takes R from the initial point
// under G90 too, and W from the R point; a machining centre takes R and Z as
// G90/G91 say.
struct TapCase {
    const char* name;
    int command_type;  // cmdtyp: 1 machining centre, 3 lathe with U/V/W addresses
    const char* block;
    double r_point, bottom;
};
class CannedTapping : public ::testing::TestWithParam<TapCase> {};
TEST_P(CannedTapping, TakesRAndTheHoleWordAsTheGCodeSystemSays) {
    const TapCase& c = GetParam();
    sim::MachineSpec spec = simtest::machine();
    spec.systems[0].axes.erase(spec.systems[0].axes.begin() + 1);  // X and Z
    spec.systems[0].params["cmdtyp"].value = std::to_string(c.command_type);
    const Trace t = run(program({"(smptime=3)", "G00X0.Z5.", "S600", c.block, "M30"}), spec);
    ASSERT_EQ(t.alarm, "");
    ASSERT_GE(t.duration, 0);
    EXPECT_NEAR(t.lo[1], std::min(c.bottom, c.r_point), 1e-6) << "the hole bottom";
    EXPECT_NEAR(t.end[1], 5, 1e-6) << "back at the initial point";
}
INSTANTIATE_TEST_SUITE_P(
    Kinds, CannedTapping,
    ::testing::Values(TapCase{"centre_absolute", 1, "G90G84Z-10.R2.F1.", 2, -10},
                      TapCase{"centre_incremental", 1, "G91G84Z-10.R-2.F1.", 3, -7},
                      TapCase{"lathe_absolute_depth", 3, "G84Z-10.R-2.F1.", 3, -10},
                      TapCase{"lathe_incremental_depth", 3, "G84W-10.R-2.F1.", 3, -7}),
    [](const auto& info) { return std::string(info.param.name); });

// The cycle blocks of the table under tests/oracle/rigidthread/, which the
// tapping measurement's tests read as well: each taps along the axis the table
// names, from its R point to its bottom with the spindle turning the cycle's
// way into the hole, after its other axis words have positioned the hole.
struct TableCycle {
    std::map<std::string, std::string> fields;  // the case line's names and values
    std::vector<std::string> lines;             // the program, without the start
    double number(const std::string& key) const { return std::stod(fields.at(key)); }
};

std::vector<TableCycle> read_cycle_table(double& start_mm) {
    std::ifstream in(NCSIM_HOLE_SIDE_TABLE);
    std::vector<TableCycle> cases;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string head;
        words >> head;
        if (head == "start_mm") words >> start_mm;
        if (head == "case") {
            TableCycle c;
            words >> c.fields["name"];
            for (std::string key, value; words >> key;) {
                if (key != "end") {
                    words >> c.fields[key];
                    continue;
                }
                while (words >> value) c.fields["end_" + value.substr(0, 1)] = value.substr(2);
            }
            cases.push_back(std::move(c));
        }
        if (head == "program") {
            std::string rest = line.substr(head.size() + 1);
            for (std::size_t cut; (cut = rest.find(" / ")) != std::string::npos; rest.erase(0, cut + 3))
                cases.back().lines.push_back(rest.substr(0, cut));
            cases.back().lines.push_back(rest);
        }
    }
    return cases;
}

TEST(Programs, EveryCycleBlockOfTheSharedTableTapsWhereTheTableSays) {
    double start = 0;
    const std::vector<TableCycle> cases = read_cycle_table(start);
    ASSERT_GE(cases.size(), 10u) << NCSIM_HOLE_SIDE_TABLE;
    for (const TableCycle& c : cases) {
        SCOPED_TRACE(c.fields.at("name"));
        const bool lathe = c.fields.at("machine") == "lathe";
        sim::MachineSpec spec = simtest::machine();
        spec.auto_operator = false;
        if (lathe) {
            spec.systems[0].axes.erase(spec.systems[0].axes.begin() + 1);  // X and Z
            spec.systems[0].params["cmdtyp"].value = "3";
        }
        const std::string letters = lathe ? "XZ" : "XYZ";
        const auto axis = static_cast<std::size_t>(letters.find(c.fields.at("axis")));
        std::string text = "(smptime=3)\r\nG00";
        for (char a : letters) text += std::string(1, a) + std::to_string(start) + " ";
        text += "\r\nS600\r\n";
        for (const std::string& l : c.lines) text += l + "\r\n";
        text += "M30\r\n%";

        sim::Nc nc(spec);
        ASSERT_EQ(nc.put_file(simtest::kSlot, text), sim::kOk);
        ASSERT_EQ(nc.select_program(1, "99999999"), sim::kOk);
        nc.press_cycle_start();
        double last = nc.position(1)[axis], r_point = NAN, bottom = NAN, turned = 0;
        long i = 0;
        for (; i < ticks(60) && nc.run_item(1) != 2 && nc.running(1); ++i) {
            nc.advance(1);
            const double at = nc.position(1)[axis], angle = nc.spindle_angle();
            if (std::isnan(r_point) && angle != 0) r_point = last;  // where the spindle started to turn
            if (std::fabs(angle) > std::fabs(turned)) {
                turned = angle;
                bottom = at;
            }
            last = at;
        }
        ASSERT_EQ(nc.alarm(1), "");
        ASSERT_EQ(nc.run_item(1), 2) << "the program ran to its end";
        EXPECT_NEAR(r_point, c.number("r_point"), 0.01);
        EXPECT_NEAR(bottom, c.number("bottom"), 1e-6);
        const double pitch = 1.0;
        EXPECT_NEAR(turned, c.number("rotation") * std::fabs(c.number("bottom") - c.number("r_point")) * 360.0 / pitch,
                    1e-3)
            << "the cycle's turn into the hole";
        const std::vector<double> end = nc.position(1);
        for (std::size_t a = 0; a < letters.size(); ++a)
            EXPECT_NEAR(end[a], c.number("end_" + letters.substr(a, 1)), 1e-6) << letters[a];
    }
}

struct Alarm {
    std::string text;
    const char8_t* says;
};
class ProgramAlarms : public ::testing::TestWithParam<Alarm> {};
TEST_P(ProgramAlarms, StopTheRunWithAnAlarm) {
    const Trace t = run(GetParam().text);
    EXPECT_EQ(t.duration, -1);
    EXPECT_NE(t.alarm.find(sim::as_text(GetParam().says)), std::string::npos) << t.alarm;
}
INSTANTIATE_TEST_SUITE_P(Cases, ProgramAlarms, ::testing::Values(
    Alarm{program({"G90G00X600.", "M30"}), u8"ｿﾌﾄﾘﾐｯﾄ X+"},
    Alarm{program({"G91G01X10.F100.", "G01X-511.", "M30"}), u8"ｿﾌﾄﾘﾐｯﾄ X-"},
    Alarm{program({"G91G17G02I300.F1000.", "M30"}), u8"ｿﾌﾄﾘﾐｯﾄ X+"},  // only the far side of the circle is outside
    Alarm{program({"G91G33X1.", "M30"}), u8"G33は使用できません"},
    Alarm{program({"G91G01X1.", "M30"}), u8"送り速度の指令がありません"},
    Alarm{program({"G91G02X10.Y10.I3.F100.", "M30"}), u8"終点が円上にありません"},
    Alarm{program({"G91G01X1.F10.(open", "M30"}), u8"ｺﾒﾝﾄ"},
    Alarm{program({"G91S0G84Z-5.R-1.F1.", "M30"}), u8"主軸回転数"}));

TEST(Programs, AlarmLeavesTheRunUnfinishedUntilReset) {
    sim::MachineSpec spec = simtest::machine();
    spec.auto_operator = false;
    sim::Nc nc(spec);
    ASSERT_EQ(nc.put_file(simtest::kSlot, program({"G91G01X10.F6000.", "G00X900.", "M30"})), sim::kOk);
    ASSERT_EQ(nc.select_program(1, "99999999"), sim::kOk);
    nc.press_cycle_start();
    nc.run_until_idle(ticks(5));
    EXPECT_EQ(nc.condition(1), sim::kCondEmergency);
    EXPECT_EQ(nc.run_item(1), 1) << "the run never reached its end";
    EXPECT_NEAR(nc.position(1)[0], 10, 1e-6) << "the refused block did not move";
    nc.reset();
    EXPECT_EQ(nc.condition(1), sim::kCondReset);
    nc.advance(ticks(spec.reset_hold_ms / 1000.0) + 1);
    EXPECT_EQ(nc.condition(1), sim::kCondReady);
    EXPECT_EQ(nc.alarm(1), "");
    EXPECT_EQ(nc.run_item(1), 0) << "the reset ended the run";
}

}  // namespace

// A G, M or L word whose value no int holds is refused when the program is
// read, before anything takes it as a whole number; the largest that fit pass.
TEST(ProgramText, CodesAndCountsBeyondAWholeNumberAreRefused) {
    struct Case {
        const char* text;
        const char8_t* refusal;  // null when taken
    };
    const Case cases[] = {
        {"M307777777777777\n%", u8"範囲外"},
        {"G99999999999 X1.\n%", u8"範囲外"},
        {"G91 G01 X1. F100 L99999999999\n%", u8"範囲外"},
        {"G-3000000000 X1.\n%", u8"範囲外"},
        // An M code is a plain whole number: a sign is refused before its size.
        {"M-3000000000\n%", u8"符号か小数点"},
        {"M2147483647\n%", nullptr},
        {"G91 G01 X1. F100 L2147483647\n%", nullptr},
        {"M30\n%", nullptr},
    };
    for (const Case& c : cases) {
        sim::ParseError error;
        const auto program = sim::parse_program(c.text, error);
        EXPECT_EQ(program.has_value(), c.refusal == nullptr) << c.text;
        if (c.refusal != nullptr) {
            EXPECT_NE(error.message.find(sim::as_text(c.refusal)), std::string::npos)
                << c.text << ": " << error.message;
        }
    }
}
