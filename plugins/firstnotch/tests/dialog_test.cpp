// The notch dialog driven headless over the NC interface library on the
// simulated NC: Get, Set, Restore and Apply, and a refused write, against
// the expected settings of tests/oracle/firstnotch/.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/uikit/driver.h"
#include "plugin_framework/kvt_ini_accessor.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_framework/tests/nc_outage.h"
#include "plugin_framework/tests/ncsim_process.h"
#include "plugin_framework/tests/wrapper_on_nc.h"
#include "plugin_framework/tests/ncsim_outage.h"
#include "plugins/firstnotch/param_set_dlg.h"
#include "plugin_libs/servo_info/tests/framework_on_nc.h"

namespace {

using firstnotch::CParamSetDlg;
using platform::uikit::Driver;
using servoinfo_test::Snapshot;

constexpr std::int32_t kRefusedCode = static_cast<std::int32_t>(0x82010006u);
constexpr int kPresetAxis = 1;
constexpr int kPresetFrequency = 1000;
constexpr double kGetTolerance = 3.0;

struct Expected {
    int axis;
    double resonance;
    std::string notch;
    std::string word;
    int wordValue;
};

std::vector<Expected> Oracle() {
    std::ifstream in(FIRSTNOTCH_ORACLE);
    std::vector<Expected> rows;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Expected e;
        int notchValue = 0;
        fields >> e.axis >> e.resonance >> e.notch >> notchValue >> e.word >> e.wordValue;
        rows.push_back(e);
    }
    return rows;
}

class FirstNotchOnNc : public servoinfo_test::FrameworkOnNc<framework::kPinFirstNotch> {
protected:
    void SetUp() override {
        FrameworkOnNc::SetUp();
        // The scenario of the oracle: the second axis's first notch in use.
        int system = 0, axis = 0;
        framework::Kvtif().ConvertSerialAxisToSystemAxis(kPresetAxis, &system, &axis);
        ASSERT_EQ(framework::Kvtif().ServoSetParameter(system, axis, "FHz1", kPresetFrequency), 0);
        before = snapshot();
    }
    std::string settings() const override {
        return FrameworkOnNc::settings() + "[FirstNotch]\r\nNochFilterThresh=500\r\nNochDepthForLow=B\r\n";
    }
    const CGridModel& axis_grid() const { return *driver.controls(firstnotch::IDC_AXIS_GRID).Grid(firstnotch::IDC_AXIS_GRID); }
    void open() {
        ASSERT_TRUE(driver.open(dialog));
        ASSERT_TRUE(driver.enabled(firstnotch::IDC_GET));
    }
    void get() {
        ASSERT_TRUE(driver.click(firstnotch::IDC_GET));
        ASSERT_TRUE(driver.enabled(firstnotch::IDC_SET));
    }

    Snapshot before;
    CParamSetDlg dialog;
    Driver driver;
};

TEST_F(FirstNotchOnNc, GetSetAndRestoreOnEveryAxis) {
    EXPECT_TRUE(servoinfo_test::HasUniqueControlIds(dialog));
    open();
    // The depth code "B" is none: the low band's default is used and stored.
    CString low;
    framework::CKvtIniAccessor().GetString("FirstNotch", "NochDepthForLow", low);
    EXPECT_EQ(std::string(low.GetString()), "A");
    EXPECT_EQ(dialog.GetSettings().threshold, 500);

    get();
    const std::vector<Expected> oracle = Oracle();
    ASSERT_EQ(oracle.size(), dialog.GetFrequencies().size());
    for (const Expected& e : oracle) {
        const int f = dialog.GetFrequencies()[static_cast<std::size_t>(e.axis)];
        EXPECT_LE(std::fabs(f - e.resonance), kGetTolerance) << e.axis;
        EXPECT_EQ(std::string(axis_grid().GetItemText(1, 1 + e.axis).GetString()), std::to_string(f));
    }

    const int start = writes();
    ASSERT_TRUE(driver.click(firstnotch::IDC_SET));
    EXPECT_TRUE(driver.enabled(firstnotch::IDC_RESTORE));
    Snapshot expected = before;
    for (const Expected& e : oracle) {
        expected[{e.axis, e.notch}] = dialog.GetFrequencies()[static_cast<std::size_t>(e.axis)];
        expected[{e.axis, e.word}] = e.wordValue;
    }
    EXPECT_EQ(snapshot(), expected);
    // A parameter that changes on any axis is written on every axis: SSF2,
    // FHz1 and FHz2 here.
    EXPECT_EQ(writes() - start, 3 * static_cast<int>(oracle.size()));
    EXPECT_TRUE(driver.boxes().empty());

    driver.answer(IDOK);
    ASSERT_TRUE(driver.click(firstnotch::IDC_RESTORE));
    EXPECT_EQ(snapshot(), before);
}

TEST_F(FirstNotchOnNc, RefusedWriteShowsTheErrorAndRestoreStillWorks) {
    open();
    get();
    nc.inject(sim::ParameterFault{"FHz2", kRefusedCode, 1, -1, 0});
    ASSERT_TRUE(driver.click(firstnotch::IDC_SET));
    // The write error, then the parameter that does not stand as it should.
    ASSERT_GE(driver.box_texts().size(), 2u);
    EXPECT_EQ(driver.box_texts()[driver.box_texts().size() - 2], "E007 NCへの書込みに失敗しました｡");
    EXPECT_NE(driver.box_texts().back().find("$1-Y  FHz2  0 -> "), std::string::npos) << driver.box_texts().back();
    EXPECT_TRUE(driver.enabled(firstnotch::IDC_RESTORE));
    EXPECT_NE(snapshot(), before) << "SSF2 and FHz1, written before the refusal, stay";
    nc.clear_faults();
    driver.answer(IDOK);
    ASSERT_TRUE(driver.click(firstnotch::IDC_RESTORE));
    EXPECT_EQ(snapshot(), before);
}

TEST_F(FirstNotchOnNc, FrequencyCellsAcceptZeroOrTheBand) {
    open();
    struct Case {
        const char* text;
        bool accepted;
    };
    // Blanks typed around a number are no part of it.
    for (const Case& c : {Case{"50", false}, Case{"2251", false}, Case{"120", true}, Case{"0", true}, Case{"2250", true},
                          Case{"500 ", true}, Case{" 500", true}, Case{" 2250 ", true}, Case{" 50 ", false}}) {
        EXPECT_EQ(driver.edit_cell(firstnotch::IDC_AXIS_GRID, 1, 1, c.text), c.accepted) << c.text;
    }
    EXPECT_TRUE(driver.enabled(firstnotch::IDC_SET));
    ASSERT_EQ(driver.box_texts().size(), 3u);
    EXPECT_EQ(driver.box_texts()[0], "E005 入力値が不正です｡\n$1-X軸: 50\n0又は120～2250の値を設定してください。");
}

// A frequency Set finds with a blank after it is set as the number it is.
TEST_F(FirstNotchOnNc, SetTakesAFrequencyWithBlanksAroundIt) {
    open();
    CGridModel& grid = *driver.controls(firstnotch::IDC_AXIS_GRID).Grid(firstnotch::IDC_AXIS_GRID);
    ASSERT_TRUE(driver.edit_cell(firstnotch::IDC_AXIS_GRID, 1, 2, " 0"));
    ASSERT_TRUE(driver.edit_cell(firstnotch::IDC_AXIS_GRID, 1, 3, "0 "));
    grid.SetItemText(1, 1, "800 ");
    const int start = writes();
    ASSERT_TRUE(driver.click(firstnotch::IDC_SET));
    EXPECT_TRUE(driver.boxes().empty()) << driver.box_texts().front();
    EXPECT_EQ(dialog.GetFrequencies(), (std::vector<int>{800, 0, 0}));
    EXPECT_GT(writes(), start);
    EXPECT_NE(snapshot(), before);
}

// A frequency that is not a whole number is refused and named, when it is
// typed and when Set finds it in its cell: no axis is set without a word.
TEST_F(FirstNotchOnNc, AFrequencyThatIsNoNumberIsNamedAndNothingIsSet) {
    open();
    CGridModel& grid = *driver.controls(firstnotch::IDC_AXIS_GRID).Grid(firstnotch::IDC_AXIS_GRID);
    for (const char* text : {"abc", "12x", "1.5", "0x200", "5 00", "-", "99999999999"}) {
        SCOPED_TRACE(text);
        const std::size_t shown = driver.box_texts().size();
        EXPECT_FALSE(driver.edit_cell(firstnotch::IDC_AXIS_GRID, 1, 1, text));
        ASSERT_EQ(driver.box_texts().size(), shown + 1);
        const std::string refusal =
            "E005 入力値が不正です｡\n$1-X軸: " + std::string(text) + "\n0又は120～2250の値を設定してください。";
        EXPECT_EQ(driver.box_texts().back(), refusal);

        ASSERT_TRUE(driver.edit_cell(firstnotch::IDC_AXIS_GRID, 1, 2, "500"));
        ASSERT_TRUE(driver.edit_cell(firstnotch::IDC_AXIS_GRID, 1, 3, "800"));
        grid.SetItemText(1, 1, text);
        const int start = writes();
        ASSERT_TRUE(driver.click(firstnotch::IDC_SET));
        ASSERT_EQ(driver.box_texts().size(), shown + 2);
        EXPECT_EQ(driver.box_texts().back(), refusal);
        EXPECT_EQ(writes(), start) << "Y and Z are not set while X is refused";
        EXPECT_EQ(snapshot(), before);
    }
}

// With the link gone under the dialog the library converts no axis: no cell
// can be written, and the write error names every one of them.
TEST_F(FirstNotchOnNc, ACellWhoseAxisCannotBeConvertedIsNamedInTheWriteError) {
    open();
    for (int a = 0; a < 3; ++a) ASSERT_TRUE(driver.edit_cell(firstnotch::IDC_AXIS_GRID, 1, 1 + a, "800"));
    framework::Kvtif().SetNotInitialized(1);
    ASSERT_TRUE(driver.click(firstnotch::IDC_SET));
    framework::Kvtif().SetNotInitialized(0);
    ASSERT_FALSE(driver.box_texts().empty());
    const std::string error = driver.box_texts().front();
    EXPECT_EQ(error.rfind("E007 NCへの書込みに失敗しました｡\n", 0), 0u) << error;
    // FHz1 is in use on Y, which takes FHz2: SSF2, FHz1 and FHz2 change, and are written on every axis.
    for (const char* axis : {"$1-X", "$1-Y", "$1-Z"}) {
        for (const char* param : {"SSF2", "FHz1", "FHz2"}) {
            EXPECT_NE(error.find(std::string(param) + "  " + axis + "軸: "), std::string::npos)
                << param << " " << axis << " in " << error;
        }
    }
    EXPECT_NE(error.find("FHz1  $1-X軸: 800\n"), std::string::npos) << "with the value it was to be given: " << error;
    EXPECT_EQ(snapshot(), before);
}

TEST_F(FirstNotchOnNc, ApplyWritesTheEditedAfterValuesAndRestoreUndoesThem) {
    open();
    // VGN1 of the first axis: the after cell of row 1, column 3.
    ASSERT_TRUE(driver.edit_cell(firstnotch::IDC_PARAM_GRID, 1, 3, "200"));
    EXPECT_TRUE(dialog.IsChanged());
    EXPECT_TRUE(driver.enabled(firstnotch::IDC_APPLY));
    const CGridModel& grid = *driver.controls(firstnotch::IDC_PARAM_GRID).Grid(firstnotch::IDC_PARAM_GRID);
    EXPECT_EQ(grid.GetItemFgColour(1, 3), RGB(0, 0, 255));
    EXPECT_FALSE(driver.edit_cell(firstnotch::IDC_PARAM_GRID, 1, 2, "200")) << "before cells are read-only";
    driver.answer(IDOK);
    ASSERT_TRUE(driver.click(firstnotch::IDC_APPLY));
    Snapshot expected = before;
    expected[{0, "VGN1"}] = 200;
    EXPECT_EQ(snapshot(), expected);
    EXPECT_FALSE(driver.enabled(firstnotch::IDC_APPLY));
    driver.answer(IDOK);
    ASSERT_TRUE(driver.click(firstnotch::IDC_RESTORE));
    EXPECT_EQ(snapshot(), before);
}

TEST_F(FirstNotchOnNc, OpensOnAnNcWithTheTuningSwitchOnAndRefusesWithoutTheLink) {
    bool shown = false;
    driver.on_modal(firstnotch::IDD_FIRST_NOTCH, [&](Driver& d) {
        shown = d.enabled(firstnotch::IDC_GET);
        ASSERT_TRUE(d.click(firstnotch::IDC_CLOSE));
    });
    EXPECT_EQ(dialog.DoModalChecked(), IDCANCEL);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(driver.boxes().empty());

    framework::Kvtif().SetNotInitialized(1);
    CParamSetDlg unlinked;
    EXPECT_EQ(unlinked.DoModalChecked(), -1);
    ASSERT_EQ(driver.box_texts().size(), 1u);
    // E001 names the route, the address and the controller it tried.
    EXPECT_EQ(driver.box_texts()[0], "E001 NCとの接続ができませんでした｡\n経路: TCP1 127.0.0.1,683 (R5QT)");
    framework::Kvtif().SetNotInitialized(0);
}

// --- the NC going away under the dialog's writes ------------------------------
// The line cut or the NC started again at the Set's first write (SSF2), at
// its second (FHz1, after SSF2 was written on every axis), or at the first
// write of the Restore after a Set that took; the NC back while the box is
// open, after it was answered, or never. The user then presses Restore: once
// the NC is back every parameter stands as before the Set; with an NC that
// never comes back the user is told exactly which do not.
class FirstNotchOutage : public FirstNotchOnNc, public ::testing::WithParamInterface<framework_testing::OutageCase> {};

TEST_P(FirstNotchOutage, EveryParameterStandsAsBeforeOrTheUserIsToldWhichDoesNot) {
    using framework_testing::FaultPoint;
    const framework_testing::OutageCase c = GetParam();
    open();
    get();
    const std::string beforeSet = parameter_snapshot();
    const auto names = framework_testing::ParameterNames::FromNc(static_cast<int>(nc.spec().systems[0].axes.size()));
    framework_testing::NcOutage outage(nc, server, socket, c.outage);
    framework_testing::OutageAnswers answers(clock, outage, c.back);
    driver.responder().answer_with([&](const platform::message_box::Box& box) { return answers.Answer(box); });
    switch (c.point) {
    case FaultPoint::BeforeFirstWrite: outage.GoAwayAtWriteOf("SSF2"); break;
    case FaultPoint::BetweenWrites: outage.GoAwayAtWriteOf("FHz1"); break;
    case FaultPoint::DuringRestore: break;
    }
    ASSERT_TRUE(driver.click(firstnotch::IDC_SET));
    if (c.point == FaultPoint::DuringRestore) {
        EXPECT_NE(parameter_snapshot(), beforeSet) << "the Set took";
        outage.GoAwayAtWriteOf("SSF2");
    }
    ASSERT_TRUE(driver.enabled(firstnotch::IDC_RESTORE));
    ASSERT_TRUE(driver.click(firstnotch::IDC_RESTORE));
    const std::vector<std::string> boxes = driver.box_texts();
    nc.clear_faults();
    EXPECT_GE(answers.WaitQuestions(), 1) << "the writes met the NC gone";
    framework_testing::ExpectOutageOutcome(c, boxes, beforeSet, [this] { return parameter_snapshot(); }, names,
                                           answers, outage, c.point != FaultPoint::BeforeFirstWrite);
}

INSTANTIATE_TEST_SUITE_P(Outages, FirstNotchOutage, ::testing::ValuesIn(framework_testing::EveryOutageCase()),
                         framework_testing::OutageCaseName);

// --- the NC gone for good during a Set -------------------------------------
// ncsim in its own process, killed with SIGKILL at the Set's first write or
// at its fourth (the first of the second parameter), and not back while the
// dialog waits. Started again, it tells what every parameter holds: each one
// that does not hold what the Set wanted is named in the box with the value
// it holds (the ones never tried included), and no other.
class FirstNotchOnNcsim
    : public framework_testing::WrapperOnNc<framework::kPinFirstNotch, framework_testing::Link::Open,
                                            framework_testing::KvtifOnNcsimProcess>,
      public ::testing::WithParamInterface<int> {
protected:
    CParamSetDlg dialog;
    Driver driver;
};

TEST_P(FirstNotchOnNcsim, EveryParameterThatStandsApartIsNamedTheUntriedIncluded) {
    using framework_testing::ParameterValues;
    ASSERT_TRUE(driver.open(dialog));
    ASSERT_EQ(dialog.GetAfter().GetSize(), firstnotch::kRelatedCount);
    const ParameterValues before = ServoValues();
    const auto names = framework_testing::ParameterNames::FromNc(3);
    // A frequency for every axis: below and above the threshold.
    const char* frequencies[] = {"300", "500", "800"};
    for (int a = 0; a < 3; ++a) ASSERT_TRUE(driver.edit_cell(firstnotch::IDC_AXIS_GRID, 1, 1 + a, frequencies[a]));
    const int killAt = GetParam();
    const auto kill = framework_testing::KillAtServoWrite(*ncsim, names, killAt);
    driver.responder().answer_with([](const platform::message_box::Box& box) {
        return platform::codec::to_utf8(box.text).find(framework_testing::kNcNotBackText) != std::string::npos
                   ? IDCANCEL
                   : platform::message_box::default_answer(box.style);
    });
    ASSERT_TRUE(driver.click(firstnotch::IDC_SET));
    EXPECT_EQ(kill->calls.size(), static_cast<std::size_t>(killAt)) << "nothing written after the NC went";
    // What the Set meant every parameter to hold.
    ParameterValues wanted = before;
    for (INT_PTR j = 0; j < dialog.GetAfter().GetSize(); ++j) {
        const framework::CServoParam& p = dialog.GetAfter()[j];
        for (INT_PTR a = 0; a < p.GetSize(); ++a)
            wanted[{"Axis" + std::to_string(a + 1), "SV" + std::to_string(p.m_nNumber)}] = std::to_string(p[a]);
    }
    const std::vector<std::string> boxes = driver.box_texts();
    std::string shown;
    for (const std::string& b : boxes) shown += "[" + b + "] ";
    EXPECT_EQ(framework_testing::BoxesWith(boxes, "E007 NCへの書込みに失敗しました｡"), 1) << shown;

    const ParameterValues truth = ServoValuesAfterRestart();
    const std::set<std::string> told = framework_testing::LeftOverLines(boxes, framework_testing::kNotWrittenText);
    const std::set<std::string> expected = framework_testing::ExpectedLeftOverLines(wanted, truth, names);
    EXPECT_EQ(told, expected) << shown;
    EXPECT_GT(expected.size(), 1u) << "writes the Set never tried stand apart too: " << shown;
}

INSTANTIATE_TEST_SUITE_P(KilledAtWrite, FirstNotchOnNcsim, ::testing::Values(1, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 1 ? std::string("TheFirst") : "TheFourth";
                         });

TEST(FirstNotchRule, FreeNotchAndDepthBits) {
    using namespace firstnotch;
    framework::CServoParamAry before;
    before.SetSize(kRelatedCount);
    for (INT_PTR j = 0; j < before.GetSize(); ++j) {
        before[j].SetSize(3);
        for (int a = 0; a < 3; ++a) before[j][a] = 0;
    }
    // Axis 1: every notch in use; axis 2: SSF6 carries bits above 15 and bit 0.
    for (RelatedParam p : {kFHz1, kFHz2, kFHz4, kFHz5}) before[p][1] = 900;
    for (RelatedParam p : {kFHz1, kFHz2}) before[p][2] = 900;
    before[kSSF6][2] = 0x10001;
    framework::CServoParamAry after;
    after.Copy(before);
    NotchSettings settings;
    std::vector<int> full;
    AssignNotchFilters(before, after, {399, 500, 400}, settings, full);
    EXPECT_EQ(full, std::vector<int>{1});
    EXPECT_EQ(after[kFHz1][0], 399);
    EXPECT_EQ(after[kSSF2][0], 10) << "399 Hz is below the threshold";
    EXPECT_EQ(after[kFHz4][2], 400);
    EXPECT_EQ(after[kSSF6][2], 0x0001 | 8) << "400 Hz takes the high depth; the bits above 15 are cleared";
    // A second Set tests the before set again: the same notch.
    AssignNotchFilters(before, after, {700, 0, 0}, settings, full);
    EXPECT_EQ(after[kFHz1][0], 700);
    EXPECT_EQ(after[kSSF2][0], 8);
    for (const char* text : {"B", "10", "", "9"}) EXPECT_EQ(ParseDepthCode(text), -1) << text;
    EXPECT_EQ(ParseDepthCode("E"), 14);
    EXPECT_EQ(ParseDepthCode("6"), 6);
}

}  // namespace

// The Set and the Restore meeting ncsim itself killed (SIGKILL) the moment it
// holds the Set's SSF2 of X, or the Restore's putting it back, with the NC
// back two seconds of the clock later or never. The user then presses
// Restore: once the NC is back every parameter stands as before the Set;
// with the NC never back the box names exactly what differs on what the NC
// kept.
class FirstNotchKilledNc : public FirstNotchOnNc, public ::testing::WithParamInterface<framework_testing::KillCase> {};

TEST_P(FirstNotchKilledNc, EveryParameterStandsAsBeforeOrTheBoxTellsWhatTheNcKept) {
    const framework_testing::KillCase c = GetParam();
    framework_testing::NcsimOutage ncsim(clock, "firstnotch-killed");
    ASSERT_TRUE(ncsim.Start());
    open();
    get();
    const auto names = framework_testing::ParameterNames::FromNc(static_cast<int>(nc.spec().systems[0].axes.size()));
    const std::string beforeSet = ncsim.Snapshot();
    ncsim.AnswerTheBoxesOf(driver);
    const auto ssf2X = framework_testing::NcItem::Servo(1, sim::sv::SSF2);
    const auto standing = ncsim.Get(ssf2X);
    ASSERT_TRUE(standing.has_value());
    ncsim.KillAt(framework_testing::KillsOf(c, ssf2X, *standing), c.back);
    ASSERT_TRUE(driver.click(firstnotch::IDC_SET));
    // The Set's SSF2 stays until the Restore puts it back: the kill comes first.
    ASSERT_TRUE(ncsim.WaitForKills(1));
    if (driver.enabled(firstnotch::IDC_RESTORE)) {
        ASSERT_TRUE(driver.click(firstnotch::IDC_RESTORE));
    }
    // The Set and the Restore: each may ask once whether to wait on.
    framework_testing::ExpectKillOutcome(c, ncsim, driver.box_texts(), beforeSet, names, 2);
}

INSTANTIATE_TEST_SUITE_P(Kills, FirstNotchKilledNc, ::testing::ValuesIn(framework_testing::EveryKillCase()),
                         framework_testing::KillCaseName);
