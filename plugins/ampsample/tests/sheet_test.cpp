// The AmpSample plug-in's whole flow on the simulated NC: the settings, the
// condition dialog, the execution page through the NC's time series, the
// waves handed to the host's time graph, and the runs the user breaks off,
// each with every NC parameter as before and no program left on the NC.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <chrono>
#include <memory>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "graph/draw_graph.h"
#include "graph/graph_info.h"
#include "host/model/common_data.h"
#include "platform/clock.h"
#include "platform/uikit/driver.h"
#include "plugin_framework/kvt_ini_accessor.h"
#include "plugin_framework/plugin_frame.h"
#include "plugins/ampsample/amp_sample_sheet.h"
#include "plugins/ampsample/execute_status_page.h"
#include "plugins/ampsample/mes_cond_set_dlg.h"
#include "plugin_libs/measurement/tests/measure_sim_fixture.h"

namespace {

using platform::uikit::Driver;

constexpr int kLoopEnded = 1;
constexpr int kStopped = 2;

// What a measurement the NC stopped answering says on its page, and what its
// box says after that, before the route.
constexpr const char* kCutOffText = "測定中にNCから応答がなくなったため､\nｻﾝﾌﾟﾘﾝｸﾞを中断し､測定を終了しました｡";
constexpr const char* kMeasureAgainText =
    "測定ではﾊﾟﾗﾒｰﾀを変更していません｡\nNCとの通信が戻ってから測定し直してください｡";

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The page's status line behind each box the measurement shows from its
// worker: the box is held until the wizard's thread, on its next turn, has
// delivered what the worker posted before it and read the line.
class StatusBehindBoxes {
public:
    explicit StatusBehindBoxes(Driver& driver) : m_wizardThread(std::this_thread::get_id()) {
        driver.responder().answer_with([this](const platform::message_box::Box& box) {
            if (box.thread != m_wizardThread) {
                m_boxUp = true;
                const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                while (m_boxUp && std::chrono::steady_clock::now() < give_up)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return platform::message_box::default_answer(box.style);
        });
    }
    // On the wizard's thread, every turn.
    void Look(Driver& d) {
        if (!m_boxUp) return;
        d.pump();
        statuses.push_back(d.utf8(ampsample::IDC_STATUS));
        m_boxUp = false;
    }

    std::vector<std::string> statuses;

private:
    std::thread::id m_wizardThread;
    std::atomic<bool> m_boxUp{false};
};

class AmpSampleSheetOnSimulatedNc : public measure_test::MeasureOnSimulatedNc {
protected:
    explicit AmpSampleSheetOnSimulatedNc(sim::MachineSpec spec = kvtif_testing::machine())
        : MeasureOnSimulatedNc(std::move(spec)) {}
    void SetUp() override {
        MeasureOnSimulatedNc::SetUp();
        const std::filesystem::path data = platform::fs::user_data_dir();
        settings = data / "ProbeHub.ini";
        // X's position command, an empty CH2, X's droop on CH3; the run's start and end.
        kvtif_testing::write_file(
            settings.string(),
            "[ProbeHub_Pre]\r\nNCInch=0\r\n[TimeSeries_Pre]\r\nAxis1=0\r\nSendPrg=1\r\n[TimeSeries]\r\n"
            "SmpChkCH1=1\r\nSmpAxisCH1=0\r\nSmpDataCH1=33\r\nCnvUnitNoCH1=5\r\n"
            "SmpChkCH2=0\r\nSmpAxisCH2=-1\r\nSmpDataCH2=255\r\nCnvUnitNoCH2=0\r\n"
            "SmpChkCH3=1\r\nSmpAxisCH3=0\r\nSmpDataCH3=34\r\nCnvUnitNoCH3=8\r\n"
            "SmpChkCH4=0\r\nSmpChkCH5=0\r\nSmpChkCH6=0\r\nSmpChkCH7=0\r\nSmpChkCH8=0\r\n"
            "SampTrgStart=0\r\nSampTrgEnd=0\r\nSampPlcDevice=XC12\r\n");
        std::filesystem::create_directories(data / "Program_Measure");
        program = data / "Program_Measure" / "MesFunc.eia";
        kvtif_testing::write_file(program.string(), "G91 G01 X20. F1000\r\nM30\r\n%");
        programs_before = user_programs();
        framework::Kvtif().RepDrawSmpData(0);
    }
    void TearDown() override {
        std::filesystem::remove(settings);
        std::filesystem::remove(program);
        MeasureOnSimulatedNc::TearDown();
    }

    std::string Setting(const char* key) {
        CString value;
        framework::CKvtIniAccessor("ProbeHub.ini").GetString("TimeSeries", key, value);
        return value.GetString();
    }
    // Pumps until the sheet ends; `step` runs on every turn and says when it is done.
    static void PumpUntilEnded(Driver& d, const std::function<bool(Driver&)>& step) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool done = false;
        while (d.sheet() != nullptr && !d.sheet()->IsEnded() && std::chrono::steady_clock::now() < give_up) {
            d.pump();
            if (!done) done = step(d);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    static bool Enabled(Driver& d, UINT id) { return d.target() != nullptr && d.target()->Controls().IsEnabled(id); }
    // The conditions taken as they are; once the page waits for the run, the
    // operator starts the program selected on part system `system` (from 1),
    // and the waveform is asked for when the sampling has ended.
    void OperatorStartsTheRunOf(int system) {
        driver.on_modal(ampsample::IDD_CONDITIONS, [](Driver& d) { EXPECT_TRUE(d.click(IDOK)) << d.failure(); });
        driver.on_modal(0, [this, system](Driver& d) {
            bool started = false;
            PumpUntilEnded(d, [&](Driver& dd) {
                if (!started && Enabled(dd, ampsample::IDC_SAMPLING_START)) {
                    nc.press_cycle_start(system);
                    started = true;
                }
                return Enabled(dd, ampsample::IDC_SHOW_WAVEFORM) && dd.click(ampsample::IDC_SHOW_WAVEFORM);
            });
        });
    }
    // How far the first wave of the host's time graph (CH1's position
    // command) goes, in mm; 0 without one such graph of a sampled move.
    static double CommandTravelMm() {
        CDrawGraph& graphs = framework::PluginFrame().GetDrawGraph();
        if (graphs.GetGraphInfoSize() != 1) return 0.0;
        const CGraphData& waves = graphs.GetGraphInfoPtr(0)->m_GraphData;
        const long points = waves.GetDPointArraySize(0);
        constexpr long kSomeSamples = 500;
        if (points <= kSomeSamples) return 0.0;
        return waves.GetDPointArray(0, points - 1).y - waves.GetDPointArray(0, 0).y;
    }

    std::filesystem::path settings;
    std::filesystem::path program;
    std::vector<std::string> programs_before;
    Driver driver;
    std::unique_ptr<ampsample::CAmpSampleSheet> sheet =
        std::make_unique<ampsample::CAmpSampleSheet>(1, nullptr, 0, nullptr, nullptr, nullptr);
};

TEST_F(AmpSampleSheetOnSimulatedNc, TheWavesReachTheHostsTimeGraphAndEveryChannelKeepsItsConversion) {
    const std::string before = parameter_snapshot();
    driver.on_modal(ampsample::IDD_CONDITIONS, [](Driver& d) { EXPECT_TRUE(d.click(IDOK)) << d.failure(); });
    driver.on_modal(0, [](Driver& d) {
        // The sampling ends; the user asks for the waveform.
        PumpUntilEnded(d, [](Driver& dd) {
            return Enabled(dd, ampsample::IDC_SHOW_WAVEFORM) && dd.click(ampsample::IDC_SHOW_WAVEFORM);
        });
    });
    EXPECT_EQ(sheet->RunModal(), kLoopEnded);
    EXPECT_TRUE(driver.box_texts().empty()) << driver.box_texts().back();
    CKVTCommonData& host = CKVTCommonData::m_lpcKvtCommData;
    EXPECT_TRUE(host.IsTimeMode());
    CDrawGraph& graphs = framework::PluginFrame().GetDrawGraph();
    ASSERT_EQ(graphs.GetGraphInfoSize(), 1);
    const CGraphInfo* region = graphs.GetGraphInfoPtr(0);
    const long points = region->m_GraphData.GetDPointArraySize(0);
    EXPECT_GT(points, 500);
    EXPECT_EQ(region->m_GraphData.GetDPointArraySize(1), points) << "the droop beside the command";
    EXPECT_EQ(region->m_GraphData.GetDPointArraySize(2), 0) << "two channels, two waves";
    EXPECT_EQ(host.GetSamplTimeData().m_lPointNum, points);
    EXPECT_NEAR(host.GetSamplTimeData().GetSamplCycleTime(), 1.7777777777777777e-3, 1e-9);
    // CH3 comes after an empty channel and keeps its conversion.
    EXPECT_EQ(Setting("CnvUnitNoCH1"), "5");
    EXPECT_EQ(Setting("CnvUnitNoCH3"), "8");
    sheet.reset();
    EXPECT_EQ(user_programs(), programs_before) << "the page removed the program it sent";
    EXPECT_EQ(parameter_snapshot(), before);
}

// What the page shows of a run that starts and ends with the program: the
// part system's mode above the status, and a progress bar over the whole
// sampling even though the run never waited for the manual start.
TEST_F(AmpSampleSheetOnSimulatedNc, ThePageShowsTheSystemsModeAndTheProgressOfTheWholeSampling) {
    using namespace ampsample;
    // A feed of some seconds, so the page shows the sampling's progress.
    kvtif_testing::write_file(program.string(), "G91 G01 X60. F1000\r\nM30\r\n%");
    std::string status;
    int elapsed = -1, remaining = -1, lower = -1, upper = -1, position = -1;
    driver.on_modal(IDD_CONDITIONS, [](Driver& d) { EXPECT_TRUE(d.click(IDOK)) << d.failure(); });
    driver.on_modal(0, [&](Driver& d) {
        PumpUntilEnded(d, [&](Driver& dd) {
            if (!Enabled(dd, IDC_SHOW_WAVEFORM)) return false;
            status = dd.utf8(IDC_STATUS);
            const auto seconds = [&dd](UINT id) {
                int h = 0, m = 0, s = 0;
                return std::sscanf(dd.text(id).GetString(), "%d:%d:%d", &h, &m, &s) == 3 ? h * 3600 + m * 60 + s : -1;
            };
            elapsed = seconds(IDC_ELAPSED);
            remaining = seconds(IDC_REMAINING);
            dd.controls(IDC_PROGRESS).GetRange(IDC_PROGRESS, lower, upper);
            position = dd.controls(IDC_PROGRESS).GetPos(IDC_PROGRESS);
            return dd.click(IDC_SHOW_WAVEFORM);
        });
    });
    EXPECT_EQ(sheet->RunModal(), kLoopEnded);
    ASSERT_EQ(nc.mode(1), sim::kModeMem);
    std::vector<std::string> lines;
    for (std::size_t from = 0, end = 0; end != std::string::npos; from = end + 1) {
        end = status.find('\n', from);
        lines.push_back(status.substr(from, end == std::string::npos ? end : end - from));
    }
    ASSERT_GE(lines.size(), 4u) << status;
    EXPECT_EQ(lines[0], "$1   ");
    EXPECT_EQ(lines[1], "MEM") << "the mode of part system 1";
    EXPECT_EQ(lines[2].size(), 3u) << "its operating condition: " << status;
    EXPECT_EQ(lines[3], "ｻﾝﾌﾟﾘﾝｸﾞを終了しました。");
    ASSERT_GT(elapsed, 0) << "the sampling ran for a while";
    EXPECT_EQ(lower, 0);
    EXPECT_NEAR(upper, elapsed + remaining, 1) << "the bar spans the sampling's whole length";
    EXPECT_NEAR(position, elapsed, 1);
}

// A channel switched on without a signal is refused; once the user switches
// it off, it stays off in the settings and in the dialog of the next start.
TEST_F(AmpSampleSheetOnSimulatedNc, AChannelSwitchedOffWithoutASignalStaysOff) {
    using namespace ampsample;
    framework::CKvtIniAccessor("ProbeHub.ini").WriteInt("TimeSeries", "SmpChkCH2", 1);
    driver.on_modal(IDD_CONDITIONS, [](Driver& d) {
        EXPECT_TRUE(d.click(IDOK));
        EXPECT_FALSE(d.top()->IsEnded()) << "CH2 has no signal";
        EXPECT_TRUE(d.check(IDC_CH_CHECK_FIRST + 1, false));
        EXPECT_TRUE(d.click(IDOK)) << d.failure();
    });
    driver.on_modal(0, [this](Driver& d) {
        PumpUntilEnded(d, [this](Driver& dd) {
            if (!Enabled(dd, IDC_CANCEL_MEASUREMENT) || !Enabled(dd, IDC_SHOW_WAVEFORM)) return false;
            driver.answer(IDOK);  // "end the measurement?"
            return dd.click(IDC_CANCEL_MEASUREMENT);
        });
    });
    EXPECT_EQ(sheet->RunModal(), kLoopEnded);
    EXPECT_EQ(driver.box_texts().front(), "計測対象の設定が不正です。\n設定を確認してください。(CH2)");
    EXPECT_EQ(Setting("SmpChkCH2"), "0");

    bool shownOff = false;
    driver.on_modal(IDD_CONDITIONS, [&shownOff](Driver& d) {
        shownOff = d.top()->IsDlgButtonChecked(IDC_CH_CHECK_FIRST + 1) == 0;
        EXPECT_TRUE(d.cancel());
    });
    ampsample::CAmpSampleSheet next(1, nullptr, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(next.RunModal(), kStopped);
    EXPECT_TRUE(shownOff) << "the next start shows CH2 off";
}

// The settings a fresh installation starts with (the ProbeHub.ini shipped
// in the program folder) pass the dialog's own OK unchanged.
TEST_F(AmpSampleSheetOnSimulatedNc, TheShippedSettingsPassTheConditionDialog) {
    using namespace ampsample;
    std::filesystem::copy_file(std::string(AXIOTUNE_DIST_DIR) + "/ProbeHub.ini", settings,
                               std::filesystem::copy_options::overwrite_existing);
    bool accepted = false;
    int channels = 0;
    driver.on_modal(IDD_CONDITIONS, [&](Driver& d) {
        for (int c = 0; c < measure::kMaxChannels; ++c) channels += d.top()->IsDlgButtonChecked(IDC_CH_CHECK_FIRST + c);
        EXPECT_TRUE(d.click(IDOK)) << d.failure();
        accepted = d.top()->IsEnded() != 0;
        if (!accepted) {
            EXPECT_TRUE(d.cancel());
        }
    });
    driver.on_modal(0, [this](Driver& d) {
        PumpUntilEnded(d, [this](Driver& dd) {
            if (!Enabled(dd, IDC_CANCEL_MEASUREMENT)) return false;
            driver.answer(IDOK);  // "end the measurement?"
            return dd.click(IDC_CANCEL_MEASUREMENT);
        });
    });
    sheet->RunModal();
    EXPECT_TRUE(accepted) << (driver.box_texts().empty() ? std::string() : driver.box_texts().front());
    EXPECT_GT(channels, 0) << "a first start records something";
}

// Switching every channel off shows no sampling time; switching one on again
// brings back the time chosen before, the whole buffer while none is chosen.
TEST_F(AmpSampleSheetOnSimulatedNc, TheSamplingTimeSurvivesAllChannelsSwitchedOff) {
    using namespace ampsample;
    static constexpr int kChosen = 100;
    driver.on_modal(IDD_CONDITIONS, [](Driver& d) {
        CDialogLogic* dialog = d.top();
        ASSERT_NE(dialog, nullptr);
        const auto all_off_and_one_on = [&d] {
            for (int c : {0, 2}) EXPECT_TRUE(d.check(IDC_CH_CHECK_FIRST + c, false));
            EXPECT_EQ(d.utf8(IDC_BUFFER_USAGE), "0.0");
            EXPECT_TRUE(d.check(IDC_CH_CHECK_FIRST, true));
        };
        const int whole = dialog->Controls().GetCurSel(IDC_SAMPLING_TIME);
        ASSERT_GT(whole, kChosen) << "no time chosen: the whole buffer";
        all_off_and_one_on();
        EXPECT_EQ(dialog->Controls().GetCurSel(IDC_SAMPLING_TIME), whole);
        EXPECT_EQ(d.utf8(IDC_BUFFER_USAGE), "100.00");

        EXPECT_TRUE(d.check(IDC_TIME_CHOSEN, true));
        EXPECT_TRUE(d.select(IDC_SAMPLING_TIME, kChosen));
        EXPECT_TRUE(d.check(IDC_CH_CHECK_FIRST + 2, true));
        all_off_and_one_on();
        EXPECT_EQ(dialog->Controls().GetCurSel(IDC_SAMPLING_TIME), kChosen);
        EXPECT_TRUE(d.cancel());
    });
    EXPECT_EQ(sheet->RunModal(), kStopped);
}

TEST_F(AmpSampleSheetOnSimulatedNc, BackAfterTheSamplingOpensTheConditionsAgain) {
    const std::string before = parameter_snapshot();
    driver.on_modal(ampsample::IDD_CONDITIONS, [](Driver& d) { EXPECT_TRUE(d.click(IDOK)) << d.failure(); });
    driver.on_modal(0, [](Driver& d) {
        PumpUntilEnded(d, [](Driver& dd) {
            if (!Enabled(dd, ampsample::IDC_SHOW_WAVEFORM)) return false;
            dd.on_modal(ampsample::IDD_CONDITIONS, [](Driver& again) { EXPECT_TRUE(again.cancel()); });
            return dd.click(ampsample::IDC_BACK_TO_CONDITIONS);
        });
    });
    EXPECT_EQ(sheet->RunModal(), kStopped) << "the reopened dialog was cancelled";
    EXPECT_EQ(std::count(driver.modal_log().begin(), driver.modal_log().end(), ampsample::IDD_CONDITIONS), 2);
    EXPECT_TRUE(driver.box_texts().empty()) << driver.box_texts().back();
    sheet.reset();
    EXPECT_EQ(user_programs(), programs_before);
    EXPECT_EQ(parameter_snapshot(), before);
}

TEST_F(AmpSampleSheetOnSimulatedNc, ACancelBeforeTheWaveformEndsWithoutAResult) {
    const std::string before = parameter_snapshot();
    driver.on_modal(ampsample::IDD_CONDITIONS, [](Driver& d) { EXPECT_TRUE(d.click(IDOK)) << d.failure(); });
    driver.on_modal(0, [this](Driver& d) {
        PumpUntilEnded(d, [this](Driver& dd) {
            if (!Enabled(dd, ampsample::IDC_CANCEL_MEASUREMENT) || !Enabled(dd, ampsample::IDC_SHOW_WAVEFORM))
                return false;
            driver.answer(IDOK);  // "end the measurement?"
            return dd.click(ampsample::IDC_CANCEL_MEASUREMENT);
        });
    });
    EXPECT_EQ(sheet->RunModal(), kLoopEnded) << "the conditions do not open again";
    EXPECT_EQ(driver.box_texts(), (std::vector<std::string>{"測定を終了しますか?"})) << "and no result box";
    EXPECT_EQ(std::count(driver.modal_log().begin(), driver.modal_log().end(), ampsample::IDD_CONDITIONS), 1);
    sheet.reset();
    EXPECT_EQ(user_programs(), programs_before);
    EXPECT_EQ(parameter_snapshot(), before);
}

// An NC alarm stops the program in its second line: the series ends there
// instead of waiting out its length, one box names the alarm, the conditions
// open again, and the program sent goes from the NC.
TEST_F(AmpSampleSheetOnSimulatedNc, AnNcAlarmEndsTheSamplingAndIsNamed) {
    const std::string before = parameter_snapshot();
    kvtif_testing::write_file(program.string(), "G91 G01 X20. F1000\r\nG01X1.F0.\r\nM30\r\n%");
    driver.on_modal(ampsample::IDD_CONDITIONS, [](Driver& d) {
        EXPECT_TRUE(d.click(IDOK)) << d.failure();
        d.on_modal(ampsample::IDD_CONDITIONS, [](Driver& again) { EXPECT_TRUE(again.cancel()); });
    });
    const auto start = platform::clock::current().now();
    driver.on_modal(0, [](Driver& d) {
        PumpUntilEnded(d, [](Driver& dd) {
            return Enabled(dd, ampsample::IDC_SHOW_WAVEFORM) && dd.click(ampsample::IDC_SHOW_WAVEFORM);
        });
    });
    EXPECT_EQ(sheet->RunModal(), kStopped) << "the reopened conditions were cancelled";
    EXPECT_LT(platform::clock::current().now() - start, std::chrono::seconds(30)) << "not the series' whole length";
    EXPECT_EQ(driver.box_texts(),
              (std::vector<std::string>{"非常停止、またはﾘｾｯﾄが入力されました。\n測定を中止します。\n"
                                        "運転がNCのｱﾗｰﾑで停止しました｡\n2行目: 送り速度の指令がありません"}));
    EXPECT_EQ(nc.runs_started(1), 1);
    sheet.reset();
    EXPECT_EQ(user_programs(), programs_before);
    nc.reset();
    EXPECT_EQ(parameter_snapshot(), before);
}

// Behind the alarm's box the page says the alarm too, not a failed
// communication with the NC, which answered all along.
TEST_F(AmpSampleSheetOnSimulatedNc, ThePageBehindTheAlarmsBoxSaysTheAlarm) {
    kvtif_testing::write_file(program.string(), "G91 G01 X20. F1000\r\nG01X1.F0.\r\nM30\r\n%");
    StatusBehindBoxes behind(driver);
    driver.on_modal(ampsample::IDD_CONDITIONS, [](Driver& d) {
        EXPECT_TRUE(d.click(IDOK)) << d.failure();
        d.on_modal(ampsample::IDD_CONDITIONS, [](Driver& again) { EXPECT_TRUE(again.cancel()); });
    });
    driver.on_modal(0, [&](Driver& d) {
        PumpUntilEnded(d, [&](Driver& dd) {
            behind.Look(dd);
            return false;
        });
    });
    EXPECT_EQ(sheet->RunModal(), kStopped) << "the reopened conditions were cancelled";
    const std::string alarm =
        "非常停止、またはﾘｾｯﾄが入力されました。\n測定を中止します。\n"
        "運転がNCのｱﾗｰﾑで停止しました｡\n2行目: 送り速度の指令がありません";
    EXPECT_EQ(driver.box_texts(), (std::vector<std::string>{alarm}));
    ASSERT_EQ(behind.statuses.size(), 1u);
    EXPECT_TRUE(EndsWith(behind.statuses[0], alarm)) << behind.statuses[0];
    sheet.reset();
    nc.reset();
}

// The NC gone 3 s into the sampling (its process ended, as `tools/run --stop`
// ends it) and not back while the page runs: one box says that the sampling
// was cut off because the NC stopped answering, over which route, that no
// parameter changed and to measure again once the NC is back; the page behind
// it says the same, and the wizard ends without the conditions again.
TEST_F(AmpSampleSheetOnSimulatedNc, AnNcGoneDuringTheSamplingIsToldAsTheSamplingCutOff) {
    const std::string before = parameter_snapshot();
    kvtif_testing::write_file(program.string(), "G91 G01 X100. F1000\r\nM30\r\n%");
    StatusBehindBoxes behind(driver);
    driver.on_modal(ampsample::IDD_CONDITIONS, [](Driver& d) { EXPECT_TRUE(d.click(IDOK)) << d.failure(); });
    measure_test::NcGoneIntoRun gone(nc, server, routed_server.get(), socket, clock, std::chrono::seconds(3));
    bool sampled = false;
    driver.on_modal(0, [&](Driver& d) {
        PumpUntilEnded(d, [&](Driver& dd) {
            sampled = sampled || dd.utf8(ampsample::IDC_STATUS).find("ｻﾝﾌﾟﾘﾝｸﾞ中です。") != std::string::npos;
            behind.Look(dd);
            return false;
        });
    });
    EXPECT_EQ(sheet->RunModal(), kLoopEnded);
    EXPECT_TRUE(gone.Gone());
    EXPECT_TRUE(sampled) << "the NC went while it sampled";
    EXPECT_EQ(driver.box_texts(), (std::vector<std::string>{std::string(kCutOffText) + "\n" + kMeasureAgainText +
                                                            "\n経路: TCP1 127.0.0.1,683 (R5QT)"}));
    ASSERT_EQ(behind.statuses.size(), 1u);
    EXPECT_TRUE(EndsWith(behind.statuses[0], kCutOffText)) << behind.statuses[0];
    EXPECT_EQ(std::count(driver.modal_log().begin(), driver.modal_log().end(), ampsample::IDD_CONDITIONS), 1)
        << "the conditions do not open again";
    gone.Back();
    sheet.reset();
    nc.reset();
    EXPECT_EQ(parameter_snapshot(), before);
}

// A measurement program cut short (a save cut off), or missing: one box says
// so, naming the file, before anything reaches the NC, and the plug-in ends
// for the launcher to build it again; with the program whole the next start
// measures.
TEST_F(AmpSampleSheetOnSimulatedNc, AProgramCutShortIsRefusedInOneBoxNamingItAndTheNextStartMeasures) {
    const std::string before = parameter_snapshot();
    for (const bool missing : {false, true}) {
        if (missing) {
            std::filesystem::remove(program);
        } else {
            kvtif_testing::write_file(program.string(), "G91 G01 X20. F1000\r\n");
        }
        const std::size_t boxesBefore = driver.box_texts().size();
        const std::size_t modalsBefore = driver.modal_log().size();
        driver.on_modal(ampsample::IDD_CONDITIONS, [](Driver& d) { EXPECT_TRUE(d.click(IDOK)) << d.failure(); });
        ampsample::CAmpSampleSheet refused(1, nullptr, 0, nullptr, nullptr, nullptr);
        EXPECT_EQ(refused.RunModal(), kStopped) << missing;
        const std::vector<std::string> boxes = driver.box_texts();
        ASSERT_EQ(boxes.size(), boxesBefore + 1) << boxes.back();
        EXPECT_NE(boxes.back().find("MesFunc.eia"), std::string::npos) << boxes.back();
        EXPECT_EQ(driver.modal_log().size(), modalsBefore + 1) << "the conditions, and no wizard";
        EXPECT_EQ(nc.runs_started(1), 0);
        EXPECT_EQ(user_programs(), programs_before);
    }

    kvtif_testing::write_file(program.string(), "G91 G01 X20. F1000\r\nM30\r\n%");
    ampsample::CAmpSampleSheet next(1, nullptr, 0, nullptr, nullptr, nullptr);
    driver.on_modal(ampsample::IDD_CONDITIONS, [](Driver& d) { EXPECT_TRUE(d.click(IDOK)) << d.failure(); });
    driver.on_modal(0, [](Driver& d) {
        PumpUntilEnded(d, [](Driver& dd) {
            return Enabled(dd, ampsample::IDC_SHOW_WAVEFORM) && dd.click(ampsample::IDC_SHOW_WAVEFORM);
        });
    });
    EXPECT_EQ(next.RunModal(), kLoopEnded);
    EXPECT_EQ(driver.box_texts().size(), 2u) << driver.box_texts().back();
    EXPECT_EQ(nc.runs_started(1), 1);
    EXPECT_NEAR(CommandTravelMm(), 20.0, 1e-3);
    EXPECT_EQ(parameter_snapshot(), before);
}

// A program whose last line holds a block the NC would stop on (a word
// without its number, a comment left open) is refused in one box that names
// the line, in the framework's words, not in a text of AmpSample's own that
// shares the message's number.
TEST_F(AmpSampleSheetOnSimulatedNc, AProgramWhoseLastLineTheNcWouldStopOnIsRefusedNamingTheLine) {
    const std::string unreadable = "ﾌﾟﾛｸﾞﾗﾑにNCが読めないﾌﾞﾛｯｸがあります｡2行目: ";
    const struct {
        const char* last;
        std::string says;
    } cases[] = {
        {"M30 X", unreadable + "Xの後に数値がありません｡"},
        {"M30 (END", unreadable + "ｺﾒﾝﾄの\"(\"が\")\"で閉じていません｡"},
    };
    for (const auto& c : cases) {
        kvtif_testing::write_file(program.string(), std::string("G91 G01 X20. F1000\r\n") + c.last + "\r\n%");
        const std::size_t boxesBefore = driver.box_texts().size();
        driver.on_modal(ampsample::IDD_CONDITIONS, [](Driver& d) { EXPECT_TRUE(d.click(IDOK)) << d.failure(); });
        ampsample::CAmpSampleSheet refused(1, nullptr, 0, nullptr, nullptr, nullptr);
        EXPECT_EQ(refused.RunModal(), kStopped) << c.last;
        const std::vector<std::string> boxes = driver.box_texts();
        ASSERT_EQ(boxes.size(), boxesBefore + 1) << c.last;
        EXPECT_NE(boxes.back().find("\n" + c.says + "\n"), std::string::npos) << boxes.back();
        EXPECT_EQ(nc.runs_started(1), 0);
    }
}

// What the launcher hands over when it sends nothing: a spindle as 軸1 with
// whatever the program box held, or an axis whose program was never made
// (the box's empty text). The program is read for its sampling time only,
// with no box, and the operator's own program is measured.
TEST_F(AmpSampleSheetOnSimulatedNc, AProgramThatIsNotSentIsMeasuredWithNoBoxHoweverItEnds) {
    constexpr int kSpindleSerial = 3;  // after the three servo axes
    const struct {
        int axis1;
        const char* handedOver;
    } cases[] = {{kSpindleSerial, "(smptime=2.00)\r\nG91 G01 X20. F1000\r\n"}, {0, "\r\n%"}};
    nc.set_auto_operator(false);
    ASSERT_EQ(nc.put_file("M01:\\PRG\\USER\\100", "G91 G01 X20. F1000\r\nM30\r\n%"), 0);
    ASSERT_EQ(nc.select_program(1, "100"), 0);
    int runs = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.handedOver);
        const framework::CKvtIniAccessor ini("ProbeHub.ini");
        ini.WriteInt("TimeSeries_Pre", "Axis1", c.axis1);
        ini.WriteInt("TimeSeries_Pre", "SendPrg", 0);
        kvtif_testing::write_file(program.string(), c.handedOver);
        const std::vector<std::string> programs = user_programs();
        OperatorStartsTheRunOf(1);
        ampsample::CAmpSampleSheet measured(1, nullptr, 0, nullptr, nullptr, nullptr);
        EXPECT_EQ(measured.RunModal(), kLoopEnded);
        EXPECT_TRUE(driver.box_texts().empty()) << driver.box_texts().front();
        EXPECT_EQ(nc.runs_started(1), ++runs);
        EXPECT_NEAR(CommandTravelMm(), 20.0, 1e-3);
        EXPECT_EQ(user_programs(), programs) << "nothing of the launcher's was sent";
    }
}

// The dialog's rules as the user meets them: the trigger groups follow each
// other, and OK refuses a channel without a signal and a position command
// beside the speed command of the same axis, naming what is wrong.
TEST_F(AmpSampleSheetOnSimulatedNc, TheConditionDialogKeepsItsTriggersConsistentAndRefusesBadChannels) {
    using namespace ampsample;
    driver.on_modal(IDD_CONDITIONS, [](Driver& d) {
        CDialogLogic* dialog = d.top();
        ASSERT_NE(dialog, nullptr);
        auto checked = [dialog](UINT id) { return dialog->IsDlgButtonChecked(id) != 0; };
        EXPECT_TRUE(d.click(IDC_START_COMMON));
        EXPECT_TRUE(checked(IDC_END_COMMON)) << "a common-variable start ends by the variable";
        EXPECT_TRUE(d.click(IDC_END_MANUAL));
        EXPECT_TRUE(checked(IDC_START_MANUAL)) << "a manual end takes a manual start";
        EXPECT_TRUE(checked(IDC_END_MANUAL)) << "and the end chosen stays chosen";
        EXPECT_TRUE(d.click(IDC_START_CYCLE));
        EXPECT_TRUE(checked(IDC_END_CYCLE)) << "the run's start goes with its end";
        EXPECT_TRUE(checked(IDC_START_CYCLE));
        // Choosing the run's end from a manual pair: both rows show the run.
        EXPECT_TRUE(d.click(IDC_END_MANUAL));
        EXPECT_TRUE(d.click(IDC_END_CYCLE));
        EXPECT_TRUE(checked(IDC_END_CYCLE)) << "the end chosen stays chosen";
        EXPECT_TRUE(checked(IDC_START_CYCLE));
        EXPECT_FALSE(checked(IDC_START_MANUAL));

        // CH2 switched on without a signal.
        EXPECT_TRUE(d.check(IDC_CH_CHECK_FIRST + 1, true));
        EXPECT_TRUE(d.click(IDOK));
        EXPECT_FALSE(dialog->IsEnded());
        // CH2 on X's speed command beside CH1's position command.
        EXPECT_TRUE(d.select(IDC_CH_SIGNAL_FIRST + 1, 4));  // empty, 3 positions, speed command
        EXPECT_TRUE(d.click(IDOK));
        EXPECT_FALSE(dialog->IsEnded());
        EXPECT_TRUE(d.cancel());
    });
    EXPECT_EQ(sheet->RunModal(), kStopped);
    const std::vector<std::string> boxes = driver.box_texts();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "計測対象の設定が不正です。\n設定を確認してください。(CH2)");
    EXPECT_NE(boxes[1].find("位置指令と、速度指令/電流指令の組み合わせは測定できません。"), std::string::npos) << boxes[1];
    EXPECT_NE(boxes[1].find("($1-X)"), std::string::npos) << boxes[1];
}

// Channels kept on the tandem machine (X Y Z V and a spindle) meet the
// default machine (X Y Z and a spindle): the one on V, the fourth NC axis, is
// emptied and said, not taken to the spindle that now has its serial number,
// and the one on the spindle stays on the spindle.
TEST_F(AmpSampleSheetOnSimulatedNc, KeptChannelsGoToTheirOwnAxesAndOneWhoseAxisTheNcLacksIsEmptiedAndSaid) {
    kvtif_testing::write_file(
        settings.string(),
        "[ProbeHub_Pre]\r\nNCInch=0\r\n[TimeSeries_Pre]\r\nAxis1=0\r\nSendPrg=1\r\n"
        "[TimeSeries_AxisCnt]\r\nSrvAxisCount=4\r\nPLCAxisCount=0\r\nSPAxisCount=1\r\n[TimeSeries]\r\n"
        "SmpChkCH1=1\r\nSmpAxisCH1=3\r\nSmpDataCH1=33\r\nCnvUnitNoCH1=5\r\n"
        "SmpChkCH2=1\r\nSmpAxisCH2=1\r\nSmpDataCH2=33\r\nCnvUnitNoCH2=5\r\n"
        "SmpChkCH3=1\r\nSmpAxisCH3=4\r\nSmpDataCH3=34\r\nCnvUnitNoCH3=0\r\n"
        "SmpChkCH4=0\r\nSmpChkCH5=0\r\nSmpChkCH6=0\r\nSmpChkCH7=0\r\nSmpChkCH8=0\r\n"
        "SampTrgStart=0\r\nSampTrgEnd=0\r\nSampPlcDevice=XC12\r\n");
    driver.on_modal(ampsample::IDD_CONDITIONS, [](Driver& d) { EXPECT_TRUE(d.cancel()); });
    EXPECT_EQ(sheet->RunModal(), kStopped);
    EXPECT_EQ(driver.box_texts(),
              (std::vector<std::string>{"保存されていた次のｻﾝﾌﾟﾘﾝｸﾞﾁｬﾝﾈﾙの軸はこのNCにありません｡ﾁｬﾝﾈﾙを空にしました｡\n"
                                        "CH1: NC軸4"}));
    EXPECT_EQ(Setting("SmpAxisCH1"), "-1");
    EXPECT_EQ(Setting("SmpAxisCH2"), "1");
    EXPECT_EQ(Setting("SmpAxisCH3"), "3") << "the spindle, serial 3 on this NC";
    // Kept as this NC's now: the next start carries nothing again and says nothing.
    sheet = std::make_unique<ampsample::CAmpSampleSheet>(1, nullptr, 0, nullptr, nullptr, nullptr);
    driver.on_modal(ampsample::IDD_CONDITIONS, [](Driver& d) { EXPECT_TRUE(d.cancel()); });
    EXPECT_EQ(sheet->RunModal(), kStopped);
    EXPECT_EQ(driver.box_texts().size(), 1u);
    EXPECT_EQ(Setting("SmpAxisCH3"), "3");
}

}  // namespace

namespace {

using platform::uikit::Driver;

// A machine of sim/machines.
sim::MachineSpec Shipped(const char* name) {
    sim::MachineSpec spec;
    std::string error;
    EXPECT_TRUE(sim::load_machine(std::string(AXIOTUNE_DIST_DIR) + "/machines/" + name + ".ini", spec, error)) << error;
    return spec;
}

sim::MachineSpec TwoSystems() { return Shipped("two_systems"); }

// The machine with two part systems, the launcher's program on $2-X (serial
// 3): the time series of a program that runs in the second part system.
class AmpSampleOnTwoSystems : public AmpSampleSheetOnSimulatedNc {
protected:
    static constexpr int kSecondSystemX = 3;
    AmpSampleOnTwoSystems() : AmpSampleSheetOnSimulatedNc(TwoSystems()) {}

    // CH1 the position command and CH3 the droop of the serial axis `axis`.
    void WriteSettings(int axis) {
        const std::string a = std::to_string(axis);
        kvtif_testing::write_file(
            settings.string(),
            "[ProbeHub_Pre]\r\nNCInch=0\r\n[TimeSeries_Pre]\r\nAxis1=" + std::to_string(kSecondSystemX) +
                "\r\nSendPrg=1\r\n[TimeSeries]\r\n"
                "SmpChkCH1=1\r\nSmpAxisCH1=" + a + "\r\nSmpDataCH1=33\r\nCnvUnitNoCH1=5\r\n"
                "SmpChkCH2=0\r\nSmpAxisCH2=-1\r\nSmpDataCH2=255\r\nCnvUnitNoCH2=0\r\n"
                "SmpChkCH3=1\r\nSmpAxisCH3=" + a + "\r\nSmpDataCH3=34\r\nCnvUnitNoCH3=8\r\n"
                "SmpChkCH4=0\r\nSmpChkCH5=0\r\nSmpChkCH6=0\r\nSmpChkCH7=0\r\nSmpChkCH8=0\r\n"
                "SampTrgStart=0\r\nSampTrgEnd=0\r\nSampPlcDevice=XC12\r\n");
    }
};

TEST_F(AmpSampleOnTwoSystems, TheSecondPartSystemsRunIsSampledFromItsStart) {
    const std::string before = parameter_snapshot();
    WriteSettings(kSecondSystemX);
    std::string sampling_status;
    driver.on_modal(ampsample::IDD_CONDITIONS, [](Driver& d) { EXPECT_TRUE(d.click(IDOK)) << d.failure(); });
    driver.on_modal(0, [&](Driver& d) {
        PumpUntilEnded(d, [&](Driver& dd) {
            const std::string status = dd.utf8(ampsample::IDC_STATUS);
            if (status.find("ｻﾝﾌﾟﾘﾝｸﾞ中です。") != std::string::npos) sampling_status = status;
            return Enabled(dd, ampsample::IDC_SHOW_WAVEFORM) && dd.click(ampsample::IDC_SHOW_WAVEFORM);
        });
    });
    EXPECT_EQ(sheet->RunModal(), kLoopEnded);
    // While it samples, the page shows each part system's own state: $2 runs.
    EXPECT_NE(sampling_status.find("$1    / $2   \n"), std::string::npos) << sampling_status;
    EXPECT_NE(sampling_status.find("\nRDY / AUT\n"), std::string::npos) << sampling_status;
    EXPECT_TRUE(driver.box_texts().empty()) << driver.box_texts().front();
    EXPECT_EQ(nc.runs_started(2), 1);
    EXPECT_EQ(nc.runs_started(1), 0) << "the first part system stays where it is";
    // Sampled from before the move: the command goes the program's whole 20 mm.
    EXPECT_NEAR(CommandTravelMm(), 20.0, 1e-3);
    sheet.reset();
    EXPECT_EQ(user_programs(), programs_before);
    EXPECT_EQ(parameter_snapshot(), before);
}

// The channels stay on $1-X, as the condition dialog left them, while the
// program would run in $2, whose start never starts their sampling: the
// program is not run, the user is told why, and the conditions open again.
TEST_F(AmpSampleOnTwoSystems, ChannelsOnTheOtherPartSystemAreRefusedBeforeTheProgramRuns) {
    const std::string before = parameter_snapshot();
    WriteSettings(0);
    driver.on_modal(ampsample::IDD_CONDITIONS, [](Driver& d) {
        EXPECT_TRUE(d.click(IDOK)) << d.failure();
        d.on_modal(ampsample::IDD_CONDITIONS, [](Driver& again) { EXPECT_TRUE(again.cancel()); });
    });
    driver.on_modal(0, [](Driver& d) { PumpUntilEnded(d, [](Driver&) { return false; }); });
    EXPECT_EQ(sheet->RunModal(), kStopped) << "the reopened conditions were cancelled";
    EXPECT_EQ(driver.box_texts(),
              (std::vector<std::string>{"ﾌﾟﾛｸﾞﾗﾑを運転せずに測定を中止しました。\n"
                                        "ﾌﾟﾛｸﾞﾗﾑを運転する系統($2)と最初の計測対象軸の系統($1)が異なるため、"
                                        "運転開始でｻﾝﾌﾟﾘﾝｸﾞを始められません。\n"
                                        "計測対象軸に$2の軸を選択してください。"}));
    EXPECT_EQ(std::count(driver.modal_log().begin(), driver.modal_log().end(), ampsample::IDD_CONDITIONS), 2);
    EXPECT_EQ(nc.runs_started(2), 0);
    EXPECT_EQ(nc.runs_started(1), 0);
    sheet.reset();
    EXPECT_EQ(user_programs(), programs_before);
    EXPECT_EQ(parameter_snapshot(), before);
}

// The launcher sends no program and its 軸1 stays on $1-X; the operator runs
// a program of their own on $2, whose X the channels sample: the series
// starts with that run and holds its whole move, and nothing else runs.
TEST_F(AmpSampleOnTwoSystems, TheUsersOwnProgramOnTheSecondSystemIsSampledWhenNoneIsSent) {
    const std::string before = parameter_snapshot();
    WriteSettings(kSecondSystemX);
    const framework::CKvtIniAccessor ini("ProbeHub.ini");
    ini.WriteInt("TimeSeries_Pre", "Axis1", 0);
    ini.WriteInt("TimeSeries_Pre", "SendPrg", 0);
    // The operator starts the program by hand once the page waits for its run.
    nc.set_auto_operator(false);
    ASSERT_EQ(nc.put_file("M01:\\PRG\\USER\\100", "G91 G01 X20. F1000\r\nM30\r\n%"), 0);
    ASSERT_EQ(nc.select_program(2, "100"), 0);
    const std::vector<std::string> programs = user_programs();
    OperatorStartsTheRunOf(2);
    EXPECT_EQ(sheet->RunModal(), kLoopEnded);
    EXPECT_TRUE(driver.box_texts().empty()) << driver.box_texts().front();
    EXPECT_EQ(nc.runs_started(2), 1);
    EXPECT_EQ(nc.runs_started(1), 0);
    EXPECT_NEAR(CommandTravelMm(), 20.0, 1e-3);
    sheet.reset();
    EXPECT_EQ(user_programs(), programs) << "nothing of the launcher's was sent";
    EXPECT_EQ(parameter_snapshot(), before);
}

// A program that is not sent and that nobody starts: after the manual start
// the series waits for the run's trigger, the user ends it by hand, and the
// waveform button says that nothing was sampled instead of drawing an empty
// graph.
TEST_F(AmpSampleOnTwoSystems, ARunThatSampledNothingSaysSo) {
    WriteSettings(kSecondSystemX);
    framework::CKvtIniAccessor("ProbeHub.ini").WriteInt("TimeSeries_Pre", "SendPrg", 0);
    CKVTCommonData::m_lpcKvtCommData.ChangeGraphMode(0);
    driver.on_modal(ampsample::IDD_CONDITIONS, [](Driver& d) { EXPECT_TRUE(d.click(IDOK)) << d.failure(); });
    driver.on_modal(0, [](Driver& d) {
        PumpUntilEnded(d, [](Driver& dd) {
            if (Enabled(dd, ampsample::IDC_SAMPLING_START)) dd.click(ampsample::IDC_SAMPLING_START);
            if (Enabled(dd, ampsample::IDC_SAMPLING_END) &&
                dd.utf8(ampsample::IDC_STATUS).find("ﾄﾘｶﾞ待機中です。") != std::string::npos) {
                dd.click(ampsample::IDC_SAMPLING_END);
            }
            return Enabled(dd, ampsample::IDC_SHOW_WAVEFORM) && dd.click(ampsample::IDC_SHOW_WAVEFORM);
        });
    });
    EXPECT_EQ(sheet->RunModal(), kLoopEnded);
    EXPECT_EQ(driver.box_texts(),
              (std::vector<std::string>{"ｻﾝﾌﾟﾘﾝｸﾞﾃﾞｰﾀがありません。\n"
                                        "ﾌﾟﾛｸﾞﾗﾑの運転開始でｻﾝﾌﾟﾘﾝｸﾞが始まりませんでした。\n"
                                        "ｻﾝﾌﾟﾘﾝｸﾞの準備が整う前にﾌﾟﾛｸﾞﾗﾑが運転されたか、ﾌﾟﾛｸﾞﾗﾑが運転されていません。"}));
    EXPECT_EQ(nc.runs_started(2), 0);
    EXPECT_FALSE(CKVTCommonData::m_lpcKvtCommData.IsTimeMode()) << "no empty time graph";
}

}  // namespace

namespace {

using platform::uikit::Driver;

// The launcher sends nothing; the operator presses ｻﾝﾌﾟﾘﾝｸﾞ開始 as the page asks,
// then, a while later, starts a program of their own on $2 that goes there and
// back: the page waits for the run without asking again, and the series holds
// the whole run, the way back too, and ends with it.
TEST_F(AmpSampleOnTwoSystems, AManualStartThenTheOperatorsOwnRunIsSampledToTheRunsEnd) {
    const std::string before = parameter_snapshot();
    WriteSettings(kSecondSystemX);
    const framework::CKvtIniAccessor ini("ProbeHub.ini");
    ini.WriteInt("TimeSeries_Pre", "Axis1", 0);
    ini.WriteInt("TimeSeries_Pre", "SendPrg", 0);
    nc.set_auto_operator(false);
    ASSERT_EQ(nc.put_file("M01:\\PRG\\USER\\100", "G91 G01 X20. F1000\r\nG04 X0.5\r\nX-20.\r\nM30\r\n%"), 0);
    ASSERT_EQ(nc.select_program(2, "100"), 0);
    constexpr char kAskForTheStart[] = "ｻﾝﾌﾟﾘﾝｸﾞ開始ﾎﾞﾀﾝを押してください";
    bool asked_again = false;
    driver.on_modal(ampsample::IDD_CONDITIONS, [](Driver& d) { EXPECT_TRUE(d.click(IDOK)) << d.failure(); });
    driver.on_modal(0, [&](Driver& d) {
        bool pressed = false, answered = false, started = false;
        platform::clock::TimePoint pressed_at{};
        PumpUntilEnded(d, [&](Driver& dd) {
            platform::clock::Clock& clock = platform::clock::current();
            const bool asks = dd.utf8(ampsample::IDC_STATUS).find(kAskForTheStart) != std::string::npos;
            if (pressed && !asks) answered = true;
            if (answered && asks) asked_again = true;
            if (!pressed && Enabled(dd, ampsample::IDC_SAMPLING_START)) {
                pressed = dd.click(ampsample::IDC_SAMPLING_START);
                pressed_at = clock.now();
            }
            // Longer than the wait for an NC that does not take the start up.
            if (pressed && !started && clock.now() - pressed_at > std::chrono::seconds(5)) {
                nc.press_cycle_start(2);
                started = true;
            }
            return Enabled(dd, ampsample::IDC_SHOW_WAVEFORM) && dd.click(ampsample::IDC_SHOW_WAVEFORM);
        });
    });
    EXPECT_EQ(sheet->RunModal(), kLoopEnded);
    EXPECT_TRUE(driver.box_texts().empty()) << driver.box_texts().front();
    EXPECT_FALSE(asked_again) << "the page asked again for the start it had been given";
    EXPECT_EQ(nc.runs_started(2), 1);
    CDrawGraph& graphs = framework::PluginFrame().GetDrawGraph();
    ASSERT_EQ(graphs.GetGraphInfoSize(), 1);
    const CGraphData& waves = graphs.GetGraphInfoPtr(0)->m_GraphData;
    const long points = waves.GetDPointArraySize(0);
    ASSERT_GT(points, 500);
    double farthest = 0.0;
    for (long i = 0; i < points; ++i) farthest = std::max(farthest, waves.GetDPointArray(0, i).y - waves.GetDPointArray(0, 0).y);
    EXPECT_NEAR(farthest, 20.0, 1e-3) << "the way there";
    EXPECT_NEAR(waves.GetDPointArray(0, points - 1).y, waves.GetDPointArray(0, 0).y, 1e-3) << "and the way back";
    sheet.reset();
    EXPECT_EQ(parameter_snapshot(), before);
}

class AmpSampleOnTandem : public AmpSampleSheetOnSimulatedNc {
protected:
    AmpSampleOnTandem() : AmpSampleSheetOnSimulatedNc(Shipped("tandem")) {}
};

// Channels kept on the machine with two part systems meet the tandem machine,
// whose V and spindle have the serial numbers of $2-X and $2-Z there: the
// channel on $2-X is emptied and said by its name, not moved to V; the one on
// the spindle stays on the spindle.
TEST_F(AmpSampleOnTandem, KeptChannelsKeepTheirAxesByNameAndOneTheNcLacksIsEmptiedAndSaid) {
    kvtif_testing::write_file(settings.string(),
                              "[ProbeHub_Pre]\r\nNCInch=0\r\n[TimeSeries_Pre]\r\nAxis1=0\r\nSendPrg=1\r\n"
                              "[TimeSeries_AxisCnt]\r\nAxisNames=$1-X,$1-Y,$1-Z,$2-X,$2-Z,SP-1\r\n"
                              "SrvAxisCount=5\r\nPLCAxisCount=0\r\nSPAxisCount=1\r\n[TimeSeries]\r\n"
                              "SmpChkCH1=1\r\nSmpAxisCH1=3\r\nSmpDataCH1=33\r\nCnvUnitNoCH1=5\r\n"
                              "SmpChkCH2=1\r\nSmpAxisCH2=1\r\nSmpDataCH2=33\r\nCnvUnitNoCH2=5\r\n"
                              "SmpChkCH3=1\r\nSmpAxisCH3=5\r\nSmpDataCH3=34\r\nCnvUnitNoCH3=0\r\n"
                              "SmpChkCH4=0\r\nSmpChkCH5=0\r\nSmpChkCH6=0\r\nSmpChkCH7=0\r\nSmpChkCH8=0\r\n"
                              "SampTrgStart=0\r\nSampTrgEnd=0\r\nSampPlcDevice=XC12\r\n");
    driver.on_modal(ampsample::IDD_CONDITIONS, [](Driver& d) { EXPECT_TRUE(d.cancel()); });
    EXPECT_EQ(sheet->RunModal(), kStopped);
    EXPECT_EQ(driver.box_texts(),
              (std::vector<std::string>{"保存されていた次のｻﾝﾌﾟﾘﾝｸﾞﾁｬﾝﾈﾙの軸はこのNCにありません｡ﾁｬﾝﾈﾙを空にしました｡\n"
                                        "CH1: $2-X"}));
    EXPECT_EQ(Setting("SmpAxisCH1"), "-1");
    EXPECT_EQ(Setting("SmpAxisCH2"), "1");
    EXPECT_EQ(Setting("SmpAxisCH3"), "4") << "the spindle, serial 4 on this NC";
    CString names;
    framework::CKvtIniAccessor("ProbeHub.ini").GetString("TimeSeries_AxisCnt", "AxisNames", names);
    EXPECT_EQ(names, "$1-X,$1-Y,$1-Z,$1-V,SP-1") << "the channels now count this NC's axes";
}

}  // namespace
