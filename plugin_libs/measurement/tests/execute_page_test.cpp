// The measurement wizards' execution page through the headless driver, with
// a measurement that samples on the simulated NC through the NC interface
// library: a completed run leaves the sheet open with Close, a failed run
// names its fault and ends the sheet, a confirmed cancel stops the NC's run.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "measure_sim_fixture.h"
#include "platform/uikit/driver.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_framework/messages.h"
#include "plugin_framework/wizard_base_sheet.h"
#include "plugin_libs/measurement/end_page.h"
#include "plugin_libs/measurement/execute_status_page.h"

namespace {

using measure::CExecuteStatusPage;
using measure::IDC_MES_STATUS;
using measure::IDC_MES_TARGET;
using platform::uikit::Driver;

constexpr long kIntoRun = sim::kTicksPerSecond * 6 / 10;

// A measurement that samples the fixture's program and keeps the data.
class Sampling : public framework::CTuning {
public:
    explicit Sampling(std::function<int()> sample) : m_sample(std::move(sample)) {}
    int Run() override { return m_sample(); }

private:
    std::function<int()> m_sample;
};

class Sheet : public framework::CWizardBaseSheet {
public:
    Sheet() : CWizardBaseSheet(1, nullptr, 0, nullptr, nullptr, nullptr) {
        m_Axes.SetSize(3);
        m_Axes[0].m_strName = "$1-X";
        m_Axes[1].m_strName = "$1-Y";
        m_Axes[2].m_strName = "$1-Z";
        AddPage(&m_Execute);
        AddPage(&m_End);
    }
    INT_PTR RunModal() override { return DoModal(); }

    framework::CAdjustInfoAry m_Axes;
    static constexpr measure::ResultText kOwn[] = {{0x70001, 1016}};
    CExecuteStatusPage m_Execute{m_Axes, measure::TargetLine::BothAxes, kOwn};
    measure::CEndPage m_End{CString(u8"円弧形状誤差測定")};
};

class ExecutePageOnNc : public measure_test::RunnerOnSimulatedNc {
protected:
    void Start() {
        sheet.m_Execute.SetJob(std::make_unique<Sampling>([this] { return Sample(raw); }));
        sheet.m_Execute.SetTargetAxes(0, 1);
        ASSERT_TRUE(driver.open(sheet));
    }
    void WaitForEnd() {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (sheet.m_Execute.IsDone() == 0 && !sheet.IsEnded() && std::chrono::steady_clock::now() < give_up) {
            driver.pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    CMatrix raw;
    Sheet sheet;
    Driver driver;
};

TEST_F(ExecutePageOnNc, ACompletedMeasurementLeavesTheSheetOpenWithClose) {
    Start();
    EXPECT_EQ(driver.utf8(IDC_MES_TARGET), "$1-X,$1-Y軸");
    EXPECT_EQ(driver.utf8(IDC_MES_STATUS), "測定準備中です。");
    EXPECT_TRUE(driver.enabled(IDCANCEL));
    EXPECT_FALSE(sheet.IsCloseBoxEnabled());
    WaitForEnd();
    ASSERT_EQ(sheet.m_Execute.IsDone(), 1);
    EXPECT_GT(raw.Col(), 100) << "the measurement sampled the move";
    EXPECT_EQ(driver.utf8(IDC_MES_STATUS), "測定が完了しました。\n「閉じる」ﾎﾞﾀﾝをｸﾘｯｸしてください｡");
    EXPECT_EQ(sheet.GetPageCount(), 1) << "the end page was taken out";
    EXPECT_EQ(driver.utf8(IDCANCEL), "閉じる");
    EXPECT_FALSE(driver.enabled(ID_WIZNEXT));
    EXPECT_TRUE(driver.box_texts().empty());
    EXPECT_FALSE(driver.ended());
    ASSERT_TRUE(driver.cancel()) << driver.failure();
    EXPECT_TRUE(driver.ended());
    EXPECT_EQ(driver.result(), IDCANCEL);
    EXPECT_TRUE(driver.box_texts().empty()) << "Close asks nothing";
}

TEST_F(ExecutePageOnNc, AStopDuringTheRunNamesItAndEndsTheSheet) {
    nc.emergency_stop_after_start(kIntoRun);
    Start();
    WaitForEnd();
    nc.set_emergency_stop(false);
    ASSERT_TRUE(sheet.IsEnded());
    EXPECT_EQ(sheet.GetResult(), -1);
    EXPECT_EQ(sheet.m_Execute.IsDone(), 1);
    EXPECT_EQ(driver.box_texts(),
              (std::vector<std::string>{"非常停止、またはﾘｾｯﾄが入力されました。\n測定を中止します。\n(00000204)"}));
    EXPECT_EQ(driver.boxes()[0].style & MB_ICONMASK, MB_ICONSTOP);
    EXPECT_EQ(user_programs(), programs_before);
}

TEST_F(ExecutePageOnNc, AConfirmedCancelStopsTheRunAndEndsTheSheetUndone) {
    nc.set_auto_operator(false);  // the run waits for a cycle start that never comes
    Start();
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (posted.count("KVTIF_MSG_WAITCYCLE") == 0 &&
           driver.utf8(IDC_MES_STATUS).rfind("測定を開始します。", 0) != 0 &&
           std::chrono::steady_clock::now() < give_up) {
        driver.pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(driver.utf8(IDC_MES_STATUS).rfind("測定を開始します。\n自動起動ﾎﾞﾀﾝを押して下さい。", 0), 0u);
    // The wrong mode shows nothing here: the run waits until it changes or is cancelled.
    const std::string waiting = driver.utf8(IDC_MES_STATUS);
    PostMessage(sheet.m_Execute.GetSafeHwnd(), framework::Messages().wrongMode, 1, 0);
    driver.pump();
    EXPECT_EQ(driver.utf8(IDC_MES_STATUS), waiting);
    EXPECT_TRUE(driver.box_texts().empty());
    driver.answer(IDCANCEL);
    ASSERT_TRUE(driver.cancel());
    EXPECT_FALSE(driver.ended()) << "the user kept the measurement";
    driver.answer(IDOK);
    ASSERT_TRUE(driver.cancel());
    EXPECT_EQ(driver.box_texts(), (std::vector<std::string>{"測定を終了しますか?", "測定を終了しますか?"}));
    EXPECT_TRUE(driver.ended());
    EXPECT_EQ(driver.result(), -1);
    EXPECT_EQ(sheet.m_Execute.IsDone(), 0);
    EXPECT_EQ(sheet.m_Execute.IsRunning(), 0);
    EXPECT_EQ(user_programs(), programs_before);
}

// The messages of the result codes: the plug-in's own first, then the
// shared ones; a code of another plug-in is only "something went wrong".
TEST(MeasurementResultTexts, NameTheFaultOfEachCode) {
    constexpr measure::ResultText own[] = {{0x70001, 1016}};
    const struct {
        int code;
        UINT text;
    } cases[] = {{0, 0},          {257, 832},     {259, 842},     {516, 841},        {0x70001, 1016},
                 {0x80002, 842},  {static_cast<int>(0x8202000Au), 800},
                 {static_cast<int>(0x82020014u), 800}, {-1, 842}, {-6, 842}, {0x31000, 842}};
    for (const auto& c : cases) EXPECT_EQ(measure::ResultTextId(c.code, own), c.text) << std::hex << c.code;
}

}  // namespace
