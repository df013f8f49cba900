// The Backlash3 wizard over the NC interface library on the simulated NC:
// its settings completing themselves, the planes it offers and the one the
// chosen axes span, the level page, the tuning it builds from the plane's
// circle programs, and a failed run put back by the wizard.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "lmc3_fixture.h"
#include "platform/codec.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/uikit/driver.h"
#include "plugin_framework/kvt_ini_accessor.h"
#include "plugin_framework/parameter_restore.h"
#include "plugin_framework/program_files.h"
#include "plugin_framework/strings.h"
#include "plugin_framework/tests/nc_outage.h"
#include "plugin_framework/tests/ncsim_outage.h"
#include "plugin_libs/lost_motion_pages/lostmotion_variant.h"
#include "plugins/backlash3/compensation_apart.h"
#include "plugins/backlash3/lostmotion3_pages.h"
#include "plugins/backlash3/lostmotion3_sheet.h"
#include "sim/tests/small_file_system.h"

namespace {

using backlash3::CLostMotion3Sheet;
using platform::uikit::Driver;

constexpr int kX = 0, kY = 1, kZ = 2;
constexpr int kPlaneIJ = 0, kPlaneJK = 1, kPlaneKI = 2;

class Lmc3Wizard : public lmc3_test::ProjectOnTheNc {
protected:
    void SetUp() override {
        ProjectOnTheNc::SetUp();
        // No compensation words kept by an earlier test's run.
        std::error_code ignored;
        std::filesystem::remove(platform::fs::from_system_path(backlash3::CompensationSaveFilePath().GetString()),
                                ignored);
        ASSERT_EQ(sheet.Setup(), 1);
        sheet.m_ProjectPage.m_strProjectName = lmc3_test::kProject;
        sheet.SetMachineType(pathwriter::kMachineCentre);
    }
    std::string Ini(const char* section, const char* key) {
        CString value;
        framework::CKvtIniAccessor().GetString(section, key, value);
        return value.GetString();
    }
    void Choose(int entry, int lostMotion, int torqueOffset) {
        framework::CAdjustInfo& t = sheet.m_aTarget[entry];
        t.m_nSelected = 1;
        backlash::LostMotionItem(t) = lostMotion;
        backlash::TorqueOffsetItem(t) = torqueOffset;
    }

    // The X-Y plane's tuning, the compensation switched off, run into the
    // line cut at its first LMC1 write.
    void RunIntoTheLineCutAtLmc1(framework_testing::NcOutage& outage) {
        ChooseTheXYPlane();
        ASSERT_TRUE(sheet.ReadBeforeSet());
        auto t = sheet.BuildTuning(kX, kY);
        outage.GoAwayAtWriteOf("LMC1");
        EXPECT_NE(t->Run(), 0);
    }

    // X and Y, each with lost motion and torque offset, in the I-J plane.
    void ChooseTheXYPlane() {
        Choose(kX, 1, 1);
        Choose(kY, 1, 1);
        sheet.m_Planes.selected = kPlaneIJ;
    }

    CLostMotion3Sheet sheet{1, nullptr, 0, nullptr, nullptr, nullptr};
    platform::message_box::ScopedResponder m_boxes;
};

TEST_F(Lmc3Wizard, SettingsCompleteThemselvesAndThePlanesComeFromTheBasicAxes) {
    EXPECT_EQ(Ini("Backlash3_Adjust", "Level"), "0");
    EXPECT_EQ(Ini("Backlash3_Adjust", "ExamAreaAngle"), "5.000000");
    EXPECT_EQ(Ini("Backlash3_Adjust", "DoEfficiencyCheck"), "0");
    EXPECT_EQ(Ini("Backlash3_Adjust", "MaxIterationNum"), "5000");
    EXPECT_EQ(Ini("Backlash3_Adjust", "ConvergenceTol"), "0.010000");
    EXPECT_EQ(Ini("Backlash3_Axis", "AxisState0"), "0");
    ASSERT_EQ(sheet.m_Planes.names.GetSize(), 3);
    EXPECT_STREQ(sheet.m_Planes.names[kPlaneIJ].GetString(), "$1-IJ");
    EXPECT_STREQ(sheet.m_Planes.names[kPlaneJK].GetString(), "$1-JK");
    EXPECT_STREQ(sheet.m_Planes.names[kPlaneKI].GetString(), "$1-KI");
}

TEST_F(Lmc3Wizard, TheChosenAxesSpanAPlaneOnlyWhereItsProgramsExist) {
    sheet.SetProgramExists(kPlaneIJ, 1);
    struct Case {
        std::vector<int> axes;
        int plane;
    };
    const Case cases[] = {
        {{kX, kY}, kPlaneIJ},
        {{kY, kX}, kPlaneIJ},
        {{kX, kZ}, -1},  // the K-I plane has no programs
        {{kX}, -1},      // one axis is no plane
        {{}, -1},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 3; ++i) sheet.m_aTarget[i].m_nSelected = 0;
        for (int a : c.axes) Choose(a, 1, 0);
        EXPECT_EQ(sheet.m_SelectPage.FindSelectedPlane(), c.plane) << c.axes.size();
    }
    sheet.SetProgramExists(kPlaneKI, 1);
    EXPECT_EQ(sheet.m_SelectPage.FindSelectedPlane(), -1) << "nothing chosen";
    Choose(kZ, 1, 0);
    Choose(kX, 1, 0);
    EXPECT_EQ(sheet.m_SelectPage.FindSelectedPlane(), kPlaneKI);
}

// Next on the target page refuses a choice that gives no plane with programs
// with E019; for one axis (or axes that make no plane) it adds that a plane
// is tuned and names the planes that have programs as the program wizard
// does, with their axes.
TEST_F(Lmc3Wizard, NextSaysWhenTheChosenAxesAreNoPlaneAndWhenThePlaneHasNoPrograms) {
    sheet.SetProgramExists(kPlaneIJ, 1);
    const std::string no_programs = "E019 ﾛｽﾄﾓｰｼｮﾝﾀｲﾌﾟ3調整用の加工ﾌﾟﾛｸﾞﾗﾑが作成されていません｡";
    const std::string no_plane =
        no_programs +
        "\nﾛｽﾄﾓｰｼｮﾝﾀｲﾌﾟ3調整は平面ごとに行います｡\n同じ系統の平面を構成する基本軸を2軸選択してください｡"
        "\n$1-IJ平面: $1-X,$1-Y";
    struct Case {
        std::vector<int> axes;
        std::string box;  // empty: Next goes on
    };
    const Case cases[] = {
        {{kX}, no_plane},
        {{kZ}, no_plane},
        {{kX, kZ}, no_programs},
        {{kY, kX}, ""},
    };
    for (const Case& c : cases) {
        Driver driver;
        ASSERT_TRUE(driver.open(sheet));
        for (int i = 0; i < 3; ++i) sheet.m_aTarget[i].m_nSelected = 0;
        for (int a : c.axes) Choose(a, 1, 0);
        ASSERT_TRUE(sheet.SetActivePage(&sheet.m_SelectPage));
        const std::size_t before = driver.box_texts().size();
        driver.next();
        const std::vector<std::string> boxes = driver.box_texts();
        if (c.box.empty()) {
            EXPECT_EQ(boxes.size(), before) << boxes.back();
            EXPECT_EQ(sheet.GetActivePage(), &sheet.m_LevelPage);
            EXPECT_EQ(sheet.m_Planes.selected, kPlaneIJ);
        } else {
            ASSERT_EQ(boxes.size(), before + 1) << c.axes.size();
            EXPECT_EQ(boxes.back(), c.box);
            EXPECT_EQ(sheet.GetActivePage(), &sheet.m_SelectPage);
        }
        driver.close();
    }
}

TEST_F(Lmc3Wizard, LevelPageOffersFiveLevelsAndKeepsTheChoice) {
    Choose(kX, 1, 0);
    Choose(kY, 1, 0);
    sheet.m_Planes.selected = kPlaneIJ;
    Driver driver;
    ASSERT_TRUE(driver.open(sheet));
    ASSERT_TRUE(sheet.SetActivePage(&sheet.m_LevelPage));
    const CControlState& c = driver.controls(backlash3::IDC_LEVEL_COMBO);
    EXPECT_EQ(c.GetCount(backlash3::IDC_LEVEL_COMBO), 5);
    EXPECT_EQ(c.GetCurSel(backlash3::IDC_LEVEL_COMBO), 0) << "the settings' Level";
    ASSERT_TRUE(driver.select(backlash3::IDC_LEVEL_COMBO, 4));
    ASSERT_TRUE(driver.next());
    EXPECT_EQ(sheet.m_Settings.level, 4);
    EXPECT_EQ(Ini("Backlash3_Adjust", "Level"), "4");
    EXPECT_EQ(sheet.GetActivePage(), &sheet.m_ProgramPage);
    EXPECT_EQ(sheet.m_ProgramPage.m_nTargetIndex, kX);
    EXPECT_EQ(sheet.m_ProgramPage.m_nSecondIndex, kY);
    EXPECT_TRUE(sheet.m_Kept.BeforeKept());
    driver.close();
}

// The torque offsets follow the chosen axes, not list positions picked by
// the programs' plane command.
TEST_F(Lmc3Wizard, TuningTakesThePlanesProgramsAndTheChosenAxesTorqueOffsets) {
    Choose(kX, 1, 0);
    Choose(kY, 1, 1);
    sheet.m_Planes.selected = kPlaneIJ;
    sheet.m_Settings.level = 4;
    auto t = sheet.BuildTuning(kY, kX);
    EXPECT_EQ(t->TargetAxis(0), kY);
    EXPECT_EQ(t->TargetAxis(1), kX);
    EXPECT_EQ(t->TorqueOffsetFlag(0), 1);
    EXPECT_EQ(t->TorqueOffsetFlag(1), 0);
    EXPECT_EQ(t->TuningLevel(), 5);
    EXPECT_DOUBLE_EQ(t->ExamAreaAngle(), 5.0 / 360 * 2 * 3.141592653589793);
    EXPECT_EQ(t->Radii(0), std::vector<double>{0.01});
    EXPECT_EQ(t->Feeds(1), std::vector<double>{1000.0});
    EXPECT_DOUBLE_EQ(t->ProgramLength(1), 7.2);
    EXPECT_DOUBLE_EQ(t->ProgramLength(3), 7.2);
}

// The first circle ended by hand in the program editor ("N20 M30"): the
// page shows it, the tuning takes its radius and feed, and the next start's
// program page shows it without a word.
TEST_F(Lmc3Wizard, ACircleProgramEndedByHandIsTunedAndShownOnTheNextStart) {
    ChooseTheXYPlane();
    const backlash::LostMotionVariant& variant = backlash3::Backlash3Variant();
    constexpr UINT kCircle1Editor = 1036, kCircle1Page = 1050;
    const auto open_program_page = [](CLostMotion3Sheet& wizard, Driver& d) {
        wizard.m_ProgramPage.m_nTargetIndex = kX;
        wizard.m_ProgramPage.m_nSecondIndex = kY;
        ASSERT_TRUE(d.open(wizard));
        ASSERT_TRUE(wizard.SetActivePage(&wizard.m_ProgramPage));
    };
    Driver driver;
    open_program_page(sheet, driver);
    const CString path = sheet.m_ProgramPage.GetPrograms().paths[1];
    const std::string shown = driver.controls(kCircle1Page).GetText(kCircle1Page).GetString();
    ASSERT_TRUE(shown.ends_with("\r\nM30\r\n")) << shown;
    const std::string edited = shown.substr(0, shown.size() - 5) + "N20 M30\r\n";
    driver.on_modal(variant.editorDialog, [&](Driver& d) {
        ASSERT_TRUE(d.set_text(kCircle1Editor, edited));
        d.answer(IDYES);
        ASSERT_TRUE(d.click(IDOK));
    });
    ASSERT_TRUE(driver.click(variant.editButton));
    EXPECT_EQ(driver.controls(kCircle1Page).GetText(kCircle1Page).GetString(), edited);
    EXPECT_EQ(driver.box_texts().size(), 1u) << "the question alone";
    EXPECT_FALSE(framework::IsCutProgramFile(path)) << "the run sends it";
    auto t = sheet.BuildTuning(kX, kY);
    EXPECT_EQ(t->Radii(0), std::vector<double>{0.01});
    EXPECT_DOUBLE_EQ(t->ProgramLength(1), 7.2);

    CLostMotion3Sheet next{1, nullptr, 0, nullptr, nullptr, nullptr};
    ASSERT_EQ(next.Setup(), 1);
    next.m_ProjectPage.m_strProjectName = lmc3_test::kProject;
    next.SetMachineType(pathwriter::kMachineCentre);
    next.m_Planes.selected = kPlaneIJ;
    Driver nextDriver;
    open_program_page(next, nextDriver);
    EXPECT_TRUE(nextDriver.box_texts().empty()) << nextDriver.box_texts()[0];
    EXPECT_EQ(nextDriver.controls(kCircle1Page).GetText(kCircle1Page).GetString(), edited);
    EXPECT_DOUBLE_EQ(next.m_adProgramLength[1], 7.2);
}

TEST_F(Lmc3Wizard, AFailedRunIsPutBackByTheWizardsBeforeSet) {
    const std::string before = parameter_snapshot();
    ChooseTheXYPlane();
    ASSERT_TRUE(sheet.ReadBeforeSet());
    auto t = sheet.BuildTuning(kX, kY);
    nc.emergency_stop_after_start(sim::kTicksPerSecond * 2);
    EXPECT_NE(t->Run(), 0);
    nc.set_emergency_stop(false);
    EXPECT_EQ(sheet.WriteParameterSet(0, 0), 1);
    EXPECT_EQ(parameter_snapshot(), before);
}

// The results shown stay marked with what the NC holds of them once the way
// back has run: put back whole, they are not the NC's; with a parameter the
// NC refused to take back, they may or may not be; written again, the mark
// goes. One mark line at a time, above the results.
TEST_F(Lmc3Wizard, TheShownResultsAreMarkedWithWhatTheWayBackLeftOnTheNc) {
    constexpr std::int32_t kRefused = static_cast<std::int32_t>(0x82010006u);
    ChooseTheXYPlane();
    ASSERT_TRUE(sheet.ReadBeforeSet());
    CDrawGraph& graph = framework::PluginFrame().GetDrawGraph();
    CTextInfo results;
    results.AddSTR("LMC1: 12");
    graph.SetTextInfo(results);
    auto shown = [&graph] {
        CTextInfo text;
        graph.GetTextInfo(&text);
        std::vector<std::string> lines;
        for (INT_PTR i = 0; i < text.GetSize(); ++i)
            lines.push_back(platform::codec::to_utf8(text[i].GetText().GetString()));
        return lines;
    };
    const std::string restored =
        platform::codec::to_utf8(framework::LoadText(framework::IDS_RESULTS_NOT_APPLIED).GetString());
    const std::string partly =
        platform::codec::to_utf8(framework::LoadText(framework::IDS_RESULTS_PARTLY_RESTORED).GetString());
    const int lmc1 = Servo(kX, "LMC1");
    ASSERT_EQ(framework::Kvtif().ServoSetParameter(0, kX, "LMC1", lmc1 + 12), 0);  // as the tuning wrote it

    nc.inject(sim::ParameterFault{"LMC1", kRefused, 1, -1, 0});
    {
        framework::CParameterRestore restore;
        EXPECT_EQ(sheet.WriteParameterSet(0, 0), 0);
    }
    EXPECT_EQ(Servo(kX, "LMC1"), lmc1 + 12);
    EXPECT_EQ(shown(), (std::vector<std::string>{partly, "LMC1: 12"}));

    nc.clear_faults();
    {
        framework::CParameterRestore restore;
        EXPECT_EQ(sheet.WriteParameterSet(0, 0), 1);
    }
    EXPECT_EQ(Servo(kX, "LMC1"), lmc1);
    EXPECT_EQ(shown(), (std::vector<std::string>{restored, "LMC1: 12"}));

    {
        framework::CParameterRestore written(framework::CParameterRestore::Purpose::Write);
        EXPECT_EQ(sheet.WriteParameterSet(0, 1), 1);
    }
    EXPECT_EQ(shown(), std::vector<std::string>{"LMC1: 12"});
}

// The run meeting the NC going away (the line cut, the NC started again) at
// the first clearing of the compensation bits, between SSF1 and SSF5, or at
// the write back of LMC1 after a refused one; the NC back while the
// box is open, after it was answered, or never. The way back is the wizard's
// before set, as the execution page writes it: once the NC is back every
// parameter stands as before; with an NC that never comes back the user is
// told exactly which do not.
class Lmc3Outage : public Lmc3Wizard, public ::testing::WithParamInterface<framework_testing::OutageCase> {};

TEST_P(Lmc3Outage, EveryParameterStandsAsBeforeOrTheUserIsToldWhichDoesNot) {
    using framework_testing::Comeback;
    using framework_testing::FaultPoint;
    constexpr std::int32_t kRefused = static_cast<std::int32_t>(0x82010006u);
    const framework_testing::OutageCase c = GetParam();
    const std::string before = parameter_snapshot();
    const auto names = framework_testing::ParameterNames::FromNc(static_cast<int>(nc.spec().systems[0].axes.size()));
    framework_testing::NcOutage outage(nc, server, socket, c.outage);
    framework_testing::OutageAnswers answers(clock, outage, c.back);
    m_boxes.responder.answer_with([&](const platform::message_box::Box& box) { return answers.Answer(box); });
    ChooseTheXYPlane();
    ASSERT_TRUE(sheet.ReadBeforeSet());
    auto t = sheet.BuildTuning(kX, kY);
    switch (c.point) {
    case FaultPoint::BeforeFirstWrite: outage.GoAwayAtWriteOf("SSF1"); break;
    case FaultPoint::BetweenWrites: outage.GoAwayAtWriteOf("SSF5"); break;
    // LMC1's second write refused: the run fails with the first taken, and
    // the next write of LMC1, the way back's, meets the cut.
    case FaultPoint::DuringRestore:
        nc.inject(sim::ParameterFault{"LMC1", kRefused, 2, 1, 0});
        outage.GoAwayAtWriteOf("LMC1", 2);
        break;
    }
    EXPECT_NE(t->Run(), 0);
    {
        framework::CParameterRestore restore;
        EXPECT_EQ(sheet.WriteParameterSet(0, 0), outage.Away() && c.back == Comeback::Never ? 0 : 1);
    }
    std::vector<std::string> boxes;
    for (const auto& box : m_boxes.responder.boxes()) boxes.push_back(platform::codec::to_utf8(box.text));
    nc.clear_faults();
    // The tried LMC1 stays changed where the way back's write met the cut.
    framework_testing::ExpectOutageOutcome(c, boxes, before, [this] { return parameter_snapshot(); }, names, answers,
                                           outage, c.point == FaultPoint::DuringRestore);
}

INSTANTIATE_TEST_SUITE_P(Outages, Lmc3Outage, ::testing::ValuesIn(framework_testing::EveryOutageCase()),
                         framework_testing::OutageCaseName);

// How the box names a word of the machine compensation that stands apart:
// comp1 and comp2 by their NC numbers (#2011, #2012) with their axis, a
// block word (B142-B169) and a word of item 6 (W105700-W105762) by their own
// with the tuned plane's part system; then the value it holds and the one to
// set.
std::string CompensationLine(const std::string& axis, const std::string& word, long long now, long long wanted) {
    return axis + "  機械補正 " + word + "  " + std::to_string(now) + " -> " + std::to_string(wanted);
}

// The save file's text of the words to set by hand, from the lines the box
// should show: "[<axis>]" then "機械補正 <word>=<value>".
std::map<std::string, std::map<std::string, std::string>> SavedCompensation() {
    std::map<std::string, std::map<std::string, std::string>> saved;
    std::ifstream in(platform::fs::from_system_path(backlash3::CompensationSaveFilePath().GetString()));
    std::string section;
    for (std::string line; std::getline(in, line);) {
        line = platform::codec::to_utf8(line);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > 2 && line.front() == '[') {
            section = line.substr(1, line.size() - 2);
        } else if (const auto eq = line.find('='); eq != std::string::npos) {
            saved[section][line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    return saved;
}

// The words of the default machine's compensation as the box names them, in
// kvtif_testing's order: the block words, comp1 and comp2 of each axis, the
// words of item 6.
std::vector<std::pair<std::string, std::string>> CompensationNames(const framework_testing::ParameterNames& names,
                                                                   const std::vector<kvtif_testing::CompensationWord>& words) {
    std::vector<std::pair<std::string, std::string>> out;
    constexpr std::size_t kBlock = 28;
    for (std::size_t k = 0; k < words.size(); ++k) {
        const kvtif_testing::CompensationWord& w = words[k];
        if (w.axis == 0) {
            out.push_back({"$1", (k < kBlock ? "B" : "W") + std::to_string(w.minor)});
        } else {
            out.push_back({names.axes.at("Axis" + std::to_string(w.axis)), "#" + std::to_string(w.minor)});
        }
    }
    return out;
}

// The machine compensation (every word the library switches off, comp1 and
// comp2 of each axis among them) meeting the line cut once it is off: the
// tuning's first LMC1 write fails, and putting the compensation back on
// meets the NC gone. With the NC back after the user's answer it is put back
// on once the NC answers; with the NC never back the box names each word
// with the value to set, and the save file keeps them until they are back.
class Lmc3CompensationOutage : public Lmc3Wizard, public ::testing::WithParamInterface<framework_testing::Comeback> {};

TEST_P(Lmc3CompensationOutage, IsPutBackWhenTheNcReturnsAndNamedWhenItDoesNot) {
    using framework_testing::Comeback;
    const Comeback back = GetParam();
    const std::vector<kvtif_testing::CompensationWord> words = kvtif_testing::default_compensation_words();
    constexpr long long kFirstWord = 39;
    kvtif_testing::fill_compensation(nc, words, kFirstWord);
    const std::vector<long long> compensation = kvtif_testing::compensation_values(nc, words);
    const std::string before = parameter_snapshot();
    const auto shown = CompensationNames(framework_testing::ParameterNames::FromNc(3), words);
    framework_testing::NcOutage outage(nc, server, socket, framework_testing::Outage::LinkDown);
    framework_testing::OutageAnswers answers(clock, outage, back);
    m_boxes.responder.answer_with([&](const platform::message_box::Box& box) { return answers.Answer(box); });
    RunIntoTheLineCutAtLmc1(outage);
    if (HasFatalFailure()) return;
    {
        framework::CParameterRestore restore;
        sheet.WriteParameterSet(0, 0);
    }
    answers.Stop();
    std::string told;
    for (const auto& box : m_boxes.responder.boxes()) told += "[" + platform::codec::to_utf8(box.text) + "] ";
    if (back == Comeback::Never) {
        // Each word stands cleared (the first one's put-back went unanswered):
        // every one is named with the value to set, and kept in the save file
        // until it is back.
        std::set<std::string> lines;
        std::map<std::string, std::map<std::string, std::string>> file;
        for (std::size_t k = 0; k < words.size(); ++k) {
            lines.insert(CompensationLine(shown[k].first, shown[k].second, 0, compensation[k]));
            file[shown[k].first]["機械補正 " + shown[k].second] = std::to_string(compensation[k]);
        }
        std::vector<std::string> boxes;
        for (const auto& box : m_boxes.responder.boxes()) boxes.push_back(platform::codec::to_utf8(box.text));
        std::set<std::string> compensationLines;
        for (const std::string& line : framework_testing::LeftOverLines(boxes))
            if (line.find("機械補正") != std::string::npos) compensationLines.insert(line);
        EXPECT_EQ(compensationLines, lines) << told;
        EXPECT_EQ(told.find("機械補正  "), std::string::npos) << "no line for the compensation as a whole: " << told;
        EXPECT_EQ(SavedCompensation(), file);

        // Back later, the wizard's before set puts the words back and the file goes.
        outage.ComeBack();
        {
            framework::CParameterRestore restore;
            EXPECT_EQ(sheet.WriteParameterSet(0, 0), 1);
        }
        EXPECT_EQ(kvtif_testing::compensation_values(nc, words), compensation);
        EXPECT_FALSE(std::filesystem::exists(platform::fs::from_system_path(backlash3::CompensationSaveFilePath().GetString())));
        return;
    }
    EXPECT_EQ(told.find("機械補正"), std::string::npos) << told;
    EXPECT_EQ(kvtif_testing::compensation_values(nc, words), compensation);
    EXPECT_EQ(parameter_snapshot(), before) << told;
    EXPECT_FALSE(std::filesystem::exists(platform::fs::from_system_path(backlash3::CompensationSaveFilePath().GetString())));
}

INSTANTIATE_TEST_SUITE_P(Comebacks, Lmc3CompensationOutage,
                         ::testing::Values(framework_testing::Comeback::AfterTheAnswer,
                                           framework_testing::Comeback::Never),
                         [](const ::testing::TestParamInfo<framework_testing::Comeback>& info) {
                             return info.param == framework_testing::Comeback::Never ? "NeverBack"
                                                                                     : "BackAfterTheAnswer";
                         });

// The same compensation left off with the NC never back, and the disk that
// holds the user's data full, so that the save file cannot be written: the
// one box names every word with the value to set, as before, and says that
// the values could not be kept in the file.
TEST_F(Lmc3Wizard, ACompensationThatCannotBeKeptInItsFileForAFullDiskIsSaidInTheBox) {
    if (::getuid() != 0) GTEST_SKIP() << "a full file system needs root here, to mount a small tmpfs";
    const std::vector<kvtif_testing::CompensationWord> words = kvtif_testing::default_compensation_words();
    constexpr long long kFirstWord = 39;
    kvtif_testing::fill_compensation(nc, words, kFirstWord);
    const std::vector<long long> compensation = kvtif_testing::compensation_values(nc, words);
    const auto shown = CompensationNames(framework_testing::ParameterNames::FromNc(3), words);
    framework_testing::NcOutage outage(nc, server, socket, framework_testing::Outage::LinkDown);
    framework_testing::OutageAnswers answers(clock, outage, framework_testing::Comeback::Never);
    m_boxes.responder.answer_with([&](const platform::message_box::Box& box) { return answers.Answer(box); });
    RunIntoTheLineCutAtLmc1(outage);
    if (HasFatalFailure()) return;
    // The user's data folder from here on lies on a disk with no room left.
    const std::filesystem::path disk = std::filesystem::path(kvtif_testing::scratch()) / "full-data-disk";
    simtest::SmallFileSystem small(disk);
    if (!small.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs at " << disk << ": " << small.why();
    ASSERT_TRUE(small.fill(disk / "filler"));
    const char* data = std::getenv("AXIOTUNE_DATA_HOME");
    const std::string dataBefore = data != nullptr ? data : "";
    ::setenv("AXIOTUNE_DATA_HOME", disk.c_str(), 1);
    {
        framework::CParameterRestore restore;
        sheet.WriteParameterSet(0, 0);
    }
    const bool fileWritten =
        std::filesystem::exists(platform::fs::from_system_path(backlash3::CompensationSaveFilePath().GetString()));
    if (data != nullptr) {
        ::setenv("AXIOTUNE_DATA_HOME", dataBefore.c_str(), 1);
    } else {
        ::unsetenv("AXIOTUNE_DATA_HOME");
    }
    answers.Stop();
    std::vector<std::string> boxes;
    std::string told;
    for (const auto& box : m_boxes.responder.boxes()) {
        boxes.push_back(platform::codec::to_utf8(box.text));
        told += "[" + boxes.back() + "] ";
    }
    EXPECT_FALSE(fileWritten);
    std::set<std::string> lines, compensationLines;
    for (std::size_t k = 0; k < words.size(); ++k)
        lines.insert(CompensationLine(shown[k].first, shown[k].second, 0, compensation[k]));
    for (const std::string& line : framework_testing::LeftOverLines(boxes))
        if (line.find("機械補正") != std::string::npos) compensationLines.insert(line);
    EXPECT_EQ(compensationLines, lines) << told;
    const std::string notKept = "機械補正の値をﾌｧｲﾙに保存できませんでした";
    EXPECT_EQ(framework_testing::BoxesWith(boxes, notKept.c_str()), 1) << told;
    for (const std::string& box : boxes) {
        if (box.find(notKept) != std::string::npos) {
            EXPECT_NE(box.find(framework_testing::kNotRestoredText), std::string::npos) << "in the one box: " << told;
        }
    }
    outage.ComeBack();
}

// The run meeting ncsim itself killed (SIGKILL) while the library switches
// the machine compensation off: at the clearing of a block word, some of the
// compensation cleared and the rest not, with the NC back two seconds of the
// clock later or never. The run fails there; its way back is the execution
// page's one restore. Once the NC is back every parameter and every
// compensation word stands as before, and the one box that says so comes
// last, once the NC holds it all; with the NC never back the user is asked
// once whether to wait on and then told, in one box, which parameters and
// which words of the machine compensation stand apart.
struct CompensationKill {
    int blockWord;  // the kill comes as ncsim holds this block word cleared
    bool back;
};

std::string KillName(const ::testing::TestParamInfo<CompensationKill>& info) {
    return "AtBlockWord" + std::to_string(info.param.blockWord) + (info.param.back ? "_BackAfter2s" : "_NeverBack");
}

// The parameters of a snapshot that are words of the machine compensation:
// the block words and item-6 words (the section ncsim keeps them in, a word
// that reads 0 left out) and comp1 and comp2 of each axis.
bool IsCompensation(const std::pair<std::string, std::string>& key) {
    return key.first == "Compensation" || key.second == "comp1" || key.second == "comp2";
}

framework_testing::ParameterValues Split(const framework_testing::ParameterValues& all, bool compensation) {
    framework_testing::ParameterValues part;
    for (const auto& [key, value] : all)
        if (IsCompensation(key) == compensation && !(key.first == "Compensation" && value == "0")) part[key] = value;
    return part;
}

class Lmc3KilledNc : public Lmc3Wizard, public ::testing::WithParamInterface<CompensationKill> {
protected:
    static constexpr long long kFirstWord = 11;  // the words read 11, 12, ... in the library's order
    static constexpr int kBlockWords = 28;
    static constexpr int kItem6Words = 32;
    static constexpr int kServoAxes = 3;
    static constexpr int kBlockMinor = 142;  // the default machine's first block word
    static constexpr int kItem6Minor = 105700;
    static constexpr int kItem6Step = 2;

    static framework_testing::NcItem BlockWord(int i) { return {0, 0, nc_item::kCompensationBlock, kBlockMinor + i}; }
    // The machine's compensation as ncsim keeps it, none of it 0.
    void FillCompensation(framework_testing::NcsimOutage& ncsim) {
        long long v = kFirstWord;
        for (int i = 0; i < kBlockWords; ++i) ASSERT_TRUE(ncsim.Set(BlockWord(i), v++));
        for (int serial = 1; serial <= kServoAxes; ++serial) {
            ASSERT_TRUE(ncsim.Set(framework_testing::NcItem::Nc(0, serial, nc_item::kCompensation1), v++));
            ASSERT_TRUE(ncsim.Set(framework_testing::NcItem::Nc(0, serial, nc_item::kCompensation2), v++));
        }
        for (int j = 0; j < kItem6Words; ++j)
            ASSERT_TRUE(ncsim.Set({0, 0, nc_item::kCompensationWords, kItem6Minor + kItem6Step * j}, v++));
    }

    Driver driver;  // the boxes of the run go to its responder
};

TEST_P(Lmc3KilledNc, CompensationAndParametersStandAsBeforeOrTheOneBoxNamesThem) {
    const CompensationKill c = GetParam();
    framework_testing::NcsimOutage ncsim(clock, "backlash3-killed");
    ASSERT_TRUE(ncsim.Start());
    FillCompensation(ncsim);
    const std::string before = ncsim.Snapshot();
    const auto names = framework_testing::ParameterNames::FromNc(kServoAxes);
    ncsim.AnswerTheBoxesOf(driver);
    ncsim.KillAt({{BlockWord(c.blockWord), [](long long v) { return v == 0; }}}, c.back);

    ASSERT_TRUE(driver.open(sheet));
    ChooseTheXYPlane();
    ASSERT_TRUE(sheet.SetActivePage(&sheet.m_LevelPage));
    ASSERT_TRUE(driver.next()) << driver.failure();
    ASSERT_EQ(sheet.GetActivePage(), &sheet.m_ProgramPage);
    ASSERT_TRUE(driver.next()) << driver.failure();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    driver.wait_until([&] { return sheet.IsEnded() || std::chrono::steady_clock::now() > deadline; });
    ASSERT_TRUE(sheet.IsEnded());
    ASSERT_TRUE(ncsim.WaitForKill());

    const std::vector<framework_testing::ShownBox> shown = ncsim.Shown();
    std::vector<std::string> boxes;
    std::string told;
    for (const auto& box : shown) {
        boxes.push_back(box.text);
        told += "[" + box.text + "] ";
    }
    const std::string kept = ncsim.Kept();
    framework_testing::ExpectOneAccount(c.back, shown, before, kept, 1);
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.front().find("E011"), std::string::npos) << "the run's error comes first: " << told;
    // The NC is gone when the error is shown: the error says the parameters wait for it.
    EXPECT_NE(boxes.front().find("NCとの通信が戻るのを待ってﾊﾟﾗﾒｰﾀを調整前に戻します｡"), std::string::npos) << told;
    const auto beforeValues = framework_testing::ParseSnapshot(before);
    if (c.back) {
        EXPECT_EQ(framework_testing::BoxesWith(boxes, framework_testing::kRestoredText), 1) << told;
        ncsim.ComeBack();
        EXPECT_EQ(framework_testing::ParseSnapshot(ncsim.Snapshot()), beforeValues) << told;
        return;
    }
    const auto keptValues = framework_testing::ParseSnapshot(kept);
    ASSERT_NE(Split(keptValues, true), Split(beforeValues, true)) << "the kill came before any word was cleared";
    // Each compensation word the NC kept other than before is named with the
    // value to set (a word whose write went unanswered may be named though it
    // kept its value), and the save file keeps the words the box names.
    std::set<std::string> compensationLines;
    for (const auto& [key, value] : Split(beforeValues, true)) {
        const auto now = keptValues.find(key);
        const std::string kept = now == keptValues.end() ? "0" : now->second;  // ncsim keeps no word that reads 0
        if (kept == value) continue;
        const bool ofAxis = key.first != "Compensation";
        const std::string word = !ofAxis ? key.second : key.second == "comp1" ? "#2011" : "#2012";
        compensationLines.insert(CompensationLine(ofAxis ? names.axes.at(key.first) : "$1", word, std::stoll(kept),
                                                  std::stoll(value)));
    }
    EXPECT_TRUE(framework_testing::ToldExactly(boxes, [&] {
        std::set<std::string> all = framework_testing::ExpectedLeftOverLines(Split(beforeValues, false),
                                                                             Split(keptValues, false), names);
        all.insert(compensationLines.begin(), compensationLines.end());
        return all;
    }())) << told;
    std::set<std::string> filed;
    for (const auto& [axis, keys] : SavedCompensation())
        for (const auto& [name, value] : keys) filed.insert(axis + "  " + name + "=" + value);
    std::set<std::string> named;
    for (const std::string& line : framework_testing::LeftOverLines(boxes)) {
        if (line.find("機械補正 ") == std::string::npos) continue;
        const auto arrow = line.rfind(" -> ");
        const auto value = line.rfind("  ", arrow);
        named.insert(line.substr(0, value) + "=" + line.substr(arrow + 4));
    }
    EXPECT_FALSE(named.empty()) << told;
    EXPECT_EQ(filed, named);
    ncsim.ComeBack();
}

// One kill early in the switch-off for each way the NC comes back; the
// sweep further into it is run by hand (--gtest_also_run_disabled_tests).
INSTANTIATE_TEST_SUITE_P(Kills, Lmc3KilledNc, ::testing::Values(CompensationKill{0, true}, CompensationKill{0, false}),
                         KillName);
INSTANTIATE_TEST_SUITE_P(DISABLED_Sweep, Lmc3KilledNc,
                         ::testing::Values(CompensationKill{2, true}, CompensationKill{2, false},
                                           CompensationKill{5, true}, CompensationKill{5, false},
                                           CompensationKill{11, true}, CompensationKill{11, false}),
                         KillName);

}  // namespace
