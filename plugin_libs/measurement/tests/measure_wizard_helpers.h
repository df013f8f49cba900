// plugin_libs/measurement/tests/measure_wizard_helpers.h
// What a test of a measurement plug-in does as the user: reads the launcher's
// settings, closes the condition dialog, follows the measurement wizard to its
// end, and breaks a run off as the NC, the link or the operator does.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/uikit/driver.h"
#include "plugin_framework/kvt_ini_accessor.h"
#include "plugin_framework/strings.h"
#include "plugin_libs/measurement/execute_status_page.h"
#include "sim/nc.h"

namespace measure_test {

inline std::string LauncherSetting(const char* section, const char* key) {
    CString value;
    framework::CKvtIniAccessor("ProbeHub.ini").GetString(section, key, value);
    return value.GetString();
}

// One launcher setting a sheet writes back when it is missing.
struct SettingDefault {
    const char* section;
    const char* key;
    const char* value;
};

// Every listed setting stands in the launcher's settings file with its value.
inline void ExpectSettings(std::initializer_list<SettingDefault> settings) {
    for (const SettingDefault& d : settings) {
        EXPECT_EQ(LauncherSetting(d.section, d.key), d.value) << d.section << " " << d.key;
    }
}

// A value of a reference file of tests/oracle/: lines "name value".
inline double ReadReference(const char* file, const char* key) {
    std::ifstream in(file);
    std::string name;
    double value = 0;
    while (in >> name >> value) {
        if (name == key) return value;
    }
    ADD_FAILURE() << key << " is not in " << file;
    return 0;
}

// The wizard followed until the measurement reports its end (`done`), then
// closed when it stays open; `during` runs once it is shown, `atEnd` just
// before the close.
inline void FollowWizard(platform::uikit::Driver& driver, std::function<bool()> done,
                         std::function<void(platform::uikit::Driver&)> during = {},
                         std::function<void(platform::uikit::Driver&)> atEnd = {}) {
    driver.on_modal(0, [done, during, atEnd](platform::uikit::Driver& d) {
        if (during) during(d);
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        auto* wizard = d.sheet();
        while (wizard != nullptr && !wizard->IsEnded() && !done() && std::chrono::steady_clock::now() < give_up) {
            d.pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (wizard != nullptr && !wizard->IsEnded()) {
            if (atEnd) atEnd(d);
            EXPECT_TRUE(d.cancel()) << d.failure();
        }
    });
}

// The condition dialog `dialogId` closed with OK after `choose`; `afterOk`
// runs once it has closed, before the wizard.
inline void ChooseConditions(platform::uikit::Driver& driver, UINT dialogId,
                             std::function<void(platform::uikit::Driver&)> choose = {},
                             std::function<void()> afterOk = {}) {
    driver.on_modal(dialogId, [choose, afterOk](platform::uikit::Driver& d) {
        if (choose) choose(d);
        EXPECT_TRUE(d.click(IDOK)) << d.failure();
        if (d.top() != nullptr && d.top()->IsEnded() && afterOk) afterOk();
    });
}

// The ways a measurement's run is broken off.
enum class Fault { EmergencyStop, Reset, Cancel, ProgramAreaFull, LinkDown };

// A broken run and the boxes the execution page shows for it.
struct FaultCase {
    Fault fault;
    const char* name;
    std::vector<std::string> boxes;
    friend void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }
};

// Every measurement of the plain program loader names these the same way.
inline const FaultCase kFaultCases[] = {
    {Fault::EmergencyStop, "EmergencyStop", {"非常停止、またはﾘｾｯﾄが入力されました。\n測定を中止します。\n(00000204)"}},
    {Fault::Reset, "Reset", {"非常停止、またはﾘｾｯﾄが入力されました。\n測定を中止します。\n(00000204)"}},
    {Fault::Cancel, "Cancel", {"測定を終了しますか?"}},
    {Fault::ProgramAreaFull,
     "ProgramAreaFull",
     {"NCにﾌﾟﾛｸﾞﾗﾑ保持用の空き領域がありません｡",
      "測定中に何らかの異常が発生しました｡\n測定を中止します｡\n(fffffffa)"}},
    {Fault::LinkDown,
     "LinkDown",
     {"測定中にNCから応答がなくなったため､\nｻﾝﾌﾟﾘﾝｸﾞを中断し､測定を終了しました｡\n"
      "測定ではﾊﾟﾗﾒｰﾀを変更していません｡\nNCとの通信が戻ってから測定し直してください｡\n"
      "経路: TCP1 127.0.0.1,683 (R5QT)\n(00300004)"}},
};

inline std::string FaultCaseName(const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; }

// One broken run of a measurement wizard, each fault at a fixed point of the
// NC's own doing: the emergency stop and the reset `intoRun` servo periods
// after the NC has started the program, the program area full from the start,
// the link lost once the condition dialog has closed.
//
// The cancel is the user's: Cancel on the wizard and OK to the question. The
// page takes it only while the measurement waits for the cycle start (it turns
// Cancel off once the NC samples), so the NC's automatic operator is switched
// off and the NC waits there for good: the cancel comes at that point however
// late a loaded machine serves the test's thread, and never after the run has
// started or ended.
class FaultRun {
public:
    FaultRun(Fault fault, sim::Nc& nc, long intoRun) : m_fault(fault), m_nc(nc) {
        switch (fault) {
        case Fault::EmergencyStop: nc.emergency_stop_after_start(intoRun); break;
        case Fault::Reset: nc.reset_after_start(intoRun); break;
        case Fault::ProgramAreaFull: nc.set_program_area_full(true); break;
        case Fault::Cancel: nc.set_auto_operator(false); break;
        case Fault::LinkDown: break;
        }
    }

    bool Cancels() const { return m_fault == Fault::Cancel; }

    // For the condition dialog's afterOk.
    void AfterConditions() {
        if (m_fault == Fault::LinkDown) m_nc.set_link_down(true);
    }
    // For the wizard's `during`, on the wizard's thread: the cancel, once the
    // page asks for the cycle start.
    void DuringRun(platform::uikit::Driver& d) {
        if (!Cancels()) return;
        const CString waiting = framework::LoadText(kWaitCycleText);
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (d.text(measure::IDC_MES_STATUS) != waiting && std::chrono::steady_clock::now() < give_up) {
            d.pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_EQ(d.text(measure::IDC_MES_STATUS), waiting) << "the page never asked for the cycle start";
        d.answer(IDOK);
        EXPECT_TRUE(d.cancel()) << d.failure();
    }
    // The NC as before the fault, for the checks after the run.
    void Clear() {
        m_nc.set_link_down(false);
        m_nc.set_emergency_stop(false);
        m_nc.set_program_area_full(false);
        m_nc.set_auto_operator(true);
    }

private:
    static constexpr UINT kWaitCycleText = 3103;  // the page's "press cycle start"

    Fault m_fault;
    sim::Nc& m_nc;
};

}  // namespace measure_test
