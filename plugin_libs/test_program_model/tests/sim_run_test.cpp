// Every program of every catalogue list, generated with the model's
// defaults, run on the simulated NC from cycle start to its M30.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/files.h"
#include "ncwire/codes.h"
#include "sim/machine.h"
#include "sim/motion.h"
#include "sim/nc.h"
#include "plugin_libs/test_program_model/axis_words.h"
#include "plugin_libs/test_program_model/program_catalogue.h"
#include "plugin_libs/test_program_model/program_files.h"
#include "plugin_libs/test_program_model/program_info_ary.h"

namespace {

using namespace pathwriter;

// The upload uses this full path and the selection uses kSlotName, so both have to name the same
// program: change them together.
constexpr const char* kSlot = "M01:\\PRG\\USER\\10";
constexpr const char* kSlotName = "10";

// One test parameter. The axes must be listed in the order of the simulated machine's axes,
// because positions are compared by index.
struct Machine {
    int type;
    int gcodeSystem;
    std::vector<const char*> axes;
    std::vector<const char*> planes;
};

sim::MachineSpec spec_of(const Machine& m) {
    sim::MachineSpec spec = sim::default_machine();
    spec.auto_operator = false;
    // Drops the second axis of the first system, which relies on the default machine listing X, Y
    // and Z in that order. The remaining positions then line up with the lathe's labels X and Z.
    if (m.type == kMachineLathe) spec.systems[0].axes.erase(spec.systems[0].axes.begin() + 1);  // X and Z
    return spec;
}

CStringArray labels(const std::vector<const char*>& items) {
    CStringArray out;
    for (const char* s : items) out.Add(s);
    return out;
}

// The program text as the NC receives it: what the program file holds.
std::string file_bytes(const CProgramData& program) {
    CString path;
    // EXPECT is used because googletest's ASSERT macros work only in functions returning void. The
    // scratch file has a fixed name, so it is read and removed before the next program is written.
    EXPECT_TRUE(SaveScratchProgram(program.GetText(), path));
    std::string bytes;
    std::error_code error;
    EXPECT_TRUE(platform::fs::read_file(files::resolve(path), bytes, error));
    RemoveScratchProgram();
    return bytes;
}

// Runs one program to its end; returns the alarm text, or "did not end".
std::string run(sim::Nc& nc, const std::string& bytes, double seconds) {
    // The result is ignored, since before the first run there is no file to remove.
    nc.remove_file(kSlot);
    if (nc.put_file(kSlot, bytes) != sim::kOk) return "upload refused";
    if (nc.select_program(1, kSlotName) != sim::kOk) return "selection refused";
    nc.press_cycle_start();
    // A limit in simulated time, not real time, so a program that hangs ends the loop
    // independently of the host's speed.
    const long limit = static_cast<long>(seconds * sim::kTicksPerSecond);
    for (long t = 0; t < limit; t += 45) {
        // A value of 2 is taken as the end of the program. The alarm text is then empty after a
        // normal end, so the caller only has to compare with "".
        if (nc.run_item(1) == 2) return nc.alarm(1);
        if (!nc.alarm(1).empty()) return nc.alarm(1);
        nc.advance(45);
    }
    return "did not end";
}

class CatalogueOnTheNc : public ::testing::TestWithParam<Machine> {};

TEST_P(CatalogueOnTheNc, EveryProgramRunsToItsEnd) {
    const Machine& m = GetParam();
    const CStringArray axes = labels(m.axes);
    const CStringArray planes = labels(m.planes);
    CString project;
    ASSERT_TRUE(GetProjectFolder("OnTheNc", project));
    for (int kind = 0; kind < kTuningKindCount; ++kind) {
        CProgramInfoAry sets;
        sets.Build(kind, m.type, project, axes, planes);
        ASSERT_GT(sets.GetSize(), 0);
        for (INT_PTR s = 0; s < sets.GetSize(); ++s) {
            CProgramInfo& set = sets[s];
            // Short strokes and circles keep the simulated time small; the
            // rapid kinds keep their default stroke of 300 mm.
            if (!IsCircleKind(kind)) {
                if (kind != kKindPositionRapid && kind != kKindTimeConstantRapid) set.m_strStroke = "20";
                set.m_strFeed = "3000";
                // Alternates with the kind, so that both settings of the switch occur over the
                // whole run without doubling it.
                set.m_nDwellEnabled = kind % 2;
            } else {
                set.m_strRadius = "10";
                set.m_nDirection = kind % 2;
            }
            // The reference move in two groups: the first axis, then the others.
            const char* starts[] = {"10", "-20.5", "5"};
            // starts has three entries, which limits this test to machines of at most three axes.
            for (INT_PTR a = 0; a < set.m_aryAxisInfo.GetSize(); ++a) {
                set.m_aryAxisInfo[a].m_strStartPosition = starts[a];
                set.m_aryAxisInfo[a].m_nMoveOrder = a == 0 ? 0 : 1;
            }
            // Sets of a circle kind are counted by plane, so s is no axis index there and the
            // first axis is passed. For the other kinds set s belongs to axis s.
            const CString current = IsCircleKind(kind) ? axes[0] : axes[s];
            CStringArray words, refs;
            MakeAxisWords(axes, labels({"999", "999", "999"}), current, m.type, m.gcodeSystem, words, refs);

            // One NC serves all programs of a set: program 0 moves to the start positions and the
            // following ones begin where it stopped. A new NC per program would lose that
            // position.
            sim::Nc nc(spec_of(m));
            for (INT_PTR p = 0; p < set.GetSize(); ++p) {
                SCOPED_TRACE("kind " + std::to_string(kind) + " set " + std::to_string(s) + " program " +
                             std::to_string(p));
                ASSERT_TRUE(set.BuildProgramText(m.type, words, refs, static_cast<int>(s), static_cast<int>(p),
                                                 m.gcodeSystem));
                const std::string bytes = file_bytes(set[p]);
                const std::vector<double> before = nc.position(1);
                EXPECT_EQ(run(nc, bytes, 60), "") << bytes;
                const std::vector<double> after = nc.position(1);
                // Program 0 is the reference move and has to end on the start positions, the
                // second axis at -20.5 for example. This also shows that both move groups were
                // carried out.
                if (p == 0) {
                    for (INT_PTR a = 0; a < axes.GetSize(); ++a) {
                        EXPECT_NEAR(after[static_cast<std::size_t>(a)], std::atof(starts[a]), 1e-6) << a;
                    }
                } else if (kind != kKindLostMotion && kind != kKindFeedForward && kind != kKindInertiaRatio) {
                    // Reciprocations and full circles come back where they started.
                    for (std::size_t a = 0; a < after.size(); ++a) EXPECT_NEAR(after[a], before[a], 1e-6) << a;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Machines, CatalogueOnTheNc, ::testing::Values(
    Machine{kMachineCentre, 3, {"$1-X", "$1-Y", "$1-Z"}, {"$1-IJ", "$1-JK", "$1-KI"}},
    Machine{kMachineLathe, 2, {"$1-X", "$1-Z"}, {"$1-KI"}},
    Machine{kMachineLathe, 3, {"$1-X", "$1-Z"}, {"$1-KI"}}),
    [](const ::testing::TestParamInfo<Machine>& info) {
        return std::string(info.param.type == kMachineLathe ? "Lathe" : "Centre") + "System" +
               std::to_string(info.param.gcodeSystem);
    });

}  // namespace
