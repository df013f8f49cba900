// plugins/bodescan/tests/wizard_test.cpp
// The BodeScan wizard driven headless through the real NC interface library
// on the simulated NC: the excitation-level search and a measurement of the
// default machine's X axis shown in the plug-in's graphs, what the settings
// page refuses, the drive-type test of tandem pairs, and the runs that fail
// on the way, which must leave every parameter as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "graph/draw_graph.h"
#include "ncwire/codes.h"
#include "ncwire/nc_item_numbers.h"
#include "platform/codec.h"
#include "platform/profile.h"
#include "platform/uikit/driver.h"
#include "plugin_framework/servo_param.h"
#include "plugin_framework/strings.h"
#include "plugin_framework/tests/shown_pages.h"
#include "plugins/bodescan/frame.h"
#include "plugins/bodescan/strings.h"
#include "plugin_libs/bode_measurement/tests/tandem_machines.h"
#include "plugins/bodescan/wizard.h"
#include "plugin_libs/freq_response/nc_start_check.h"
#include "plugin_libs/freq_response/tandem.h"
#include "plugin_libs/freq_response/tests/wrapper_fixture.h"
#include "plugin_libs/velocity_loop/tests/position_loop_outage.h"
#include "plugin_framework/tests/ncsim_outage.h"

namespace {

using namespace bodescan;
using platform::uikit::Driver;

constexpr char kSettings[] =
    "[MsigGain]\r\nDeltaMSignalGain=10\r\nInitialMSignalGain=10\r\nCoefficientOfCurrentFB=0.5\r\n"
    "MaxJudgeCountOfCurrentFB=5\r\nMaxMeasureCount=20\r\nMinAmplitude.Total=2\r\n"
    "MinAmplitude1.Name=Small\r\nMinAmplitude1.Value=40\r\nMinAmplitude2.Name=Standard\r\n"
    "MinAmplitude2.Value=80\r\nBorderValue=0.2\r\n";
// A type text that names the drive version from which a tandem pair is measured.
constexpr char kTandemCapableModel[] = "KVNC1012M-S  F6";
// An emergency stop or reset this many servo periods into the excitation: inside band 0's sampling.
constexpr long kIntoSampling = 1000;
constexpr std::int32_t kRefused = static_cast<std::int32_t>(0x82010006u);

std::string text(UINT id) { return platform::codec::to_utf8(framework::LoadText(id).GetString()); }

std::string text_of(const CDrawGraph& graphs) {
    CTextInfo info;
    graphs.GetTextInfo(&info);
    CString all;
    info.GetOutputTextAll(all);
    return platform::codec::to_utf8(all.GetString());
}

sim::MachineSpec tandem_capable(sim::MachineSpec spec) {
    spec.model = kTandemCapableModel;
    return spec;
}

class BodeScanWizard : public freqrsps_test::WizardOnTheNc {
protected:
    explicit BodeScanWizard(sim::MachineSpec spec = kvtif_testing::machine()) : WizardOnTheNc(std::move(spec)) {}
    std::string settings() const override { return KvtifOnSimulatedNc::settings() + kSettings; }
    static std::string saved(const char* section, const char* key) {
        char value[256] = {};
        GetPrivateProfileString(section, key, "<missing>", value, sizeof value, kvtif_testing::kvt_ini().c_str());
        return value;
    }
    void open_to_settings_page() {
        ASSERT_TRUE(sheet.Prepare());
        ASSERT_TRUE(driver.open(sheet));
        driver.wait_until([this] { return sheet.GetActiveIndex() == 1 || driver.ended(); });
        ASSERT_EQ(sheet.GetActiveIndex(), 1) << driver.failure();
    }
    // The excitation-level dialog on the selected axis, run to its end with the level entry given.
    void search_level(int entry = 1) {
        driver.on_modal(IDD_SELECT_INFO, [entry](Driver& d) {
            ASSERT_TRUE(d.select(IDC_LEVEL_COMBO, entry)) << d.failure();
            CDialogLogic* dialog = d.top();
            ASSERT_TRUE(d.click(IDOK)) << d.failure();
            d.wait_until([dialog] { return dialog->IsEnded() != FALSE; });
        });
        ASSERT_TRUE(driver.click(IDC_LEVEL_BUTTON)) << driver.failure();
    }
    void select_axis(int serial) {
        ASSERT_TRUE(driver.select(IDC_AXIS_COMBO, serial)) << driver.failure();
    }
    // Next with an amount in % of the stall current; true when the progress
    // page took the measurement, which may have failed and ended the wizard
    // before Next returned.
    bool start_measurement(const char* amount) {
        EXPECT_TRUE(driver.set_text(IDC_AMOUNT, amount)) << driver.failure();
        shown.Clear();
        driver.next();
        return shown.Last() == 2;
    }
    void wait_for_run_end() {
        driver.wait_until([this] { return sheet.m_Page02.IsRunning() == 0 || sheet.IsEnded(); });
    }
    std::string boxes() const {
        std::string all;
        for (const std::string& b : driver.box_texts()) all += b + "|";
        return all;
    }

    CPluginFrame frame;
    CMainSheet sheet{frame, framework::IDS_PLUGIN_NAME, nullptr, 0, nullptr, nullptr, nullptr};
    framework_testing::ShownPages shown{sheet};
    Driver driver;
};

TEST_F(BodeScanWizard, MeasuresTheChosenAxisAndShowsItsBodeGraphsAndText) {
    open_to_settings_page();
    EXPECT_FALSE(driver.enabled(IDC_AMOUNT)) << "no excitation level measured yet";
    search_level();
    ASSERT_EQ(driver.modal_log(), std::vector<UINT>{IDD_SELECT_INFO});
    ASSERT_TRUE(driver.boxes().empty()) << boxes();
    // The level search's result is kept per axis for the next start.
    EXPECT_GT(std::stoi(saved("FreqRsps_MSigGain", "Axis0_MSignalAmplitude")), 0);
    EXPECT_GT(std::stod(saved("FreqRsps_MSigGain", "Axis0_VelocityFB_PP")), 0.0);
    EXPECT_GT(std::stoi(saved("FreqRsps_MSigGain", "Axis0_CurrentFB_PP")), 0);
    EXPECT_EQ(saved("FreqRsps", "LastAxis"), "0");
    EXPECT_TRUE(driver.enabled(IDC_AMOUNT));
    EXPECT_EQ(changed_parameters(), "") << "the search puts the position loop back";

    ASSERT_TRUE(start_measurement("20")) << boxes();
    EXPECT_EQ(driver.utf8(IDC_AXIS_CAPTION), "$1-X" + text(framework::IDS_AXIS_CAPTION).substr(2));
    wait_for_run_end();
    ASSERT_FALSE(sheet.IsEnded()) << boxes();
    EXPECT_EQ(sheet.m_Page02.IsFinished(), 1);
    EXPECT_EQ(driver.utf8(IDC_STATUS), text(framework::IDS_MEASUREMENT_DONE));
    EXPECT_EQ(saved("FreqRsps", "Axis0_MSignalAmplitude_Edit"), "40");
    EXPECT_EQ(changed_parameters(), "");

    // The graphs the host shows: gain over phase, each with the open and the closed loop, and the text.
    CDrawGraph& graphs = frame.GetDrawGraph();
    ASSERT_EQ(graphs.GetGraphInfoSize(), 2);
    for (int r = 0; r < 2; ++r) EXPECT_EQ(graphs.GetGraphInfoPtr(r)->m_GraphData.GetPlotCount(), 2);
    EXPECT_DOUBLE_EQ(graphs.GetGraphInfoPtr(0)->m_AxisX.GetMinValue(), 10.0);
    EXPECT_DOUBLE_EQ(graphs.GetGraphInfoPtr(0)->m_AxisX.GetMaxValue(), 2250.0);
    const std::string result = text_of(graphs);
    EXPECT_NE(result.find("Axis : $1-X"), std::string::npos) << result;
    EXPECT_NE(result.find("Cross Frequency : "), std::string::npos) << result;
    EXPECT_EQ(result.find("Cross Frequency : N/A"), std::string::npos) << result;

    // Only Close is left; it ends the wizard.
    EXPECT_EQ(sheet.GetPageCount(), 3);
    EXPECT_FALSE(driver.visible(ID_WIZNEXT));
    EXPECT_EQ(driver.utf8(IDCANCEL), text(framework::IDS_WIZARD_CLOSE));
    ASSERT_TRUE(driver.cancel()) << driver.failure();
    EXPECT_TRUE(sheet.IsEnded());
}

// The second part system's Z drives in tandem with its X (serial axes 4 and 3).
// A level set high, as the shipped table sets its largest for axes with friction:
// the search ends at a current peak-to-peak above what the amount field takes.
class HighLevelWizard : public BodeScanWizard {
protected:
    std::string settings() const override {
        return KvtifOnSimulatedNc::settings() +
               "[MsigGain]\r\nDeltaMSignalGain=40\r\nInitialMSignalGain=40\r\nCoefficientOfCurrentFB=0.5\r\n"
               "MaxJudgeCountOfCurrentFB=5\r\nMaxMeasureCount=20\r\nMinAmplitude.Total=1\r\n"
               "MinAmplitude1.Name=Large\r\nMinAmplitude1.Value=480\r\nBorderValue=0.2\r\n";
    }
};

TEST_F(HighLevelWizard, ALevelAboveTheLargestAmountOffersTheLargestAmountAndNextTakesIt) {
    open_to_settings_page();
    search_level(0);
    ASSERT_TRUE(driver.boxes().empty()) << boxes();
    ASSERT_GT(std::stoi(saved("FreqRsps_MSigGain", "Axis0_CurrentFB_PP")), kMaxAmount) << "the level lies above";
    EXPECT_EQ(driver.utf8(IDC_AMOUNT), "150");
    EXPECT_EQ(saved("FreqRsps", "Axis0_MSignalAmplitude_Edit"), "300");
    driver.next();
    EXPECT_EQ(sheet.GetActiveIndex(), 2) << "the amount the page offered is one it takes: " << boxes();
    EXPECT_TRUE(driver.box_texts().empty()) << boxes();
    wait_for_run_end();
}

class SecondSystemTandemWizard : public BodeScanWizard {
protected:
    SecondSystemTandemWizard() : BodeScanWizard(tandem_capable(bodescan_test::second_system_tandem())) {}
    static constexpr int kZ = 4;
};

TEST_F(SecondSystemTandemWizard, TheChosenSlaveIsMeasuredWithItsMasterAndNamedInTheText) {
    open_to_settings_page();
    select_axis(kZ);
    search_level();
    ASSERT_TRUE(driver.boxes().empty()) << boxes();
    ASSERT_TRUE(start_measurement("20")) << boxes();
    EXPECT_EQ(driver.utf8(IDC_AXIS_CAPTION), "$2-Z" + text(framework::IDS_AXIS_CAPTION).substr(2));
    wait_for_run_end();
    ASSERT_FALSE(sheet.IsEnded()) << boxes();
    const std::string result = text_of(frame.GetDrawGraph());
    EXPECT_NE(result.find("Axis : $2-Z"), std::string::npos) << result;
    // The master was the target, with the slave flag; both position loops are back.
    EXPECT_EQ(changed_parameters(), "");
    // The master's record carries the chosen slave's name; both are selected.
    EXPECT_EQ(frame.m_Targets[kZ - 1].m_strName, "$2-Z");
    EXPECT_EQ(frame.m_Targets[kZ - 1].m_nSelected, 1);
    EXPECT_EQ(frame.m_Targets[kZ].m_nSelected, 1);
    EXPECT_EQ(frame.m_Targets[0].m_nSelected, 0);
    EXPECT_EQ(frame.m_Setup.m_Run.m_BodeScan.m_nSlaveData, 1);
    EXPECT_EQ(frame.m_Setup.m_Run.m_BodeScan.m_nSystem, 1);
    EXPECT_EQ(frame.m_Setup.m_Run.m_BodeScan.m_nAxis, 0);
}

// The excitation-level search that fails: the dialog says why, ends, and
// leaves every parameter as it was but for a refused write, which it names.
struct SearchFault {
    const char* name;
    void (*inject)(sim::Nc& nc);
    bool afterStart;
    UINT message;
    bool restoreRefused;
};

class LevelSearchFault : public BodeScanWizard, public ::testing::WithParamInterface<SearchFault> {};

TEST_P(LevelSearchFault, EndsTheDialogWithItsMessage) {
    const SearchFault& c = GetParam();
    open_to_settings_page();
    if (!c.afterStart) c.inject(nc);
    INT_PTR result = 0;
    driver.on_modal(IDD_SELECT_INFO, [this, &c, &result](Driver& d) {
        CDialogLogic* dialog = d.top();
        ASSERT_TRUE(d.click(IDOK)) << d.failure();
        if (c.afterStart) c.inject(nc);
        d.wait_until([dialog] { return dialog->IsEnded() != FALSE; });
        result = dialog->GetResult();
    });
    ASSERT_TRUE(driver.click(IDC_LEVEL_BUTTON)) << driver.failure();
    nc.set_emergency_stop(false);
    nc.clear_faults();
    nc.set_mode(1, sim::kModeMem);
    EXPECT_NE(result, IDOK);
    ASSERT_GE(driver.box_texts().size(), 1u);
    EXPECT_NE(driver.box_texts()[0].find(text(c.message).substr(0, 12)), std::string::npos) << boxes();
    EXPECT_FALSE(driver.enabled(IDC_AMOUNT)) << "no excitation level was found";
    EXPECT_EQ(saved("FreqRsps_MSigGain", "Axis0_MSignalAmplitude"), "<missing>");
    if (!c.restoreRefused) {
        EXPECT_EQ(driver.box_texts().size(), 1u) << boxes();
        EXPECT_EQ(changed_parameters(), "");
        return;
    }
    // One box tells it: the parameter with its axis, the value it stands at
    // and the value to set; not the value alone beside it.
    const std::string pgn1 = std::to_string(before[before.FindByName("PGN1")][0]);
    ASSERT_EQ(driver.box_texts().size(), 2u) << boxes();
    EXPECT_NE(driver.box_texts()[1].find("$1-X  PGN1  15 -> " + pgn1), std::string::npos) << boxes();
    EXPECT_EQ(framework_testing::BoxesWith(driver.box_texts(), "SV003="), 0) << boxes();
    EXPECT_EQ(changed_parameters(), "PGN1 ");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LevelSearchFault,
    ::testing::Values(SearchFault{"EmergencyStopWhileSampling",
                                  [](sim::Nc& nc) { nc.emergency_stop_after_start(kIntoSampling); }, false,
                                  IDS_EMERGENCY_OR_RESET, false},
                      SearchFault{"RefusedPgn1AtTheSetUp",
                                  [](sim::Nc& nc) {
                                      nc.inject(sim::ParameterFault{"PGN1", kRefused, 1, 1, 0});
                                  },
                                  false, framework::IDS_MEASUREMENT_ERROR, false},
                      // The set-up's write is the first, the restore's the second: refused
                      // once, the dialog puts it back; refused for good, it says so.
                      SearchFault{"RestoreRefusedOnce",
                                  [](sim::Nc& nc) {
                                      nc.inject(sim::ParameterFault{"PGN1", kRefused, 2, 1, 0});
                                  },
                                  false, framework::IDS_MEASUREMENT_ERROR, false},
                      SearchFault{"RefusedRestore",
                                  [](sim::Nc& nc) {
                                      nc.inject(sim::ParameterFault{"PGN1", kRefused, 2, -1, 0});
                                  },
                                  false, framework::IDS_MEASUREMENT_ERROR, true},
                      SearchFault{"WrongMode",
                                  [](sim::Nc& nc) {
                                      nc.set_auto_operator(false);
                                      nc.set_mode(1, sim::kModeMdi);
                                  },
                                  true, framework::IDS_SET_MEMORY_MODE, false}),
    [](const ::testing::TestParamInfo<SearchFault>& info) { return std::string(info.param.name); });

// An NC whose tuning function is switched off.
class TuningSwitchedOff : public BodeScanWizard {
protected:
    static sim::MachineSpec spec() {
        sim::MachineSpec s = kvtif_testing::machine();
        s.systems.at(0).params["KVT"].value = "0";
        return s;
    }
    TuningSwitchedOff() : BodeScanWizard(spec()) {}
};

TEST_F(TuningSwitchedOff, TheStartCheckSaysSoAndEndsTheWizard) {
    ASSERT_TRUE(sheet.Prepare());
    ASSERT_TRUE(driver.open(sheet));
    driver.wait_until([this] { return sheet.IsEnded() != FALSE || sheet.GetActiveIndex() != 0; });
    EXPECT_TRUE(sheet.IsEnded());
    EXPECT_EQ(sheet.GetResult(), -1);
    EXPECT_EQ(boxes(), text(framework::IDS_ENABLE_TUNING) + "|");
}

// An NC of type 0 without requests for the tuning function, whose sampled-data output is off. Its
// tuning switch cannot always be read; the sampled output is tested then too.
class SampledOutputSwitchedOff : public BodeScanWizard {
protected:
    static sim::MachineSpec spec() {
        sim::MachineSpec s = kvtif_testing::machine();
        s.function_support = 0;
        s.systems.at(0).params["AUX08"].value = "0";
        return s;
    }
    SampledOutputSwitchedOff() : BodeScanWizard(spec()) {}
};

TEST_F(SampledOutputSwitchedOff, TheStartCheckSaysSoAlsoWhenTheTuningSwitchCannotBeRead) {
    make_tuning_switch_unreadable();
    ASSERT_TRUE(sheet.Prepare());
    ASSERT_TRUE(driver.open(sheet));
    driver.wait_until([this] { return sheet.IsEnded() != FALSE || sheet.GetActiveIndex() != 0; });
    EXPECT_TRUE(sheet.IsEnded());
    EXPECT_EQ(boxes(), text(framework::IDS_ENABLE_SAMPLED_OUTPUT) + "|");
}

TEST(MeasurementFailure, EachResultHasItsMessage) {
    const struct {
        int result;
        std::string text;
    } cases[] = {{259, text(IDS_RUN_FAULT)},
                 {516, text(IDS_EMERGENCY_OR_RESET)},
                 {65538, text(IDS_OUTPUT_TOO_SMALL)},
                 {65802, "\n" + text(IDS_BAD_RESPONSE) + "(0001010A)"},
                 {66563, "\n" + text(IDS_BAD_RESPONSE) + "(00010403)"},
                 {66564, text(IDS_RUN_FAULT)},
                 {-1, text(IDS_RUN_FAULT)}};
    for (const auto& c : cases) {
        EXPECT_EQ(platform::codec::to_utf8(MeasurementFailureText(c.result).GetString()), c.text) << c.result;
    }
}

// What the settings page refuses, each with its message, the user kept on the
// page and nothing excited. An excitation that cannot be set up from the kept
// level or the axis's constants asks for the excitation-signal setting again.
struct Refusal {
    const char* name;
    bool searched;
    const char* amount;
    UINT message;
    const char* kept = "";      // KVT.ini lines of a level kept from an earlier start
    bool readTimesOut = false;  // the first servo-parameter read of Next times out
};

class SettingsRefusal : public BodeScanWizard, public ::testing::WithParamInterface<Refusal> {
protected:
    std::string settings() const override { return BodeScanWizard::settings() + GetParam().kept; }
};

TEST_P(SettingsRefusal, KeepsTheUserOnTheSettingsPage) {
    const Refusal& c = GetParam();
    open_to_settings_page();
    if (c.searched) search_level();
    ASSERT_TRUE(driver.boxes().empty()) << boxes();
    if (c.searched) {
        EXPECT_TRUE(driver.set_text(IDC_AMOUNT, c.amount)) << driver.failure();
    }
    const long long runs = nc.runs_started(1);
    if (c.readTimesOut) {
        nc.inject(sim::Fault{sim::Fault::Kind::time_out, nc_item::kServoParameter, sim::kTimeOut, 1});
    }
    driver.next();
    nc.clear_faults();
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    EXPECT_FALSE(sheet.IsEnded());
    ASSERT_EQ(driver.box_texts().size(), 1u) << boxes();
    EXPECT_EQ(driver.box_texts()[0], text(c.message));
    EXPECT_EQ(driver.boxes()[0].style & MB_ICONMASK, static_cast<UINT>(MB_ICONINFORMATION));
    EXPECT_EQ(nc.runs_started(1), runs);
    EXPECT_EQ(changed_parameters(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, SettingsRefusal,
    ::testing::Values(Refusal{"NoExcitationLevel", false, "", IDS_LEVEL_NOT_SET},
                      Refusal{"AmountZero", true, "0", IDS_BAD_AMOUNT},
                      Refusal{"AmountAbove150", true, "151", IDS_BAD_AMOUNT},
                      // Present and not 0, so the page takes it; but no excitation is sized from a negative peak.
                      Refusal{"KeptLevelUnusable", false, "", IDS_LEVEL_NOT_SET,
                              "[FreqRsps_MSigGain]\r\nAxis0_MSignalAmplitude=3600\r\nAxis0_VelocityFB_PP=-0.5\r\n"
                              "Axis0_CurrentFB_PP=80\r\n[FreqRsps]\r\nAxis0_MSignalAmplitude_Edit=40\r\n"},
                      Refusal{"AxisConstantsUnreadable", true, "20", IDS_LEVEL_NOT_SET, "", true}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// The drive-type test of a tandem pair reads the drive's version only where the type text holds one.
struct DriveType {
    const char* name;
    const char* model;
    int allowed;
};

class TandemDriveType : public freqrsps_test::WrapperOnTheNc, public ::testing::WithParamInterface<DriveType> {
protected:
    static sim::MachineSpec spec_of(const char* model) {
        sim::MachineSpec spec = freqrsps_test::tandem_machine();
        spec.model = model;
        return spec;
    }
    TandemDriveType() : WrapperOnTheNc(spec_of(GetParam().model)) {}
};

TEST_P(TandemDriveType, AllowsThePairOnlyFromTheVersionOn) {
    EXPECT_EQ(freqrsps::CheckDriveTypeForTandem(), GetParam().allowed);
}

INSTANTIATE_TEST_SUITE_P(Types, TandemDriveType,
                         ::testing::Values(DriveType{"VersionF6", "KVNC1012M-S  F6", 1},
                                           DriveType{"VersionG1", "KVNC1018M-S  G1", 1},
                                           DriveType{"VersionE9", "KVNC1012M-S  E9", 0},
                                           DriveType{"NoVersionInTheText", "KVNC1012M", 0},
                                           DriveType{"ModelWithoutVersionRule", "KVNC1006M", 1}),
                         [](const ::testing::TestParamInfo<DriveType>& info) { return std::string(info.param.name); });

// Runs that fail on the tandem machine's Y, which drives V in tandem: each
// ends the wizard with its message, and every parameter of both axes is as
// it was, but for the one write the NC refused, which is reported.
struct Fault {
    const char* name;
    void (*inject)(sim::Nc& nc);
    bool afterStart;  // once the progress page has started the run
    UINT message;
    const char* unrestored;  // how the values alone would name the refused restore, or nullptr
};

constexpr int kY = 1;

class FaultRun : public BodeScanWizard, public ::testing::WithParamInterface<Fault> {
protected:
    FaultRun() : BodeScanWizard(tandem_capable(freqrsps_test::tandem_machine())) {}
};

TEST_P(FaultRun, EndsWithItsMessageAndEveryParameterAsBefore) {
    const Fault& c = GetParam();
    const std::string pgn1 = std::to_string(before[before.FindByName("PGN1")][kY]);
    open_to_settings_page();
    select_axis(kY);
    search_level();
    ASSERT_TRUE(driver.boxes().empty()) << boxes();
    if (!c.afterStart) c.inject(nc);
    ASSERT_TRUE(start_measurement("20")) << boxes();
    if (c.afterStart) c.inject(nc);
    wait_for_run_end();
    driver.wait_until([this] { return sheet.IsEnded() != FALSE; });
    nc.set_emergency_stop(false);
    nc.clear_faults();
    nc.set_mode(1, sim::kModeMem);
    EXPECT_EQ(sheet.GetResult(), -1);
    ASSERT_GE(driver.box_texts().size(), 1u);
    EXPECT_EQ(driver.box_texts()[0].find(text(c.message).substr(0, 12)), 0u) << boxes();
    if (c.unrestored == nullptr) {
        EXPECT_EQ(driver.box_texts().size(), 1u) << boxes();
        EXPECT_EQ(changed_parameters(), "");
        return;
    }
    // The refused restore is told in one box, with its axis, the value it
    // stands at and the value to set; the NC holds the fixed value.
    ASSERT_EQ(driver.box_texts().size(), 2u) << boxes();
    EXPECT_NE(driver.box_texts()[1].find("PGN1  15 -> " + pgn1), std::string::npos) << boxes();
    EXPECT_EQ(framework_testing::BoxesWith(driver.box_texts(), c.unrestored), 0) << "the values alone: " << boxes();
    EXPECT_EQ(changed_parameters(), "PGN1 ");
    EXPECT_EQ(servo("PGN1", kY), 15);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultRun,
    ::testing::Values(Fault{"EmergencyStopWhileSampling",
                            [](sim::Nc& nc) { nc.emergency_stop_after_start(kIntoSampling); }, false,
                            IDS_EMERGENCY_OR_RESET, nullptr},
                      Fault{"ResetWhileSampling", [](sim::Nc& nc) { nc.reset_after_start(kIntoSampling); }, false,
                            IDS_EMERGENCY_OR_RESET, nullptr},
                      // The first PGN1 write is the target's at the set-up.
                      Fault{"RefusedPgn1AtTheSetUp",
                            [](sim::Nc& nc) {
                                nc.inject(sim::ParameterFault{"PGN1", kRefused, 1, 1, 0});
                            },
                            false, IDS_RUN_FAULT, nullptr},
                      // Target and partner are set first; the third PGN1 write is the target's restore.
                      Fault{"RefusedRestore",
                            [](sim::Nc& nc) {
                                nc.inject(sim::ParameterFault{"PGN1", kRefused, 3, -1, 0});
                            },
                            false, IDS_RUN_FAULT, "SV003="},
                      // Refused once: the page's second try after the run puts it back.
                      Fault{"RestoreRefusedOnce",
                            [](sim::Nc& nc) {
                                nc.inject(sim::ParameterFault{"PGN1", kRefused, 3, 1, 0});
                            },
                            false, IDS_RUN_FAULT, nullptr},
                      Fault{"WrongMode",
                            [](sim::Nc& nc) {
                                // The part system leaves memory mode once the run has started; nobody presses cycle
                                // start.
                                nc.set_auto_operator(false);
                                nc.set_mode(1, sim::kModeMdi);
                            },
                            true, framework::IDS_SET_MEMORY_MODE, nullptr}),
    [](const ::testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

// The shipped tandem machine's NC names a drive version that excites a pair:
// its Y is taken with V, both are excited, and both position loops are put back.
class ShippedTandemMachine : public BodeScanWizard {
protected:
    ShippedTandemMachine() : BodeScanWizard(freqrsps_test::tandem_machine()) {}
};

TEST_F(ShippedTandemMachine, TakesThePairAndMeasuresItWithBothAxesExcited) {
    open_to_settings_page();
    select_axis(kY);
    search_level();
    ASSERT_TRUE(driver.boxes().empty()) << boxes();
    ASSERT_TRUE(start_measurement("20")) << boxes();
    wait_for_run_end();
    ASSERT_FALSE(sheet.IsEnded()) << boxes();
    EXPECT_EQ(sheet.m_Page02.IsFinished(), 1);
    EXPECT_TRUE(driver.boxes().empty()) << boxes();
    const CBodeScan& run = frame.m_Setup.m_Run.m_BodeScan;
    EXPECT_EQ(run.m_nTandemExcitation, 1);
    EXPECT_GT(run.m_nSlaveGain, 0);
    EXPECT_NE(text_of(frame.GetDrawGraph()).find("Axis : $1-Y"), std::string::npos);
    EXPECT_EQ(changed_parameters(), "");
}

// The tandem machine with V's velocity-loop gain half Y's. Choosing V, the
// slave, runs the level search on its master Y with the slave's data: the
// amounts are reckoned with V's VGN1 and V's current constants, whose
// current feedback the search samples.
class TandemWithDifferentGains : public BodeScanWizard {
protected:
    static constexpr int kV = 3;
    static constexpr int kSlaveVgn1 = 90;
    static sim::MachineSpec different_gains() {
        sim::MachineSpec spec = tandem_capable(freqrsps_test::tandem_machine());
        spec.systems[0].axes[kV].servo[5] = kSlaveVgn1;
        return spec;
    }
    TandemWithDifferentGains() : BodeScanWizard(different_gains()) {}
    double information(int axis, const char* item) {
        double value = 0.0;
        EXPECT_EQ(framework::Kvtif().GetInformation(0, axis, item, &value, 5), 0) << item;
        return value;
    }
};

TEST_F(TandemWithDifferentGains, TheLevelSearchOfTheSlaveReckonsWithTheSlavesGainAndConstants) {
    ASSERT_NE(before[before.FindByName("VGN1")][kY], kSlaveVgn1);
    open_to_settings_page();
    select_axis(kV);
    search_level();
    ASSERT_TRUE(driver.boxes().empty()) << boxes();
    const speedgain::CMSigGainTuning& search = frame.m_Setup.m_Run.m_PositionLoop.m_MsigTuning;
    ASSERT_EQ(search.m_nSlaveData, 1);
    ASSERT_EQ(search.m_nAxis, kY) << "the master is the target";
    EXPECT_EQ(search.m_nVgn1, kSlaveVgn1);
    // Current in % per internal speed unit of V's loop, over Y's speed conversion.
    double k = 0.0;
    ASSERT_EQ(framework::Kvtif().GetVelocityConversionConst(0, kY, &k), 1);
    const double slaveCurrent = information(kV, "VLOOP_PROP_GAIN") * information(kV, "CURRENT_CONVERSION_CONST");
    EXPECT_DOUBLE_EQ(search.m_dConversionFactor, slaveCurrent / k);
    // The amplitude kept for the axis: the integer gain of the last amount, times V's VGN1.
    const int gain = std::max(1, static_cast<int>(search.m_dAmount / slaveCurrent));
    EXPECT_EQ(saved("FreqRsps_MSigGain", "Axis3_MSignalAmplitude"), std::to_string(gain * kSlaveVgn1));
    EXPECT_EQ(changed_parameters(), "");
}

}  // namespace

namespace {

// The excitation-level search and the measurement meeting the NC going away
// (the line cut, the NC started again) at one of the position loop's fault
// points, with the NC back while the box is open, after it was answered, or
// never, on the default machine's X and on the tandem machine's Y with its
// slave V: once the NC is back every parameter stands as before the wizard;
// with an NC that never comes back the user is told exactly which do not.
enum class Stage { LevelSearch, Measurement };
struct StagedOutage {
    const speedgain_test::LoopMachine* machine;
    Stage stage;
    framework_testing::OutageCase outage;
};

std::vector<StagedOutage> EveryStagedOutage() {
    std::vector<StagedOutage> all;
    for (const speedgain_test::LoopMachine* m : {&speedgain_test::kDefaultMachine, &speedgain_test::kTandemMachine})
        for (Stage s : {Stage::LevelSearch, Stage::Measurement})
            for (const auto& c : framework_testing::EveryOutageCase()) all.push_back({m, s, c});
    return all;
}

class BodeScanOutage : public BodeScanWizard, public ::testing::WithParamInterface<StagedOutage> {
protected:
    BodeScanOutage() : BodeScanWizard(GetParam().machine->spec()) {}
    // Opens the wizard with the machine's target chosen, and runs the stage
    // into the outage armed by `arm`.
    void run_into_outage(Stage stage, const std::function<void()>& arm) {
        open_to_settings_page();
        select_axis(GetParam().machine->target);
        if (stage == Stage::Measurement) {
            search_level();
            ASSERT_TRUE(driver.enabled(IDC_AMOUNT)) << boxes();
        }
        arm();
        if (stage == Stage::LevelSearch) {
            INT_PTR result = IDOK;
            driver.on_modal(IDD_SELECT_INFO, [&result](Driver& d) {
                CDialogLogic* dialog = d.top();
                ASSERT_TRUE(d.click(IDOK)) << d.failure();
                d.wait_until([dialog] { return dialog->IsEnded() != FALSE; });
                result = dialog->GetResult();
            });
            ASSERT_TRUE(driver.click(IDC_LEVEL_BUTTON)) << driver.failure();
            EXPECT_NE(result, IDOK);
        } else {
            EXPECT_TRUE(start_measurement("50")) << boxes();
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            driver.wait_until([&] { return sheet.IsEnded() || std::chrono::steady_clock::now() > deadline; });
            EXPECT_TRUE(sheet.IsEnded()) << boxes();
        }
    }
};

TEST_P(BodeScanOutage, EveryParameterStandsAsBeforeOrTheUserIsToldWhichDoesNot) {
    using framework_testing::FaultPoint;
    const StagedOutage staged = GetParam();
    const framework_testing::OutageCase c = staged.outage;
    const std::string start = parameter_snapshot();
    const auto names = speedgain_test::NamesBeforeTheWizard(nc);
    framework_testing::NcOutage outage(nc, server, socket, c.outage);
    framework_testing::OutageAnswers answers(clock, outage, c.back);
    driver.responder().answer_with([&](const platform::message_box::Box& box) { return answers.Answer(box); });
    run_into_outage(staged.stage,
                    [&] { speedgain_test::ArmPositionLoopOutage(nc, outage, c.point, before, *staged.machine); });
    const std::vector<std::string> shown = driver.box_texts();
    ASSERT_FALSE(shown.empty());
    EXPECT_LE(framework_testing::BoxesWith(shown, framework_testing::kCouldNotPutBackText), 1)
        << "one box tells what could not be put back: " << boxes();
    nc.clear_faults();
    framework_testing::ExpectOutageOutcome(c, shown, start, [this] { return parameter_snapshot(); }, names, answers,
                                           outage, c.point != FaultPoint::BeforeFirstWrite);
}

INSTANTIATE_TEST_SUITE_P(Outages, BodeScanOutage, ::testing::ValuesIn(EveryStagedOutage()),
                         [](const ::testing::TestParamInfo<StagedOutage>& info) {
                             return std::string(info.param.machine->name) + "_" +
                                    (info.param.stage == Stage::LevelSearch ? "LevelSearch_" : "Measurement_") +
                                    framework_testing::OutageCaseName({info.param.outage, info.index});
                         });

// The tandem machine's Y with V, the line cut at Y's PGN2 write and never
// back: the one box names V's fixed gain beside Y's, marked as the slave's,
// each with the value to set.
class BodeScanTandemNeverBack : public BodeScanOutage {};

TEST_P(BodeScanTandemNeverBack, TheOneBoxNamesTheSlavesValuesBesideTheTargets) {
    const StagedOutage staged = GetParam();
    const int pgn1 = static_cast<int>(before.FindByName("PGN1"));
    const std::string y = std::to_string(before[pgn1][staged.machine->target]);
    const std::string v = std::to_string(before[pgn1][staged.machine->slave]);
    framework_testing::NcOutage outage(nc, server, socket, framework_testing::Outage::LinkDown);
    framework_testing::OutageAnswers answers(clock, outage, framework_testing::Comeback::Never);
    driver.responder().answer_with([&](const platform::message_box::Box& box) { return answers.Answer(box); });
    run_into_outage(staged.stage, [&] { outage.GoAwayAtWriteOf("PGN2"); });
    answers.Stop();
    EXPECT_TRUE(framework_testing::NamesLeftOver(driver.box_texts(), "$1-Y", "PGN1", "15", y)) << boxes();
    EXPECT_TRUE(framework_testing::NamesLeftOver(driver.box_texts(), "$1-V(スレーブ側)", "PGN1", "15", v)) << boxes();
    EXPECT_EQ(framework_testing::BoxesWith(driver.box_texts(), framework_testing::kCouldNotPutBackText), 1) << boxes();
    outage.ComeBack();
}

INSTANTIATE_TEST_SUITE_P(Stages, BodeScanTandemNeverBack,
                         ::testing::Values(StagedOutage{&speedgain_test::kTandemMachine, Stage::LevelSearch, {}},
                                           StagedOutage{&speedgain_test::kTandemMachine, Stage::Measurement, {}}),
                         [](const ::testing::TestParamInfo<StagedOutage>& info) {
                             return std::string(info.param.stage == Stage::LevelSearch ? "LevelSearch" : "Measurement");
                         });

// The measurement meeting ncsim itself killed (SIGKILL) the moment it holds
// the target's fixed position loop gain, or the putting back of it, with
// the NC back two seconds of the clock later or never, on the default
// machine's X and on the tandem machine's Y with its slave V.
struct MachineKill {
    const speedgain_test::LoopMachine* machine;
    framework_testing::KillCase kill;
};

std::vector<MachineKill> EveryMachineKill() {
    std::vector<MachineKill> all;
    for (const speedgain_test::LoopMachine* m : {&speedgain_test::kDefaultMachine, &speedgain_test::kTandemMachine})
        for (const auto& c : framework_testing::EveryKillCase()) all.push_back({m, c});
    return all;
}

class BodeScanKilledNc : public BodeScanWizard, public ::testing::WithParamInterface<MachineKill> {
protected:
    BodeScanKilledNc() : BodeScanWizard(GetParam().machine->spec()) {}
};

TEST_P(BodeScanKilledNc, EveryParameterStandsAsBeforeOrTheBoxTellsWhatTheNcKept) {
    const speedgain_test::LoopMachine& machine = *GetParam().machine;
    const framework_testing::KillCase c = GetParam().kill;
    framework_testing::NcsimOutage ncsim(clock, "bodescan-killed");
    ASSERT_TRUE(ncsim.Start(machine.file));
    const std::string start = ncsim.Snapshot();
    const auto names = speedgain_test::NamesBeforeTheWizard(nc);
    ncsim.AnswerTheBoxesOf(driver);
    open_to_settings_page();
    select_axis(machine.target);
    search_level();
    ASSERT_TRUE(driver.enabled(IDC_AMOUNT)) << boxes();
    const auto gain = framework_testing::NcItem::Servo(machine.target + 1, sim::sv::PGN1);
    ncsim.KillAt(framework_testing::KillsOf(c, gain, before[before.FindByName("PGN1")][machine.target]), c.back);
    EXPECT_TRUE(start_measurement("50")) << boxes();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    driver.wait_until([&] { return sheet.IsEnded() || std::chrono::steady_clock::now() > deadline; });
    EXPECT_TRUE(sheet.IsEnded()) << boxes();
    EXPECT_LE(framework_testing::BoxesWith(driver.box_texts(), framework_testing::kCouldNotPutBackText), 1)
        << "one box tells what could not be put back: " << boxes();
    framework_testing::ExpectKillOutcome(c, ncsim, driver.box_texts(), start, names);
}

INSTANTIATE_TEST_SUITE_P(Kills, BodeScanKilledNc, ::testing::ValuesIn(EveryMachineKill()),
                         [](const ::testing::TestParamInfo<MachineKill>& info) {
                             return std::string(info.param.machine->name) + "_" +
                                    framework_testing::KillCaseText(info.param.kill);
                         });

}  // namespace
