// kvtif/nc_programs.cpp
// NC programs: the copies between PC and NC, the free program slot, and the
// runs of a tuning program and of a time-series measurement.
#include "kvtif/nc_programs.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <strings.h>

#include "host/model/common_data.h"
#include "kvtif/kvtif.h"
#include "kvtif/messages.h"
#include "kvtif/nc_items.h"
#include "kvtif/nc_layout.h"
#include "kvtif/state.h"
#include "kvtif/trace_log.h"
#include "kvtif/zpk_link.h"
#include "outside/ctrllink32/ctrllink32.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/named_objects.h"
#include "platform/paths.h"
#include "platform/window.h"

namespace kvtif {
namespace {

constexpr unsigned kMachine1 = 0x01000000u;
constexpr char kProgramFolder[] = "M01:\\PRG\\USER\\";
constexpr char kMdiProgram[] = "M01:\\PRG\\MDI\\MDI.PRG";
constexpr int kLastProgramNumber = 99999999;
constexpr std::size_t kBlock = 250;
constexpr int kReadCode = 259;
constexpr int kCreateMode = 2;
constexpr int kDeleteRetries = 3;
constexpr std::size_t kText107 = 640;
// How long a manual start may wait for the NC to begin a time series.
constexpr UINT kManualEndDelayMs = 3000;
// How long a program may take to start after the cycle-start prompt or the
// library's own cycle start: an operator's press, or the NC taking the start.
constexpr DWORD kStartWaitMs = 300000;
// The bound of a run whose time-out the NC gave no figures for: longer than
// any test program of a tuning runs.
constexpr UINT kUnreadRunTimeOutMs = 300000;

std::size_t copy_buffer_size() {
    const int model = state().model_code;
    return (model == 11 || model == 14) ? 10485760u : 20971520u;
}

unsigned address_of_system(int field) { return kMachine1 | ((static_cast<unsigned>(field) & 0xFFu) << 8); }

int selected_field() { return system_field(state().selected_system); }

int fail(int code) {
    KVTIF_ERROR_CHECK(code);
    return code;
}

// The numbers of the programs in the NC's program folder; false when the
// listing fails.
bool list_program_numbers(std::set<long>& numbers) {
    const int ct = state().controller_type;
    if (ct == kControllerR31) {
        const int handle = zpk().zpkOpenDirectory(0, kProgramFolder, 0);
        if (handle < 0) return false;
        char entry[640];
        while (true) {
            std::memset(entry, 0, sizeof entry);
            if (zpk().zpkReadDirectory(0, handle, entry, sizeof entry) <= 0) break;
            numbers.insert(std::strtol(entry, nullptr, 10));
        }
        zpk().zpkCloseDirectory(0, handle);
        return true;
    }
    int handle = 0;
    if (kezOpenDirectory(0, kMachine1, kProgramFolder, &handle) != 0) return false;
    char entry[30];
    while (true) {
        std::memset(entry, 0, sizeof entry);
        KezBuffer record{sizeof entry, entry};
        if (kezReadDirectory(0, kMachine1, handle, &record) != 0) {
            kezCloseDirectory(0, kMachine1, handle);
            return false;
        }
        if (entry[0] == '\0') break;
        numbers.insert(std::strtol(entry, nullptr, 10));
    }
    return kezCloseDirectory(0, kMachine1, handle) == 0;
}

// The highest program number no program on the NC has; -1 when the listing
// fails, 0 when every number is taken.
long free_program_number() {
    const int ct = state().controller_type;
    if (ct != kControllerR5qt && ct != kControllerR31) return kLastProgramNumber;
    std::set<long> numbers;
    if (!list_program_numbers(numbers)) return -1;
    for (long n = kLastProgramNumber; n > 0; --n)
        if (numbers.count(n) == 0) return n;
    return 0;
}

std::string slot_name(long number) {
    std::string name = kProgramFolder + std::to_string(number);
    if (state().controller_type == kControllerR31) name += ".PRG";
    return name;
}

int select_program(const char* name, int field) {
    std::string text = name;
    const unsigned address = address_of_system(field);
    KezBuffer record{static_cast<std::int32_t>(text.size() + 1), text.data()};
    if (state().controller_type == kControllerR31)
        return zpk().zpkSelectExecPrg(0, address, &record, 16, 0, 0);
    return kezSelectExecPrg(0, address, &record, 16, 0, 0);
}

int delete_nc_file(const char* path) {
    return state().controller_type == kControllerR31 ? zpk().zpkDeleteFile(0, path) : kezDeleteFile(0, path);
}

// Deletes an NC file, retrying 1 s apart while the NC refuses; the last result.
int delete_retrying(const char* path, int retries) {
    int r = delete_nc_file(path);
    for (int made = 0; r != 0 && made < retries; ++made) {
        Sleep(1000);
        r = delete_nc_file(path);
    }
    return r;
}

// The program slot and selection of a run, or the failure of the upload.
int upload_to_slot(const char* file, std::string& slot, std::string& number_text) {
    const long number = free_program_number();
    if (number < 0) return fail(kFailed);
    if (number == 0) {
        WriteTraceLine("Error! NC is no empty Program Area\n");
        return kNoProgramArea;
    }
    slot = slot_name(number);
    if (const int r = CopyPcFileToNc(file, slot.c_str()); r != 0) {
        const int deleted = DeleteNcFileWithRetry(slot.c_str(), kDeleteRetries);
        if (r == kNoProgramArea) {
            WriteTraceLine("Error! NC is no empty Program Area\n");
            return kNoProgramArea;
        }
        return deleted;
    }
    number_text = std::to_string(number);
    if (state().controller_type == kControllerR31) number_text += ".PRG";
    return kOk;
}

int select_uploaded(const std::string& number_text) {
    if (const int r = select_program(number_text.c_str(), selected_field()); r != 0) return fail(r);
    WriteTraceLine("NcLoadProgram -> %s\n", number_text.c_str());
    return kOk;
}

bool is_test_eia(const char* file) {
    const char* name = std::strrchr(file, '\\');
    const char* slash = std::strrchr(file, '/');
    if (!name || (slash && slash > name)) name = slash;
    name = name ? name + 1 : file;
    return strcasecmp(name, "test.eia") == 0;
}

bool cancelled() { return state().mes_canceled != 0; }

// The time-series state word of the selected part system.
int read_series_state(int field, int& run_state) {
    const KindScope kind(state().selected_system);
    return read_int(nc_item::kSeriesState, field, 0, run_state);
}

// Removes the uploaded program after a failed run; the run's own code stands.
void drop_program(int option, const std::string& slot) {
    if (option == 1 && !slot.empty()) DeleteNcFileWithRetry(slot.c_str(), kDeleteRetries);
}

void arm_load_time_out(UINT& timer, UINT period_ms) {
    state().load_time_out = 0;
    arm_one_shot(timer, period_ms, &state().load_time_out);
}

// The run's time-out: the sampling time the NC is set to, its set duration
// and a margin of 10 s; a fixed bound when the NC does not give them, so that
// no run waits for ever. -1 when the NC reports a base period the run cannot
// be timed by.
int arm_run_time_out(UINT& timer) {
    set_current_system_kind(kSystemKindNc);
    int a = 0, n = 0, b = 0, c = 0, code = 0;
    read_int(nc_item::kSamplingMultiplier, 0, 0, a);
    if (base_period_code(&code) != 0) {
        arm_load_time_out(timer, kUnreadRunTimeOutMs);
        return kOk;
    }
    if (code == 6) a /= 2;
    else if (code != 7) return kFailed;
    read_int(nc_item::kValuesPerLine, 0, 0, n);
    if (n == 0) n = 1;
    if (read_int(nc_item::kSamplingBlocks, 0, 0, b) != 0 || read_int(nc_item::kSamplingDuration, 0, 0, c) != 0) {
        arm_load_time_out(timer, kUnreadRunTimeOutMs);
        return kOk;
    }
    const double x = static_cast<double>(b) * 1024.0 / n;
    const double seconds = static_cast<double>(a) * x / 562.5 + c / 562.5 + 10.0;
    arm_load_time_out(timer, static_cast<UINT>(std::trunc(seconds * 1000.0)));
    return kOk;
}

// The NC runs a program on after a cancel, and a running program cannot be
// deleted: waits while it runs (item 37 reads 1) until it has ended or been
// stopped, or the run's time-out has passed.
void wait_for_program_to_stop(int field) {
    while (!state().load_time_out) {
        int item37 = 0;
        if (read_int(nc_item::kRunState, field, 0, item37) != 0 || item37 != 1) return;
        if (run_status(field) != 0) return;
        Sleep(50);
    }
}

// The run state (item 37) the library cleared before the cycle start: 1
// from the start on, 2 once the program has ended.
constexpr int kRunStarted = 1;
constexpr int kRunEnded = 2;

void post_wrong_mode_once() {
    if (!state().wrong_mode_posted) post_message(kMsgWrongMode, static_cast<WPARAM>(state().selected_system + 1));
    state().wrong_mode_posted = 1;
}

// Waits until the program has started (item 37 reads 1), at most kStartWaitMs.
// A program that started and ended between two looks (a short one, a busy
// machine) has left item 37 at 2: that run is over. A run seen while the part
// system is not in memory mode is the operator's own (MDI), and so is the end
// it leaves. That run goes on after the mode switch is back at memory (the NC
// does not stop a program for the switch), so it stays the operator's run
// until it has ended: only then is the run state cleared again, and the
// program's own end, however fast, counts. A part system runs one program at
// a time, so a run still going then is that other run.
int wait_for_start(int option, const std::string& slot) {
    const int field = selected_field();
    platform::clock::Clock& clock = platform::clock::current();
    const platform::clock::TimePoint deadline = platform::clock::deadline_after(kStartWaitMs, clock);
    bool other_run_seen = false;
    int item37 = 0;
    while (true) {
        if (cancelled()) break;
        if (clock.now() >= deadline) {
            WriteTraceLine("Cycle start Timeout\n");
            drop_program(option, slot);
            return fail(kTimedOut);
        }
        int ready = 0;
        if (CheckTuningExecReady(state().selected_system, 0, &ready) != 0) return fail(kFailed);
        if (ready != 0) {
            post_wrong_mode_once();
        } else {
            state().wrong_mode_posted = 0;
            if (other_run_seen && item37 != kRunStarted) {
                const KindScope kind(state().selected_system);
                if (const int r = write_int(nc_item::kRunState, field, 0, 0); r != 0) return fail(r);
                other_run_seen = false;
            }
        }
        Sleep(50);
        if (const int r = read_int(nc_item::kRunState, field, 0, item37); r != 0) return fail(r);
        bool started = false;
        if (item37 == kRunStarted || item37 == kRunEnded) {
            if (CheckTuningExecReady(state().selected_system, 0, &ready) == 0 && ready != 0) {
                other_run_seen = true;
                post_wrong_mode_once();
            } else if (other_run_seen) {
                // The operator's run, still going or just ended in memory mode.
            } else if (item37 == kRunStarted) {
                started = true;
                WriteTraceLine("Cycle start bottun pressed\n");
            } else {
                started = true;
                WriteTraceLine("Program ended before its start was seen\n");
            }
        }
        const int status = run_status(field);
        if (status < 0) return fail(kFailed);
        if (status == 1) {
            drop_program(option, slot);
            return fail(kEmergencyBeforeRun);
        }
        if (started) break;
    }
    if (cancelled()) {
        state().mes_canceled = 0;
        // The NC may have started the program while the cancel came.
        UINT timer = 0;
        if (option == 1 && arm_run_time_out(timer) == kOk) {
            wait_for_program_to_stop(field);
            kill_timer(timer);
        }
        drop_program(option, slot);
        return fail(kFailed);
    }
    return kOk;
}

// Waits until the program has ended (item 37 reads 2).
int wait_for_end(int option, const std::string& slot, UINT& timer) {
    const int field = selected_field();
    int item37 = 0;
    while (item37 != 2) {
        if (cancelled()) {
            state().mes_canceled = 0;
            if (option == 1) wait_for_program_to_stop(field);
            kill_timer(timer);
            drop_program(option, slot);
            return fail(kFailed);
        }
        Sleep(50);
        if (const int r = read_int(nc_item::kRunState, field, 0, item37); r != 0) {
            kill_timer(timer);
            return fail(r);
        }
        const int status = run_status(field);
        if (status < 0) {
            kill_timer(timer);
            return fail(kFailed);
        }
        // A reset aborts the program where it stands: the run will not end,
        // so it is a stop like the emergency stop. Once the program has ended
        // (item 37 reads 2) the NC's own reset at its end is no stop.
        if (status == kRunStatusEmergency || (status == kRunStatusReset && item37 != 2)) {
            kill_timer(timer);
            drop_program(option, slot);
            return fail(kEmergencyDuringRun);
        }
        if (state().load_time_out) {
            WriteTraceLine("Sapmling Timeout\n");
            kill_timer(timer);
            drop_program(option, slot);
            return fail(kFailed);
        }
    }
    kill_timer(timer);
    return kOk;
}

}  // namespace

int CopyNcFileToPc(const char* nc_path, const char* local_path) {
    const std::filesystem::path local = platform::fs::from_system_path(local_path);
    std::error_code ignored;
    std::filesystem::remove(local, ignored);
    const int ct = state().controller_type;
    if (ct == kControllerR31) {
        if (const int r = zpk().zpkCopyFile(0, nc_path, local_path); r != 0) return fail(r);
        return kOk;
    }
    if (ct != kControllerR5qt) return kOk;
    int handle = 0;
    if (const int r = kezOpenFile(0, kMachine1, nc_path, 0, 0, &handle); r != 0) return fail(r);
    const std::size_t capacity = copy_buffer_size();
    std::string bytes;
    char block[kBlock];
    while (true) {
        // One block past the buffer tells a file that does not fit from one that just fills it.
        const std::size_t want = bytes.size() < capacity ? std::min(kBlock, capacity - bytes.size()) : 1;
        KezBuffer record{static_cast<std::int32_t>(want), block};
        int count = 0;
        if (kezReadFile(0, kMachine1, handle, &record, kReadCode, &count) != 0 || count < 0 ||
            static_cast<std::size_t>(count) > want) {
            kezCloseFile(0, kMachine1, handle);
            return fail(kFailed);
        }
        if (bytes.size() >= capacity && count > 0) {
            kezCloseFile(0, kMachine1, handle);
            WriteTraceLine("NC file larger than the copy buffer: %s\n", nc_path);
            return fail(kFailed);
        }
        bytes.append(block, static_cast<std::size_t>(count));
        if (static_cast<std::size_t>(count) < want) break;
    }
    if (const int r = kezCloseFile(0, kMachine1, handle); r != 0) return fail(r);
    std::error_code error;
    if (!platform::fs::write_file_atomic(local, bytes, error)) {
        // The platform's file errors are errno values.
        KeepFullDiskError(error.value());
        return fail(kFailed);
    }
    return kOk;
}

int CopyPcFileToNc(const char* local_path, const char* nc_path) {
    const int ct = state().controller_type;
    if (ct == kControllerR31) return zpk().zpkCopyFile(0, local_path, nc_path) == 0 ? kOk : kNoProgramArea;
    if (ct != kControllerR5qt) return kOk;
    std::ifstream in(platform::fs::from_system_path(local_path), std::ios::binary);
    if (!in) return kFailed;
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    if (bytes.empty()) return kFailed;
    if (bytes.size() > copy_buffer_size()) {
        WriteTraceLine("Program larger than the copy buffer: %s\n", local_path);
        return fail(kFailed);
    }
    kezRemoveFile(0, kMachine1, nc_path);
    int handle = 0;
    if (kezCreateFile(0, kMachine1, nc_path, kCreateMode, &handle) != 0) return kNoProgramArea;
    for (std::size_t at = 0; at < bytes.size(); at += kBlock) {
        const std::size_t n = std::min(kBlock, bytes.size() - at);
        KezBuffer record{static_cast<std::int32_t>(n), bytes.data() + at};
        int count = 0;
        // A short write is a failed upload, never the end of one.
        if (kezWriteFile(0, kMachine1, handle, &record, &count) != 0 || count != static_cast<int>(n)) {
            kezCloseFile(0, kMachine1, handle);
            return kFailed;
        }
    }
    return kezCloseFile(0, kMachine1, handle);
}

int DeleteNcFileWithRetry(const char* nc_path, int retries) {
    if (const int r = SamplingStop(); r != 0) return fail(r);
    delete_retrying(nc_path, retries);
    return kFailed;
}

int UploadProgramToFreeSlot(const char* program_file, int option, bool keep_name, std::string& slot) {
    state().selection_clear_requested = 1;
    int ready = 0;
    CheckTuningExecReady(state().selected_system, 0, &ready);
    if (option != 1) return kOk;
    std::string number_text;
    if (const int r = upload_to_slot(program_file, slot, number_text); r != 0) return r;
    if (keep_name) CKVTCommonData::m_lpcKvtCommData.SetProcessingProgramName(slot.c_str());
    return select_uploaded(number_text);
}

}  // namespace kvtif

using namespace kvtif;

extern "C" {

int NcLoadProgram(const char* program_file, int option) {
    WriteTraceLine("NcLoadProgram(%s)\n", program_file ? program_file : "(null)");
    if (!program_file) return fail(kFailed);
    state().selection_clear_requested = 1;

    if (is_test_eia(program_file)) {
        if (const int r = CopyPcFileToNc(program_file, kMdiProgram); r != 0) {
            if (r == kNoProgramArea) WriteTraceLine("Error! NC is no empty Program Area\n");
            return r;
        }
        if (state().controller_type == kControllerR31) return kOk;
        char name[16];
        std::snprintf(name, sizeof name, "%s.prg", "MDI");
        WriteTraceLine("NcLoadProgram -> %s\n", name);
        return select_program(name, selected_field());
    }

    std::string slot;
    if (option == 1) {
        std::string number_text;
        if (const int r = upload_to_slot(program_file, slot, number_text); r != 0) return r;
        if (const int r = select_uploaded(number_text); r != 0) return r;
    }

    const int field = selected_field();
    int r = 0;
    {
        const KindScope kind(state().selected_system);
        r = write_int(nc_item::kRunRequest, field, 0, 0);
        if (r == 0) r = write_int(nc_item::kRunState, field, 0, 0);
        if (r == 0) r = write_int(nc_item::kSampledAxis, 0, 0, state().selected_axis + 1);
    }
    if (r != 0) return fail(r);

    if (state().cycle_prompt_done == 1) {
        r = CycleStart();
        if (r == kEmergencyBeforeRun) drop_program(option, slot);
        if (r != 0) return fail(r);
    } else {
        state().run_started = 0;
        post_message(kMsgWaitCycle);
        state().cycle_prompt_done = 1;
    }

    if (const int w = wait_for_start(option, slot); w != 0) return w;
    post_message(kMsgSampling);
    WriteTraceLine("Sapmling started\n");

    UINT timer = 0;
    if (arm_run_time_out(timer) != 0) return fail(kFailed);
    if (const int w = wait_for_end(option, slot, timer); w != 0) return w;

    Sleep(100);
    if (const int s = SamplingStop(); s != 0) return fail(s);
    const int status = run_status(field);
    if (status < 0) return fail(kFailed);
    if (status == 1) {
        drop_program(option, slot);
        return fail(kEmergencyDuringRun);
    }
    if (option == 1) {
        if (const int d = delete_retrying(slot.c_str(), kDeleteRetries); d != 0) return fail(d);
    }
    return kOk;
}

int NcLoadProgramForTimeSeries(const char* program_file, int option, int value105, int value22, int value106,
                               const char* text107) {
    WriteTraceLine("NcLoadProgramForTimeSeries(%s)\n", program_file ? program_file : "(null)");
    if (!program_file) return fail(kFailed);
    char device[kText107] = {};
    if (text107) std::strncpy(device, text107, kText107 - 1);

    State& s = state();
    s.time_series_running = 1;
    struct ClearOnExit {
        ~ClearOnExit() { state().time_series_running = 0; }
    } clear_on_exit;

    std::string slot;
    if (const int r = UploadProgramToFreeSlot(program_file, option, true, slot); r != 0) {
        post_message(kMsgCncConnectError);
        return r;
    }
    int bit0 = 0;
    function_support_bit(0, bit0);
    s.support_function = bit0;
    const int field = selected_field();
    if (bit0 == 1 || s.controller_type != kControllerR5qt) {
        const KindScope kind(s.selected_system);
        if (const int r = write_int(nc_item::kRunRequest, field, 0, 0); r != 0) return fail(r);
    }
    set_current_system_kind(kSystemKindNc);
    char text[32] = {};
    std::snprintf(text, sizeof text, "%.31s", device);
    TextRecord record{32, text};
    int r = write_int(nc_item::kSeriesStartKind, 0, 0, value105);
    if (r == 0) r = write_int(nc_item::kSeriesEndKind, 0, 0, value22);
    if (r == 0) r = write_int(nc_item::kCommonVariable, 0, 0, value106);
    if (r == 0) r = write_item(nc_item::kPlcDevice, 0, 0, &record);
    if (r != 0) return fail(r);

    Sleep(50);
    int run_state = 0;
    int last = read_series_state(field, run_state);
    if (last != 0) post_message(kMsgCncConnectError);

    UINT wait_timer = 0;     // waiting for sampling, then for the trigger
    UINT manual_timer = 0;
    bool left_zero = run_state != 0;
    bool trigger_seen = false;
    bool sampling_seen = false;
    bool manual_armed = false;
    int stopped = 0;  // the result of a run an emergency stop or an alarm ended
    if (run_state == 0) {
        s.run_started = 0;
        arm_poster(wait_timer, 1000, kMsgWaitSmp);
    }
    while (!cancelled() && !s.time_out) {
        if (run_state == 1 && !trigger_seen) {
            trigger_seen = true;
            arm_poster(wait_timer, 1000, kMsgWaitTrg);
        }
        if (run_state == 2 && !sampling_seen) {
            sampling_seen = true;
            kill_timer(wait_timer);
            post_message(kMsgSampling);
            WriteTraceLine("Sapmling started\n");
            s.load_time_out = 0;
            if (!(s.controller_type == kControllerR31 && bit0 == 0)) arm_poster(s.draw_timer, 1000, kMsgUpdateStatus);
        }
        if (run_state == 3) {
            SamplingManualEnd();
            break;
        }
        if (run_state == 0 && left_zero) break;
        if (run_state != 0) left_zero = true;
        // The manual-end delay belongs to the wait for the sampling only: a
        // manual start the NC has not taken up within it ends the run, while
        // a series that started runs until its end trigger.
        if (run_state == 0) {
            if (s.manual_start == 1 && !manual_armed) {
                manual_armed = true;
                arm_one_shot(manual_timer, kManualEndDelayMs, &s.load_time_out);
            }
            if (manual_armed && s.load_time_out) {
                s.manual_start = 0;
                break;
            }
        } else if (manual_armed) {
            kill_timer(manual_timer);
            manual_armed = false;
        }

        Sleep(500);
        platform::window::pump_pending();
        if (s.time_out) break;
        last = read_series_state(field, run_state);
        if (last != 0) {
            kill_timer(wait_timer);
            post_message(kMsgCncConnectError);
            if (is_time_out(last)) break;
            continue;
        }
        if (s.time_out) break;
        // An NC alarm or an emergency stop ends the run where it stands: the
        // series would otherwise wait out its whole length for a program
        // that no longer moves.
        if (run_status(field) == kRunStatusEmergency) {
            stopped = sampling_seen ? kEmergencyDuringRun : kEmergencyBeforeRun;
            break;
        }
        CreateNcOperationMode(bit0);
        CreateNcOperationCondition(bit0);
        if (!s.time_out) SamplingGetSmpTimer(nullptr, nullptr, 1);
    }
    kill_timer(wait_timer);
    kill_timer(manual_timer);
    kill_timer(s.draw_timer);

    if (s.time_out) return last;
    if (stopped != 0) {
        WriteTraceLine("Emergency stop or NC alarm during the time series\n");
        // The program stays with the host's name of it, for the page's own
        // deletion, as after a series that ran to its end.
        if (const int stop = SamplingStop(); stop != 0) KVTIF_ERROR_CHECK(stop);
        return fail(stopped);
    }
    if (cancelled()) {
        // Only the program this run uploaded is removed, and the host's name
        // of it goes with it, so that no later deletion fails on a gone file.
        if (option == 1 && !slot.empty()) {
            // The NC runs the program on after a cancel; it can be deleted
            // only once it has ended.
            UINT run_timer = 0;
            if (arm_run_time_out(run_timer) == kOk) {
                wait_for_program_to_stop(field);
                kill_timer(run_timer);
            }
            if (const int stop = SamplingStop(); stop != 0) KVTIF_ERROR_CHECK(stop);
            else if (delete_retrying(slot.c_str(), kDeleteRetries) == 0)
                CKVTCommonData::m_lpcKvtCommData.ClearProcessingProgramName();
        }
        return fail(kFailed);
    }
    Sleep(100);
    int kept = 0;
    if (const int stop = SamplingStop(); stop != 0 && s.release_tran == 1) {
        KVTIF_ERROR_CHECK(stop);
        kept = stop;
    }
    if (!s.draw_smp_data) post_message(kMsgSampEnd);
    return kept;
}

int CycleStart(void) {
    WriteTraceLine("CycleStart()\n");
    set_current_system_kind(kSystemKindNc);
    if (const int r = write_int(nc_item::kCycleStart, 0, 0, 0); r != 0) return fail(r);
    const int status = run_status(selected_field());
    if (status < 0) return fail(kFailed);
    if (status == 1) return fail(kEmergencyBeforeRun);
    return kOk;
}

int ReleaseTran(void) {
    WriteTraceLine("ReleaseTran()\n");
    const NcSystemLayout& l = layout();
    int kept = 0;
    for (int i = 0; i < l.system_count; ++i) {
        for (int j = 0; j < l.axis_count[i]; ++j) {
            if (!axis_in_use(i, j)) continue;
            const KindScope kind(i);
            const int r = write_int(nc_item::kTransfer, system_field(i), j + 1, 0);
            if (is_time_out(r)) return kOk;
            if (r != 0) kept = r;
        }
    }
    return kept;
}

int DeleteProcessingProgramFile(void) {
    char name[640] = {};
    if (!CKVTCommonData::m_lpcKvtCommData.GetProcessingProgramName(name)) return kOk;
    const int ct = state().controller_type;
    if (ct != kControllerR5qt && ct != kControllerR31) return kOk;
    if (delete_nc_file(name) != 0) return kFailed;
    CKVTCommonData::m_lpcKvtCommData.ClearProcessingProgramName();
    return kOk;
}

int PreparedDispData(void) {
    int bit0 = 0;
    function_support_bit(0, bit0);
    state().support_function = bit0;
    InitNcOperationMode();
    CreateNcOperationMode(bit0);
    InitNcOperationCondition();
    CreateNcOperationCondition(bit0);
    return kOk;
}

}  // extern "C"
