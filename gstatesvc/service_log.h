// gstatesvc/service_log.h
#pragma once
#include <string>

namespace gstatesvc {

// Writes one stamped line to the service's log in the user's state folder
// ($XDG_STATE_HOME/axiotune/gstatesvc.log; without XDG_STATE_HOME and HOME,
// <temporary folder>/axiotune-<uid>/gstatesvc.log) and, when to_stderr, to
// stderr: a service started from a desktop session has nobody reading its
// stderr.
// The folder is kept this user's alone and the log is never reached through a
// link: a log that cannot be so opened is not written (said once on stderr).
void log_line(const std::string& text, bool to_stderr);

}  // namespace gstatesvc
