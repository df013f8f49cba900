// sim/panel/panel_commands.h
#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "sim/panel/panel_link.h"

// The operator's panel as commands for scripts: "mode mdi", "start",
// "status", ... (usage_text lists them). Each command acts through the
// link and tells on `out` what the NC shows afterwards.
namespace sim::panel {

// Exit codes of a command.
constexpr int kCommandDone = 0;
constexpr int kNcUnreachable = 1;  // also: the NC refused
constexpr int kBadCommand = 2;

std::string usage_text(const std::string& program);

// Runs the command in `words`; what went wrong goes to `err`.
int run_command(const std::vector<std::string>& words, PanelLink& link, std::ostream& out, std::ostream& err);

// One line per part system, as the status command prints it:
// "$1 MDI RDY program MDI.PRG" with "running", "feed hold" and the alarm
// where they apply, then the emergency stop and the automatic operator.
std::string describe(PanelLink& link, bool& reached);

}  // namespace sim::panel
