// plugin_framework/tests/nc_outage.h
// The NC going away in the middle of a tuning, as the fault tests of the
// tuning plug-ins stage it on the simulated NC through the real library: the
// line cut (the simulator's link-down switch) or the NC process stopped and
// started again (in the test process: its front end stopped and started on
// the same socket, the NC's parameters kept as ncsim keeps them in its state
// file), at a point of the run, and coming back while the user's box is open,
// a few seconds after it was answered, or never.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kvtif/tests/kvtif_fixture.h"
#include "platform/codec.h"
#include "platform/message_box.h"
#include "platform/uikit/driver.h"
#include "plugin_framework/kvtif.h"

namespace framework_testing {

enum class Outage { LinkDown, NcRestarted };
// Where the run meets it: before the tuning's first write, between its
// writes, or at a write of the restore itself.
enum class FaultPoint { BeforeFirstWrite, BetweenWrites, DuringRestore };
// When the NC answers again: while the box that follows the outage is open,
// some seconds after it was answered, or never.
enum class Comeback { WhileTheBoxIsOpen, AfterTheAnswer, Never };

struct OutageCase {
    Outage outage;
    FaultPoint point;
    Comeback back;
};

inline std::vector<OutageCase> EveryOutageCase() {
    std::vector<OutageCase> all;
    for (Outage o : {Outage::LinkDown, Outage::NcRestarted})
        for (FaultPoint p : {FaultPoint::BeforeFirstWrite, FaultPoint::BetweenWrites, FaultPoint::DuringRestore})
            for (Comeback b : {Comeback::WhileTheBoxIsOpen, Comeback::AfterTheAnswer, Comeback::Never})
                all.push_back({o, p, b});
    return all;
}

inline std::string OutageCaseName(const ::testing::TestParamInfo<OutageCase>& info) {
    static const char* const kOutage[] = {"LinkDown", "NcRestarted"};
    static const char* const kPoint[] = {"BeforeFirstWrite", "BetweenWrites", "DuringRestore"};
    static const char* const kBack[] = {"BackWhileTheBoxIsOpen", "BackAfterTheAnswer", "NeverBack"};
    return std::string(kOutage[static_cast<int>(info.param.outage)]) + "_" +
           kPoint[static_cast<int>(info.param.point)] + "_" + kBack[static_cast<int>(info.param.back)];
}

// The texts of the boxes a restore with the NC gone shows.
constexpr const char* kNcNotBackText = "[再試行]";
constexpr const char* kNotRestoredText = "調整前の値に戻せませんでした";
constexpr const char* kNotWrittenText = "NCに書き込めませんでした";
constexpr const char* kUnconfirmedText = "(未確認)";
// How a box marks the axis of a tandem pair's slave, after its name.
constexpr const char* kSlaveMark = "(スレーブ側)";

// The NC's side of an outage.
class NcOutage {
public:
    NcOutage(sim::Nc& nc, sim::Server& server, std::string socket, Outage kind)
        : m_nc(nc), m_server(server), m_socket(std::move(socket)), m_kind(kind) {}

    void GoAway() {
        m_away = true;
        if (m_kind == Outage::LinkDown) m_nc.set_link_down(true);
        else m_server.stop();
    }
    // The line cut at the nth write from now of a parameter (by the
    // simulator's name); a restart also stops and starts the front end when
    // the NC comes back.
    void GoAwayAtWriteOf(const std::string& parameter, int nth = 1) {
        m_nc.inject(sim::ParameterFault{parameter, 0, nth, 1, 0, true});
        m_cutAtWrite = true;
    }
    void ComeBack() {
        if (!m_away && !m_cutAtWrite) return;
        if (m_kind == Outage::NcRestarted || m_cutAtWrite) {
            if (m_kind == Outage::NcRestarted) {
                m_server.stop();
                std::string error;
                EXPECT_TRUE(m_server.start(m_socket, error)) << error;
            }
        }
        m_nc.set_link_down(false);
        m_away = false;
        m_cutAtWrite = false;
    }
    bool Away() const { return m_away || m_nc.link_down(); }

private:
    sim::Nc& m_nc;
    sim::Server& m_server;
    std::string m_socket;
    Outage m_kind;
    bool m_away = false;
    bool m_cutAtWrite = false;
};

// Answers the boxes of a run that meets an outage as the case asks: the
// first box shown while the NC is away (the run's error box, or the box that
// asks whether to wait on) brings the NC back before it is answered, or
// sets it to come back some seconds of the clock after the answer; with an
// NC that never comes back the waiting is given up.
class OutageAnswers {
public:
    static constexpr std::chrono::seconds kComebackDelay{3};

    OutageAnswers(platform::clock::VirtualClock& clock, NcOutage& outage, Comeback back)
        : m_clock(clock), m_outage(outage), m_back(back) {}

    int Answer(const platform::message_box::Box& box) {
        const bool waitQuestion = platform::codec::to_utf8(box.text).find(kNcNotBackText) != std::string::npos;
        if (m_outage.Away() && !m_handled) {
            m_handled = true;
            if (m_back == Comeback::WhileTheBoxIsOpen) {
                m_outage.ComeBack();
            } else if (m_back == Comeback::AfterTheAnswer) {
                const auto at = m_clock.now() + kComebackDelay;
                m_later.emplace(m_clock, [this, at] { return m_clock.now() >= at; }, [this] { m_outage.ComeBack(); });
            }
        }
        if (waitQuestion) {
            ++m_waitQuestions;
            return m_back == Comeback::Never ? IDCANCEL : IDRETRY;
        }
        return platform::message_box::default_answer(box.style);
    }
    int WaitQuestions() const { return m_waitQuestions; }
    // Ends a come-back that has not come yet.
    void Stop() { m_later.reset(); }

private:
    platform::clock::VirtualClock& m_clock;
    NcOutage& m_outage;
    Comeback m_back;
    bool m_handled = false;
    int m_waitQuestions = 0;
    std::optional<kvtif_testing::WhenOnClock> m_later;
};

// Every parameter of a snapshot (kvtif_testing's parameter_snapshot): by
// section ("System1", "Axis2") and name.
using ParameterValues = std::map<std::pair<std::string, std::string>, std::string>;

inline ParameterValues ParseSnapshot(const std::string& text) {
    ParameterValues values;
    std::istringstream in(text);
    std::string line, section;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        const auto eq = line.find('=');
        if (eq != std::string::npos) values[{section, line.substr(0, eq)}] = line.substr(eq + 1);
    }
    return values;
}

// How the user knows a parameter of the snapshot: the axis by its display
// name, a servo parameter by its name rather than its number.
struct ParameterNames {
    std::map<std::string, std::string> axes;    // "Axis1" -> "$1-X"
    std::map<std::string, std::string> servo;   // "SV3" -> "PGN1"

    // Read while the NC answers (serial axis n is section "Axis<n + 1>").
    static ParameterNames FromNc(int axisCount) {
        ParameterNames names;
        for (int a = 0; a < axisCount; ++a) {
            CString text;
            framework::Kvtif().GetAxisDisplayName(a, text);
            names.axes["Axis" + std::to_string(a + 1)] = text.GetString();
        }
        int count = 0;
        framework::Kvtif().ServoGetNumber(0, 0, &count);
        for (int n = 1; n <= count; ++n) {
            char name[32] = {};
            if (framework::Kvtif().ParameterNumToName(0, 0, 0, n, name) == 0 && name[0] != '\0')
                names.servo["SV" + std::to_string(n)] = name;
        }
        return names;
    }
};

// The lines a box of parameters left over must hold: one per parameter that
// differs between the snapshots, "<axis>  <name>  <now> -> <before>".
inline std::set<std::string> ExpectedLeftOverLines(const ParameterValues& b, const ParameterValues& n,
                                                   const ParameterNames& names) {
    std::set<std::string> lines;
    for (const auto& [key, value] : n) {
        const auto it = b.find(key);
        if (it == b.end() || it->second == value) continue;
        const auto axis = names.axes.find(key.first);
        const auto servo = names.servo.find(key.second);
        lines.insert((axis != names.axes.end() ? axis->second : key.first) + "  " +
                     (servo != names.servo.end() ? servo->second : key.second) + "  " + value + " -> " + it->second);
    }
    return lines;
}

inline std::set<std::string> ExpectedLeftOverLines(const std::string& before, const std::string& now,
                                                   const ParameterNames& names) {
    return ExpectedLeftOverLines(ParseSnapshot(before), ParseSnapshot(now), names);
}

// The parameter lines of the box that tells what was not put back (or, with
// the title of a write's box, what was not written).
inline std::set<std::string> LeftOverLines(const std::vector<std::string>& boxes,
                                           const char* title = kNotRestoredText) {
    std::set<std::string> lines;
    for (const std::string& box : boxes) {
        if (box.find(title) == std::string::npos) continue;
        std::istringstream in(box);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("$", 0) != 0) continue;
            // A value last seen before a write that went unanswered stands as seen on the simulated NC;
            // the slave's mark is no part of the axis's name.
            for (const char* mark : {kUnconfirmedText, kSlaveMark}) {
                if (const auto at = line.find(mark); at != std::string::npos) line.erase(at, std::string(mark).size());
            }
            lines.insert(line);
        }
    }
    return lines;
}

// The lines of the box for parameters whose last write went unanswered (the
// mark taken off): the NC may have taken that write or not, so the box names
// them even where the value last seen is the one to put back.
inline std::set<std::string> UnconfirmedLines(const std::vector<std::string>& boxes) {
    std::set<std::string> lines;
    for (const std::string& box : boxes) {
        if (box.find(kNotRestoredText) == std::string::npos) continue;
        std::istringstream in(box);
        for (std::string line; std::getline(in, line);) {
            const auto at = line.find(kUnconfirmedText);
            if (line.rfind("$", 0) != 0 || at == std::string::npos) continue;
            line.erase(at, std::string(kUnconfirmedText).size());
            if (const auto slave = line.find(kSlaveMark); slave != std::string::npos)
                line.erase(slave, std::string(kSlaveMark).size());
            lines.insert(line);
        }
    }
    return lines;
}

// The user was told exactly which parameters differ: every one that differs
// with its value now and before, and no other but those whose write went
// unanswered.
inline ::testing::AssertionResult ToldExactly(const std::vector<std::string>& boxes,
                                              const std::set<std::string>& differing) {
    const std::set<std::string> told = LeftOverLines(boxes);
    const std::set<std::string> unconfirmed = UnconfirmedLines(boxes);
    std::string wrong;
    for (const std::string& line : differing)
        if (told.count(line) == 0) wrong += "not told: " + line + "\n";
    for (const std::string& line : told)
        if (differing.count(line) == 0 && unconfirmed.count(line) == 0) wrong += "told but not so: " + line + "\n";
    if (wrong.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong;
}

// Whether the box of what was not put back names the parameter with the
// value the NC was last seen holding (marked as unconfirmed or not) and the
// value to set: "<axis>  <name>  <now>[(未確認)] -> <wanted>".
inline bool NamesLeftOver(const std::vector<std::string>& boxes, const std::string& axis, const std::string& name,
                          const std::string& now, const std::string& wanted) {
    const std::string start = axis + "  " + name + "  " + now;
    for (const std::string& box : boxes) {
        if (box.find(kNotRestoredText) == std::string::npos) continue;
        std::istringstream in(box);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind(start, 0) != 0) continue;
            const std::string rest = line.substr(start.size());
            if (rest == " -> " + wanted || rest == std::string(kUnconfirmedText) + " -> " + wanted) return true;
        }
    }
    return false;
}

inline int BoxesWith(const std::vector<std::string>& boxes, const char* text) {
    int n = 0;
    for (const std::string& box : boxes) n += box.find(text) != std::string::npos;
    return n;
}

// The end of a run that met an outage: the user was told exactly which
// parameters differ; with an NC that never came back the waiting was asked
// about (and, where the case leaves one changed, a parameter named); once
// the NC is back, every parameter stands as before and no box names one.
inline void ExpectOutageOutcome(const OutageCase& c, const std::vector<std::string>& boxes, const std::string& before,
                                const std::function<std::string()>& snapshot, const ParameterNames& names,
                                OutageAnswers& answers, NcOutage& outage, bool leavesOneChanged) {
    std::string told;
    for (const std::string& b : boxes) told += "[" + b + "] ";
    EXPECT_TRUE(ToldExactly(boxes, ExpectedLeftOverLines(before, snapshot(), names))) << told;
    answers.Stop();
    if (c.back == Comeback::Never) {
        EXPECT_GE(answers.WaitQuestions(), 1) << told;
        if (leavesOneChanged) {
            EXPECT_FALSE(LeftOverLines(boxes).empty()) << told;
        }
        outage.ComeBack();
        return;
    }
    outage.ComeBack();
    EXPECT_EQ(snapshot(), before) << told;
    EXPECT_EQ(BoxesWith(boxes, kNotRestoredText), 0) << told;
}

}  // namespace framework_testing
