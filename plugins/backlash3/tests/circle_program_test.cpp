// The circle programs as the Backlash3 wizard reads them, and the planes it
// offers from the part systems' basic axes.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "plugins/backlash3/circle_program.h"

namespace {

using backlash3::CProgramData;
using backlash3::CProgramInfo;

TEST(CircleProgram, SamplingTimePlaneRadiiAndFeedsFromTheText) {
    struct Case {
        const char* text;
        double time;
        int plane[2];
        std::vector<double> radii, feeds;
    };
    // A text without a smptime word expects 5 seconds, an empty value 0, and "12a" reads as 12.
    // G17, G18 and G19 give the axis pairs 0,1, 0,2 and 1,2; without them both stay 0. Radii keep
    // the sign of their centre word, and R in a comment is no radius.
    const Case cases[] = {
        {"(smptime=3.5)\r\n", 3.5, {0, 0}, {}, {}},
        {"(SMPTIME=12a)\r\n", 12.0, {0, 0}, {}, {}},
        {"(smptime=)\r\n", 0.0, {0, 0}, {}, {}},
        {"(R=10.)\r\nG91G94G61.1\r\n", 5.0, {0, 0}, {}, {}},
        {"G18\r\nG02X0.Y0.I-100.F3000\r\n", 5.0, {0, 2}, {-100.0}, {3000.0}},
        // The centre words of both axes run together: "-50." then "0.".
        {"G19\r\nG03I-50.J0.F2000\r\n", 5.0, {1, 2}, {-50.0}, {2000.0}},
        {"G17\r\nG3I-10.F1000.P2\r\nG2J5.F500\r\n", 5.0, {0, 1}, {-10.0, 5.0}, {1000.0, 500.0}},
        // It begins with G2: an arc line without words.
        {"G28X0.\r\n", 5.0, {0, 0}, {0.0}, {0.0}},
    };
    for (const Case& c : cases) {
        // A new object for each text, so no radii or feeds of the previous case can remain.
        CProgramInfo info;
        EXPECT_EQ(info.Parse(c.text), 1);
        EXPECT_DOUBLE_EQ(info.m_dSamplingTime, c.time) << c.text;
        EXPECT_EQ(info.m_nPlaneAxis[0], c.plane[0]) << c.text;
        EXPECT_EQ(info.m_nPlaneAxis[1], c.plane[1]) << c.text;
        EXPECT_EQ(info.m_Radii, c.radii) << c.text;
        EXPECT_EQ(info.m_Feeds, c.feeds) << c.text;
    }
}

TEST(CircleProgram, LoadKeepsEveryLineButPercentLinesEndedByCrLf) {
    // AXIOTUNE_SCRATCH_DIR must be set for this test, as a std::string cannot be made from a null
    // pointer.
    const std::string path = std::string(std::getenv("AXIOTUNE_SCRATCH_DIR")) + "/circle.eia";
    // The stream is a temporary, so the file is closed at the end of this statement, before Load
    // opens it. The text mixes in a bare line feed after G17 and a last percent line without an
    // ending.
    std::ofstream(path, std::ios::binary) << "(smptime=7.2)\r\n%\r\nG17\nG03I-10.F1000.P2\r\n\r\nM30\r\n%";
    CProgramData data;
    ASSERT_EQ(data.Load(path.c_str()), 1);
    EXPECT_EQ(std::string(data.GetText().GetString()), "(smptime=7.2)\r\nG17\r\nG03I-10.F1000.P2\r\n\r\nM30\r\n");
    // BuildTuning depends on this 0 to leave out the parsing of a program that is not there.
    CProgramData missing;
    EXPECT_EQ(missing.Load((path + ".none").c_str()), 0);
    EXPECT_TRUE(missing.GetText().IsEmpty());
}

TEST(PlaneList, BasicAxesAmongTheTargetsOfTheirSystemMakeThePlanes) {
    CStringArray targets;
    // System 1 has numbered axis names and system 2 plain ones; the basic axis "X" has to match
    // both "$1-X1" and "$2-X".
    for (const char* t : {"$1-X1", "$1-Y1", "$1-Z1", "$2-X", "$2-Z"}) targets.Add(t);
    struct Case {
        int system;
        const char* base[3];
        std::vector<std::string> planes;
    };
    // IJ needs the first and second basic axis, JK the second and third, KI the third and first.
    // Without a Y in system 2, only KI is left. System index 1 is written "$2".
    const Case cases[] = {
        {0, {"X", "Y", "Z"}, {"$1-IJ", "$1-JK", "$1-KI"}},
        {0, {"X", "Y", "X"}, {}},  // two equal basic axes
        {1, {"X", "Y", "Z"}, {"$2-KI"}},  // no Y in system 2
        {1, {"X", "", "Z"}, {"$2-KI"}},
        {2, {"X", "Y", "Z"}, {}},  // no target of system 3
    };
    for (const Case& c : cases) {
        const CString base[3] = {c.base[0], c.base[1], c.base[2]};
        CStringArray planes;
        backlash3::AppendSystemPlanes(c.system, base, targets, planes);
        std::vector<std::string> got;
        // Copied into plain strings so that the comparison covers the order of the planes as well
        // as their names.
        for (INT_PTR i = 0; i < planes.GetSize(); ++i) got.emplace_back(planes[i].GetString());
        EXPECT_EQ(got, c.planes) << c.system << " " << c.base[0] << c.base[1] << c.base[2];
    }
}

}  // namespace
