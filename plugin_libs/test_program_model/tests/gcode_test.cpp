/*
 * Fills parameter sets by hand, generates NC programs from them and compares the text, or for the
 * golden cases the saved file, with the expected wording. Tests size a CProgramInfo through
 * make_set, fill its fields and usually run generate, which calls BuildProgramText while message
 * boxes are recorded. Program 0 of a set is the reference move; higher indexes are stroke or
 * circle programs, worded by tuning kind, machine type and G-code system. MakeAxisWords and
 * EstimateSamplingTimes are tested alone and then feed the golden cases. A set must be sized
 * before a program is indexed, and filled before generation.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "platform/paths.h"
#include "plugin_libs/test_program_model/axis_words.h"
#include "plugin_libs/test_program_model/program_catalogue.h"
#include "plugin_libs/test_program_model/program_info.h"
#include "plugin_libs/test_program_model/sampling_time.h"
#include "plugin_libs/test_program_model/strings.h"
#include "test_util.h"

namespace {

using namespace pathwriter;
using pwtest::crlf;

using pwtest::strings;

// A set of the kind sized to its catalogue list, with the given parameters.
CProgramInfo make_set(int kind, int machineType) {
    CProgramInfo set;
    set.m_nTuningKind = kind;
    int count = 0;
    // The returned rows are not needed here; the call is made for count, which becomes the number
    // of programs and so fixes which programIndex values generate may use.
    GetProgramCatalogue(kind, machineType, count);
    set.SetSize(count);
    return set;
}

// Keeps the return value, the text after the call and the boxes apart, because a failed generation
// is judged by all three: false, the old text and one box.
struct Generated {
    bool ok = false;
    std::string text;
    std::vector<platform::message_box::Box> boxes;
};

// The defaults give three axes in system 3 with X as the moving axis, so a test names just what it
// varies.
Generated generate(CProgramInfo& set, int machineType, int programIndex, int gcodeSystem = 3,
                   const CStringArray& words = strings({"X", "Y", "Z"}), int axisIndex = 0,
                   const CStringArray& refWords = strings({"X", "Y", "Z"})) {
    // Has to be in place before BuildProgramText runs, as the error boxes are collected here; they
    // are copied into g before the scope ends.
    platform::message_box::ScopedResponder boxes;
    Generated g;
    g.ok = set.BuildProgramText(machineType, words, refWords, axisIndex, programIndex, gcodeSystem);
    // Read on failure too, so a test can check that the old text was kept. programIndex must lie
    // inside the set.
    g.text = set[programIndex].GetText().str();
    g.boxes = boxes.responder.boxes();
    return g;
}

// Stroke and dwell time are not set here, so X100. and G04X0.5 come from a fresh set's own values.
// The whole text is compared, which also fixes the order of the lines and the closing M30.
TEST(Reciprocation, CuttingFeedWithDwellOnAMachiningCentre) {
    CProgramInfo set = make_set(kKindPositionCutting, kMachineCentre);
    set.m_strFeed = "3000";
    set.m_nDwellEnabled = 1;
    set.m_strSamplingTime1 = "6.00";
    set.m_strSamplingTime2 = "9.60";
    // Marks the program as edited by hand, so that the IsModified check below proves that a
    // successful generation replaces the text and clears the mark.
    set[2].TakeEditedText("edited");
    const Generated g = generate(set, kMachineCentre, 2);
    ASSERT_TRUE(g.ok);
    EXPECT_EQ(g.text, crlf({"(smptime=6.00)", "G91G94G64G49G40", "G01X100.F3000.", "G04X0.5", "G01X-100.F3000.",
                            "G04X0.5", "M30"}));
    EXPECT_FALSE(set[2].IsModified());

    // Switching the dwell off does not drop its line in programs 1 and 2: it stays as G04X0,
    // written without a point, so the number of lines is unchanged.
    set.m_nDwellEnabled = 0;
    EXPECT_EQ(generate(set, kMachineCentre, 2).text,
              crlf({"(smptime=6.00)", "G91G94G64G49G40", "G01X100.F3000.", "G04X0", "G01X-100.F3000.", "G04X0",
                    "M30"}));
    // Program 1 differs from program 2 in one word of the header, G61.1 in place of G64; the moves
    // are the same.
    EXPECT_EQ(generate(set, kMachineCentre, 1).text,
              crlf({"(smptime=6.00)", "G91G94G61.1G49G40", "G01X100.F3000.", "G04X0", "G01X-100.F3000.", "G04X0",
                    "M30"}));
    // The last program, the one without dwell, reciprocates twice with no
    // dwell line at all, on its own sampling time, with the dwell enabled or not.
    for (const int enabled : {0, 1}) {
        set.m_nDwellEnabled = enabled;
        EXPECT_EQ(generate(set, kMachineCentre, 3).text,
                  crlf({"(smptime=9.60)", "G91G94G64G49G40", "G01X100.F3000.", "G01X-100.F3000.", "G01X100.F3000.",
                        "G01X-100.F3000.", "M30"}))
            << enabled;
    }
    // A lathe's last program of the cutting feed is the same.
    CProgramInfo lathe = make_set(kKindTimeConstantCutting, kMachineLathe);
    // The stroke again comes from the fresh set. Sampling time 2 is the one filled in, since this
    // program writes that one in its first line.
    lathe.m_strFeed = "3000";
    lathe.m_strSamplingTime2 = "9.60";
    EXPECT_EQ(generate(lathe, kMachineLathe, 2, 3).text,
              crlf({"(smptime=9.60)", "G94G97G91G40", "G01X100.F3000.", "G01X-100.F3000.", "G01X100.F3000.",
                    "G01X-100.F3000.", "M30"}));
}

TEST(Reciprocation, DwellIsGivenAPointOnlyWhenItHasNone) {
    CProgramInfo set = make_set(kKindPositionRapid, kMachineCentre);
    set.m_nDwellEnabled = 1;
    set.m_strStroke = "300";
    set.m_strDwell = "1";
    // The line ends on both sides of the pattern make it match a whole line, so G04X1.5 could not
    // pass for G04X1. here.
    EXPECT_NE(generate(set, kMachineCentre, 1).text.find("\r\nG04X1.\r\n"), std::string::npos);
    set.m_strDwell = "1.5";
    const std::string text = generate(set, kMachineCentre, 1).text;
    EXPECT_NE(text.find("\r\nG04X1.5\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nG00X300.\r\n"), std::string::npos) << "rapid traverse has no feed word";
    EXPECT_NE(text.find("\r\nG00X-300.\r\n"), std::string::npos);
}

// points is the number of decimal points expected in a valid text; for an invalid one the test
// ignores it and expects the caller's variable untouched.
struct NumberCase {
    const char* text;
    bool valid;
    int points;
};
class NumericTexts : public ::testing::TestWithParam<NumberCase> {};
TEST_P(NumericTexts, AcceptOnlyPlainNonNegativeDecimals) {
    const NumberCase& c = GetParam();
    // Starts at a value that no count can have, so a write made for an invalid text would show.
    int points = -1;
    EXPECT_EQ(CProgramInfo::CheckNumericText(c.text, FALSE, points) != FALSE, c.valid) << c.text;
    EXPECT_EQ(points, c.valid ? c.points : -1) << "the count is written only for a valid text";
}
INSTANTIATE_TEST_SUITE_P(Texts, NumericTexts, ::testing::Values(
    NumberCase{"100", true, 0}, NumberCase{"100.5", true, 1}, NumberCase{"-0", true, 0},
    NumberCase{"0", true, 0}, NumberCase{"5.", true, 1},
    NumberCase{"-5", false, 0}, NumberCase{".5", false, 0}, NumberCase{"1.2.3", false, 0},
    NumberCase{"12a", false, 0}, NumberCase{"", false, 0}, NumberCase{".", false, 0},
    NumberCase{"-", false, 0}, NumberCase{"1-2", false, 0}, NumberCase{" 1", false, 0},
    NumberCase{"1e3", false, 0}));

// A parameterised suite is registered with its instantiation prefix, as Texts/NumericTexts, so
// this plain test can share the suite name without a clash of fixtures.
TEST(NumericTexts, NegativesPassOnlyWhenAllowed) {
    int points = -1;
    EXPECT_TRUE(CProgramInfo::CheckNumericText("-5.5", TRUE, points));
    EXPECT_EQ(points, 1);
}

// Inputs with at least one bad value, and the string resource of the error they must raise. Where
// two values are bad, the message tells which one is checked first.
struct FailureCase {
    int kind, programIndex;
    const char* stroke;
    const char* feed;
    const char* dwell;
    const char* radius;
    UINT message;
};
class GenerationFailures : public ::testing::TestWithParam<FailureCase> {};
TEST_P(GenerationFailures, ShowTheirErrorAndKeepTheOldText) {
    const FailureCase& c = GetParam();
    CProgramInfo set = make_set(c.kind, kMachineCentre);
    set.m_strStroke = c.stroke;
    set.m_strFeed = c.feed;
    set.m_strDwell = c.dwell;
    // Enabled so that a bad dwell counts; with it off, the rapid test further down passes with a
    // dwell text that is no number.
    set.m_nDwellEnabled = 1;
    set.m_strRadius = c.radius;
    // A label that names a plane, so that the circle cases can fail on feed or radius alone.
    set.m_strPlaneLabel = "$1-IJ";
    // Both this text and its modified mark must survive a failure, so the program may be
    // overwritten only once generation has succeeded.
    set[c.programIndex].TakeEditedText("old text");
    const Generated g = generate(set, kMachineCentre, c.programIndex);
    EXPECT_FALSE(g.ok);
    EXPECT_EQ(g.text, "old text");
    EXPECT_TRUE(set[c.programIndex].IsModified());
    // One box means that checking stops at the first error. The assert also guards the boxes[0]
    // below.
    ASSERT_EQ(g.boxes.size(), 1u);
    // Loaded from the resources rather than spelled out, so the test follows the wording of the
    // string table.
    CString expected;
    expected.LoadString(c.message);
    EXPECT_EQ(g.boxes[0].text, expected.str());
    // The mask picks out the icon bits, so the choice of buttons does not matter.
    EXPECT_EQ(g.boxes[0].style & MB_ICONMASK, MB_ICONERROR);
}
// A feed of zero is refused however it is written: 0, 0. or 0.000. The circle rows leave stroke
// and dwell empty and still get as far as the feed or radius error. Program 3 of the cutting kind
// writes no dwell line, yet a bad dwell stops it, unlike program 1 of kKindFeedForward in the test
// below.
INSTANTIATE_TEST_SUITE_P(Messages, GenerationFailures, ::testing::Values(
    FailureCase{kKindPositionCutting, 2, "-5", "3000", "0.5", "", IDS_ERR_STROKE},
    FailureCase{kKindPositionCutting, 2, "100", "fast", "0.5", "", IDS_ERR_FEED},
    // no feed: the NC would stop the run on its first cutting move
    FailureCase{kKindPositionCutting, 2, "100", "0", "0.5", "", IDS_ERR_FEED},
    FailureCase{kKindPositionCutting, 2, "100", "0.000", "0.5", "", IDS_ERR_FEED},
    FailureCase{kKindLostMotion2First, 1, "", "0.", "", "10", IDS_ERR_FEED},
    FailureCase{kKindPositionCutting, 3, "100", "3000", "1..", "", IDS_ERR_DWELL},
    FailureCase{kKindPositionRapid, 1, ".5", "", "0.5", "", IDS_ERR_STROKE},
    FailureCase{kKindLostMotion, 1, "12a", "3000", "0.5", "", IDS_ERR_STROKE},
    FailureCase{kKindLostMotion, 2, "100", "3000", "-1", "", IDS_ERR_DWELL},
    FailureCase{kKindFeedForward, 2, "100", "", "1", "", IDS_ERR_FEED},
    // the feed is checked before the radius
    FailureCase{kKindLostMotion2First, 1, "", "x", "", "x", IDS_ERR_FEED},
    FailureCase{kKindLostMotion3Second, 1, "", "1000", "", "", IDS_ERR_RADIUS}));

TEST(GenerationFailures, RapidTraverseIgnoresTheFeedAndDisabledDwellIgnoresTheDwell) {
    CProgramInfo set = make_set(kKindPositionRapid, kMachineCentre);
    set.m_strFeed = "not a number";
    set.m_strDwell = "nor this";
    EXPECT_TRUE(generate(set, kMachineCentre, 2).ok);
    CProgramInfo oneWay = make_set(kKindFeedForward, kMachineCentre);
    // A valid feed leaves the dwell as the one input that can fail: program 1 then succeeds and
    // program 2 does not.
    oneWay.m_strFeed = "3000";
    oneWay.m_nDwellEnabled = 1;
    oneWay.m_strDwell = "bad";
    EXPECT_TRUE(generate(oneWay, kMachineCentre, 1).ok) << "the program without dwell line never reads it";
    EXPECT_FALSE(generate(oneWay, kMachineCentre, 2).ok);
}

// positions, orders and refWords run in parallel, one entry per axis. The test loops over
// positions and indexes orders without a check, so their lengths must agree.
struct ReferenceCase {
    std::vector<const char*> positions;
    std::vector<int> orders;
    std::vector<const char*> refWords;
    bool ok;
    std::vector<const char*> lines;  // after the header
};
class ReferenceMoves : public ::testing::TestWithParam<ReferenceCase> {};
TEST_P(ReferenceMoves, MoveGroupsInAscendingOrder) {
    const ReferenceCase& c = GetParam();
    CProgramInfo set = make_set(kKindPositionCutting, kMachineCentre);
    for (std::size_t i = 0; i < c.positions.size(); ++i) {
        CProgramAxisInfo axis;
        axis.m_strStartPosition = c.positions[i];
        axis.m_nMoveOrder = c.orders[i];
        set.m_aryAxisInfo.Add(axis);
    }
    CStringArray refWords;
    for (const char* w : c.refWords) refWords.Add(w);
    // Stands for text from an earlier run. A rejected position must leave it whole even when an
    // earlier group was fine, as in the last row of the table, so no partial program may appear.
    set[0].SetText("previous\r\n");
    const Generated g = generate(set, kMachineCentre, 0, 3, refWords, 0, refWords);
    ASSERT_EQ(g.ok, c.ok);
    if (!c.ok) {
        EXPECT_EQ(g.text, "previous\r\n");
        ASSERT_EQ(g.boxes.size(), 1u);
        CString expected;
        expected.LoadString(IDS_ERR_POSITION);
        EXPECT_EQ(g.boxes[0].text, expected.str());
        return;
    }
    // No sampling time was set, so the first line carries the fresh set's 0. G90 and G00 are
    // modal, so the moves that follow need no G word of their own.
    std::string expected = crlf({"(smptime=0)", "G90G94G64G49G40G00"});
    for (const char* l : c.lines) expected += std::string(l) + "\r\n";
    EXPECT_EQ(g.text, expected + "M30\r\n");
}
// Axes of equal order share a block, blocks go by rising order and gaps in the numbering are
// passed over: orders 2, 0, 0 give Y1.Z2. and then X5. A sign is kept and a missing point is
// added, except to a plain 0. The limits are five digits before the point and six after:
// 99999.123456 passes, 123456 and 1.1234567 do not.
INSTANTIATE_TEST_SUITE_P(Positions, ReferenceMoves, ::testing::Values(
    ReferenceCase{{"0", "100"}, {0, 0}, {"X", "Z"}, true, {"X0Z100."}},
    ReferenceCase{{"0", "100"}, {0, 1}, {"X", "Z"}, true, {"X0", "Z100."}},
    ReferenceCase{{"5", "1", "2"}, {2, 0, 0}, {"X", "Y", "Z"}, true, {"Y1.Z2.", "X5."}},
    ReferenceCase{{"+5", "-2.5", "99999.123456"}, {0, 0, 0}, {"X", "Y", "Z"}, true, {"X+5.Y-2.5Z99999.123456"}},
    // another part system's axis is left out, even when its position is invalid
    ReferenceCase{{"10", "bad", "20"}, {0, 0, 5}, {"X", "", "Z"}, true, {"X10.", "Z20."}},
    // negative move orders come first
    ReferenceCase{{"1", "2", "3"}, {0, -2, -1}, {"X", "Y", "Z"}, true, {"Y2.", "Z3.", "X1."}},
    ReferenceCase{{"1", "2"}, {0, 0}, {"", ""}, true, {}},
    ReferenceCase{{"1.1234567"}, {0}, {"X"}, false, {}},
    ReferenceCase{{"123456"}, {0}, {"X"}, false, {}},
    ReferenceCase{{"-100000.5"}, {0}, {"X"}, false, {}},
    ReferenceCase{{"."}, {0}, {"X"}, false, {}},
    ReferenceCase{{"1+"}, {0}, {"X"}, false, {}},
    ReferenceCase{{"1.2.3"}, {0}, {"X"}, false, {}},
    ReferenceCase{{"0", "1e3"}, {0, 1}, {"X", "Y"}, false, {}}));

struct HeaderCase {
    int machineType, gcodeSystem;
    const char* reference;
    const char* move;
};
class Headers : public ::testing::TestWithParam<HeaderCase> {};
TEST_P(Headers, FollowTheMachineTypeAndGCodeSystem) {
    const HeaderCase& c = GetParam();
    CProgramInfo set = make_set(kKindLostMotion, c.machineType);
    set.m_strFeed = "100";
    CString text;
    // With no reference words the program is its header alone, so the header can be compared by
    // itself.
    ASSERT_TRUE(set.MakeReferenceMoveProgram(c.machineType, text, c.gcodeSystem, strings({})));
    EXPECT_EQ(text.str(), std::string(c.reference) + "\r\n");
    // Emptied so that the next comparison sees nothing of the reference move.
    text.Empty();
    ASSERT_EQ(set.MakeStrokeMove(c.machineType, kAfterInterpolation, TRUE, c.gcodeSystem, TRUE, "X", text, TRUE),
              kGenerateOk);
    EXPECT_EQ(text.str(), std::string(c.move) + "\r\nG01X100.F100.\r\n");
}
// Lathe systems 3 and 7 use G90 and G91 to tell absolute from incremental. Systems 2 and 6 write
// neither; there the axis letters carry the difference, as when MakeAxisWords gives U for X in
// system 2. System 8 gives an empty header line, and the stroke move still follows it.
INSTANTIATE_TEST_SUITE_P(Systems, Headers, ::testing::Values(
    HeaderCase{kMachineCentre, 9, "G90G94G64G49G40G00", "G91G94G64G49G40"},
    HeaderCase{kMachineLathe, 3, "G94G97G90G40G00", "G94G97G91G40"},
    HeaderCase{kMachineLathe, 7, "G94G97G90G40G00", "G94G97G91G40"},
    HeaderCase{kMachineLathe, 2, "G98G97G40G00", "G98G97G40"},
    HeaderCase{kMachineLathe, 6, "G98G97G40G00", "G98G97G40"},
    HeaderCase{kMachineLathe, 8, "", ""}));

// lines leaves out the sampling-time comment and the closing M30, which the test adds itself.
// Direction 0 is written as G02 and 1 as G03.
struct CircleCase {
    const char* plane;
    int direction;
    const char* radius;
    const char* feed;
    std::vector<const char*> lines;
};
// The case by its plane label in test names and failure messages.
[[maybe_unused]] void PrintTo(const CircleCase& c, std::ostream* out) { *out << c.plane; }
class Circles : public ::testing::TestWithParam<CircleCase> {};
TEST_P(Circles, TurnTwiceInThePlaneOfTheLabel) {
    const CircleCase& c = GetParam();
    CProgramInfo set = make_set(kKindLostMotion3First, kMachineCentre);
    set.m_strPlaneLabel = c.plane;
    set.m_nDirection = c.direction;
    set.m_strRadius = c.radius;
    set.m_strFeed = c.feed;
    set.m_strSamplingTime1 = "37.70";
    const Generated g = generate(set, kMachineCentre, 1);
    ASSERT_TRUE(g.ok);
    std::string expected = "(smptime=37.70)\r\n";
    for (const char* l : c.lines) expected += std::string(l) + "\r\n";
    EXPECT_EQ(g.text, expected + "M30\r\n");
}
// The letters of the label choose both the plane word and the arc address: KI gives G18, and its
// first letter carries the radius, so radius 50 becomes K50. With no end point in the block the
// arc is a full circle, and P2 asks for two turns.
INSTANTIATE_TEST_SUITE_P(Planes, Circles, ::testing::Values(
    CircleCase{"$1-KI", 1, "50", "1000", {"(R=50.)", "(F=1000.)", "G91G94G61.1", "G18", "G03K50.F1000.P2"}},
    CircleCase{"$1-IJ", 0, "100", "3000.5", {"(R=100.)", "(F=3000.5)", "G91G94G61.1", "G17", "G02I100.F3000.5P2"}},
    CircleCase{"$2-JK", 0, "100.5", "3000", {"(R=100.5)", "(F=3000.)", "G91G94G61.1", "G19", "G02J100.5F3000.P2"}},
    // the letters after the "-", however many digits the part system has
    CircleCase{"$10-KI", 0, "5", "100", {"(R=5.)", "(F=100.)", "G91G94G61.1", "G18", "G02K5.F100.P2"}},
    CircleCase{"$1-XY", 0, "5", "100", {"(R=5.)", "(F=100.)", "G91G94G61.1", "", "G025.F100.P2"}}));

TEST(Circles, LatheRepeatsTheBlockWithoutP) {
    CProgramInfo set = make_set(kKindLostMotion2Second, kMachineLathe);
    set.m_strPlaneLabel = "$1-KI";
    set.m_strRadius = "20";
    set.m_strFeed = "5000";
    CString text;
    // Calls the circle step alone, so the text has neither the sampling-time line nor M30, which
    // BuildProgramText puts around it. The two turns come from writing the same block twice. The
    // direction is left as a fresh set has it, which gives G02.
    ASSERT_EQ(set.MakeCircleProgram(kMachineLathe, text), kGenerateOk);
    EXPECT_EQ(text.str(), crlf({"(R=20.)", "(F=5000.)", "G98G64", "G18", "G02K20.F5000.", "G02K20.F5000."}));
}

TEST(Dispatch, CombinationsWithoutAProgramGiveM30Alone) {
    CProgramInfo set = make_set(kKindPositionRapid, kMachineCentre);
    // A machining-centre set handed to the lathe generator: index 2 has no lathe program.
    EXPECT_TRUE(generate(set, kMachineLathe, 2).ok);
    // Generation counts as successful and the old text is replaced, so a caller cannot tell this
    // case by the return value.
    EXPECT_EQ(set[2].GetText(), "M30\r\n");
    set.m_nTuningKind = 12;
    EXPECT_TRUE(generate(set, kMachineCentre, 1).ok);
    EXPECT_EQ(set[1].GetText(), "M30\r\n");
    // An index outside the set changes nothing.
    const CStringArray none;
    // The set has three programs, so 3 is one past the end and -1 lies before the start. The
    // helper generate cannot be used here, as it reads set[programIndex] after the call.
    EXPECT_FALSE(set.BuildProgramText(kMachineCentre, none, none, 0, 3, 3));
    EXPECT_FALSE(set.BuildProgramText(kMachineCentre, none, none, 0, -1, 3));
    EXPECT_EQ(set.GetSize(), 3);
    // So does an axis that is not in the word list.
    CProgramInfo oneWay = make_set(kKindLostMotion, kMachineCentre);
    // A valid feed leaves the axis index as the sole cause of failure: index 1 with a list of one
    // word.
    oneWay.m_strFeed = "100";
    oneWay[1].SetText("kept\r\n");
    EXPECT_FALSE(oneWay.BuildProgramText(kMachineCentre, strings({"X"}), strings({"X"}), 1, 1, 3));
    EXPECT_EQ(oneWay[1].GetText(), "kept\r\n");
    EXPECT_TRUE(oneWay.BuildProgramText(kMachineCentre, strings({"X"}), strings({"X"}), 1, 0, 3))
        << "the reference move needs no axis of its own";
}

// Both lists keep one entry per label, so an index means the same axis in either. An axis outside
// the part system of the given label, here $2, gets an empty reference word, which the reference
// move skips. C has no part system in its label and is left out the same way.
TEST(AxisWords, LastLetterOfTheLabelAndOnlyThePartSystemsOwnReferenceWords) {
    CStringArray words, refs;
    MakeAxisWords(strings({"$1-X", "$1-Y", "$2-Z", "C"}), strings({"999", "999", "999", "999"}), "$2-Z",
                  kMachineCentre, 2, words, refs);
    // Copied into a std::vector so that GoogleTest can compare size and elements in one step.
    EXPECT_EQ(std::vector<CString>(words.GetData(), words.GetData() + words.GetSize()),
              (std::vector<CString>{"X", "Y", "Z", "C"}));
    EXPECT_EQ(std::vector<CString>(refs.GetData(), refs.GetData() + refs.GetSize()),
              (std::vector<CString>{"", "", "Z", ""}));
    // $1 and $12 are different part systems.
    MakeAxisWords(strings({"$1-X", "$12-X"}), strings({}), "$12-X", kMachineCentre, 3, words, refs);
    // The part before the hyphen is compared whole; a match on the beginning alone would take $12
    // for $1.
    EXPECT_EQ(refs[0], "");
    EXPECT_EQ(refs[1], "X");
}

TEST(AxisWords, LatheInEvenSystemsMovesWithIncrementalAddresses) {
    CStringArray words, refs;
    const CStringArray labels = strings({"$1-X", "$1-Y", "$1-Z", "$1-B"});
    // X and Y turn into U and V, B stays as it is, and Z takes the H given for it in the second
    // list. Below, system 3 keeps X and a machining centre keeps Z in spite of the H, so the
    // change needs both a lathe and an even system.
    MakeAxisWords(labels, strings({"999", "999", "H", "999"}), "$1-X", kMachineLathe, 2, words, refs);
    EXPECT_EQ(std::vector<CString>(words.GetData(), words.GetData() + words.GetSize()),
              (std::vector<CString>{"U", "V", "H", "B"}));
    EXPECT_EQ(refs[0], "X") << "the reference move stays absolute";
    MakeAxisWords(labels, strings({"999", "999", "H", "999"}), "$1-X", kMachineLathe, 3, words, refs);
    EXPECT_EQ(words[0], "X");
    MakeAxisWords(labels, strings({"999", "999", "H", "999"}), "$1-X", kMachineCentre, 2, words, refs);
    EXPECT_EQ(words[2], "Z");
}

// The expected times are texts because the sets store them as texts, and the rounding to two
// decimals is tested with them.
struct EstimateCase {
    SamplingTimeInput in;
    const char* time1;
    const char* time2;
};
class SamplingEstimates : public ::testing::TestWithParam<EstimateCase> {};
TEST_P(SamplingEstimates, CoverTheMotionWithAFifthToSpare) {
    // A stroke of 100 at 3000 a minute takes 2 s. Kind 4 goes one way: 2 + 0.5 of dwell, times
    // 1.2, gives 3.00. Kind 1 goes out and back with two dwells, 5 × 1.2 = 6.00, and its second
    // time covers two round trips without dwell, 8 × 1.2 = 9.60. The circle row is the bare time
    // of two turns, 2 × 2π × 100 / 50 = 25.13, with no fifth added.
    const EstimateCase& c = GetParam();
    const SamplingTimes t = EstimateSamplingTimes(c.in);
    EXPECT_EQ(FormatSamplingTime(t.dTime1), c.time1);
    EXPECT_EQ(FormatSamplingTime(t.dTime2), c.time2);
}
// The values are passed by position, so their order has to follow SamplingTimeInput. The last one
// is the rapid rate, which the rapid kinds use in place of the feed.
SamplingTimeInput estimate(int kind, const char* stroke, const char* feed, const char* dwell, int on,
                           const char* radius = "", int g0 = 0) {
    return SamplingTimeInput{kind, stroke, feed, dwell, on, radius, g0};
}
// A rapid rate of 0 counts as 1000, as a feed does: 2 × (18 + 0.5) × 1.2 = 44.40. A stroke that is
// no number adds no travel, so abc leaves the dwell of 1 s, giving 1.20. Results are held between
// 0 and 10000, as the rows with -100 and 100000 show, and kind 11 gives zeros.
INSTANTIATE_TEST_SUITE_P(Kinds, SamplingEstimates, ::testing::Values(
    EstimateCase{estimate(4, "100", "3000", "0.5", 1), "3.00", "0.00"},
    EstimateCase{estimate(4, "100", "0", "0.5", 1), "7.80", "0.00"},          // feed 0 counts as 1000
    EstimateCase{estimate(4, "100", "3000", "0.5", 0), "2.40", "0.00"},
    EstimateCase{estimate(9, "", "3000", "", 0, "100"), "25.13", "0.00"},
    EstimateCase{estimate(1, "100", "3000", "0.5", 1), "6.00", "9.60"},
    EstimateCase{estimate(3, "100", "3000", "0.5", 0), "4.80", "9.60"},
    // rapid kinds move at the axis's rapid rate and always dwell
    EstimateCase{estimate(0, "300", "5", "0.5", 0, "", 20000), "3.36", "0.00"},
    EstimateCase{estimate(2, "300", "5", "0.5", 0, "", 0), "44.40", "0.00"},
    EstimateCase{estimate(5, "100", "3000", "1", 0), "3.60", "2.40"},
    EstimateCase{estimate(6, "abc", "3000", "1", 0), "1.20", "0.00"},
    EstimateCase{estimate(5, "100000", "1", "1", 0), "10000.00", "10000.00"},
    EstimateCase{estimate(1, "-100", "3000", "0", 0), "0.00", "0.00"},
    EstimateCase{estimate(11, "100", "3000", "1", 1), "0.00", "0.00"}));

// The files the NC receives, byte for byte: each set's parameters, its
// sampling times from the estimate, generated and saved under its catalogue name.
struct GoldenCase {
    const char* golden;
    int kind, machineType, gcodeSystem, programIndex, axisIndex;
    // Feeds both the estimator and the set's own parameters, so the sampling time in the file
    // belongs to the motion in the same file. Its kind has to match the kind field above.
    SamplingTimeInput estimate;
    int direction;
    const char* plane;
};
class GoldenPrograms : public ::testing::TestWithParam<GoldenCase> {};
TEST_P(GoldenPrograms, AreWrittenAsTheNcReadsThem) {
    const GoldenCase& c = GetParam();
    CProgramInfo set = make_set(c.kind, c.machineType);
    set.m_strStroke = c.estimate.strStroke;
    set.m_strFeed = c.estimate.strFeed;
    set.m_strDwell = c.estimate.strDwell;
    set.m_nDwellEnabled = c.estimate.nDwellEnabled;
    set.m_strRadius = c.estimate.strRadius;
    set.m_nDirection = c.direction;
    set.m_strPlaneLabel = c.plane;
    // For the first row this gives 2 × (0.9 + 0.5) × 1.2 = 3.36 s: 300 at 20000 a minute, out and
    // back, with two dwells.
    const SamplingTimes t = EstimateSamplingTimes(c.estimate);
    set.m_strSamplingTime1 = FormatSamplingTime(t.dTime1);
    set.m_strSamplingTime2 = FormatSamplingTime(t.dTime2);
    const CStringArray labels = c.machineType == kMachineLathe ? strings({"$1-X", "$1-Z"}) : strings({"$1-X", "$1-Y", "$1-Z"});
    // The reference move needs a start position and an order for each axis; the other programs are
    // generated with that list left empty.
    if (c.programIndex == 0) {
        // A lathe's X and Z together; on a machining centre Y first, then X and Z.
        const bool lathe = c.machineType == kMachineLathe;
        const std::vector<const char*> positions = lathe ? std::vector<const char*>{"+5", "100"}
                                                         : std::vector<const char*>{"10", "-20.5", "0"};
        const std::vector<int> orders = lathe ? std::vector<int>{0, 0} : std::vector<int>{1, 0, 1};
        for (std::size_t i = 0; i < positions.size(); ++i) {
            CProgramAxisInfo axis;
            axis.m_strStartPosition = positions[i];
            axis.m_nMoveOrder = orders[i];
            set.m_aryAxisInfo.Add(axis);
        }
    }
    CStringArray words, refs;
    // The chosen label decides the part system here and the folder name later, so axisIndex has to
    // stay below 2 for a lathe and below 3 for a centre.
    MakeAxisWords(labels, strings({"999", "999", "999"}), labels[c.axisIndex], c.machineType, c.gcodeSystem, words, refs);
    // Asserted, as is the save, because comparing files means nothing after either has failed.
    ASSERT_TRUE(set.BuildProgramText(c.machineType, words, refs, c.axisIndex, c.programIndex, c.gcodeSystem));

    const CString project = pwtest::data_folder("golden");
    ASSERT_TRUE(set.Save(c.machineType, project, labels[c.axisIndex]));
    int count = 0;
    const ProgramCatalogueRow* rows = GetProgramCatalogue(c.kind, c.machineType, count);
    // Rebuilds the path that Save is expected to use: project folder, axis label, kind name,
    // catalogue file name.
    const std::filesystem::path file = platform::fs::from_system_path(project.view()) / labels[c.axisIndex].str() /
                                       GetTuningKindName(c.kind).str() / rows[c.programIndex].pszFileName;
    // Compared as raw bytes so that the line ends count as well.
    EXPECT_EQ(pwtest::read_bytes(file), pwtest::read_bytes(pwtest::golden(c.golden)));
}
INSTANTIATE_TEST_SUITE_P(Files, GoldenPrograms, ::testing::Values(
    GoldenCase{"centre_rapid_after.eia", 0, kMachineCentre, 3, 2, 0, estimate(0, "300", "0", "0.5", 1, "", 20000), 0, ""},
    GoldenCase{"centre_cutting_twice.eia", 1, kMachineCentre, 3, 3, 0, estimate(1, "100", "3000", "0.5", 1), 0, ""},
    GoldenCase{"lathe2_cutting_no_dwell.eia", 3, kMachineLathe, 2, 1, 0, estimate(3, "100", "3000", "0.5", 0), 0, ""},
    GoldenCase{"centre_lost_motion_minus.eia", 4, kMachineCentre, 4, 2, 2, estimate(4, "50", "2000", "1", 1), 0, ""},
    GoldenCase{"centre_feed_forward_no_dwell.eia", 5, kMachineCentre, 3, 1, 1, estimate(5, "100", "3000", "1", 0), 0, ""},
    GoldenCase{"centre_circle_ki.eia", 9, kMachineCentre, 3, 1, 0, estimate(9, "", "1000", "", 0, "50"), 1, "$1-KI"},
    GoldenCase{"lathe_circle_ki.eia", 8, kMachineLathe, 2, 1, 0, estimate(8, "", "5000", "", 0, "20"), 0, "$1-KI"},
    GoldenCase{"centre_reference_move.eia", 6, kMachineCentre, 3, 0, 0, estimate(6, "100", "3000", "1", 0), 0, ""},
    GoldenCase{"lathe3_reference_move.eia", 0, kMachineLathe, 3, 0, 0, estimate(0, "300", "0", "0.5", 0), 0, ""}),
    [](const ::testing::TestParamInfo<GoldenCase>& info) {
        // GoogleTest takes letters, digits and underscores in a parameter name, so the extension
        // is cut off: centre_circle_ki.eia becomes centre_circle_ki. The names left over must
        // differ from one another.
        const std::string name = info.param.golden;
        return name.substr(0, name.find('.'));
    });

}  // namespace
