// sim/panel/panel_link.h
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ncwire/wire.h"

// The operator's panel's side of the wire to ncsim: the switches and keys a
// machine's panel has (mode, cycle start, feed hold, reset, emergency stop,
// the automatic operator) and the state its lamps show.
namespace sim::panel {

// One part system as the panel's lamps show it.
struct PanelStatus {
    int condition = -1;     // item 4's code (sim::ConditionCode)
    int mode = -1;          // item 5's code (sim::ModeCode)
    bool running = false;
    bool feed_hold = false;
    std::string program;    // what cycle start runs in this mode; empty when nothing
    std::string alarm;      // empty when none
    bool emergency_stop = false;
    bool auto_operator = false;
    int systems = 0;        // part systems of the machine
};

// The modes the simulated NC runs: the panel's mode switch offers these.
struct ModeName {
    int code;
    const char* name;  // as typed on the command line and shown on the panel
};
inline constexpr ModeName kModes[] = {{0, "mem"}, {3, "mdi"}, {6, "jog"}};

class PanelLink {
public:
    // `socket`: where ncsim listens (sim::wire::socket_path).
    explicit PanelLink(std::string socket) : m_client(socket), m_socket(std::move(socket)) {}

    // Every call is false when ncsim cannot be reached (error() says so).
    // A part system of 0 means every part system where the NC allows it.
    bool status(int system, PanelStatus& out);
    bool set_mode(int system, int mode);
    bool cycle_start(int system);
    bool feed_hold(int system);
    bool reset();
    bool emergency_stop(bool pressed);
    bool auto_operator(bool on);

    // What went wrong with the last call, for a script (English) and for the
    // window (which says it in its own words).
    enum class Fault { none, no_answer, refused };
    const std::string& error() const { return m_error; }
    Fault fault() const { return m_fault; }
    const std::string& socket() const { return m_socket; }

private:
    bool exchange(const wire::Writer& request, std::string& reply);
    bool command(const wire::Writer& request);

    wire::Client m_client;
    std::string m_socket;
    std::string m_error;
    Fault m_fault = Fault::none;
};

// The texts of item 4's and item 5's codes ("RDY", "MDI", ...).
std::string condition_text(int condition);
std::string mode_text(int mode);

}  // namespace sim::panel
