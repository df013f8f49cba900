// kvtif/state.h
#pragma once
#include <atomic>
#include <string>

#include "platform/timer_thread.h"
#include "platform/window.h"

// The library's process-wide state. The library is called by one plug-in at a
// time; only the flags that timer callbacks write are atomic.
namespace kvtif {

constexpr int kControllerR5qt = 0;   // reached through CtrlLink32
constexpr int kControllerR31 = 1;    // reached through ZpkLink
constexpr int kControllerUnset = -1; // the connection settings failed their check

// Result codes of the exports.
constexpr int kOk = 0;
constexpr int kFailed = -1;
constexpr int kOutOfRange = 1;
constexpr int kEmergencyBeforeRun = -2;
constexpr int kTimedOut = -3;
constexpr int kEmergencyDuringRun = -4;
constexpr int kNoProgramArea = -6;

// NC library codes that mean "no answer".
constexpr int kNcTimeOut = static_cast<int>(0x82020014u);
constexpr int kNcTimeOutLink = static_cast<int>(0x8202000Au);
inline bool is_time_out(int code) { return code == kNcTimeOut || code == kNcTimeOutLink; }

struct State {
    int controller_type = kControllerR5qt;
    int setup_pending = 1;
    int model_code = 0;
    int plc_support = 1;
    int spindle_support = 1;
    int release_tran = 1;
    int pin_type = 0;
    std::atomic<int> mes_canceled{0};
    std::atomic<int> time_out{0};
    int remeasurement = 0;
    int draw_smp_data = 0;
    int support_function = 0;
    int cycle_prompt_done = 0;            // 1 once WAITCYCLE was posted for this run
    std::atomic<HWND> target_window{nullptr};

    // Waits and their one-shot flags (written by timer callbacks).
    std::atomic<int> status_time_out{0};
    std::atomic<int> load_time_out{0};
    UINT status_timer = 0;
    UINT draw_timer = 0;                  // status-update and sampled-data drawing share it

    // Sampling state that the program loading and the status poll share.
    int selected_system = 0;
    int selected_axis = 0;
    int manual_start = 0;
    int time_series_running = 0;
    int run_started = 0;                  // the status poll saw the run start
    int wrong_mode_posted = 0;
    int selection_clear_requested = 0;
    int sampling_kind = 0;                // 0 none, 1 ordinary, 2 M-sequence
};

State& state();

// The path table, filled when the library is loaded.
struct Paths {
    std::string servo_csv;
    std::string nc_csv;
    std::string kvtifcom_ini;
    std::string kezcfg_ini;
    std::string log_folder;
    std::string trace_log;
    std::string kvt_ini;
};

Paths& paths();
// Fills the path table from the library's own folder and the per-user data folder.
void fill_paths();

}  // namespace kvtif
