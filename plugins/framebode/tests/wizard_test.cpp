// The FrameBode wizard driven headless through the real NC interface library
// on the simulated NC: a measurement of the default machine's X axis against
// the model of its mechanics (tests/oracle/framebode), the settings page's
// checks, and the runs that fail on the way, each ending with its message and
// every parameter the NC keeps as before the wizard.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "graph/draw_graph.h"
#include "platform/codec.h"
#include "platform/uikit/driver.h"
#include "plugin_framework/kvt_ini_accessor.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_framework/strings.h"
#include "plugins/framebode/frame_bode_sheet.h"
#include "plugins/framebode/strings.h"
#include "plugin_libs/freq_response/tests/wrapper_fixture.h"
#include "plugin_framework/tests/nc_outage.h"
#include "plugin_framework/tests/ncsim_outage.h"
#include "plugin_libs/velocity_loop/tests/position_loop_outage.h"
#include "plugin_framework/tests/shown_pages.h"
#include "ncwire/nc_item_numbers.h"
#include "sim/servo_axis.h"

namespace {

using namespace framebode;
using platform::uikit::Driver;

constexpr double kTolerance = 0.08;
constexpr const char* kAmount = "50";

struct Oracle {
    double crossing = 0, totalInertia = 0, loadInertia = 0, motorInertia = 0, antiResonance = 0, resonance = 0;
};

Oracle oracle() {
    std::ifstream in(std::string(ORACLE_DIR) + "/machine_response.txt");
    std::string header;
    std::getline(in, header);
    Oracle o;
    in >> o.crossing >> o.totalInertia >> o.loadInertia >> o.motorInertia >> o.antiResonance >> o.resonance;
    EXPECT_GT(o.crossing, 0.0) << "no oracle";
    return o;
}

// The default machine; with X's Coulomb friction off where the mechanics are compared with their model.
sim::MachineSpec machine(bool friction) {
    sim::MachineSpec spec = kvtif_testing::machine();
    if (!friction) spec.systems[0].axes[0].plant.coulomb = 0;
    return spec;
}

// The default machine (its X with friction) as the outage and kill tests run it.
const speedgain_test::LoopMachine kFrameBodeDefault{"DefaultX", [] { return machine(true); }, "", 0, -1};

std::string utf8(UINT id) { return platform::codec::to_utf8(framework::LoadText(id).GetString()); }

// The number after a label in the result text; -1 when the line is missing.
double number_after(const std::string& text, const std::string& label) {
    const std::size_t at = text.find(label);
    return at == std::string::npos ? -1.0 : std::atof(text.c_str() + at + label.size());
}

class FrameBodeWizard : public freqrsps_test::WrapperOnTheNc {
protected:
    explicit FrameBodeWizard(sim::MachineSpec spec = machine(true)) : WrapperOnTheNc(std::move(spec)) {}
    void SetUp() override {
        WrapperOnTheNc::SetUp();
        framework::PluginFrame().GetDrawGraph().ClearGraph();
        before = parameter_snapshot();
    }
    // The wizard on its settings page.
    void open() {
        ASSERT_EQ(sheet.Prepare(), 1);
        ASSERT_EQ(sheet.CheckNc(), 0);
        ASSERT_TRUE(driver.open(sheet));
        ASSERT_EQ(sheet.GetActiveIndex(), 0);
    }
    // Next with an amount: the measurement starts.
    void start(const char* amount = kAmount) {
        ASSERT_TRUE(driver.set_text(IDC_AMOUNT, amount));
        // A run that fails at once may end the wizard before Next returns.
        shown.Clear();
        ASSERT_TRUE(driver.next()) << driver.failure();
        ASSERT_EQ(shown.Last(), sheet.GetPageIndex(&sheet.m_ExecutePage)) << texts();
    }
    // Until the run has ended; `during` is called on the user-interface thread while it runs.
    void wait_for_end(const std::function<void()>& during = {}) {
        driver.wait_until([&] {
            if (during) during();
            return sheet.m_ExecutePage.IsRunning() == 0 || sheet.IsEnded();
        });
    }
    std::string texts() const {
        std::string all;
        for (const std::string& t : driver.box_texts()) all += t + " | ";
        return all;
    }
    std::string result_text() {
        CTextInfo text;
        framework::PluginFrame().GetDrawGraph().GetTextInfo(&text);
        CString all;
        text.GetOutputTextAll(all);
        return all.GetString();
    }
    std::string status() const { return platform::codec::to_utf8(sheet.m_ExecutePage.Controls().GetText(IDC_STATUS).GetString()); }
    std::string ini(const char* section, const char* key) const {
        CString value;
        framework::CKvtIniAccessor().GetString(section, key, value);
        return value.GetString();
    }

    std::string before;
    CFrameBodeSheet sheet{framework::IDS_PLUGIN_NAME, nullptr, 0, nullptr, nullptr, nullptr};
    framework_testing::ShownPages shown{sheet};
    Driver driver;
};

class FrameBodeWithoutFriction : public FrameBodeWizard {
protected:
    FrameBodeWithoutFriction() : FrameBodeWizard(machine(false)) {}
};

TEST_F(FrameBodeWithoutFriction, MeasuresTheXAxisAsItsMechanicsAndShowsTheInertias) {
    open();
    start();
    wait_for_end();
    ASSERT_FALSE(sheet.IsEnded()) << texts();
    EXPECT_TRUE(driver.box_texts().empty()) << texts();
    EXPECT_EQ(status(), utf8(framework::IDS_MEASUREMENT_DONE));
    EXPECT_EQ(sheet.GetPageCount(), 2) << "the end page goes";
    EXPECT_EQ(driver.utf8(IDCANCEL), utf8(framework::IDS_WIZARD_CLOSE));
    EXPECT_TRUE(driver.enabled(IDCANCEL));
    EXPECT_FALSE(driver.visible(ID_WIZNEXT));

    CDrawGraph& graphs = framework::PluginFrame().GetDrawGraph();
    ASSERT_EQ(graphs.GetGraphInfoSize(), 2) << "gain and phase";
    const std::string text = result_text();
    const Oracle o = oracle();
    const double crossing = number_after(text, "Cross Frequency : ");
    const double load = number_after(text, "Load Inertia: ");
    EXPECT_NEAR(crossing, o.crossing, kTolerance * o.crossing) << text;
    EXPECT_NEAR(load, o.totalInertia, kTolerance * o.totalInertia) << text;
    // The first anti-resonance and resonance: the lines after their headings.
    EXPECT_NEAR(number_after(text, "Anti Vib. Peaks :\r\n"), o.antiResonance, kTolerance * o.antiResonance) << text;
    EXPECT_NEAR(number_after(text, "\r\nVib. Peaks :\r\n"), o.resonance, kTolerance * o.resonance) << text;
    char motor[64];
    std::snprintf(motor, sizeof motor, "Motor Inertia: %-5.2f[kgcm2]", o.motorInertia);
    EXPECT_NE(text.find(motor), std::string::npos) << text;
    EXPECT_NE(text.find("Target Sys. 1 / Axis 1"), std::string::npos) << text;

    // The engine put the position loop back itself; the choice is kept for the next start.
    EXPECT_EQ(parameter_snapshot(), before);
    EXPECT_EQ(ini("Axis", "FrameBode_LastAxis"), "0");
    EXPECT_EQ(ini("MsignalAmplitude_FrameBode", "Axis0"), kAmount);
    ASSERT_TRUE(driver.cancel());
    EXPECT_TRUE(sheet.IsEnded());
}


// A run that fails or is given up on: what makes it fail, when, and the
// messages it ends with.
struct FaultRun {
    const char* name;
    UINT when;  // the execution page's status at which the fault comes; 0 before the start
    std::function<void(sim::Nc&, Driver&)> fault;
    std::vector<UINT> boxes;  // the texts the message boxes begin with, in order
    bool pgn1Refused;         // the write back of PGN1 was refused and stays reported
    UINT named = 0;           // what the first box names besides its text and the result's code
};

constexpr std::int32_t kRefused = static_cast<std::int32_t>(0x82010006u);
// An emergency stop or reset this many servo periods after the cycle start:
// inside the first band's sampling, whatever the load on the machine.
constexpr long kIntoSampling = 1000;

// The box that follows one the page shows when a parameter did not go back:
// which parameters of which axes stand where.
constexpr UINT kLeftOverBox = 1;
constexpr const char* kLeftOverText = "次のﾊﾟﾗﾒｰﾀを調整前の値に戻せませんでした｡";

sim::ParameterFault refuse_pgn1(int fromWrite, int count) {
    sim::ParameterFault f;
    f.parameter = "PGN1";
    f.code = kRefused;
    f.from_write = fromWrite;
    f.count = count;
    return f;
}

class FrameBodeFault : public FrameBodeWizard, public ::testing::WithParamInterface<FaultRun> {};

TEST_P(FrameBodeFault, EndsWithItsMessageAndEveryParameterAsBefore) {
    const FaultRun& c = GetParam();
    int pgn1 = 0;
    ASSERT_EQ(framework::Kvtif().ServoGetParameter(0, 0, "PGN1", &pgn1), 0);
    // The operator leaves the cycle start to the test: the NC waits where a fault is to come then.
    if (c.when == framework::IDS_MEASUREMENT_WAIT_START) nc.set_auto_operator(false);
    open();
    if (c.when == 0) c.fault(nc, driver);
    start();
    bool done = c.when == 0;
    wait_for_end([&] {
        if (!done && status() == utf8(c.when)) {
            done = true;
            c.fault(nc, driver);
        }
    });
    EXPECT_TRUE(done);
    EXPECT_TRUE(sheet.IsEnded());
    EXPECT_EQ(sheet.GetResult(), -1);
    const std::vector<std::string> boxes = driver.box_texts();
    std::vector<std::string> expected;
    for (UINT id : c.boxes) {
        std::string text = id == 0 ? "ReturnServoPara Error" : id == kLeftOverBox ? kLeftOverText : utf8(id);
        // The part system the NC is in the wrong mode in: the first.
        if (const std::size_t at = text.find("%d"); at != std::string::npos) text.replace(at, 2, "1");
        expected.push_back(text);
    }
    ASSERT_EQ(boxes.size(), expected.size()) << texts();
    for (std::size_t i = 0; i < boxes.size(); ++i) EXPECT_EQ(boxes[i].rfind(expected[i], 0), 0u) << texts();
    if (c.named != 0) {
        EXPECT_TRUE(boxes[0].ends_with("\n" + utf8(c.named))) << texts();
    }

    nc.set_emergency_stop(false);
    nc.clear_faults();
    nc.set_mode(1, sim::kModeMem);
    if (c.pgn1Refused) {
        // The one write the NC refused: PGN1 stays at the measurement's value, reported; the rest went back.
        int now = 0;
        ASSERT_EQ(framework::Kvtif().ServoGetParameter(0, 0, "PGN1", &now), 0);
        EXPECT_NE(now, pgn1);
        ASSERT_EQ(framework::Kvtif().ServoSetParameter(0, 0, "PGN1", pgn1), 0);
    }
    EXPECT_EQ(parameter_snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(Faults, FrameBodeFault,
                         ::testing::Values(FaultRun{"EmergencyStopWhileSampling",
                                                    0,
                                                    [](sim::Nc& nc, Driver&) {
                                                        nc.emergency_stop_after_start(kIntoSampling);
                                                    },
                                                    {IDS_EMERGENCY_OR_RESET},
                                                    false},
                                           FaultRun{"ResetWhileSampling",
                                                    0,
                                                    [](sim::Nc& nc, Driver&) { nc.reset_after_start(kIntoSampling); },
                                                    {IDS_EMERGENCY_OR_RESET},
                                                    false},
                                           // The NC refuses a value it cannot keep (its storage
                                           // full): the box names that beside the code.
                                           FaultRun{"RefusedPgn1AtTheSetUp",
                                                    0,
                                                    [](sim::Nc& nc, Driver&) { nc.inject(refuse_pgn1(1, 1)); },
                                                    {IDS_MEASUREMENT_FAULT},
                                                    false,
                                                    framework::IDS_NC_COULD_NOT_SAVE},
                                           FaultRun{"WrongMode",
                                                    framework::IDS_MEASUREMENT_WAIT_START,
                                                    [](sim::Nc& nc, Driver&) { nc.set_mode(1, sim::kModeMdi); },
                                                    {framework::IDS_SET_MEMORY_MODE},
                                                    false},
                                           FaultRun{"RefusedRestore",
                                                    0,
                                                    [](sim::Nc& nc, Driver&) { nc.inject(refuse_pgn1(2, -1)); },
                                                    {IDS_MEASUREMENT_FAULT, 0, kLeftOverBox},
                                                    true},
                                           FaultRun{"Cancel",
                                                    framework::IDS_MEASUREMENT_WAIT_START,
                                                    [](sim::Nc&, Driver& driver) {
                                                        driver.answer(IDOK);
                                                        EXPECT_TRUE(driver.cancel()) << driver.failure();
                                                    },
                                                    {IDS_QUIT_MEASUREMENT},
                                                    false}),
                         [](const ::testing::TestParamInfo<FaultRun>& info) { return std::string(info.param.name); });

TEST_F(FrameBodeWizard, MissingSettingsAreWrittenBackWithTheirDefaults) {
    open();
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } defaults[] = {{"GraphSetting", "FontHeight", "18"},
                    {"CommonSetting", "ShowGraph", "1"},
                    {"CommonSetting", "ShowWarningDialog", "0"},
                    {"MachFrequencyResponse", "SamplingNumber", "2048"},
                    {"GraphSetting", "MachFrequencyBandMin", "10.000000"},
                    {"GraphSetting", "MachFrequencyBandMax", "2250.000000"},
                    {"MachFrequencyResponse", "PeakThreshold", "-15.000000"},
                    {"MsigGain", "BorderValue", "0.200000"},
                    {"Axis", "FrameBode_LastAxis", "0"},
                    {"MsignalAmplitude_FrameBode", "Axis0", "0"}};
    for (const auto& d : defaults) EXPECT_EQ(ini(d.section, d.key), d.value) << d.section << " " << d.key;
    EXPECT_EQ(sheet.m_Settings.fontHeight, 18);
}

TEST_F(FrameBodeWizard, TheLastAxisAndItsAmountAreShownAndABadStoredAmountIsReplaced) {
    const framework::CKvtIniAccessor store;
    store.WriteInt("Axis", "FrameBode_LastAxis", 1);
    store.WriteInt("MsignalAmplitude_FrameBode", "Axis1", 120);
    store.WriteInt("MsignalAmplitude_FrameBode", "Axis2", 200);
    open();
    EXPECT_EQ(driver.utf8(IDC_AXIS_COMBO), "$1-Y");
    EXPECT_EQ(driver.utf8(IDC_AMOUNT), "120");
    EXPECT_TRUE(driver.box_texts().empty()) << texts();
    ASSERT_TRUE(driver.select(IDC_AXIS_COMBO, 2));
    ASSERT_EQ(driver.box_texts().size(), 1u);
    EXPECT_EQ(driver.box_texts()[0], utf8(IDS_STORED_AMOUNT_OUT_OF_RANGE));
    EXPECT_EQ(driver.utf8(IDC_AMOUNT), "0");
}

TEST_F(FrameBodeWizard, AnAmountOutsideOneTo150OrNotAWholeNumberIsRefused) {
    open();
    const struct {
        const char* amount;
        bool accepted;
    } cases[] = {{"1a", false}, {"151", false}, {"0", false}, {"", false}, {"-5", false},
                 {"150", true}, {"1", true}};
    for (const auto& c : cases) {
        ASSERT_TRUE(driver.set_text(IDC_AMOUNT, c.amount));
        EXPECT_EQ(sheet.m_SelectPage.CheckAmount(), c.accepted ? 1 : 0) << c.amount;
    }
    // Next with a refused amount stays on the page and says why.
    ASSERT_TRUE(driver.set_text(IDC_AMOUNT, "151"));
    ASSERT_TRUE(driver.next());
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    ASSERT_EQ(driver.box_texts().size(), 1u);
    EXPECT_EQ(driver.box_texts()[0], utf8(IDS_BAD_AMOUNT));
    EXPECT_EQ(ini("MsignalAmplitude_FrameBode", "Axis0"), "0") << "nothing kept of a refused amount";
}

TEST_F(FrameBodeWizard, TheAmountIsThePeakToPeakExcitationInPercentOfTheStallCurrent) {
    ASSERT_EQ(sheet.Prepare(), 1);
    sheet.m_strAmount = "50";
    sheet.m_nChosenIndex = 0;
    sheet.StartMeasurement(0, 0);
    const CWrapFrameBode* job = sheet.m_ExecutePage.PendingJob();
    ASSERT_NE(job, nullptr);
    CFrameBode& procedure = const_cast<CWrapFrameBode*>(job)->Procedure();
    // The drive adds +/- gain x F / 65536 percent of its rated current (sim/drive.cpp).
    const double factor = kvtif_testing::machine().systems[0].axes[0].drive_factor;
    EXPECT_NEAR(2.0 * procedure.GetMSignalGain() * factor / 65536.0, 50.0, 0.1);
    double k = 0.0;
    ASSERT_EQ(framework::Kvtif().GetVelocityConversionConst(0, 0, &k), 1);
    EXPECT_DOUBLE_EQ(procedure.Engine().GetVelocityConversionConst(), k);
    EXPECT_EQ(sheet.m_ExecutePage.GetAxisIndex(), 0);
}

TEST_F(FrameBodeWizard, AnAxisWhoseServoReadsFailBeforeTheSaveIsNeverWrittenBack) {
    ASSERT_EQ(sheet.Prepare(), 1);
    constexpr std::int32_t kTimeOut = static_cast<std::int32_t>(0x82020014u);
    nc.inject(sim::Fault{sim::Fault::Kind::time_out, nc_item::kServoParameter, kTimeOut, 1});
    EXPECT_EQ(sheet.SaveServoParams(), 0);
    nc.clear_faults();
    for (const KeptServoParams& kept : sheet.m_aKept) EXPECT_EQ(kept.saved, 0);
    ASSERT_EQ(framework::Kvtif().ServoSetParameter(0, 0, "PGN1", 20), 0);
    const std::string changed = parameter_snapshot();
    EXPECT_EQ(sheet.RestoreServoParams(), 1);
    EXPECT_EQ(parameter_snapshot(), changed) << "nothing unsaved goes back";
    // Saved once, restored to what was saved.
    EXPECT_EQ(sheet.SaveServoParams(), 1);
    ASSERT_EQ(framework::Kvtif().ServoSetParameter(0, 0, "PGN1", 15), 0);
    EXPECT_EQ(sheet.RestoreServoParams(), 1);
    EXPECT_EQ(parameter_snapshot(), changed);
}

// The default machine with X's pitch 0: no velocity conversion constant.
class FrameBodeWithoutPitch : public FrameBodeWizard {
protected:
    static sim::MachineSpec no_pitch() {
        sim::MachineSpec spec = kvtif_testing::machine();
        spec.systems[0].axes[0].servo[sim::sv::PIT] = 0;
        return spec;
    }
    FrameBodeWithoutPitch() : FrameBodeWizard(no_pitch()) {}
};

TEST_F(FrameBodeWithoutPitch, TheRunEndsWithBadSettingsBeforeTheAxisIsExcited) {
    open();
    // Without a conversion constant the measurement gets none of its settings.
    sheet.m_strAmount = kAmount;
    sheet.StartMeasurement(0, 0);
    ASSERT_NE(sheet.m_ExecutePage.PendingJob(), nullptr);
    CFrameBode& unset = sheet.m_ExecutePage.PendingJob()->Procedure();
    EXPECT_EQ(unset.GetMSignalGain(), 0);
    EXPECT_EQ(unset.Engine().GetVelocityConversionConst(), 0.0);
    EXPECT_EQ(unset.Engine().GetMaxFrequency(), 0.0);
    start();
    wait_for_end();
    EXPECT_TRUE(sheet.IsEnded());
    ASSERT_EQ(driver.box_texts().size(), 1u) << texts();
    EXPECT_EQ(driver.box_texts()[0], utf8(IDS_MEASUREMENT_FAULT) + "\n(00000103)");
    EXPECT_EQ(trace().find("MsigSetGain"), std::string::npos);
    EXPECT_EQ(parameter_snapshot(), before);
}

// The two-system machine whose second part system's X and Z (serials 3 and 4)
// drive in tandem, X the master, on an NC whose TYPE text names its drive version.
sim::MachineSpec second_system_tandem(const char* type) {
    sim::MachineSpec spec;
    std::string error;
    EXPECT_TRUE(sim::load_machine(std::string(AXIOTUNE_DIST_DIR) + "/machines/two_systems.ini", spec, error)) << error;
    spec.auto_start_delay_ms = kvtif_testing::machine().auto_start_delay_ms;
    spec.model = type;
    std::vector<sim::AxisSpec>& axes = spec.systems.at(1).axes;
    axes.at(0).params["tandem"].value = "5";
    axes.at(1).params["tandem"].value = "4";
    // The slave's screw differs, so that its conversion constant tells it from the master's.
    axes.at(1).servo[sim::sv::PIT] = 20;
    return spec;
}

constexpr int kMasterSerial = 3, kSlaveSerial = 4;

class FrameBodeTandem : public FrameBodeWizard {
protected:
    explicit FrameBodeTandem(const char* type = "KVNC1012M-SIMF6") : FrameBodeWizard(second_system_tandem(type)) {}
};

TEST_F(FrameBodeTandem, TheChosenSlavesMasterIsMeasuredWithBothGainsFromTheSlavesSpeed) {
    ASSERT_EQ(sheet.Prepare(), 1);
    sheet.m_strAmount = "50";
    sheet.m_nChosenIndex = kSlaveSerial;
    sheet.m_nSlaveIndex = kSlaveSerial;
    sheet.StartMeasurement(kMasterSerial, 1);
    CWrapFrameBode* job = sheet.m_ExecutePage.PendingJob();
    ASSERT_NE(job, nullptr);
    CFrameBode& procedure = job->Procedure();
    EXPECT_EQ(procedure.Engine().GetSystem(), 1);
    EXPECT_EQ(procedure.Engine().GetAxis(), 0);
    // The parameter axis is the partner found by its serial number: Z of the second part system.
    double slaveK = 0.0, masterK = 0.0;
    ASSERT_EQ(framework::Kvtif().GetVelocityConversionConst(1, 1, &slaveK), 1);
    ASSERT_EQ(framework::Kvtif().GetVelocityConversionConst(1, 0, &masterK), 1);
    ASSERT_NE(slaveK, masterK);
    EXPECT_DOUBLE_EQ(procedure.Engine().GetVelocityConversionConst(), slaveK);
    EXPECT_EQ(procedure.GetTandemExcitation(), 1);
    // One speed, each axis's own gain for it: a gain g excites the speed 2 g K / VLOOP_PROP_GAIN.
    double masterLoop = 0.0, slaveLoop = 0.0;
    ASSERT_EQ(framework::Kvtif().GetInformation(1, 0, "VLOOP_PROP_GAIN", &masterLoop, 3), 0);
    ASSERT_EQ(framework::Kvtif().GetInformation(1, 1, "VLOOP_PROP_GAIN", &slaveLoop, 3), 0);
    ASSERT_GT(procedure.GetMSignalGain(), 0);
    const double masterSpeed = procedure.GetMSignalGain() * masterK / masterLoop;
    const double slaveSpeed = procedure.GetSlaveMSignalGain() * slaveK / slaveLoop;
    EXPECT_NEAR(slaveSpeed, masterSpeed, 0.01 * masterSpeed);
    EXPECT_EQ(sheet.m_ExecutePage.GetAxisIndex(), kSlaveSerial);
}

TEST_F(FrameBodeTandem, ChoosingTheSlaveRunsOnItsMasterAndPutsBothAxesBack) {
    open();
    ASSERT_TRUE(driver.select(IDC_AXIS_COMBO, kSlaveSerial));
    start();
    EXPECT_EQ(platform::codec::to_utf8(sheet.m_ExecutePage.Controls().GetText(IDC_EXECUTE_AXIS).GetString()), "$2-Z軸");
    wait_for_end();
    // The master is excited with its gain, the partner with its own.
    const std::string log = trace();
    EXPECT_TRUE(driver.box_texts().empty()) << texts();
    EXPECT_EQ(status(), utf8(framework::IDS_MEASUREMENT_DONE));
    EXPECT_NE(log.find("MsigSetGain(系統:1, 軸:0"), std::string::npos);
    EXPECT_NE(log.find("MsigSetGain(系統:1, 軸:1"), std::string::npos);
    // The text names the axis the user chose.
    EXPECT_NE(result_text().find("Target Sys. 2 / Axis 2"), std::string::npos) << result_text();
    nc.set_emergency_stop(false);
    EXPECT_EQ(parameter_snapshot(), before) << texts();
    EXPECT_EQ(ini("Axis", "FrameBode_LastAxis"), std::to_string(kSlaveSerial));
}

// The drives of an NC whose TYPE text carries no version, or one before F6, cannot excite a pair.
class FrameBodeOldTandem : public FrameBodeTandem, public ::testing::WithParamInterface<const char*> {
protected:
    FrameBodeOldTandem() : FrameBodeTandem(GetParam()) {}
};

TEST_P(FrameBodeOldTandem, RefusesAnAxisOfThePair) {
    open();
    ASSERT_TRUE(driver.select(IDC_AXIS_COMBO, kSlaveSerial));
    ASSERT_TRUE(driver.set_text(IDC_AMOUNT, kAmount));
    ASSERT_TRUE(driver.next());
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    ASSERT_EQ(driver.box_texts().size(), 1u) << texts();
    EXPECT_EQ(driver.box_texts()[0], "同期軸は選択できません｡($2-Z軸)");
    EXPECT_EQ(parameter_snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(Types, FrameBodeOldTandem, ::testing::Values("KVNC1012M", "KVNC1012M-SIME9"));

// Runs that meet the NC going away (the line cut, the NC started again)
// between the fixing of the position loop and its restore, or during the
// page's restore, with the NC back while the box that
// follows is open, after it was answered, or never: once the NC is back every
// parameter stands as before; with an NC that never comes back the user is
// told exactly which do not.
// On the default machine's X, and on the tandem machine's Y, whose
// measurement holds its slave V's position loop with its own.
struct MachineOutage {
    const speedgain_test::LoopMachine* machine;
    framework_testing::OutageCase outage;
};

template <typename Param>
class FrameBodeOnMachine : public FrameBodeWizard, public ::testing::WithParamInterface<Param> {
protected:
    // The parameter's machine is read through the base, not machine(): a member of
    // this class cannot be called before its bases are made.
    FrameBodeOnMachine() : FrameBodeWizard(::testing::WithParamInterface<Param>::GetParam().machine->spec()) {}
    const speedgain_test::LoopMachine& machine() const { return *this->GetParam().machine; }
    // The wizard on its settings page with the machine's target chosen.
    void open_on_target() {
        open();
        ASSERT_TRUE(driver.select(IDC_AXIS_COMBO, machine().target)) << driver.failure();
    }
};

using FrameBodeOutage = FrameBodeOnMachine<MachineOutage>;

TEST_P(FrameBodeOutage, EveryParameterStandsAsBeforeOrTheUserIsToldWhichDoesNot) {
    using framework_testing::Comeback;
    using framework_testing::FaultPoint;
    const framework_testing::OutageCase c = GetParam().outage;
    const auto names = framework_testing::ParameterNames::FromNc(static_cast<int>(nc.spec().systems[0].axes.size()));
    framework_testing::NcOutage outage(nc, server, socket, c.outage);
    framework_testing::OutageAnswers answers(clock, outage, c.back);
    bool armed = false;
    driver.responder().answer_with([&](const platform::message_box::Box& box) {
        // The page's restore meets the line cut at its first gain write.
        if (c.point == FaultPoint::DuringRestore && !armed) {
            armed = true;
            outage.GoAwayAtWriteOf("PGN1");
        }
        return answers.Answer(box);
    });
    open_on_target();
    // The engine's own restore of the target's gain refused (it fixes the
    // target's, then the slave's): the page's restore has it to put back.
    const int fixedGains = machine().slave < 0 ? 1 : 2;
    if (c.point == FaultPoint::DuringRestore) nc.inject(refuse_pgn1(fixedGains + 1, 1));
    start();
    bool done = c.point != FaultPoint::BetweenWrites;
    wait_for_end([&] {
        if (!done && status() == utf8(framework::IDS_MEASURING)) {
            done = true;
            outage.GoAway();
        }
    });
    driver.wait_until([this] { return sheet.IsEnded() != FALSE; });
    EXPECT_TRUE(done);
    const std::vector<std::string> boxes = driver.box_texts();
    EXPECT_EQ(framework_testing::LeftOverLines(boxes),
              framework_testing::ExpectedLeftOverLines(before, parameter_snapshot(), names))
        << texts();
    answers.Stop();
    if (c.back == Comeback::Never) {
        EXPECT_GE(answers.WaitQuestions(), 1) << texts();
        if (c.point == FaultPoint::DuringRestore) {
            EXPECT_FALSE(framework_testing::LeftOverLines(boxes).empty()) << "the fixed gain: " << texts();
        }
        outage.ComeBack();
        return;
    }
    outage.ComeBack();
    nc.set_mode(1, sim::kModeMem);
    EXPECT_EQ(parameter_snapshot(), before) << texts();
}

// An NC gone before the start is refused on the settings page (E001) before
// anything is written: the run's own cases start once it has begun.
std::vector<MachineOutage> OutagesOnceRunning() {
    std::vector<MachineOutage> cases;
    for (const speedgain_test::LoopMachine* m : {&kFrameBodeDefault, &speedgain_test::kTandemMachine})
        for (const framework_testing::OutageCase& c : framework_testing::EveryOutageCase())
            if (c.point != framework_testing::FaultPoint::BeforeFirstWrite) cases.push_back({m, c});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Outages, FrameBodeOutage, ::testing::ValuesIn(OutagesOnceRunning()),
                         [](const ::testing::TestParamInfo<MachineOutage>& info) {
                             return std::string(info.param.machine->name) + "_" +
                                    framework_testing::OutageCaseName({info.param.outage, info.index});
                         });

// The run meeting ncsim itself killed (SIGKILL) the moment it holds the fixed
// gain, or the putting back of it, with the NC back two seconds of the clock
// later or never.
struct MachineKill {
    const speedgain_test::LoopMachine* machine;
    framework_testing::KillCase kill;
};

std::vector<MachineKill> EveryMachineKill() {
    std::vector<MachineKill> all;
    for (const speedgain_test::LoopMachine* m : {&kFrameBodeDefault, &speedgain_test::kTandemMachine})
        for (const auto& c : framework_testing::EveryKillCase()) all.push_back({m, c});
    return all;
}

using FrameBodeKilledNc = FrameBodeOnMachine<MachineKill>;

TEST_P(FrameBodeKilledNc, EveryParameterStandsAsBeforeOrTheBoxTellsWhatTheNcKept) {
    const framework_testing::KillCase c = GetParam().kill;
    framework_testing::NcsimOutage ncsim(clock, "framebode-killed");
    ASSERT_TRUE(ncsim.Start(machine().file));
    const std::string beforeRun = ncsim.Snapshot();
    const auto names = framework_testing::ParameterNames::FromNc(static_cast<int>(nc.spec().systems[0].axes.size()));
    ncsim.AnswerTheBoxesOf(driver);
    const auto gain = framework_testing::NcItem::Servo(machine().target + 1, sim::sv::PGN1);
    const auto standing = ncsim.Get(gain);
    ASSERT_TRUE(standing.has_value());
    ncsim.KillAt(framework_testing::KillsOf(c, gain, *standing), c.back);
    open_on_target();
    start();
    wait_for_end();
    driver.wait_until([this] { return sheet.IsEnded() != FALSE; });
    framework_testing::ExpectKillOutcome(c, ncsim, driver.box_texts(), beforeRun, names);
}

INSTANTIATE_TEST_SUITE_P(Kills, FrameBodeKilledNc, ::testing::ValuesIn(EveryMachineKill()),
                         [](const ::testing::TestParamInfo<MachineKill>& info) {
                             return std::string(info.param.machine->name) + "_" +
                                    framework_testing::KillCaseText(info.param.kill);
                         });

}  // namespace
