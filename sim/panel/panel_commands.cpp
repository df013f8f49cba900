// sim/panel/panel_commands.cpp
#include "sim/panel/panel_commands.h"

#include <cstdlib>
#include <sstream>

namespace sim::panel {

namespace {

// A part-system number (1-based), or 0 for every part system when absent.
bool parse_system(const std::vector<std::string>& words, std::size_t at, int& system) {
    // The number must be the last word, at index `at`. For "start 2", `at` is 1 and system becomes
    // 2; "start" alone gives 0, and "start 2 3" fails because three words exceed `at` + 1.
    system = 0;
    if (words.size() <= at) return true;
    if (words.size() > at + 1) return false;
    const std::string& w = words[at];
    char* end = nullptr;
    const long n = std::strtol(w.c_str(), &end, 10);
    // Trailing characters as in "2x" fail, and so does a typed 0: every part system is chosen only
    // by leaving the number out. The upper bound also rejects the clamped value strtol returns on
    // overflow, so the cast to int below loses nothing.
    if (w.empty() || *end != '\0' || n < 1 || n > 99) return false;
    system = static_cast<int>(n);
    return true;
}

bool parse_switch(const std::vector<std::string>& words, bool& on) {
    // Exactly a verb and its switch word are accepted; on failure `on` keeps the caller's value.
    if (words.size() != 2) return false;
    if (words[1] == "on") {
        on = true;
        return true;
    }
    if (words[1] == "off") {
        on = false;
        return true;
    }
    return false;
}

std::string base_name(const std::string& path) {
    // Both separators count, whatever system ncpanel runs on: "A\B/C.PRG" gives "C.PRG". A path
    // without one is returned whole.
    const auto at = path.find_last_of("\\/");
    return at == std::string::npos ? path : path.substr(at + 1);
}

}  // namespace

std::string usage_text(const std::string& program) {
    std::string modes;
    // Built from kModes, the table run_command searches, so the help shows exactly the accepted
    // names, here "mem|mdi|jog".
    for (const ModeName& m : kModes) modes += std::string(modes.empty() ? "" : "|") + m.name;
    return "usage: " + program + " COMMAND\n"
           "  status                 what the panel's lamps show, per part system\n"
           "  mode " + modes + " [SYSTEM]  set the mode switch (every part system unless SYSTEM)\n"
           "  start [SYSTEM]         cycle start (also ends a feed hold)\n"
           "  hold [SYSTEM]          feed hold: a running program stops where it is\n"
           "  reset                  reset: ends every run and clears the alarms\n"
           "  emergency on|off       press or release the emergency stop\n"
           "  auto on|off            the automatic operator, who presses cycle start when a run waits\n"
           "SYSTEM is the 1-based part system.\n";
}

std::string describe(PanelLink& link, bool& reached) {
    std::ostringstream text;
    // Part system 1 is asked first because its answer also carries the number of part systems.
    // That answer is reused for the first line and for the closing line, so with two part systems
    // the NC is asked twice, not three times.
    PanelStatus first;
    reached = link.status(1, first);
    if (!reached) return {};
    for (int system = 1; system <= first.systems; ++system) {
        PanelStatus s = first;
        if (system > 1 && !link.status(system, s)) {
            // A failure midway drops the lines already built, so the caller gets either the
            // complete picture or an empty text with `reached` false.
            reached = false;
            return {};
        }
        text << "$" << system << " " << mode_text(s.mode) << " " << condition_text(s.condition);
        text << " program " << (s.program.empty() ? std::string("-") : base_name(s.program));
        if (s.running) text << " running";
        if (s.feed_hold) text << " feed hold";
        if (!s.alarm.empty()) text << " alarm: " << s.alarm;
        text << "\n";
    }
    text << "emergency stop " << (first.emergency_stop ? "pressed" : "released") << ", automatic operator "
         << (first.auto_operator ? "on" : "off") << "\n";
    return text.str();
}

int run_command(const std::vector<std::string>& words, PanelLink& link, std::ostream& out, std::ostream& err) {
    if (words.empty()) {
        err << "no command given\n";
        return kBadCommand;
    }
    const std::string& verb = words[0];
    int system = 0;
    bool on = false;
    bool sent = true;
    // Each condition checks the verb and parses its arguments together. A known verb with bad
    // arguments, such as "emergency maybe", therefore matches no branch and is reported by the
    // final else, before anything has been sent.
    if (verb == "status" && words.size() == 1) {
        // Only the lamps below.
    } else if (verb == "mode" && words.size() >= 2 && parse_system(words, 2, system)) {
        const ModeName* mode = nullptr;
        for (const ModeName& m : kModes) {
            if (words[1] == m.name) mode = &m;
        }
        if (mode == nullptr) {
            err << "unknown mode \"" << words[1] << "\"\n";
            return kBadCommand;
        }
        // Without a SYSTEM word, system is still 0 here, and set_mode turns that into one request
        // per part system.
        sent = link.set_mode(system, mode->code);
    } else if (verb == "start" && parse_system(words, 1, system)) {
        sent = link.cycle_start(system);
    } else if (verb == "hold" && parse_system(words, 1, system)) {
        sent = link.feed_hold(system);
    } else if (verb == "reset" && words.size() == 1) {
        sent = link.reset();
    } else if (verb == "emergency" && parse_switch(words, on)) {
        sent = link.emergency_stop(on);
    } else if (verb == "auto" && parse_switch(words, on)) {
        sent = link.auto_operator(on);
    } else {
        std::string line;
        for (const std::string& w : words) line += (line.empty() ? "" : " ") + w;
        err << "not a panel command: " << line << "\n";
        return kBadCommand;
    }
    // After a failed request the lamps are not read, because the status exchange would overwrite
    // the link's error before it is printed. If the request succeeds but reading the lamps fails,
    // the result is still kNcUnreachable, although the NC has already accepted the command.
    bool reached = sent;
    const std::string lamps = sent ? describe(link, reached) : std::string();
    if (!reached) {
        err << link.error() << "\n";
        return kNcUnreachable;
    }
    out << lamps;
    return kCommandDone;
}

}  // namespace sim::panel
