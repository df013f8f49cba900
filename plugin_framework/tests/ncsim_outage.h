// plugin_framework/tests/ncsim_outage.h
// The NC killed in the middle of a tuning as a power cut or a crash kills it:
// ncsim in a process of its own, which the library is pointed at and whose
// time moves with the test's virtual clock, ended with SIGKILL the moment it
// is seen holding a value the run writes; it comes back some seconds of the
// clock later (started again from what it kept on disk), or never.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kvtif/tests/kvtif_fixture.h"
#include "ncwire/nc_item_numbers.h"
#include "ncwire/wire.h"
#include "platform/codec.h"
#include "platform/message_box.h"
#include "platform/uikit/driver.h"
#include "plugin_framework/tests/nc_outage.h"
#include "sim/item_map.h"
#include "sim/tests/ncsim_process.h"

namespace framework_testing {

// One item of the NC as ncsim's wire addresses it: a servo parameter by
// number, or an NC parameter (by its item) of a part system's axis.
struct NcItem {
    int system = 0;  // the system field: 0 for servo parameters, the part system for NC parameters
    int axis = 1;    // the axis field: the serial axis counted from 1
    int item = nc_item::kServoParameter;
    int offset = 0;  // within the item's family (a servo parameter: its number - 1)

    static NcItem Servo(int axisField, int number) { return {0, axisField, nc_item::kServoParameter, number - 1}; }
    static NcItem Nc(int system, int axisField, int item) { return {system, axisField, item, 0}; }
};

// A box a run showed, and what the NC had kept on disk (its state file) then.
struct ShownBox {
    std::string text;
    std::string kept;
};

// The box that tells the NC came back and everything went back.
constexpr const char* kRestoredText = "NCとの通信が戻り､ﾊﾟﾗﾒｰﾀを調整前の値に戻しました";
// What any box that says a parameter could not be put back says.
constexpr const char* kCouldNotPutBackText = "戻せませんでした";

class NcsimOutage {
public:
    static constexpr std::chrono::seconds kComebackDelay{2};

    NcsimOutage(platform::clock::VirtualClock& clock, const std::string& name)
        : m_clock(clock),
          m_machine(std::filesystem::path(kvtif_testing::scratch()) / (name + ".ini")),
          m_socket(kvtif_testing::scratch() + "/" + name + ".sock"),
          m_process(m_machine, m_socket) {}
    ~NcsimOutage() {
        m_watch = false;
        if (m_watcher.joinable()) m_watcher.join();
        m_ticker.reset();
        if (m_previousSocket) ::setenv("AXIOTUNE_NCSIM_SOCKET", m_previousSocket->c_str(), 1);
    }
    NcsimOutage(const NcsimOutage&) = delete;
    NcsimOutage& operator=(const NcsimOutage&) = delete;

    // Starts ncsim with nothing kept from before, on the default machine or
    // on a shipped one (its file under the shipped folder, "machines/tandem.ini"),
    // and points the library at it.
    bool Start(const std::string& shippedMachine = {}) {
        std::filesystem::remove(m_machine.string() + ".state");
        // Without a file ncsim writes the default machine there.
        std::filesystem::remove(m_machine);
        if (!shippedMachine.empty() &&
            !std::filesystem::copy_file(std::filesystem::path(AXIOTUNE_DIST_DIR) / shippedMachine, m_machine))
            return false;
        if (!m_process.start()) return false;
        if (const char* old = std::getenv("AXIOTUNE_NCSIM_SOCKET")) m_previousSocket = old;
        ::setenv("AXIOTUNE_NCSIM_SOCKET", m_socket.c_str(), 1);
        m_ticker.emplace(m_clock, [this](long ticks) { Tick(ticks); });
        return true;
    }

    bool Set(const NcItem& at, long long value) {
        const sim::ItemClass c = Class(at);
        std::string reply;
        sim::wire::Client client(m_socket);
        return client.transact(sim::wire::Writer(sim::wire::kSetData)
                                   .i32(at.system)
                                   .i32(at.axis)
                                   .i32(c.major)
                                   .i32(c.minor)
                                   .i32(c.type)
                                   .i32(0)
                                   .i64(value)
                                   .bytes("")
                                   .frame(),
                               reply) &&
               sim::wire::Reader(reply).status() == 0;
    }
    std::optional<long long> Get(const NcItem& at) { return Read(m_socket, at); }

    // Every parameter the NC holds (ncsim ended as a user ends it, which
    // saves all it holds, and started again).
    std::string Snapshot() {
        std::lock_guard guard(m_mutex);
        return m_process.snapshot();
    }
    // What the NC holds when it comes back: what it kept on disk.
    std::string Kept() {
        std::lock_guard guard(m_mutex);
        return m_process.state_file();
    }

    // A moment to kill ncsim at: the first time it is seen holding, at
    // `at`, a value for which `when` holds.
    struct Kill {
        NcItem at;
        std::function<bool(long long)> when;
    };
    // Kills ncsim at each moment in turn (looked for all the time, not on the
    // clock: a kill falls within a write or two of the one that made it due).
    // After each kill but the last it comes back kComebackDelay of the clock
    // later; after the last one when `back`.
    void KillAt(std::vector<Kill> kills, bool back) {
        m_watch = true;
        m_watcher = std::thread([this, kills = std::move(kills), back] {
            for (std::size_t k = 0; k < kills.size(); ++k) {
                for (;;) {
                    if (!m_watch) return;
                    if (const auto v = Read(m_socket, kills[k].at); v && kills[k].when(*v)) break;
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                m_back = back || k + 1 < kills.size();
                KillNow();
            }
            m_allKilled = true;
        });
    }
    // Kills ncsim the moment it holds `value` at `at`.
    void KillWhen(const NcItem& at, long long value, bool back) {
        KillAt({{at, [value](long long v) { return v == value; }}}, back);
    }
    bool Killed() const { return m_killed; }
    // Waits (in real time, bounded for a loaded machine) until `count` kills
    // were made: for a step that would undo the value a kill waits for.
    bool WaitForKills(int count) {
        const auto until = std::chrono::steady_clock::now() + simtest::NcsimProcess::kStartBound;
        while (m_kills < count && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return m_kills >= count;
    }
    // Waits (in real time, bounded for a loaded machine) for kills that are
    // due once the watcher looks again; true once every one was made.
    bool WaitForKill() {
        const auto until = std::chrono::steady_clock::now() + simtest::NcsimProcess::kStartBound;
        while (!m_allKilled && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        StopWatching();
        return m_allKilled;
    }
    // Brings a killed NC back now (the end of a test whose NC never came back).
    void ComeBack() {
        std::lock_guard guard(m_mutex);
        if (!m_process.running()) {
            EXPECT_TRUE(m_process.start()) << "ncsim started again";
        }
    }
    // Ends the watching (a kill that has not come by then is given up).
    void StopWatching() {
        m_watch = false;
        if (m_watcher.joinable()) m_watcher.join();
    }

    // Answers the run's boxes: the question whether to wait on for the NC is
    // answered with wait on while the NC will come back, else with give up.
    // Each box is recorded with what the NC had kept on disk when it showed.
    int Answer(const platform::message_box::Box& box) {
        const std::string text = platform::codec::to_utf8(box.text);
        {
            const std::string kept = Kept();
            std::lock_guard guard(m_shownMutex);
            m_shown.push_back({text, kept});
        }
        if (text.find(kNcNotBackText) != std::string::npos) {
            ++m_waitQuestions;
            return m_back ? IDRETRY : IDCANCEL;
        }
        return platform::message_box::default_answer(box.style);
    }
    int WaitQuestions() const { return m_waitQuestions; }
    // The boxes answered so far, in the order they showed.
    std::vector<ShownBox> Shown() {
        std::lock_guard guard(m_shownMutex);
        return m_shown;
    }
    // The run's boxes answered as Answer does.
    void AnswerTheBoxesOf(platform::uikit::Driver& driver) {
        driver.responder().answer_with([this](const platform::message_box::Box& box) { return Answer(box); });
    }

private:
    static sim::ItemClass Class(const NcItem& at) {
        sim::ItemClass c = sim::item_class(0, sim::Variant::system, at.item).value_or(sim::ItemClass{});
        c.minor += at.offset;
        // An NC parameter as a 32-bit number, as the library takes it, rather than its text.
        constexpr int kText = 16, kInt32 = 3;
        if (c.type == kText) c.type = kInt32;
        return c;
    }
    static std::optional<long long> Read(const std::string& socket, const NcItem& at) {
        const sim::ItemClass c = Class(at);
        std::string reply;
        sim::wire::Client client(socket);
        if (!client.transact(sim::wire::Writer(sim::wire::kGetData)
                                 .i32(at.system)
                                 .i32(at.axis)
                                 .i32(c.major)
                                 .i32(c.minor)
                                 .i32(c.type)
                                 .frame(),
                             reply))
            return std::nullopt;
        sim::wire::Reader answer(reply);
        if (answer.status() != 0) return std::nullopt;
        answer.i32();
        return answer.i64();
    }
    void KillNow() {
        std::lock_guard guard(m_mutex);
        m_process.kill();
        m_killedAt = m_clock.now();
        m_killed = true;  // after the time: the ticker reads them in the other order
        ++m_kills;
    }
    // The ticker's step: the NC's time, and its coming back once due.
    void Tick(long ticks) {
        if (m_killed && m_back && m_clock.now() >= m_killedAt.load() + kComebackDelay) ComeBack();
        std::string reply;
        m_tickClient.transact(sim::wire::Writer(sim::wire::kAdvance).i64(ticks).frame(), reply);
    }

    platform::clock::VirtualClock& m_clock;
    std::filesystem::path m_machine;
    std::string m_socket;
    std::mutex m_mutex;  // the process: killed, started and snapshot from several threads
    simtest::NcsimProcess m_process;
    sim::wire::Client m_tickClient{m_socket};
    std::optional<kvtif_testing::NcTicker> m_ticker;
    std::optional<std::string> m_previousSocket;
    std::thread m_watcher;
    std::atomic<bool> m_watch{false};
    std::atomic<bool> m_killed{false};
    std::atomic<bool> m_allKilled{false};
    std::atomic<int> m_kills{0};
    std::atomic<bool> m_back{false};
    std::atomic<platform::clock::TimePoint> m_killedAt{};
    std::atomic<int> m_waitQuestions{0};
    std::mutex m_shownMutex;
    std::vector<ShownBox> m_shown;
};

// Where a run meets the kill: at the tuning's write of the parameter it
// tunes, or at the restore's putting it back (the NC killed at the tuning's
// write first and back after kComebackDelay), with the NC back after
// kComebackDelay or never.
enum class KillPoint { AtTheTuningsWrite, AtTheRestoresWrite };
struct KillCase {
    KillPoint point;
    bool back;
};

inline std::vector<KillCase> EveryKillCase() {
    return {{KillPoint::AtTheTuningsWrite, true},
            {KillPoint::AtTheTuningsWrite, false},
            {KillPoint::AtTheRestoresWrite, true},
            {KillPoint::AtTheRestoresWrite, false}};
}

inline std::string KillCaseText(const KillCase& c) {
    return std::string(c.point == KillPoint::AtTheTuningsWrite ? "AtTheTuningsWrite" : "AtTheRestoresWrite") +
           (c.back ? "_BackAfter2s" : "_NeverBack");
}
inline std::string KillCaseName(const ::testing::TestParamInfo<KillCase>& info) { return KillCaseText(info.param); }
inline void PrintTo(const KillCase& c, std::ostream* out) { *out << KillCaseText(c); }

// The kills of a case for a parameter that stands at `before` until the
// tuning writes it.
inline std::vector<NcsimOutage::Kill> KillsOf(const KillCase& c, const NcItem& at, long long before) {
    std::vector<NcsimOutage::Kill> kills{{at, [before](long long v) { return v != before; }}};
    if (c.point == KillPoint::AtTheRestoresWrite) kills.push_back({at, [before](long long v) { return v == before; }});
    return kills;
}

// The user met one account of what stands on the NC, and a true one: no
// more questions whether to wait on than ways back the user took (one for a
// run that failed), and none with the NC back; at most one list of what
// stays, each parameter in it once, and one whenever the NC keeps something
// apart from before; at most one box that says all went back, then the last
// one, shown only once the NC kept every parameter as before; no box that
// says something could not be put back beside it, nor with the NC back.
inline void ExpectOneAccount(bool back, const std::vector<ShownBox>& shown, const std::string& before,
                             const std::string& keptAtTheEnd, int waysBack) {
    std::string told;
    for (const ShownBox& b : shown) told += "[" + b.text + "] ";
    int waits = 0, lists = 0, restored = 0, couldNot = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const std::string& text = shown[i].text;
        waits += text.find(kNcNotBackText) != std::string::npos;
        couldNot += text.find(kCouldNotPutBackText) != std::string::npos;
        if (text.find(kNotRestoredText) != std::string::npos) {
            ++lists;
            std::istringstream in(text);
            std::set<std::string> seen;
            for (std::string line; std::getline(in, line);) {
                if (line.rfind("$", 0) == 0) {
                    EXPECT_TRUE(seen.insert(line).second) << "named twice: " << line;
                }
            }
        }
        if (text.find(kRestoredText) != std::string::npos) {
            ++restored;
            EXPECT_EQ(i + 1, shown.size()) << "the box that says all went back is the last: " << told;
            EXPECT_EQ(ParseSnapshot(shown[i].kept), ParseSnapshot(before))
                << "told all went back before the NC held it: " << told;
        }
    }
    EXPECT_LE(waits, back ? 0 : waysBack) << told;
    EXPECT_LE(lists, 1) << told;
    EXPECT_LE(restored, 1) << told;
    if (restored > 0 || back) {
        EXPECT_EQ(couldNot, 0) << told;
    }
    if (!back && ParseSnapshot(keptAtTheEnd) != ParseSnapshot(before)) {
        EXPECT_EQ(lists, 1) << told;
    }
}

// The end of a run that met the kills: once the NC is back every parameter
// stands as before and no box names one; with the NC never back the box
// names exactly what differs on what the NC kept (and will come back with);
// either way the user met one account of it (waysBack: the writes and
// restores the user started, each of which may ask once whether to wait on).
inline void ExpectKillOutcome(const KillCase& c, NcsimOutage& ncsim, const std::vector<std::string>& boxes,
                              const std::string& before, const ParameterNames& names, int waysBack = 1) {
    ASSERT_TRUE(ncsim.WaitForKill());
    ExpectOneAccount(c.back, ncsim.Shown(), before, ncsim.Kept(), waysBack);
    std::string shown;
    for (const std::string& b : boxes) shown += "[" + b + "] ";
    if (!c.back) {
        EXPECT_TRUE(ToldExactly(boxes, ExpectedLeftOverLines(before, ncsim.Kept(), names))) << shown;
        ncsim.ComeBack();
        return;
    }
    ncsim.ComeBack();
    EXPECT_EQ(ncsim.Snapshot(), before) << shown;
    EXPECT_EQ(BoxesWith(boxes, kNotRestoredText), 0) << shown;
}

}  // namespace framework_testing
