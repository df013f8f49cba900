// Every kind of measurement program, as the launcher builds it, run on the
// simulated NC from cycle start to its end: it comes back where it started,
// and it takes the time its first line announces, within the filters'
// settling at each stop.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/containers.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "plugin_framework/program_files.h"
#include "plugin_framework/user_folder.h"
#include "plugins/probehub/program_info.h"
#include "ncwire/codes.h"
#include "sim/machine.h"
#include "sim/motion.h"
#include "sim/nc.h"

namespace {

using namespace probehub;

constexpr const char* kSlot = "M01:\\PRG\\USER\\10";
constexpr const char* kSlotName = "10";
constexpr double kEndTolerance = 1e-3;  // mm: 1 um
// Each stop waits for the two moving-average filters of the default machine
// (at most 120 ms and 20 ms) and the servo's settling.
constexpr double kSettlingPerStop = 0.2;  // s
constexpr long kStepTicks = 45;

struct RunResult {
    std::string alarm;
    double seconds = 0;
};

// Runs one program file to its end.
RunResult run(sim::Nc& nc, const std::string& bytes, double limitSeconds) {
    RunResult out;
    nc.remove_file(kSlot);
    if (nc.put_file(kSlot, bytes) != sim::kOk) return {"upload refused", 0};
    if (nc.select_program(1, kSlotName) != sim::kOk) return {"selection refused", 0};
    const long long start = nc.now();
    nc.press_cycle_start();
    const long limit = static_cast<long>(limitSeconds * sim::kTicksPerSecond);
    for (long t = 0; t < limit; t += kStepTicks) {
        if (!nc.alarm(1).empty()) return {nc.alarm(1), 0};
        if (t > 0 && !nc.running(1)) {
            out.seconds = static_cast<double>(nc.now() - start) / sim::kTicksPerSecond;
            return out;
        }
        nc.advance(kStepTicks);
    }
    return {"did not end", 0};
}

// The program file's bytes, as the launcher writes them for the NC.
std::string file_bytes(CProgramInfo& info) {
    const CString path = framework::GetUserDataFolder() + "Program_Measure\\MesFunc.eia";
    EXPECT_EQ(info.m_Program.Save(path), 1);
    std::string bytes;
    std::error_code error;
    EXPECT_TRUE(platform::fs::read_file(framework::ResolveProgramPath(path), bytes, error));
    return bytes;
}

struct Case {
    const char* name;
    bool lathe;
    void (*setup)(CProgramInfo&);
    int stops;  // the exact stops of the program (each stroke end or cycle step)
};

// The time of each case by the formula of its kind, and the dwell the program
// holds beyond it, as tests/oracle/probehub/program_times.py computed them.
struct OracleTime {
    double formula = -1;
    double dwell = 0;
};

std::map<std::string, OracleTime> oracle_times() {
    std::map<std::string, OracleTime> times;
    std::ifstream in(PROBEHUB_ORACLE_TIMES);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name, formula, dwell;
        std::getline(fields, name, '|');
        std::getline(fields, formula, '|');
        std::getline(fields, dwell, '|');
        times[name] = {std::stod(formula), std::stod(dwell)};
    }
    return times;
}

CProgramInfo base(bool lathe) {
    CProgramInfo i;
    i.m_nMachine = lathe ? kMachineLathe : kMachineCentre;
    i.m_nGCode = lathe ? 3 : 2;
    i.m_strMCode = "30";
    i.m_nAxis1 = 0;
    i.m_nAxis2 = 1;
    i.m_nFeed = 1;
    i.m_nAdjust = 1;
    i.m_nDwell = 1;
    i.m_strDwellValue = "0.2";
    i.m_strStroke = "20";
    i.m_strVelocity = "3000";
    i.m_strRadius = "5";
    i.m_strRepeat = "2";
    i.m_strScrew = "1.0";
    i.m_strSquare = "30";
    i.m_strSpin = "1200";
    i.m_strRPoint = "-1";
    i.m_strDepth = "-5";
    i.m_strPlane = lathe ? "KI" : "IJ";
    return i;
}

TEST(ProgramsOnTheNc, EveryKindRunsToItsEndBackAtItsStartInTheAnnouncedTime) {
    const Case cases[] = {
        {"centre reciprocation", false, [](CProgramInfo& i) { i.m_nProgType = kProgReciprocation; }, 4},
        {"centre reciprocation before interpolation", false,
         [](CProgramInfo& i) {
             i.m_nProgType = kProgReciprocation;
             i.m_nAdjust = 0;
             i.m_nDwell = 0;
         },
         4},
        {"centre circle, three turns", false,
         [](CProgramInfo& i) {
             i.m_nProgType = kProgCircle;
             i.m_strRepeat = "3";
         },
         1},
        {"centre circle, counter-clockwise in G19", false,
         [](CProgramInfo& i) {
             i.m_nProgType = kProgCircle;
             i.m_nClock = 1;
             i.m_strPlane = "JK";
         },
         1},
        {"centre square, clockwise, two turns", false, [](CProgramInfo& i) { i.m_nProgType = kProgSquare; }, 2},
        {"centre square, counter-clockwise, non-integer corner", false,
         [](CProgramInfo& i) {
             i.m_nProgType = kProgSquare;
             i.m_nClock = 1;
             i.m_strRadius = "2.75";
         },
         2},
        {"centre square without corners", false,
         [](CProgramInfo& i) {
             i.m_nProgType = kProgSquare;
             i.m_strRadius = "";
         },
         8},
        {"centre tap", false,
         [](CProgramInfo& i) {
             i.m_nProgType = kProgSynchronousTap;
             i.m_nAxis1 = 2;
         },
         8},
        {"lathe reciprocation", true, [](CProgramInfo& i) { i.m_nProgType = kProgReciprocation; }, 4},
        {"lathe circle", true, [](CProgramInfo& i) { i.m_nProgType = kProgCircle; }, 2},
        {"lathe square, clockwise", true, [](CProgramInfo& i) { i.m_nProgType = kProgSquare; }, 2},
        {"lathe tap on Z", true,
         [](CProgramInfo& i) {
             i.m_nProgType = kProgSynchronousTap;
             i.m_nAxis1 = 1;
         },
         8},
    };
    const std::map<std::string, OracleTime> times = oracle_times();
    ASSERT_EQ(times.size(), std::size(cases));
    platform::message_box::ScopedResponder boxes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::MachineSpec spec = sim::default_machine();
        spec.auto_operator = false;
        CStringArray letters;
        if (c.lathe) {
            spec.systems[0].axes.erase(spec.systems[0].axes.begin() + 1);  // X and Z
            spec.systems[0].params["CMDTYP"].value = "4";                  // lathe, G-code system 3
            letters.Add("X");
            letters.Add("Z");
        } else {
            letters.Add("X");
            letters.Add("Y");
            letters.Add("Z");
        }
        CProgramInfo info = base(c.lathe);
        c.setup(info);
        info.UpdateSamplingTime(info.m_nDwell);
        ASSERT_EQ(info.BuildProgram(letters, letters), 1);
        const double announced = framework::ParseSmpTime(info.m_Program.GetText());
        // The first line by the formula of its kind (the launcher writes "%4.2f").
        ASSERT_TRUE(times.count(c.name));
        const OracleTime& expected = times.at(c.name);
        EXPECT_NEAR(announced, expected.formula, 0.005);

        sim::Nc nc(spec);
        const std::vector<double> before = nc.position(1);
        const std::string bytes = file_bytes(info);
        const RunResult r = run(nc, bytes, 10 * announced + 10);
        ASSERT_EQ(r.alarm, "") << bytes;
        const std::vector<double> after = nc.position(1);
        for (std::size_t a = 0; a < after.size(); ++a) EXPECT_NEAR(after[a], before[a], kEndTolerance) << a;
        const double moving = r.seconds - expected.dwell;
        EXPECT_GE(moving, expected.formula - 0.01) << bytes;
        EXPECT_LE(moving, expected.formula + c.stops * kSettlingPerStop) << bytes;
    }
    EXPECT_TRUE(boxes.responder.boxes().empty());
}

}  // namespace
