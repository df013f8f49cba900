// plugins/speedgain/tests/wizard_test.cpp
// The SpeedGain wizard driven headless through the real NC interface
// library on the simulated NC: a whole run of the default machine's X axis
// from the start page to the result page, and the runs that fail on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/codec.h"
#include "platform/profile.h"
#include "platform/uikit/driver.h"
#include "ncwire/codes.h"
#include "ncwire/nc_item_numbers.h"
#include "plugin_framework/servo_param.h"
#include "plugin_framework/strings.h"
#include "plugin_libs/freq_response/tests/wrapper_fixture.h"
#include "plugins/speedgain/frame.h"
#include "plugin_libs/velocity_loop/notch_tables.h"
#include "plugins/speedgain/save_file.h"
#include "plugins/speedgain/strings.h"
#include "plugin_libs/velocity_loop/tests/position_loop_outage.h"
#include "plugin_framework/tests/ncsim_outage.h"
#include "sim/tests/small_file_system.h"
#include "plugins/speedgain/wizard.h"

namespace {

using namespace speedgain;
using platform::uikit::Driver;

constexpr char kSettings[] =
    "[MsigGain]\r\nDeltaMSignalGain=10\r\nInitialMSignalGain=10\r\nCoefficientOfCurrentFB=0.1\r\n"
    "MaxJudgeCountOfCurrentFB=5\r\nMaxMeasureCount=10\r\nBorderValue=0.1\r\n"
    "[SpeedGain]\r\nGainMarginReference=6\r\nPhaseMarginReference=40\r\nPeakLimit=-6\r\n"
    "[SpeedGain_Axis]\r\nAxisState0=2\r\n";
constexpr int kResonanceHz = 650;  // the X axis's mechanics (sim/ncsim.ini)
// The line that tells the NC came back and the parameters went back.
constexpr char kBackAndRestoredText[] = "NCとの通信が戻り";

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class SpeedGainWizard : public freqrsps_test::WizardOnTheNc {
protected:
    explicit SpeedGainWizard(sim::MachineSpec spec = kvtif_testing::machine()) : WizardOnTheNc(std::move(spec)) {}
    std::string settings() const override { return KvtifOnSimulatedNc::settings() + kSettings; }
    std::string saved(const char* section, const char* key) const {
        char text[512] = {};
        GetPrivateProfileString(section, key, "<missing>", text, sizeof text, SaveFilePath());
        return platform::codec::to_utf8(text);
    }
    static std::string text(UINT id) { return platform::codec::to_utf8(framework::LoadText(id).GetString()); }
    // Opens the wizard and lets the start page reach the axis page.
    void open_to_axis_page() {
        ASSERT_TRUE(sheet.Prepare());
        ASSERT_TRUE(driver.open(sheet));
        driver.wait_until([this] { return sheet.GetActiveIndex() == 1 || driver.ended(); });
        ASSERT_EQ(sheet.GetActiveIndex(), 1) << driver.failure();
    }
    // Next on the axis page: the run of the first target starts.
    void start_run() {
        ASSERT_TRUE(driver.next());
        ASSERT_EQ(sheet.GetActiveIndex(), 3) << driver.failure();
    }
    // Until the wizard ends, at most a minute: a run that goes on waits for Next and fails the test instead.
    void wait_for_wizard_end() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        driver.wait_until([&] { return sheet.IsEnded() || std::chrono::steady_clock::now() > deadline; });
    }
    // The notch nearest the X axis's resonance lies within one table step of it.
    void expect_notch_at_the_resonance() {
        int nearest = 100000;
        for (const NotchFilter& f : kNotchFilters) {
            const int hz = servo(f.pszFrequencyParam);
            if (hz != 0 && std::abs(hz - kResonanceHz) < std::abs(nearest - kResonanceHz)) nearest = hz;
        }
        const NotchLookup step = LookupNotchTable(kResonanceHz, 1);
        EXPECT_GE(nearest, step.nPrevious);
        EXPECT_LE(nearest, step.nNext);
    }
    void wait_for_run_end() {
        driver.wait_until([this] { return sheet.m_Page03.IsRunning() == 0 || sheet.IsEnded(); });
    }

    CPluginFrame frame;
    CMainSheet sheet{frame, framework::IDS_PLUGIN_NAME, nullptr, 0, nullptr, nullptr, nullptr};
    Driver driver;
};

TEST_F(SpeedGainWizard, TunesTheSelectedAxisAndShowsBeforeAndAfter) {
    open_to_axis_page();
    EXPECT_EQ(sheet.m_Page01.RowRecords(), std::vector<int>{0});
    start_run();
    EXPECT_EQ(saved("$1-X", "MSG"), text(IDS_SAVE_INTERRUPTED));
    const int vgn1Before = servo("VGN1");
    wait_for_run_end();
    ASSERT_FALSE(sheet.IsEnded()) << (driver.box_texts().empty() ? "" : driver.box_texts()[0]);
    EXPECT_TRUE(driver.enabled(ID_WIZNEXT));
    EXPECT_FALSE(driver.enabled(ID_WIZBACK));
    EXPECT_FALSE(driver.enabled(IDCANCEL));
    EXPECT_EQ(saved("$1-X", "MSG"), text(IDS_SAVE_COMPLETED));
    EXPECT_EQ(saved("$1-X", "SV005"), std::to_string(before[before.FindByName("VGN1")][0]));

    // The notch within one table step of the resonance; VGN1 within its limit (the axis's
    // level 0 is a short mode, whose first pass holds VGN1).
    expect_notch_at_the_resonance();
    int lower = 0, upper = 0;
    frame.m_Run.m_VelocityTuning.GetVgn1Limits(&lower, &upper);
    EXPECT_GE(servo("VGN1"), vgn1Before);
    EXPECT_LE(servo("VGN1"), upper);
    // The position loop is back; the amplitudes are kept for the velocity tuning.
    for (const char* name : {"FFC", "PGN1", "PGN2", "VQJC"}) {
        EXPECT_EQ(servo(name), before[before.FindByName(name)][0]) << name;
    }
    const std::string kvt = read_all(kvtif_testing::kvt_ini());
    for (const char* section : {"[MSignalAmplitude]", "[CurrentFB_PP]", "[VelocityFB_PP]"}) {
        EXPECT_NE(kvt.find(section), std::string::npos) << section;
    }
    // The axis page stored the selection as plain 1.
    EXPECT_NE(kvt.find("AxisState0=1"), std::string::npos);

    // Next: no further target, the result page shows what changed.
    ASSERT_TRUE(driver.next());
    ASSERT_EQ(sheet.GetActiveIndex(), 4);
    const CGridModel* grid = sheet.m_Page04.Controls().Grid(IDC_GRID);
    ASSERT_NE(grid, nullptr);
    std::vector<std::string> rows;
    for (int r = 1; r < grid->GetRowCount(); ++r) rows.push_back(grid->GetItemText(r, 1).GetString());
    for (const char* name : {"VGN1", "SSF2", "FHz1", "FHz2", "FHz4", "FHz5", "SSF6"}) {
        EXPECT_NE(std::find(rows.begin(), rows.end(), name), rows.end()) << name;
    }
    EXPECT_EQ(std::find(rows.begin(), rows.end(), "PGN1"), rows.end());

    // The after cells take values within the record's limits; one typed back to its before value loses the blue.
    int vgn1Row = 0;
    for (int r = 1; r < grid->GetRowCount(); ++r) {
        if (grid->GetItemText(r, 1) == "VGN1") vgn1Row = r;
    }
    ASSERT_GT(vgn1Row, 0);
    // The focus row's parameter is named beside the table, the first row's when the page opens.
    EXPECT_EQ(driver.utf8(IDC_PARAM_NAME), std::string(grid->GetItemText(1, 1).GetString()) + "\n");
    ASSERT_TRUE(driver.select_cell(IDC_GRID, vgn1Row, 3));
    EXPECT_EQ(driver.utf8(IDC_PARAM_NAME), "VGN1\n");
    const framework::CServoParam& vgn1Record = before[before.FindByName("VGN1")];
    const std::string tuned = grid->GetItemText(vgn1Row, 3).GetString();
    // A refused text, out of the limits or no whole number, is named by its
    // cell with the values the cell takes; the cell keeps the tuned value.
    const std::string range = "\n" + std::to_string(vgn1Record.m_nLimit1) + "～" +
                              std::to_string(vgn1Record.m_nLimit2) + "の値を設定してください。";
    for (const std::string& typed : {std::to_string(vgn1Record.m_nLimit2 + 1), std::string("abc"), std::string(),
                                     std::string("12x"), std::string("1.5")}) {
        EXPECT_FALSE(driver.edit_cell(IDC_GRID, vgn1Row, 3, typed)) << typed;
        EXPECT_EQ(driver.box_texts().back(),
                  text(framework::IDS_INVALID_INPUT) + "\n$1-X軸 調整後 VGN1: " + typed + range);
        EXPECT_EQ(grid->GetItemText(vgn1Row, 3).GetString(), tuned) << typed;
    }
    EXPECT_EQ(driver.box_texts().size(), 5u) << "one box a refusal, no other";
    // Also where 0 is a value the cell takes (a notch switched off): a slip is no 0.
    int fhz1Row = 0;
    for (int r = 1; r < grid->GetRowCount(); ++r) {
        if (grid->GetItemText(r, 1) == "FHz1") fhz1Row = r;
    }
    ASSERT_GT(fhz1Row, 0);
    ASSERT_LE(before[before.FindByName("FHz1")].m_nLimit1, 0);
    const std::string notch = grid->GetItemText(fhz1Row, 3).GetString();
    EXPECT_FALSE(driver.edit_cell(IDC_GRID, fhz1Row, 3, "abc"));
    EXPECT_EQ(grid->GetItemText(fhz1Row, 3).GetString(), notch);
    EXPECT_NE(driver.box_texts().back().find("$1-X軸 調整後 FHz1: abc"), std::string::npos);
    EXPECT_FALSE(driver.edit_cell(IDC_GRID, vgn1Row, 2, "100")) << "the before column is read-only";
    ASSERT_TRUE(driver.edit_cell(IDC_GRID, vgn1Row, 3, grid->GetItemText(vgn1Row, 2).GetString()));
    EXPECT_EQ(grid->GetItemFgColour(vgn1Row, 3), CLR_DEFAULT);
    const int applied = vgn1Before + 7;
    ASSERT_TRUE(driver.edit_cell(IDC_GRID, vgn1Row, 3, std::to_string(applied)));
    EXPECT_EQ(grid->GetItemFgColour(vgn1Row, 3), RGB(0, 0, 255));
    EXPECT_TRUE(driver.enabled(IDC_APPLY));
    driver.answer(IDOK);
    ASSERT_TRUE(driver.click(IDC_APPLY));
    EXPECT_EQ(servo("VGN1"), applied);
    EXPECT_EQ(sheet.m_Page04.IsChanged(), 0);
    EXPECT_FALSE(driver.enabled(IDC_APPLY));
    EXPECT_FALSE(std::ifstream(SaveFilePath().GetString()).good());

    // Restore puts every parameter back and the working file goes.
    driver.answer(IDOK);
    ASSERT_TRUE(driver.click(IDC_RESTORE));
    EXPECT_EQ(changed_parameters(), "");
    EXPECT_FALSE(std::ifstream(SaveFilePath().GetString()).good());

    // Closing with an edit not applied asks; Cancel keeps the page.
    ASSERT_TRUE(driver.edit_cell(IDC_GRID, vgn1Row, 3, std::to_string(applied)));
    const std::size_t shown = driver.box_texts().size();
    driver.answer(IDCANCEL);
    ASSERT_TRUE(driver.cancel());
    ASSERT_EQ(driver.box_texts().size(), shown + 1);
    EXPECT_EQ(driver.box_texts().back(), text(framework::IDS_END_WITHOUT_APPLY));
    EXPECT_FALSE(sheet.IsEnded());
    EXPECT_EQ(servo("VGN1"), vgn1Before);
}

// Two selected axes: the working file and the standard parameters are written
// once, before the first; each axis gets its own section, and the result page
// one pair of columns per axis.
TEST_F(SpeedGainWizard, TunesTwoAxesOneAfterTheOther) {
    WritePrivateProfileString("SpeedGain_Axis", "AxisState1", "1", kvtif_testing::kvt_ini().c_str());
    open_to_axis_page();
    EXPECT_EQ(sheet.m_Page01.RowRecords(), (std::vector<int>{0, 1}));
    start_run();
    EXPECT_EQ(saved("$1-Y", "MSG"), text(IDS_SAVE_NOT_RUN));
    wait_for_run_end();
    ASSERT_FALSE(sheet.IsEnded()) << (driver.box_texts().empty() ? "" : driver.box_texts()[0]);
    std::vector<int> tunedX;
    for (const char* name : {"VGN1", "FHz1", "FHz2", "SSF2"}) tunedX.push_back(servo(name, 0));

    ASSERT_TRUE(driver.next());
    ASSERT_EQ(sheet.GetActiveIndex(), 3);
    EXPECT_EQ(driver.utf8(IDC_AXIS_CAPTION), "$1-Y軸");
    EXPECT_EQ(saved("$1-Y", "MSG"), text(IDS_SAVE_INTERRUPTED));
    EXPECT_EQ(saved("$1-X", "MSG"), text(IDS_SAVE_COMPLETED)) << "the working file is written once";
    std::vector<int> nowX;
    for (const char* name : {"VGN1", "FHz1", "FHz2", "SSF2"}) nowX.push_back(servo(name, 0));
    EXPECT_EQ(nowX, tunedX) << "the standard parameters are set once";
    wait_for_run_end();
    ASSERT_FALSE(sheet.IsEnded()) << (driver.box_texts().empty() ? "" : driver.box_texts()[0]);
    EXPECT_EQ(saved("$1-Y", "MSG"), text(IDS_SAVE_COMPLETED));
    EXPECT_EQ(saved("$1-Y", "Axis"), "1");

    ASSERT_TRUE(driver.next());
    ASSERT_EQ(sheet.GetActiveIndex(), 4);
    const CGridModel* grid = sheet.m_Page04.Controls().Grid(IDC_GRID);
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->GetColumnCount(), 6);
    EXPECT_EQ(platform::codec::to_utf8(grid->GetItemText(0, 4).GetString()).rfind("$1-Y軸", 0), 0u);
}

// An axis that cannot be prepared (its first servo-parameter read times out)
// is neither excited nor stored: the wizard says so and stays on the page
// whose Next prepares it, on its first start as on a later one in the same
// plug-in load, whose procedures still hold the settings of the axis
// prepared before.
struct UnpreparedCase {
    const char* name;
    bool earlierRun;    // a run was prepared for X and ended by a wrong mode before
    bool standardPage;  // Next on the standard-parameter page prepares it
};

class SpeedGainUnprepared : public SpeedGainWizard, public ::testing::WithParamInterface<UnpreparedCase> {};

TEST_P(SpeedGainUnprepared, StaysOnItsPageWithNothingExcitedOrStored) {
    // Opened first when the case asks for it; destroyed by the driver when the second opens.
    CMainSheet earlier{frame, framework::IDS_PLUGIN_NAME, nullptr, 0, nullptr, nullptr, nullptr};
    if (GetParam().earlierRun) {
        ASSERT_TRUE(earlier.Prepare());
        ASSERT_TRUE(driver.open(earlier));
        driver.wait_until([&] { return earlier.GetActiveIndex() == 1 || driver.ended(); });
        ASSERT_EQ(earlier.GetActiveIndex(), 1) << driver.failure();
        nc.set_mode(1, sim::kModeMdi);
        ASSERT_TRUE(driver.next());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        driver.wait_until([&] { return earlier.IsEnded() || std::chrono::steady_clock::now() > deadline; });
        ASSERT_TRUE(earlier.IsEnded());
        nc.set_mode(1, sim::kModeMem);
        driver.pump();
        ASSERT_EQ(frame.m_Run.m_MsigTuning.m_nMinAmplitude, kDefaultMinAmplitude) << "X was prepared";
    }
    const std::size_t shownBefore = driver.box_texts().size();
    const int page = GetParam().standardPage ? 2 : 1;
    if (GetParam().standardPage) {
        WritePrivateProfileString("SpeedGain_Adjust", "EditAllAxisParameter", "1", kvtif_testing::kvt_ini().c_str());
    }
    open_to_axis_page();
    if (GetParam().standardPage) {
        ASSERT_TRUE(driver.next());
        ASSERT_EQ(sheet.GetActiveIndex(), 2);
        clock.advance(std::chrono::milliseconds(150));  // past the page's guard against a hasty Next
    }
    const long long runs = nc.runs_started(1);

    nc.inject(sim::Fault{sim::Fault::Kind::time_out, nc_item::kServoParameter, sim::kTimeOut, 1});
    ASSERT_TRUE(driver.next());
    wait_for_run_end();
    nc.clear_faults();

    EXPECT_EQ(sheet.GetActiveIndex(), page);
    EXPECT_FALSE(sheet.IsEnded());
    CString notPrepared;
    notPrepared.Format(framework::LoadText(IDS_TARGET_NOT_PREPARED).GetString(), "$1-X");
    const std::vector<std::string> all = driver.box_texts();
    const std::vector<std::string> boxes(all.begin() + static_cast<long>(shownBefore), all.end());
    EXPECT_EQ(boxes, std::vector<std::string>{platform::codec::to_utf8(notPrepared.GetString())});
    EXPECT_EQ(nc.runs_started(1), runs) << "the axis was excited";
    // No amplitude was stored for the velocity-loop tuning or for BodeScan.
    const std::string kvt = read_all(kvtif_testing::kvt_ini());
    for (const char* section : {"[MSignalAmplitude]", "[CurrentFB_PP]", "[VelocityFB_PP]"}) {
        EXPECT_EQ(kvt.find(section), std::string::npos) << section;
    }
    EXPECT_EQ(changed_parameters(), "");
    EXPECT_FALSE(std::ifstream(SaveFilePath().GetString()).good()) << "the working file belongs to a run";
}

INSTANTIATE_TEST_SUITE_P(Starts, SpeedGainUnprepared,
                         ::testing::Values(UnpreparedCase{"FirstStart", false, false},
                                           UnpreparedCase{"AfterAnEarlierRun", true, false},
                                           UnpreparedCase{"FromTheStandardPage", false, true}),
                         [](const ::testing::TestParamInfo<UnpreparedCase>& info) {
                             return std::string(info.param.name);
                         });

// The standard-parameter page: each row takes its own digits within its range,
// Next is held for a moment after the page shows, and the run starts from the
// values the page holds.
TEST_F(SpeedGainWizard, TheStandardPageTakesValidEditsAndTheRunStartsFromThem) {
    WritePrivateProfileString("SpeedGain_Adjust", "EditAllAxisParameter", "1", kvtif_testing::kvt_ini().c_str());
    open_to_axis_page();
    ASSERT_TRUE(driver.next());
    ASSERT_EQ(sheet.GetActiveIndex(), 2);
    const CGridModel* grid = sheet.m_Page02.Controls().Grid(IDC_GRID);
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->GetColumnCount(), 2);
    EXPECT_STREQ(grid->GetItemText(0, 1).GetString(), "$1-X");
    struct Edit {
        int row;
        const char* text;
        bool accepted;
    };
    const Edit edits[] = {{2, "1000", false}, {2, "0", false},    {2, "", false},    {2, "12a", false},
                          {3, "0x11", false}, {3, "11", true},    {4, "4501", false}, {4, "-1", false},
                          {4, "0", true},     {6, "ffff", true},  {6, "0011", true}, {2, "200", true}};
    for (const Edit& e : edits) {
        const std::string old = grid->GetItemText(e.row, 1).GetString();
        const std::size_t beeps = driver.responder().beeps().size();
        EXPECT_EQ(driver.edit_cell(IDC_GRID, e.row, 1, e.text), e.accepted) << e.row << " " << e.text;
        EXPECT_EQ(driver.responder().beeps().size(), beeps + (e.accepted ? 0 : 1)) << "a refused edit beeps: " << e.text;
        EXPECT_EQ(grid->GetItemText(e.row, 1).GetString(), e.accepted ? std::string(e.text) : old) << e.text;
        if (e.accepted) {
            EXPECT_EQ(grid->GetItemFgColour(e.row, 1), RGB(255, 0, 0)) << e.text;
        }
    }
    EXPECT_EQ(sheet.m_Page02.IsEdited(), 1);
    EXPECT_TRUE(driver.next());
    EXPECT_EQ(sheet.GetActiveIndex(), 2) << "Next right after the page showed";
    clock.advance(std::chrono::milliseconds(150));
    ASSERT_TRUE(driver.next());
    ASSERT_EQ(sheet.GetActiveIndex(), 3);
    // Written before the worker starts; the velocity tuning comes after the amplitude search.
    EXPECT_EQ(servo("VGN1"), 200);
    EXPECT_EQ(servo("SSF2"), 0x11);
    EXPECT_EQ(servo("SSF6"), 0x11);
    wait_for_run_end();
}

// A fault while one of the velocity-loop tuning's measurements samples.
struct Fault {
    const char* name;
    void (*inject)(sim::Nc& nc);
    int measurement;  // 1-based
};

class SpeedGainWizardFault : public SpeedGainWizard, public ::testing::WithParamInterface<Fault> {};

int g_polls = 0;
int g_measurements = 0;
std::vector<int> g_lastSettings;
Fault g_fault{};
const CVelocityLoopTuning* g_tuning = nullptr;
sim::Nc* g_nc = nullptr;
// The engine's cancel callback counts its polls; band 0 samples for less
// than a poll period, so the second poll falls into band 1's sampling. A
// measurement is taken only after VGN1 or a filter changed, so a new set of
// values at a poll marks the next measurement.
constexpr int kPollWhileSampling = 2;
int count_polls() {
    std::vector<int> settings{g_tuning->m_nVgn1, g_tuning->m_anDepthParam[0], g_tuning->m_anDepthParam[1]};
    settings.insert(settings.end(), std::begin(g_tuning->m_anFilterHz), std::end(g_tuning->m_anFilterHz));
    settings.insert(settings.end(), std::begin(g_tuning->m_anFilterDepth), std::end(g_tuning->m_anFilterDepth));
    if (g_measurements == 0 || settings != g_lastSettings) {
        ++g_measurements;
        g_polls = 0;
        g_lastSettings = settings;
    }
    if (++g_polls == kPollWhileSampling && g_measurements == g_fault.measurement && g_fault.inject != nullptr) {
        g_fault.inject(*g_nc);
    }
    return 0;
}

// The fault met in a measurement of the run through the engine's cancel callback.
void arm_measurement_fault(const Fault& fault, sim::Nc& nc, CVelocityLoopTuning& tuning) {
    g_polls = 0;
    g_measurements = 0;
    g_fault = fault;
    g_nc = &nc;
    g_tuning = &tuning;
    tuning.m_FreqRsps.SetCancelCallback(&count_polls);
}

TEST_P(SpeedGainWizardFault, EndsWithOneBoxAndEveryParameterAsBefore) {
    arm_measurement_fault(GetParam(), nc, frame.m_Run.m_VelocityTuning);
    open_to_axis_page();
    start_run();
    wait_for_run_end();
    nc.set_emergency_stop(false);
    nc.clear_faults();
    EXPECT_GE(g_measurements, g_fault.measurement);
    EXPECT_TRUE(sheet.IsEnded());
    EXPECT_EQ(sheet.GetResult(), 2);
    EXPECT_EQ(driver.boxes().size(), 1u);
    EXPECT_EQ(changed_parameters(), "");
    EXPECT_FALSE(std::ifstream(SaveFilePath().GetString()).good());
}

INSTANTIATE_TEST_SUITE_P(Faults, SpeedGainWizardFault,
                         ::testing::Values(Fault{"Reset", [](sim::Nc& nc) { nc.reset(); }, 1},
                                           Fault{"EmergencyStop", [](sim::Nc& nc) { nc.set_emergency_stop(true); }, 1},
                                           Fault{"ResetInTheThirdMeasurement", [](sim::Nc& nc) { nc.reset(); }, 3}),
                         [](const ::testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

// Runs that meet ncsim itself killed (SIGKILL) the moment it holds the fixed
// position loop's gain, or the putting back of it, with the NC back two
// seconds of the clock later or never.
class SpeedGainKilledNc : public SpeedGainWizard, public ::testing::WithParamInterface<framework_testing::KillCase> {};

TEST_P(SpeedGainKilledNc, EveryParameterStandsAsBeforeOrTheBoxTellsWhatTheNcKept) {
    const framework_testing::KillCase c = GetParam();
    framework_testing::NcsimOutage ncsim(clock, "speedgain-killed");
    ASSERT_TRUE(ncsim.Start());
    const std::string start = ncsim.Snapshot();
    const auto names = speedgain_test::NamesBeforeTheWizard(nc);
    ncsim.AnswerTheBoxesOf(driver);
    const auto gainX = framework_testing::NcItem::Servo(1, sim::sv::PGN1);
    ncsim.KillAt(framework_testing::KillsOf(c, gainX, before[before.FindByName("PGN1")][0]), c.back);
    open_to_axis_page();
    ASSERT_TRUE(driver.next());
    wait_for_wizard_end();
    EXPECT_TRUE(sheet.IsEnded()) << driver.utf8(IDC_STATUS);
    framework_testing::ExpectKillOutcome(c, ncsim, driver.box_texts(), start, names);
}

INSTANTIATE_TEST_SUITE_P(Kills, SpeedGainKilledNc, ::testing::ValuesIn(framework_testing::EveryKillCase()),
                         framework_testing::KillCaseName);

}  // namespace

// From the third velocity measurement on, the NC refuses every write of a
// notch frequency the run has set, and then resets: the run fails, and
// putting that frequency back fails as well.
const char* g_refused = nullptr;
void refuse_a_set_notch_then_reset(sim::Nc& nc) {
    for (int k = 0; k < kFilterCount && g_refused == nullptr; ++k) {
        if (g_tuning->m_anFilterHz[k] == 0) continue;
        g_refused = kNotchFilters[k].pszFrequencyParam;
        nc.inject(sim::ParameterFault{g_refused, static_cast<std::int32_t>(0x82010006u), 1, -1, 0});
        nc.reset();
    }
}

// An NC alarm left standing by the operator's MDI run (not cleared with
// reset) stops the excitation at once: the error names it, and every
// parameter is put back.
TEST_F(SpeedGainWizard, AnNcAlarmThatStopsTheRunIsNamedInTheError) {
    nc.set_mode(1, sim::kModeMdi);
    ASSERT_EQ(nc.put_file("M01:\\PRG\\MDI\\MDI.PRG", "G91G01X1.F0.\r\nM30\r\n%"), 0);
    nc.press_cycle_start(1);
    for (int i = 0; i < 100 && nc.alarm(1).empty(); ++i) nc.advance(sim::kTicksPerSecond / 100);
    ASSERT_FALSE(nc.alarm(1).empty());
    nc.set_mode(1, sim::kModeMem);
    const std::string start = parameter_snapshot();
    open_to_axis_page();
    start_run();
    wait_for_wizard_end();
    ASSERT_TRUE(sheet.IsEnded()) << driver.utf8(IDC_STATUS);
    const std::vector<std::string> boxes = driver.box_texts();
    ASSERT_FALSE(boxes.empty());
    const std::string named = "\n運転がNCのｱﾗｰﾑで停止しました｡\n" + nc.alarm(1) + "\n(";
    EXPECT_NE(boxes[0].find(text(framework::IDS_TUNING_ERROR) + named), std::string::npos) << boxes[0];
    EXPECT_EQ(parameter_snapshot(), start);
}

TEST_F(SpeedGainWizard, ARefusalThatOutlastsTheRunKeepsTheWorkingFileAndSaysSo) {
    g_refused = nullptr;
    arm_measurement_fault(Fault{"RefusedRestore", &refuse_a_set_notch_then_reset, 3}, nc, frame.m_Run.m_VelocityTuning);
    open_to_axis_page();
    start_run();
    wait_for_wizard_end();
    ASSERT_TRUE(sheet.IsEnded()) << driver.utf8(IDC_STATUS);
    ASSERT_NE(g_refused, nullptr) << "no notch was set by the third measurement";
    const int left = servo(g_refused);
    nc.clear_faults();
    EXPECT_EQ(sheet.GetResult(), 2);
    EXPECT_NE(left, before[before.FindByName(g_refused)][0]);
    EXPECT_NE(changed_parameters().find(std::string(g_refused) + " "), std::string::npos);
    // The run's error, then that the parameters were not put back, then which
    // of them stands where; no box says they were.
    const std::vector<std::string> boxes = driver.box_texts();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_NE(boxes[2].find(std::string("$1-X  ") + g_refused + "  " + std::to_string(left) + " -> " +
                            std::to_string(before[before.FindByName(g_refused)][0])),
              std::string::npos)
        << boxes[2];
    EXPECT_NE(boxes[0].find(text(framework::IDS_TUNING_ERROR)), std::string::npos) << boxes[0];
    EXPECT_EQ(boxes[1], text(IDS_NOT_RESTORED));
    EXPECT_EQ(driver.boxes()[1].style & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(driver.utf8(IDC_STATUS), text(IDS_NOT_RESTORED));
    // The working file keeps the values from before and says the run was broken off.
    EXPECT_EQ(saved("$1-X", "MSG"), text(IDS_SAVE_INTERRUPTED));
    EXPECT_EQ(saved("$1-X", "SV005"), std::to_string(before[before.FindByName("VGN1")][0]));
    EXPECT_EQ(saved("$1-X", "SV038"), std::to_string(before[before.FindByName("FHz1")][0]));
}

// The NC's disk fills up in the second velocity measurement (the NC then
// refuses every write that changes a value, as it cannot keep it) and the
// NC is reset: the restore's box lists what stays and says in words that the
// NC could not keep the values, rather than leaving the user a bare code.
void fill_the_ncs_disk_then_reset(sim::Nc& nc) {
    nc.set_state_keeper([] { return false; });
    nc.reset();
}

TEST_F(SpeedGainWizard, ARestoreTheNcCannotKeepForAFullDiskSaysSoInWords) {
    arm_measurement_fault(Fault{"DiskFull", &fill_the_ncs_disk_then_reset, 2}, nc, frame.m_Run.m_VelocityTuning);
    open_to_axis_page();
    start_run();
    wait_for_wizard_end();
    ASSERT_TRUE(sheet.IsEnded()) << driver.utf8(IDC_STATUS);
    nc.set_state_keeper({});
    std::string report, told;
    for (const std::string& box : driver.box_texts()) {
        told += "[" + box + "] ";
        if (box.find(framework_testing::kNotRestoredText) != std::string::npos) report = box;
    }
    const std::string pgn1 = std::to_string(before[before.FindByName("PGN1")][0]);
    EXPECT_TRUE(framework_testing::NamesLeftOver(driver.box_texts(), "$1-X", "PGN1", "15", pgn1)) << told;
    EXPECT_NE(report.find("\n" + text(framework::IDS_NC_COULD_NOT_SAVE) + "\n"), std::string::npos) << told;
    EXPECT_EQ(framework_testing::BoxesWith(driver.box_texts(), framework_testing::kNotRestoredText), 1) << told;
}

// The host's disk is full where the library copies the NC's sampled data:
// the run fails at its first fetch with the fetch's code, and the error box
// says after that code in words that the host's disk is full, rather than
// leaving the user a bare code. Every parameter is put back.
TEST_F(SpeedGainWizard, AFetchThatFindsTheHostsDiskFullSaysSoInWords) {
    const std::filesystem::path disk = std::filesystem::path(kvtif_testing::scratch()) / "full-disk";
    simtest::SmallFileSystem small(disk);
    if (!small.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs at " << disk << ": " << small.why();
    ASSERT_TRUE(small.fill(disk / "filler"));
    const char* temp = std::getenv("TMPDIR");
    const std::string tempBefore = temp != nullptr ? temp : "";
    open_to_axis_page();
    ::setenv("TMPDIR", disk.c_str(), 1);
    start_run();
    wait_for_wizard_end();
    if (tempBefore.empty()) {
        ::unsetenv("TMPDIR");
    } else {
        ::setenv("TMPDIR", tempBefore.c_str(), 1);
    }
    ASSERT_TRUE(sheet.IsEnded()) << driver.utf8(IDC_STATUS);
    std::string told;
    int named = 0;
    for (const std::string& box : driver.box_texts()) {
        told += "[" + box + "] ";
        // The amplitude search's fetch code or the velocity measurement's, then the words.
        for (const char* code : {"(00010403)", "(00010102)"}) {
            if (box.find(code + ("\n" + text(framework::IDS_HOST_DISK_FULL))) != std::string::npos) ++named;
        }
    }
    EXPECT_EQ(named, 1) << told;
    // Another excitation level would not help a full disk.
    EXPECT_EQ(told.find(text(IDS_CHANGE_LEVEL_HINT)), std::string::npos) << told;
    EXPECT_EQ(changed_parameters(), "");
}

// The velocity-loop measurement's output stays below the accepted amplitude
// (0x10002): its own message with the code, every parameter put back, then the
// hint to try another excitation level.
TEST_F(SpeedGainWizard, AnOutputTooSmallShowsItsMessageAndTheHintToChangeTheLevel) {
    WritePrivateProfileString("MsigGain", "BorderValue", "1000", kvtif_testing::kvt_ini().c_str());
    open_to_axis_page();
    start_run();
    wait_for_wizard_end();
    ASSERT_TRUE(sheet.IsEnded());
    EXPECT_EQ(sheet.GetResult(), 2);
    EXPECT_EQ(driver.box_texts(), (std::vector<std::string>{"\n" + text(IDS_FEEDBACK_ERROR) + "(00010002)",
                                                            text(IDS_CHANGE_LEVEL_HINT)}));
    ASSERT_EQ(driver.boxes().size(), 2u);
    EXPECT_EQ(driver.boxes()[0].style & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(driver.boxes()[1].style & MB_ICONMASK, static_cast<UINT>(MB_ICONINFORMATION));
    EXPECT_EQ(driver.utf8(IDC_STATUS), text(framework::IDS_TUNING_FAILED));
    EXPECT_EQ(changed_parameters(), "");
    EXPECT_FALSE(std::ifstream(SaveFilePath().GetString()).good());
}

// The part system leaves memory mode before the run or while it samples.
struct WrongMode {
    const char* name;
    int measurement;  // the velocity measurement during which the mode changes; 0: before the run
};

class SpeedGainWizardWrongMode : public SpeedGainWizard, public ::testing::WithParamInterface<WrongMode> {};

TEST_P(SpeedGainWizardWrongMode, EndsWithOneBoxTheLateResultIgnoredAndEveryParameterAsBefore) {
    arm_measurement_fault(Fault{"Mdi", [](sim::Nc& nc) { nc.set_mode(1, sim::kModeMdi); }, GetParam().measurement}, nc,
                          frame.m_Run.m_VelocityTuning);
    open_to_axis_page();
    if (GetParam().measurement == 0) nc.set_mode(1, sim::kModeMdi);
    start_run();
    wait_for_wizard_end();
    ASSERT_TRUE(sheet.IsEnded()) << driver.utf8(IDC_STATUS);
    // Whatever the cancelled worker posts after the wizard has ended changes nothing.
    driver.pump();
    nc.set_mode(1, sim::kModeMem);
    EXPECT_EQ(sheet.m_Page03.IsRunning(), 0);
    EXPECT_GE(g_measurements, GetParam().measurement);
    EXPECT_EQ(sheet.GetResult(), -1);
    CString memoryMode;
    memoryMode.Format(framework::LoadText(framework::IDS_SET_MEMORY_MODE).GetString(), 1);
    EXPECT_EQ(driver.box_texts(), std::vector<std::string>{platform::codec::to_utf8(memoryMode.GetString())});
    EXPECT_EQ(driver.boxes()[0].style & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(changed_parameters(), "");
    EXPECT_FALSE(std::ifstream(SaveFilePath().GetString()).good());
}

INSTANTIATE_TEST_SUITE_P(Modes, SpeedGainWizardWrongMode,
                         ::testing::Values(WrongMode{"BeforeTheRun", 0}, WrongMode{"DuringTheSecondMeasurement", 2}),
                         [](const ::testing::TestParamInfo<WrongMode>& info) { return std::string(info.param.name); });

// The start page's checks of what the NC allows, on machines that differ in
// the tuning switch, the sampling output and the tuning-function bit.
struct StartCase {
    const char* name;
    int functionSupport;  // bit 0: the NC reports the tuning functions itself
    const char* kvt;
    const char* aux08;
    UINT box;             // 0: no box, the wizard reaches the axis page
    bool kvtUnreadable = false;  // every read of the tuning switch fails
};

sim::MachineSpec start_machine(const StartCase& c) {
    sim::MachineSpec spec = kvtif_testing::machine();
    spec.function_support = c.functionSupport;
    spec.systems[0].params["KVT"].value = c.kvt;
    spec.systems[0].params["AUX08"].value = c.aux08;
    return spec;
}

class SpeedGainStart : public SpeedGainWizard, public ::testing::WithParamInterface<StartCase> {
protected:
    SpeedGainStart() : SpeedGainWizard(start_machine(GetParam())) {}
};

TEST_P(SpeedGainStart, ShowsWhatTheNcMustAllowAndEndsOrMovesOn) {
    if (GetParam().kvtUnreadable) make_tuning_switch_unreadable();
    ASSERT_TRUE(sheet.Prepare());
    ASSERT_TRUE(driver.open(sheet));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    driver.wait_until([&] {
        return sheet.GetActiveIndex() == 1 || sheet.IsEnded() || std::chrono::steady_clock::now() > deadline;
    });
    if (GetParam().box == 0) {
        EXPECT_EQ(sheet.GetActiveIndex(), 1);
        EXPECT_TRUE(driver.box_texts().empty());
        return;
    }
    ASSERT_TRUE(sheet.IsEnded());
    EXPECT_EQ(sheet.GetResult(), -1);
    EXPECT_EQ(driver.box_texts(), std::vector<std::string>{text(GetParam().box)});
    EXPECT_EQ(changed_parameters(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Nc, SpeedGainStart,
    ::testing::Values(StartCase{"TuningSwitchOff", 1, "0", "1", framework::IDS_ENABLE_TUNING},
                      StartCase{"TuningSwitchOffWithoutTheFunctionBit", 0, "0", "1", framework::IDS_ENABLE_TUNING},
                      StartCase{"SamplingOutputOffWithoutTheFunctionBit", 0, "1", "0",
                                framework::IDS_ENABLE_SAMPLED_OUTPUT},
                      // With the function bit the NC's own report stands: the sampling output is not asked.
                      StartCase{"SamplingOutputOffWithTheFunctionBit", 1, "1", "0", 0},
                      StartCase{"BothOnWithoutTheFunctionBit", 0, "1", "1", 0},
                      // A tuning switch that cannot be read holds nothing against the NC: the
                      // sampling output is not asked either.
                      StartCase{"TuningSwitchUnreadableWithoutTheFunctionBit", 0, "1", "0", 0, true}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// A part system out of memory mode at the start: the start page says so and
// moves on to the axis page all the same.
TEST_F(SpeedGainWizard, TheStartPageNamesAPartSystemOutOfMemoryModeAndMovesOn) {
    nc.set_mode(1, sim::kModeMdi);
    open_to_axis_page();
    CString memoryMode;
    memoryMode.Format(framework::LoadText(framework::IDS_SET_MEMORY_MODE).GetString(), 1);
    EXPECT_EQ(driver.box_texts(), std::vector<std::string>{platform::codec::to_utf8(memoryMode.GetString())});
    // Back to the start page and on again: no second start, only the mode check.
    ASSERT_TRUE(driver.back());
    ASSERT_EQ(sheet.GetActiveIndex(), 0);
    EXPECT_TRUE(driver.enabled(ID_WIZNEXT));
    nc.set_mode(1, sim::kModeMem);
    ASSERT_TRUE(driver.next());
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    EXPECT_EQ(driver.box_texts().size(), 1u);
}

// The add/change dialog on the axis page: the level list skips levels without
// a name and stores each entry's own level, a deleted row keeps its levels for
// the next add, and no registered level closes the dialog with 849.
TEST_F(SpeedGainWizard, TheAddDialogStoresEachLevelsOwnNumberAndADeletedAxisKeepsItsLevels) {
    const std::string kvt = kvtif_testing::kvt_ini();
    for (const auto& [key, value] : std::vector<std::pair<const char*, const char*>>{
             {"MinAmplitude.Total", "3"}, {"MinAmplitude1.Name", "Small"}, {"MinAmplitude1.Value", "80"},
             {"MinAmplitude2.Name", ""}, {"MinAmplitude2.Value", "100"}, {"MinAmplitude3.Name", "Large"},
             {"MinAmplitude3.Value", "120"}}) {
        WritePrivateProfileString("MsigGain", key, value, kvt.c_str());
    }
    open_to_axis_page();
    const auto select_info = [this] { return dynamic_cast<const CSelectInfoDlg*>(driver.top()); };
    std::vector<int> listed;
    driver.on_modal(IDD_SELECT_INFO, [&](Driver& d) {
        listed = select_info()->ListedLevels();
        EXPECT_EQ(d.utf8(IDC_AXIS_COMBO), "$1-Y");
        EXPECT_TRUE(d.select(IDC_LEVEL_COMBO, 1));
        EXPECT_TRUE(d.select(IDC_TUNING_COMBO, 5));
        EXPECT_TRUE(d.click(IDOK));
    });
    ASSERT_TRUE(driver.click(IDC_ADD));
    EXPECT_EQ(listed, (std::vector<int>{1, 3}));
    EXPECT_EQ(sheet.m_Page01.RowRecords(), (std::vector<int>{0, 1}));
    EXPECT_EQ(MsigLevel(frame.m_Targets[1]), 3);
    EXPECT_EQ(TuningLevel(frame.m_Targets[1]), 5);
    const CGridModel* grid = sheet.m_Page01.Controls().Grid(IDC_GRID);
    ASSERT_NE(grid, nullptr);
    EXPECT_STREQ(grid->GetItemText(2, 1).GetString(), "Large");
    EXPECT_EQ(grid->GetItemText(2, 2), framework::LoadText(122));

    // Deleted: only the selection goes; added again, the dialog starts from its levels.
    ASSERT_TRUE(driver.select_cell(IDC_GRID, 2, 1));
    ASSERT_TRUE(driver.click(IDC_DELETE));
    EXPECT_EQ(sheet.m_Page01.RowRecords(), std::vector<int>{0});
    driver.on_modal(IDD_SELECT_INFO, [&](Driver& d) {
        EXPECT_EQ(d.controls(IDC_LEVEL_COMBO).GetCurSel(IDC_LEVEL_COMBO), 1);
        EXPECT_EQ(d.controls(IDC_TUNING_COMBO).GetCurSel(IDC_TUNING_COMBO), 5);
        EXPECT_TRUE(d.cancel());
    });
    ASSERT_TRUE(driver.click(IDC_ADD));
    EXPECT_EQ(sheet.m_Page01.RowRecords(), std::vector<int>{0});

    // No level registered: the dialog says so and closes; nothing changes.
    WritePrivateProfileString("MsigGain", "MinAmplitude.Total", "0", kvt.c_str());
    driver.on_modal(IDD_SELECT_INFO, [this](Driver& d) {
        // The dialog tells it from a timer, once it shows.
        for (int i = 0; i < 100 && d.box_texts().empty(); ++i) {
            clock.advance(std::chrono::milliseconds(10));
            d.pump();
        }
    });
    ASSERT_TRUE(driver.click(IDC_ADD));
    EXPECT_EQ(driver.box_texts(), std::vector<std::string>{text(IDS_NO_LEVELS)});
    EXPECT_EQ(sheet.m_Page01.RowRecords(), std::vector<int>{0});
}

// A row whose level the table lacks (no MinAmplitude.Default: level 0) reads
// as the standard level in the grid; the change dialog starts on that entry,
// and OK without a choice keeps the row as it reads.
TEST_F(SpeedGainWizard, TheChangeDialogShowsTheLevelTheRowShows) {
    const std::string kvt = kvtif_testing::kvt_ini();
    const std::string standard = text(kStandardLevelName);
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"MinAmplitude.Total", "3"}, {"MinAmplitude1.Name", "Small"}, {"MinAmplitude1.Value", "40"},
             {"MinAmplitude2.Name", standard}, {"MinAmplitude2.Value", "80"}, {"MinAmplitude3.Name", "Large"},
             {"MinAmplitude3.Value", "160"}}) {
        WritePrivateProfileString("MsigGain", key.c_str(), platform::codec::to_cp932(value).c_str(), kvt.c_str());
    }
    open_to_axis_page();
    ASSERT_EQ(MsigLevel(frame.m_Targets[0]), 0);
    const CGridModel* grid = sheet.m_Page01.Controls().Grid(IDC_GRID);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(platform::codec::to_utf8(grid->GetItemText(1, 1).GetString()), standard);
    std::string shown;
    driver.on_modal(IDD_SELECT_INFO, [&](Driver& d) {
        shown = d.utf8(IDC_LEVEL_COMBO);
        EXPECT_TRUE(d.click(IDOK));
    });
    ASSERT_TRUE(driver.select_cell(IDC_GRID, 1, 1));
    ASSERT_TRUE(driver.click(IDC_CHANGE));
    EXPECT_EQ(shown, standard);
    EXPECT_EQ(MsigLevel(frame.m_Targets[0]), 2);
    EXPECT_EQ(platform::codec::to_utf8(grid->GetItemText(1, 1).GetString()), standard);
}

// The tandem machine: the partner of a pair cannot be chosen.
class SpeedGainTandemWizard : public SpeedGainWizard {
protected:
    SpeedGainTandemWizard() : SpeedGainWizard(freqrsps_test::tandem_machine()) {}
};

TEST_F(SpeedGainTandemWizard, TheAddDialogRefusesTheTandemPartner) {
    open_to_axis_page();
    CString refused;
    refused.Format(framework::LoadText(framework::IDS_SYNCHRONOUS_AXIS).GetString(), "$1-V");
    driver.on_modal(IDD_SELECT_INFO, [&](Driver& d) {
        const int partner = d.controls(IDC_AXIS_COMBO).FindStringExact(IDC_AXIS_COMBO, -1, "$1-V");
        ASSERT_GE(partner, 0);
        EXPECT_TRUE(d.select(IDC_AXIS_COMBO, partner));
        EXPECT_TRUE(d.click(IDOK));
        EXPECT_FALSE(d.top()->IsEnded()) << "the dialog stays open";
        EXPECT_TRUE(d.cancel());
    });
    ASSERT_TRUE(driver.click(IDC_ADD));
    EXPECT_EQ(driver.box_texts(), std::vector<std::string>{platform::codec::to_utf8(refused.GetString())});
    EXPECT_EQ(sheet.m_Page01.RowRecords(), std::vector<int>{0});
}

// The KVT.ini that ships, its link and log sections replaced by the test's:
// the shipped excitation levels and tuning references tune the X axis.
class SpeedGainShippedSettings : public SpeedGainWizard {
protected:
    std::string settings() const override {
        std::istringstream shipped(read_all(std::string(AXIOTUNE_DIST_DIR) + "/KVT.ini"));
        std::string kept, line;
        bool keep = true;
        while (std::getline(shipped, line)) {
            if (line.rfind("[", 0) == 0) keep = line.rfind("[KezIoSetting]", 0) != 0 && line.rfind("[LogSetting]", 0) != 0;
            if (keep) kept += line + "\n";
        }
        return KvtifOnSimulatedNc::settings() + kept + "[SpeedGain_Axis]\r\nAxisState0=1\r\n";
    }
};

TEST_F(SpeedGainShippedSettings, TunesTheXAxisWithANotchAtItsResonanceAndRaisesVgn1) {
    open_to_axis_page();
    // Standard mode 1: the gain-increase phases run (the short modes hold VGN1 in their first pass).
    driver.on_modal(IDD_SELECT_INFO, [](Driver& d) {
        EXPECT_TRUE(d.select(IDC_TUNING_COMBO, 3));
        EXPECT_TRUE(d.click(IDOK));
    });
    ASSERT_TRUE(driver.select_cell(IDC_GRID, 1, 1));
    ASSERT_TRUE(driver.click(IDC_CHANGE));
    ASSERT_EQ(TuningLevel(frame.m_Targets[0]), 3);
    start_run();
    wait_for_run_end();
    ASSERT_FALSE(sheet.IsEnded()) << (driver.box_texts().empty() ? "" : driver.box_texts()[0]);
    // The X axis's gain reaches the upper limit of VGN1, where the tuning asks whether to go on there.
    for (const std::string& box : driver.box_texts()) EXPECT_EQ(box.rfind("VGN1が上限値に達しました。", 0), 0u) << box;
    EXPECT_EQ(saved("$1-X", "MSG"), text(IDS_SAVE_COMPLETED));
    expect_notch_at_the_resonance();
    int lower = 0, upper = 0;
    frame.m_Run.m_VelocityTuning.GetVgn1Limits(&lower, &upper);
    EXPECT_GT(servo("VGN1"), before[before.FindByName("VGN1")][0]);
    EXPECT_LE(servo("VGN1"), upper);
    for (const char* name : {"FFC", "PGN1", "PGN2", "VQJC"}) {
        EXPECT_EQ(servo(name), before[before.FindByName(name)][0]) << name;
    }
    // The amplitude search met the minimum amplitude of the level the dialog kept: the row's
    // standard level, which the dialog started on.
    ASSERT_EQ(MsigLevel(frame.m_Targets[0]), 2);
    const std::string kvt = kvtif_testing::kvt_ini();
    char amplitude[32] = {};
    GetPrivateProfileString("CurrentFB_PP", "Axis0", "0", amplitude, sizeof amplitude, kvt.c_str());
    EXPECT_GT(std::atoi(amplitude), static_cast<int>(GetPrivateProfileInt("MsigGain", "MinAmplitude2.Value", 0, kvt.c_str())));
}

// The machine with two part systems: the start page names the second when it
// is the one out of memory mode.
class SpeedGainTwoSystems : public SpeedGainWizard {
protected:
    static sim::MachineSpec two_systems() {
        sim::MachineSpec spec;
        std::string error;
        EXPECT_TRUE(sim::load_machine(std::string(AXIOTUNE_DIST_DIR) + "/machines/two_systems.ini", spec, error))
            << error;
        spec.auto_start_delay_ms = kvtif_testing::machine().auto_start_delay_ms;
        return spec;
    }
    SpeedGainTwoSystems() : SpeedGainWizard(two_systems()) {}
};

TEST_F(SpeedGainTwoSystems, TheStartPageNamesTheSecondPartSystemOutOfMemoryMode) {
    nc.set_mode(2, sim::kModeJog);
    open_to_axis_page();
    CString memoryMode;
    memoryMode.Format(framework::LoadText(framework::IDS_SET_MEMORY_MODE).GetString(), 2);
    EXPECT_EQ(driver.box_texts(), std::vector<std::string>{platform::codec::to_utf8(memoryMode.GetString())});
}

// Runs that meet the NC going away (the line cut, the NC started again) at
// one of the position loop's fault points, with the NC back
// while the box is open, after it was answered, or never. Once the NC is back
// every parameter stands as before the wizard; with an NC that never comes
// back the user is told exactly which do not.
class SpeedGainOutage : public SpeedGainWizard, public ::testing::WithParamInterface<framework_testing::OutageCase> {};

TEST_P(SpeedGainOutage, EveryParameterStandsAsBeforeOrTheUserIsToldWhichDoesNot) {
    using framework_testing::FaultPoint;
    const framework_testing::OutageCase c = GetParam();
    const std::string start = parameter_snapshot();
    const auto names = speedgain_test::NamesBeforeTheWizard(nc);
    framework_testing::NcOutage outage(nc, server, socket, c.outage);
    framework_testing::OutageAnswers answers(clock, outage, c.back);
    driver.responder().answer_with([&](const platform::message_box::Box& box) { return answers.Answer(box); });
    speedgain_test::ArmPositionLoopOutage(nc, outage, c.point, before);
    open_to_axis_page();
    ASSERT_TRUE(driver.next());
    wait_for_wizard_end();
    EXPECT_TRUE(sheet.IsEnded()) << driver.utf8(IDC_STATUS);
    const std::vector<std::string> boxes = driver.box_texts();
    std::string told;
    for (const std::string& b : boxes) told += "[" + b + "] ";
    ASSERT_FALSE(boxes.empty());
    // The NC is away when the run's error is shown (at a restore's fault
    // point it went at the run's own putting back of the position loop): the
    // error says that the parameters go back once it answers again.
    EXPECT_NE(boxes[0].find(text(framework::IDS_TUNING_ERROR_NC_GONE)), std::string::npos) << told;
    nc.clear_faults();
    framework_testing::ExpectOutageOutcome(c, boxes, start, [this] { return parameter_snapshot(); }, names, answers,
                                           outage, c.point != FaultPoint::BeforeFirstWrite);
    // The NC waited for and back: one line says the parameters went back;
    // given up: none says so.
    const int backLines = framework_testing::BoxesWith(boxes, kBackAndRestoredText);
    if (c.back == framework_testing::Comeback::AfterTheAnswer) {
        EXPECT_EQ(backLines, 1) << told;
    } else if (c.back == framework_testing::Comeback::Never) {
        EXPECT_EQ(backLines, 0) << told;
    }
}

// Behind the run's error, and while the putting back waits for the NC, the
// page shows what it waits for, and its Cancel is usable: pressed, the waiting ends there, without another
// question, and the box names what stays changed.
TEST_F(SpeedGainWizard, WhileTheRestoreWaitsForTheNcThePageSaysSoAndCancelEndsTheWaiting) {
    const std::string start = parameter_snapshot();
    const auto names = speedgain_test::NamesBeforeTheWizard(nc);
    framework_testing::NcOutage outage(nc, server, socket, framework_testing::Outage::LinkDown);
    speedgain_test::ArmPositionLoopOutage(nc, outage, framework_testing::FaultPoint::BetweenWrites, before);
    int questions = 0;
    std::string statusWhileWaiting, statusBehindTheError;
    bool cancelUsableWhileWaiting = false;
    driver.responder().answer_with([&](const platform::message_box::Box& box) {
        const std::string shown = platform::codec::to_utf8(box.text);
        if (shown.find("E011") != std::string::npos) statusBehindTheError = driver.utf8(IDC_STATUS);
        if (shown.find(framework_testing::kNcNotBackText) == std::string::npos)
            return platform::message_box::default_answer(box.style);
        if (++questions > 1) return IDCANCEL;
        statusWhileWaiting = driver.utf8(IDC_STATUS);
        cancelUsableWhileWaiting = driver.enabled(IDCANCEL);
        // Waiting on, then the page's Cancel, as a click on it sends it.
        PostMessage(sheet.GetSafeHwnd(), WM_COMMAND, IDCANCEL, 0);
        return IDRETRY;
    });
    open_to_axis_page();
    ASSERT_TRUE(driver.next());
    wait_for_wizard_end();
    EXPECT_TRUE(sheet.IsEnded());
    const std::vector<std::string> boxes = driver.box_texts();
    std::string told;
    for (const std::string& b : boxes) told += "[" + b + "] ";
    EXPECT_EQ(statusWhileWaiting, text(framework::IDS_WAITING_FOR_NC));
    // The error's box says the restore waits for the NC; so does the page behind it.
    EXPECT_EQ(statusBehindTheError, "NCから応答がありません｡\nNCとの通信が戻るのを待っています｡") << told;
    EXPECT_TRUE(cancelUsableWhileWaiting);
    EXPECT_EQ(questions, 1) << told;
    nc.clear_faults();
    EXPECT_FALSE(framework_testing::LeftOverLines(boxes).empty()) << told;
    EXPECT_TRUE(framework_testing::ToldExactly(
        boxes, framework_testing::ExpectedLeftOverLines(start, parameter_snapshot(), names)))
        << told;
    outage.ComeBack();
}

INSTANTIATE_TEST_SUITE_P(Outages, SpeedGainOutage, ::testing::ValuesIn(framework_testing::EveryOutageCase()),
                         framework_testing::OutageCaseName);

// Putting the run's parameters back: one the NC refuses for good is named,
// and those after it in the list still go back.
TEST_F(SpeedGainWizard, ARefusedWriteBackStillPutsTheLaterParametersBack) {
    open_to_axis_page();
    ASSERT_EQ(framework::Kvtif().ServoSetParameter(0, 0, "PGN1", 20), 0);
    ASSERT_EQ(framework::Kvtif().ServoSetParameter(0, 0, "VGN1", servo("VGN1") + 10), 0);
    nc.inject(sim::ParameterFault{"PGN1", static_cast<std::int32_t>(0x82010006u), 1, -1, 0});
    EXPECT_EQ(SetServoParameters(frame, 0, 0), 0);
    nc.clear_faults();
    EXPECT_EQ(servo("VGN1"), before[before.FindByName("VGN1")][0]);
    EXPECT_EQ(changed_parameters(), "PGN1 ");
}

// The line cut at the fixing's PGN1 write and the NC never back: the NC may
// have taken that write before the line went, so PGN1 counts as not put
// back although the value last seen is the one to put back; the report names
// it with that value marked as not confirmed.
TEST_F(SpeedGainWizard, AWriteLostWithTheLineIsNamedAsNotPutBackWhileTheNcStaysAway) {
    using framework_testing::kNotRestoredText;
    using framework_testing::kUnconfirmedText;
    ASSERT_EQ(before[before.FindByName("FFC")][0], 0) << "PGN1 is the fixing's first write";
    framework_testing::NcOutage outage(nc, server, socket, framework_testing::Outage::LinkDown);
    framework_testing::OutageAnswers answers(clock, outage, framework_testing::Comeback::Never);
    driver.responder().answer_with([&](const platform::message_box::Box& box) { return answers.Answer(box); });
    outage.GoAwayAtWriteOf("PGN1");
    open_to_axis_page();
    ASSERT_TRUE(driver.next());
    wait_for_wizard_end();
    ASSERT_TRUE(sheet.IsEnded()) << driver.utf8(IDC_STATUS);
    answers.Stop();
    const std::vector<std::string> boxes = driver.box_texts();
    std::string report;
    for (const std::string& box : boxes) {
        if (box.find(kNotRestoredText) != std::string::npos) report = box;
    }
    const std::string pgn1 = std::to_string(before[before.FindByName("PGN1")][0]);
    EXPECT_NE(report.find("\n$1-X  PGN1  " + pgn1 + kUnconfirmedText + " -> " + pgn1), std::string::npos) << report;
    EXPECT_GE(answers.WaitQuestions(), 1);
    outage.ComeBack();
}
