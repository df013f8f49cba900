// The measurement-program generator: golden programs of every kind, machine
// type, direction and diameter flag; the field checks with their boxes; the
// time estimates; the program file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/containers.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/message_box.h"
#include "plugin_framework/strings.h"
#include "plugins/probehub/program_info.h"

namespace {

using namespace probehub;

// A machine without a link: the diameter flags and cutting-feed limits it is
// given.
class FixedNc : public CProgramNc {
public:
    // Both maps are keyed by the axis number counted from 0. An axis left out makes its read fail,
    // so a FixedNc with empty maps plays an NC that cannot be read.
    std::map<int, int> diameter;
    std::map<int, int> g1Speed;
    int ReadDiameterFlag(int serialAxis, int& dia) const override {
        const auto it = diameter.find(serialAxis);
        // A failed read returns 0 and leaves dia as the caller had it. A found axis returns 1,
        // with dia 1 for a diameter axis and 0 for a radius axis.
        if (it == diameter.end()) return 0;
        dia = it->second;
        return 1;
    }
    int ReadG1MaxSpeed(int serialAxis, int& speed) const override {
        const auto it = g1Speed.find(serialAxis);
        if (it == g1Speed.end()) return 0;
        speed = it->second;
        return 1;
    }
    bool IsReady() const override { return true; }
};

CStringArray array_of(std::initializer_list<const char*> items) {
    CStringArray out;
    for (const char* s : items) out.Add(s);
    return out;
}

// ProbeHub's defaults of an item.
CProgramInfo defaults() {
    // The program kind, the turning and tap directions and the NC flag are not set here, so they
    // keep the values CProgramInfo starts with. The first golden case relies on that kind being
    // reciprocation.
    CProgramInfo info;
    info.m_nMachine = kMachineCentre;
    // On the lathe 2 gives the header G98G97G40 without G91, so an incremental address has to come
    // from letters such as U and W; 3 writes G91 itself and can keep X and Z.
    info.m_nGCode = 2;
    info.m_strMCode = "30";
    info.m_strSpin = "100";
    // Axis numbers count from 0 in the letter arrays handed to BuildProgram: 1 is Y on the centre
    // but Z on the lathe, whose array has two entries.
    info.m_nAxis1 = 0;
    info.m_nAxis2 = 1;
    info.m_nFeed = 1;
    // 1 puts G64 into the centre's header, 0 puts G61.1 there.
    info.m_nAdjust = 1;
    info.m_nDwell = 1;
    info.m_strDwellValue = "0.5";
    info.m_strStroke = "100";
    info.m_strVelocity = "1000";
    info.m_strRadius = "20";
    info.m_strRepeat = "1";
    info.m_strScrew = "1.0";
    info.m_strSquare = "100";
    info.m_strRPoint = "0";
    info.m_strDepth = "-30";
    // The letters choose the plane line: IJ gives G17, KI gives G18, JK gives G19. On a circle the
    // first letter also carries the radius, as in I20. or K20.
    info.m_strPlane = "IJ";
    return info;
}

std::string lines(std::initializer_list<const char*> items) {
    std::string out;
    // The last item gets its CR LF too, and an empty item becomes a blank line in the program.
    for (const char* s : items) out += std::string(s) + "\r\n";
    return out;
}

struct Golden {
    const char* name;
    // A plain function pointer, so a lambda given here must not capture anything; it can only
    // change the two objects it is passed.
    void (*setup)(CProgramInfo&, FixedNc&);
    // Address letters the moves are written with, in axis order; a lathe in system 2 may have U
    // and W here.
    CStringArray letters;
    // Absolute names of the same axes in the same order: X and Z where letters holds U and W.
    CStringArray absolute;
    std::string program;
};

// Every text starts with the estimate in seconds. In the first case a move of 100 mm at 1000
// mm/min takes 6 s and its dwell 0.5 s; two strokes make four such pairs, hence 26.00.
std::vector<Golden> golden_programs() {
    const CStringArray xyz = array_of({"X", "Y", "Z"});
    const CStringArray lathe = array_of({"X", "Z"});
    const CStringArray latheInc = array_of({"U", "W"});
    return {
        {"centre reciprocation, cutting feed, after interpolation, dwell, two "
         "strokes",
         [](CProgramInfo& i, FixedNc&) { i.m_strRepeat = "2"; }, xyz, xyz,
         lines({"(smptime=26.00)", "G91G94G64G49G40", "N1G01X100.F1000.", "G04X0.5", "G01X-100.F1000.", "G04X0.5",
                "N2G01X100.F1000.", "G04X0.5", "G01X-100.F1000.", "G04X0.5", "M30"})},
        {"centre reciprocation, rapid, before interpolation, negative stroke, no "
         "dwell",
         [](CProgramInfo& i, FixedNc&) {
             // Rapid moves carry no F word, yet the estimate still uses the velocity: 2.5 mm at
             // 1000 mm/min is 0.15 s, so out and back take 0.30.
             i.m_nFeed = 0;
             i.m_nAdjust = 0;
             // Without dwell the G04 lines stay in the program, as G04X0.
             i.m_nDwell = 0;
             // The sign turns both moves round but does not touch the time, and the closing zero
             // is dropped: Z-2.5 out, Z2.5 back.
             i.m_strStroke = "-2.50";
             i.m_nAxis1 = 2;
             i.m_strMCode = "2";
         },
         xyz, xyz, lines({"(smptime=0.30)", "G91G94G61.1G49G40", "N1G00Z-2.5", "G04X0", "G00Z2.5", "G04X0", "M2"})},
        {"lathe reciprocation, G-code system 2, incremental address",
         [](CProgramInfo& i, FixedNc&) {
             i.m_nMachine = kMachineLathe;
             // A whole number gets a decimal point, hence G04X1. in the text. Two moves of 6 s and
             // two dwells of 1 s give 14.00.
             i.m_strDwellValue = "1";
         },
         latheInc, lathe,
         lines({"(smptime=14.00)", "G98G97G40", "N1G01U100.F1000.", "G04X1.", "G01U-100.F1000.", "G04X1.", "M30"})},
        {"centre circle in G17, clockwise, one turn", [](CProgramInfo& i, FixedNc&) { i.m_nProgType = kProgCircle; },
         xyz, xyz, lines({"(smptime=7.54)", "G91G94G64G49G40", "G17", "G02I20.F1000.P1", "M30"})},
        {"centre circle in G19, counter-clockwise, three turns",
         [](CProgramInfo& i, FixedNc&) {
             i.m_nProgType = kProgCircle;
             i.m_nClock = 1;
             i.m_strPlane = "JK";
             // On the centre the turns go into the P word of a single arc line. Three
             // circumferences of radius 12.5 are 235.62 mm, which take 14.14 s at 1000 mm/min.
             i.m_strRepeat = "3";
             i.m_strRadius = "12.5";
         },
         xyz, xyz, lines({"(smptime=14.14)", "G91G94G64G49G40", "G19", "G03J12.5F1000.P3", "M30"})},
        {"lathe circle in G18, counter-clockwise: the arc line twice, no turn "
         "count",
         [](CProgramInfo& i, FixedNc&) {
             i.m_nMachine = kMachineLathe;
             i.m_nGCode = 3;
             i.m_nProgType = kProgCircle;
             i.m_nClock = 1;
             i.m_strPlane = "KI";
         },
         lathe, lathe, lines({"(smptime=7.54)", "G94G97G91G40", "G18", "G03K20.F1000.", "G03K20.F1000.", "M30"})},
        {"circle whose plane codes match no pair",
         [](CProgramInfo& i, FixedNc&) {
             i.m_nProgType = kProgCircle;
             // With no match the plane line stays empty and the arc is written with K; the program
             // is still built, and no box appears.
             i.m_strPlane = "II0";
         },
         xyz, xyz, lines({"(smptime=7.54)", "G91G94G64G49G40", "", "G02K20.F1000.P1", "M30"})},
        {"centre square in G17, clockwise, corner radius 10",
         [](CProgramInfo& i, FixedNc&) {
             i.m_nProgType = kProgSquare;
             // Each side loses the radius at both ends: 100 - 2 x 10 = 80. Four sides and the
             // corners, which add up to one full circle, make 382.83 mm or 22.97 s.
             i.m_strRadius = "10";
             i.m_nDwell = 0;
         },
         xyz, xyz,
         lines({"(smptime=22.97)", "G91G94G64G49G40", "G17", "N1G01X80.F1000.", "G02X10.Y-10.R10.", "G01Y-80.",
                "G02X-10.Y-10.R10.", "G01X-80.", "G02X-10.Y10.R10.", "G01Y80.", "G02X10.Y10.R10.", "G04X0", "M30"})},
        {"centre square, counter-clockwise, two turns with dwell",
         [](CProgramInfo& i, FixedNc&) {
             i.m_nProgType = kProgSquare;
             i.m_nClock = 1;
             i.m_strRadius = "5";
             i.m_strSquare = "50";
             // The estimate of a square counts the path alone: two turns of 191.42 mm take 22.97
             // s, and the 0.5 s dwell after each turn is not in it.
             i.m_strRepeat = "2";
         },
         xyz, xyz,
         lines({"(smptime=22.97)",
                "G91G94G64G49G40",
                "G17",
                "N1G01X-40.F1000.",
                "G03X-5.Y-5.R5.",
                "G01Y-40.",
                "G03X5.Y-5.R5.",
                "G01X40.",
                "G03X5.Y5.R5.",
                "G01Y40.",
                "G03X-5.Y5.R5.",
                "G04X0.5",
                "N2G01X-40.F1000.",
                "G03X-5.Y-5.R5.",
                "G01Y-40.",
                "G03X5.Y-5.R5.",
                "G01X40.",
                "G03X5.Y5.R5.",
                "G01Y40.",
                "G03X-5.Y5.R5.",
                "G04X0.5",
                "M30"})},
        {"lathe square on a diameter X axis, radius 12.5: offsets and sides "
         "doubled along X, arcs swapped",
         [](CProgramInfo& i, FixedNc& nc) {
             i.m_nMachine = kMachineLathe;
             i.m_nGCode = 3;
             i.m_nProgType = kProgSquare;
             i.m_nClock = 1;
             i.m_strRadius = "12.5";
             i.m_strPlane = "KI";
             i.m_nDwell = 0;
             // Axis 0 reads as a diameter, so the X words double: the side 100 - 2 x 12.5 = 75
             // becomes X150. and the corner X25., while the Z and R words keep the real size.
             nc.diameter = {{0, 1}, {1, 0}};
         },
         lathe, lathe,
         lines({"(smptime=22.71)", "G94G97G91G40", "G18", "N1G01X-150.F1000.", "G02X-25.Z-12.5R12.5", "G01Z-75.",
                "G02X25.Z-12.5R12.5", "G01X150.", "G02X25.Z12.5R12.5", "G01Z75.", "G02X-25.Z12.5R12.5", "G04X0",
                "M30"})},
        {"lathe square on a diameter X axis, integer radius: the same bytes as "
         "ever",
         [](CProgramInfo& i, FixedNc& nc) {
             i.m_nMachine = kMachineLathe;
             i.m_nProgType = kProgSquare;
             i.m_nClock = 1;
             // The side is 100 - 2 x 12 = 76, written as X152. but Z76. The time comes from the
             // real path, not the doubled words: 379.40 mm, or 22.76 s.
             i.m_strRadius = "12";
             nc.diameter = {{0, 1}};
         },
         lathe, lathe,
         lines({"(smptime=22.76)", "G98G97G40", "G17", "N1G01X-152.F1000.", "G02X-24.Z-12.R12.", "G01Z-76.",
                "G02X24.Z-12.R12.", "G01X152.", "G02X24.Z12.R12.", "G01Z76.", "G02X-24.Z12.R12.", "G04X0.5",
                "M30"})},
        {"lathe square on a diameter X axis, radius below one: twice the real "
         "radius",
         [](CProgramInfo& i, FixedNc& nc) {
             i.m_nMachine = kMachineLathe;
             i.m_nProgType = kProgSquare;
             i.m_nClock = 1;
             // The doubling must keep the fraction: 0.3 gives X0.6 and the side 99.4 gives X198.8.
             // Cutting the radius to a whole number first would leave corners of 0.
             i.m_strRadius = "0.3";
             nc.diameter = {{0, 1}};
         },
         lathe, lathe,
         lines({"(smptime=23.97)", "G98G97G40", "G17", "N1G01X-198.8F1000.", "G02X-0.6Z-0.3R0.3", "G01Z-99.4",
                "G02X0.6Z-0.3R0.3", "G01X198.8", "G02X0.6Z0.3R0.3", "G01Z99.4", "G02X-0.6Z0.3R0.3", "G04X0.5",
                "M30"})},
        {"square by rapid traverse: the corners at the slower axis's "
         "cutting-feed limit",
         [](CProgramInfo& i, FixedNc& nc) {
             i.m_nProgType = kProgSquare;
             i.m_nFeed = 0;
             i.m_strVelocity = "6000";
             i.m_strRadius = "10";
             i.m_nDwell = 0;
             i.m_nNcConnected = 1;
             // The first corner carries F2000., the smaller of the two limits; F is modal, so the
             // later corners need none. The estimate still takes 6000 for the whole path, 3.83 s.
             nc.g1Speed = {{0, 3000}, {1, 2000}};
         },
         xyz, xyz,
         lines({"(smptime=3.83)", "G91G94G64G49G40", "G17", "N1G00X80.", "G02X10.Y-10.R10.F2000.", "G00Y-80.",
                "G02X-10.Y-10.R10.", "G00X-80.", "G02X-10.Y10.R10.", "G00Y80.", "G02X10.Y10.R10.", "G04X0", "M30"})},
        {"square without corner radius: straight sides only",
         [](CProgramInfo& i, FixedNc&) {
             i.m_nProgType = kProgSquare;
             // An empty radius is valid for a square and counts as 0: the arc lines vanish, the
             // sides keep their full 100, and 400 mm take 24.00 s.
             i.m_strRadius = "";
             i.m_nDwell = 0;
         },
         xyz, xyz,
         lines({"(smptime=24.00)", "G91G94G64G49G40", "G17", "N1G01X100.F1000.", "G01Y-100.", "G01X-100.", "G01Y100.",
                "G04X0", "M30"})},
        {"centre tap on Z, forward",
         [](CProgramInfo& i, FixedNc&) {
             i.m_nProgType = kProgSynchronousTap;
             // Axis 2 is Z. A depth of 30 mm at 100 rev/min and 1 mm pitch takes 18 s each way;
             // with the 0.5 s dwell that makes 36.50.
             i.m_nAxis1 = 2;
         },
         xyz, xyz, lines({"(smptime=36.50)", "G91G94G64G49G40", "S100", "G74Z-30.R0.P0.5F1.L1,R1", "G04X1.", "M30"})},
        {"centre tap, reverse, two holes",
         [](CProgramInfo& i, FixedNc&) {
             i.m_nProgType = kProgSynchronousTap;
             i.m_nAxis1 = 2;
             i.m_nDirection = 1;
             // The holes go into the L word, and the dwell counts for each of them: 30 mm at 600 x
             // 1.25 mm/min is 2.4 s, so 2 x (2.4 + 2.4 + 0.5) = 10.60.
             i.m_strRepeat = "2";
             i.m_strScrew = "1.25";
             i.m_strSpin = "600";
         },
         xyz, xyz, lines({"(smptime=10.60)", "G91G94G64G49G40", "S600", "G84Z-30.R0.P0.5F1.25L2,R1", "G04X1.", "M30"})},
        {"lathe tap on X, reverse, no dwell: G19 and the X cycle",
         [](CProgramInfo& i, FixedNc&) {
             i.m_nMachine = kMachineLathe;
             i.m_nProgType = kProgSynchronousTap;
             i.m_nDirection = 1;
             // The cycle keeps its P word as P0, and the time falls to the two strokes of 18 s.
             // The closing G04X1. is written all the same and is not part of the estimate.
             i.m_nDwell = 0;
         },
         latheInc, lathe,
         lines({"(smptime=36.00)", "G98G97G40", "S100", "G19", "G88.1U-30.R0.P0F1.K1,R1", "G04X1.", "M30"})},
        {"lathe tap on Z, forward",
         [](CProgramInfo& i, FixedNc&) {
             i.m_nMachine = kMachineLathe;
             i.m_nGCode = 3;
             i.m_nProgType = kProgSynchronousTap;
             // Here 1 is Z, the lathe's second axis. No plane line is written for it, and K holds
             // the hole count that L holds on the centre.
             i.m_nAxis1 = 1;
         },
         lathe, lathe, lines({"(smptime=36.50)", "G94G97G91G40", "S100", "G84Z-30.R0.P0.5F1.K1,R1", "G04X1.", "M30"})},
    };
}

TEST(ProgramGeneratorTest, BuildsTheGoldenProgramOfEveryKindMachineAndDirection) {
    // Declared outside the loop, so the check at the end covers the boxes of all cases together.
    platform::message_box::ScopedResponder boxes;
    for (const Golden& g : golden_programs()) {
        SCOPED_TRACE(g.name);
        CProgramInfo info = defaults();
        FixedNc nc;
        g.setup(info, nc);
        // info is given only the address, so nc has to outlive the build.
        info.SetNc(&nc);
        // Has to follow the setup, because the estimate is worked out from the fields the setup
        // changes.
        info.UpdateSamplingTime(info.m_nDwell);
        ASSERT_EQ(info.BuildProgram(g.letters, g.absolute), 1);
        EXPECT_EQ(info.m_Program.GetText().str(), g.program);
        // A program fresh from the generator does not count as edited.
        EXPECT_EQ(info.m_Program.IsModified(), 0);
    }
    EXPECT_TRUE(boxes.responder.boxes().empty());
}

TEST(ProgramGeneratorTest, TheTimeEstimateIsClampedAndUnknownWithoutAFeedRate) {
    struct Case {
        int kind;
        const char* velocity;
        const char* spin;
        const char* expected;
    };
    // Each case keeps the cutting feed of defaults(), so the asterisks result from the velocity
    // text, even for a tap. A rate of 0 gives the lower limit 0.01. The square's 365.66 mm at
    // 0.000001 mm/min would take billions of seconds and stops at 9999.99.
    const Case cases[] = {
        {kProgReciprocation, "*****", "100", "*****"},  // rapid traverse without the NC
        {kProgCircle, "0", "100", "0.01"},
        {kProgSquare, "0.000001", "100", "9999.99"},
        {kProgSynchronousTap, "1000", "0", "0.01"},
        {kProgSynchronousTap, "*****", "100", "*****"},
    };
    for (const Case& c : cases) {
        CProgramInfo info = defaults();
        info.m_nProgType = c.kind;
        info.m_strVelocity = c.velocity;
        info.m_strSpin = c.spin;
        info.UpdateSamplingTime(1);
        EXPECT_EQ(info.m_strSmpTime, c.expected) << c.kind << " " << c.velocity;
    }
}

TEST(ProgramGeneratorTest, RapidSquareFallsBackToTheFeedRateWhenTheNcCannotBeRead) {
    platform::message_box::ScopedResponder boxes;
    CProgramInfo info = defaults();
    info.m_nProgType = kProgSquare;
    info.m_nFeed = 0;
    info.m_strVelocity = "4000";
    // Two turns, so that a box shown once per turn would spoil the count below.
    info.m_strRepeat = "2";
    info.m_nNcConnected = 1;
    FixedNc nc;  // no speeds: every read fails
    info.SetNc(&nc);
    const CStringArray xyz = array_of({"X", "Y", "Z"});
    ASSERT_EQ(info.BuildProgram(xyz, xyz), 1);
    // With no limit to read, the corner of radius 20 from defaults() takes the velocity itself as
    // its feed.
    EXPECT_NE(info.m_Program.GetText().Find("R20.F4000."), -1);
    // The build clears the flag after the failed read.
    EXPECT_EQ(info.m_nNcConnected, 0);
    ASSERT_EQ(boxes.responder.boxes().size(),
              1u);  // shown once, then no further NC access
    // A failed NC read shows the stop icon, whereas a refused field shows the exclamation mark.
    EXPECT_EQ(boxes.responder.boxes()[0].style & MB_ICONMASK, MB_ICONSTOP);
}

struct Refusal {
    const char* name;
    void (*setup)(CProgramInfo&);
    // Number of the expected text, which the test loads again to compare the field's name.
    UINT message;
    // Null where a case checks the field's name alone.
    const char* range;  // UTF-8, as the box shows it
};

TEST(ProgramGeneratorTest, RefusesABadFieldWithItsRangeAndKeepsTheOldProgram) {
    const Refusal cases[] = {
        {"repeat 0", [](CProgramInfo& i) { i.m_strRepeat = "0"; }, 50006, "(1～100)"},
        {"repeat 101", [](CProgramInfo& i) { i.m_strRepeat = "101"; }, 50006, "(1～100)"},
        {"repeat 1.5", [](CProgramInfo& i) { i.m_strRepeat = "1.5"; }, 50006, "(1～100)"},
        {"M code with a sign", [](CProgramInfo& i) { i.m_strMCode = "-3"; }, 50015, "(0～999999)"},
        {"stroke with seven decimals", [](CProgramInfo& i) { i.m_strStroke = "1.0000001"; }, 50003,
         "(-999999.999999～999999.999999)"},
        {"stroke a minus sign alone", [](CProgramInfo& i) { i.m_strStroke = "-"; }, 50003, nullptr},
        {"velocity 0", [](CProgramInfo& i) { i.m_strVelocity = "0"; }, 50004, "(0.000001～999999.999999)"},
        {"dwell too short", [](CProgramInfo& i) { i.m_strDwellValue = "0.0001"; }, 50002, "(0.001～99999.999)"},
        {"circle radius empty",
         [](CProgramInfo& i) {
             i.m_nProgType = kProgCircle;
             // A circle needs its radius, unlike a square, where an empty one means no corners.
             i.m_strRadius = "";
         },
         50005, nullptr},
        {"circle velocity even for rapid",
         [](CProgramInfo& i) {
             i.m_nProgType = kProgCircle;
             i.m_nFeed = 0;
             // The asterisks stand for an unknown rapid rate. An arc line always carries an F
             // word, so a circle needs a number here whatever m_nFeed says.
             i.m_strVelocity = "*****";
         },
         50004, nullptr},
        {"square radius 50.5 on side 100",
         [](CProgramInfo& i) {
             i.m_nProgType = kProgSquare;
             // The radius may not pass half the side: 100 - 2 x 50.5 would leave a straight part
             // of -1.
             i.m_strRadius = "50.5";
         },
         50016, nullptr},
        {"square side with a point first",
         [](CProgramInfo& i) {
             i.m_nProgType = kProgSquare;
             // A digit has to stand before the point.
             i.m_strSquare = ".5";
         },
         50013, nullptr},
        {"tap spindle speed with decimals",
         [](CProgramInfo& i) {
             i.m_nProgType = kProgSynchronousTap;
             i.m_strSpin = "100.5";
         },
         50011, "(0～999999)"},
        {"tap pitch above 100",
         [](CProgramInfo& i) {
             i.m_nProgType = kProgSynchronousTap;
             i.m_strScrew = "100.1";
         },
         50007, "(0.000001～100.0)"},
        // No thread: the NC would refuse the cycle's F0 with an alarm, and the
        // range the box names leaves 0 out.
        {"tap pitch 0",
         [](CProgramInfo& i) {
             i.m_nProgType = kProgSynchronousTap;
             // Zero spelt with decimals, so the check has to go by the value and not by the text
             // "0".
             i.m_strScrew = "0.000";
         },
         50007, "(0.000001～100.0)"},
        {"tap depth with a sign inside",
         [](CProgramInfo& i) {
             i.m_nProgType = kProgSynchronousTap;
             // A sign is accepted in front, as in the default -30, but not between digits.
             i.m_strDepth = "3-0";
         },
         50014, nullptr},
        {"tap R point empty",
         [](CProgramInfo& i) {
             i.m_nProgType = kProgSynchronousTap;
             // Empty is not taken as 0, although "0" itself is the default and passes.
             i.m_strRPoint = "";
         },
         50012, nullptr},
    };
    const CStringArray xyz = array_of({"X", "Y", "Z"});
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        // A new responder for each case, so the count of one box below belongs to this case alone.
        platform::message_box::ScopedResponder boxes;
        CProgramInfo info = defaults();
        // Puts an old program in place first; a refusal that cleared or half rewrote the text
        // would show in the comparison below.
        info.m_Program.SetText("(smptime=1.00)\r\nM30\r\n");
        c.setup(info);
        EXPECT_EQ(info.BuildProgram(xyz, xyz), 0);
        EXPECT_EQ(info.m_Program.GetText().str(), "(smptime=1.00)\r\nM30\r\n");
        // Stops the test here if there is no box, since the next line reads the first one.
        ASSERT_EQ(boxes.responder.boxes().size(), 1u);
        const auto box = boxes.responder.boxes()[0];
        EXPECT_EQ(box.style & MB_ICONMASK, MB_ICONEXCLAMATION);
        // The box names the field (the first words of its text) and the accepted
        // range.
        const CString field = framework::LoadText(c.message).Left(6);
        // Six characters are compared because the rest of the box may differ from the loaded text,
        // for example by the range.
        EXPECT_EQ(CString(box.text.c_str()).Left(6), field);
        if (c.range != nullptr) {
            // The cast marks the bytes as UTF-8 for CString; the wide tilde in the range is not
            // ASCII.
            EXPECT_NE(CString(box.text.c_str()).Find(CString(reinterpret_cast<const char8_t*>(c.range))), -1);
        }
    }
}

}  // namespace

namespace {

// A program file that cannot be written is reported, and the file the NC
// would otherwise run keeps its old program.
TEST(ProgramFileTest, WritesCrLfLinesAndAClosingPercentAndReportsAFolderItCannotWrite) {
    const std::filesystem::path folder = platform::fs::user_data_dir() / "Program_Measure";
    // Does nothing if the folder is already there from an earlier run.
    std::filesystem::create_directories(folder);
    const CString path(platform::fs::to_system_path(folder / "MesFunc.eia"));
    probehub::CProgramData program;
    program.SetText("(smptime=1.00)\r\nG04X1.\r\nM30\r\n");
    ASSERT_EQ(program.Save(path), 1);
    std::string bytes;
    std::error_code error;
    ASSERT_TRUE(platform::fs::read_file(folder / "MesFunc.eia", bytes, error));
    // The "%" follows the last CR LF directly and has no line end of its own.
    EXPECT_EQ(bytes, "(smptime=1.00)\r\nG04X1.\r\nM30\r\n%");

    // A different text, so that the old bytes and the new ones can be told apart in the checks
    // below.
    program.SetText("(smptime=2.00)\r\nG04X2.\r\nM30");
    // A folder that is a file cannot be made, whoever runs the test.
    const CString blocked(platform::fs::to_system_path(folder / "MesFunc.eia" / "MesFunc.eia"));
    // Depends on the first Save: the path is blocked because MesFunc.eia already exists as a file.
    EXPECT_EQ(program.Save(blocked), 0);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
    if (::access(folder.c_str(), W_OK) != 0) {  // a read-only folder, where the rights are kept
        // On POSIX a read-only folder does not stop an existing file from being rewritten in
        // place. This failure therefore needs a Save that creates or renames an entry in the
        // folder.
        EXPECT_EQ(program.Save(path), 0);
        ASSERT_TRUE(platform::fs::read_file(folder / "MesFunc.eia", bytes, error));
        EXPECT_EQ(bytes, "(smptime=1.00)\r\nG04X1.\r\nM30\r\n%");
    }
    // Gives the right back for the last Save and for later runs, which use the same folder.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    // A text without a final line end gets one before the "%".
    EXPECT_EQ(program.Save(path), 1);
    ASSERT_TRUE(platform::fs::read_file(folder / "MesFunc.eia", bytes, error));
    EXPECT_EQ(bytes, "(smptime=2.00)\r\nG04X2.\r\nM30\r\n%");
}

}  // namespace
