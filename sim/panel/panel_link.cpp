// sim/panel/panel_link.cpp
#include "sim/panel/panel_link.h"

#include "ncwire/codes.h"
#include "sim/nc.h"

namespace sim::panel {

namespace {
// Long enough for an NC that is busy with a long advance request.
constexpr int kReplyTimeoutMs = 5000;
}  // namespace

// Every request passes through here, so m_error and m_fault describe the latest exchange and a
// success clears an earlier failure. Both failures return false; only m_fault tells a silent NC
// from one that refused.
bool PanelLink::exchange(const wire::Writer& request, std::string& reply) {
    if (!m_client.transact(request.frame(), reply, kReplyTimeoutMs)) {
        m_error = "the simulated NC does not answer on " + m_socket;
        m_fault = Fault::no_answer;
        return false;
    }
    if (wire::Reader(reply).status() != kOk) {
        m_error = "the simulated NC refused the request";
        m_fault = Fault::refused;
        return false;
    }
    m_error.clear();
    m_fault = Fault::none;
    return true;
}

bool PanelLink::command(const wire::Writer& request) {
    std::string reply;
    return exchange(request, reply);
}

// The fields have no names on the wire, so the reads must keep this order, including the values
// that are read only to be skipped. `out` is assigned after the final check, so a failed call
// leaves the caller's status as it was.
bool PanelLink::status(int system, PanelStatus& out) {
    std::string reply;
    if (!exchange(wire::Writer(wire::kStatus).i32(system), reply)) return false;
    wire::Reader in(reply);
    PanelStatus s;
    s.condition = in.i32();
    s.mode = in.i32();
    s.running = in.i32() != 0;
    in.i64();  // item 37
    in.i64();  // the NC's clock
    s.alarm = in.bytes();
    const std::int32_t axes = in.i32();
    // The axis count comes from the reply; testing ok() ends the loop once a read fails, however
    // large the count is.
    for (std::int32_t a = 0; a < axes && in.ok(); ++a) in.i64();
    s.emergency_stop = in.i32() != 0;
    s.auto_operator = in.i32() != 0;
    s.feed_hold = in.i32() != 0;
    s.program = in.bytes();
    s.systems = in.i32();
    if (!in.ok()) {
        m_error = "the simulated NC's answer is not one this panel reads";
        return false;
    }
    out = s;
    return true;
}

bool PanelLink::set_mode(int system, int mode) {
    if (system != 0) return command(wire::Writer(wire::kSetMode).i32(system).i32(mode));
    // For 0, the count is taken from part system 1's status and the requests go out one by one.
    // The first failure ends the loop without undoing anything: if system 2 of 3 refuses, system 1
    // has already switched and system 3 is never asked.
    PanelStatus s;
    if (!status(1, s)) return false;
    for (int n = 1; n <= s.systems; ++n) {
        if (!command(wire::Writer(wire::kSetMode).i32(n).i32(mode))) return false;
    }
    return true;
}

// Unlike in set_mode, a 0 goes to the NC unchanged.
bool PanelLink::cycle_start(int system) { return command(wire::Writer(wire::kCycleStart).i32(system)); }

bool PanelLink::feed_hold(int system) { return command(wire::Writer(wire::kFeedHold).i32(system)); }

bool PanelLink::reset() { return command(wire::Writer(wire::kReset)); }

bool PanelLink::emergency_stop(bool pressed) {
    return command(wire::Writer(wire::kEmergencyStop).i32(pressed ? 1 : 0));
}

bool PanelLink::auto_operator(bool on) { return command(wire::Writer(wire::kAutoOperator).i32(on ? 1 : 0)); }

std::string condition_text(int condition) {
    // The sim:: qualifier is needed: the plain name would find this function and call itself.
    const char* text = sim::condition_text(condition);
    return text != nullptr ? text : "code " + std::to_string(condition);
}

std::string mode_text(int mode) {
    const char* text = sim::mode_text(mode);
    if (text == nullptr) return "code " + std::to_string(mode);
    // Trailing blanks are cut from a copy, so "MDI " reads "MDI".
    std::string t = text;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}

}  // namespace sim::panel
