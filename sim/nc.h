// sim/nc.h
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sim/export.h"
#include "sim/item_map.h"
#include "sim/machine.h"
#include "sim/nc_files.h"
#include "sim/servo_axis.h"

// The simulated NC: its data items, parameters, file system, operation
// (modes, program selection, cycle start, reset, emergency stop, an automatic
// operator) and the program run with its interpolation, on simulated time
// that advances in servo periods. Every call is safe from any thread.
namespace sim {

// One NC value as it crosses the item interface: a number or a text.
struct Datum {
    bool is_text = false;
    long long number = 0;
    std::string text;
    static Datum of(long long n) { return Datum{false, n, {}}; }
    static Datum of(std::string t) { return Datum{true, 0, std::move(t)}; }
};

// Operating conditions (item 4) and operation modes (item 5), by their codes.
enum ConditionCode { kCondReset = 0, kCondEmergency = 1, kCondReady = 2, kCondAutomatic = 3, kCondHold = 7 };
enum ModeCode { kModeMem = 0, kModeMdi = 3, kModeJog = 6 };
// Their texts as item 4 and item 5 answer them ("RDY", "MDI"); null for a code the NC has none for.
NCSIM_API const char* condition_text(int condition);
NCSIM_API const char* mode_text(int mode);

// A fault the next matching calls meet.
struct Fault {
    // no_acknowledge: the drive leaves register requests (item 81) unanswered.
    enum class Kind { refuse_write, time_out, no_acknowledge };
    Kind kind = Kind::time_out;
    int item = -1;               // item number; -1 matches every item and file call
    std::int32_t code = 0;       // the result the call gets
    int count = 1;               // calls it applies to; -1 for every call
};

// The writes of one named parameter refused: a servo parameter by its name
// or as "SV<number>" ("PGN1", "SV3"), or an NC parameter by its name
// ("rapid"), on any axis or part system. The first write refused is the
// from_write-th; count writes are refused from there, -1 every one. With
// cuts_link the line goes down at that write (set_link_down), which is then
// not applied and answered with the time-out of a lost link.
struct ParameterFault {
    std::string parameter;
    std::int32_t code = 0;
    int from_write = 1;
    int count = -1;
    int writes_seen = 0;
    bool cuts_link = false;
};

class NCSIM_API Nc {
public:
    explicit Nc(MachineSpec spec);
    ~Nc();
    Nc(const Nc&) = delete;
    Nc& operator=(const Nc&) = delete;

    const MachineSpec& spec() const { return m_spec; }
    int controller_type() const { return m_spec.controller_type; }

    // --- items: system and axis are the address fields (axis 1-based, 0 none)
    std::int32_t get_data(int system, int axis, int major, int minor, int type, Datum& value);
    std::int32_t set_data(int system, int axis, int major, int minor, int type, const Datum& value);

    // --- files
    std::int32_t open_directory(const std::string& folder, int& handle);
    std::int32_t read_directory(int handle, std::string& name);
    std::int32_t close_directory(int handle);
    std::int32_t open_file(const std::string& path, int& handle);
    std::int32_t read_file(int handle, std::size_t count, std::string& bytes);
    std::int32_t create_file(const std::string& path, int& handle);
    std::int32_t write_file(int handle, const std::string& bytes, std::size_t& written);
    std::int32_t close_file(int handle);
    std::int32_t remove_file(const std::string& path);
    // Drops a file or directory handle of a client that has gone, whatever
    // the injected faults (see NcFileSystem::release).
    void release_handle(int handle);
    // Free bytes of the drive a path names: the user program area for the
    // NC's drive; kBadAddress for another drive.
    std::int32_t free_space(const std::string& drive, std::int64_t& bytes);
    std::int32_t select_program(int system, const std::string& name);
    // Whole-file helpers for tests and tools.
    std::int32_t put_file(const std::string& path, const std::string& bytes);
    std::optional<std::string> get_file(const std::string& path);

    // --- operator's panel
    void set_mode(int system, int mode);            // system 1-based
    void press_cycle_start(int system = 0);         // 0: every part system; also resumes a feed hold
    // Stops the motion of a running program where it is (the run goes on
    // when cycle start is pressed again); 0: every part system. Nothing
    // happens where no program runs.
    void press_feed_hold(int system = 0);
    void set_emergency_stop(bool pressed);
    void reset();
    void set_auto_operator(bool on);

    // --- faults
    void inject(const Fault& fault);
    void inject(const ParameterFault& fault);
    void clear_faults();
    void set_link_down(bool down);
    // The line goes down at the nth file write from now (an upload under
    // way), which is then not applied and answered as over a lost link.
    void cut_link_at_file_write(int nth);
    bool link_down() const;
    void set_program_area_full(bool full);
    // An emergency stop or a reset that comes `ticks` periods after the next cycle start.
    void emergency_stop_after_start(long ticks);
    void reset_after_start(long ticks);

    // --- time
    void advance(long ticks);
    // Runs until no part system runs or waits to be started; false after max_ticks.
    bool run_until_idle(long max_ticks);
    long long now() const;

    // --- state, as an observer of the machine sees it
    int condition(int system) const;
    int mode(int system) const;
    bool running(int system) const;
    long long run_item(int system) const;           // item 37
    std::vector<double> position(int system) const; // mm, axis order of the system
    double spindle_angle() const;                   // degrees, spindle 1
    std::string alarm(int system) const;
    bool emergency_stop() const;
    bool auto_operator() const;
    bool feed_hold(int system) const;
    // The program cycle start runs in the part system's mode: the MDI
    // program in MDI mode, the selected one in memory mode; empty when none.
    std::string start_program(int system) const;
    // The block the running program of a part system is at: its line number
    // and text; false when no program runs there.
    bool current_block(int system, int& number, std::string& text) const;
    long long runs_started(int system) const;

    // --- servo axes (axis 1-based within its part system)
    ServoAxis servo_axis(int system, int axis) const;
    ServoAxis spindle_axis() const;
    // An excitation held at a point of an axis's loops (see ServoAxis).
    void set_injection(int system, int axis, Injection point, double value);
    // Spindle droop minus the droop of the hole axis it follows while tapping,
    // in spindle degrees; 0 when no tapping stroke runs.
    double tapping_sync_error() const;
    // Called at the end of every servo period with the signals of every NC
    // axis (plain serial order) and of the first spindle; for the sampling.
    // It runs under the NC's lock, so it must not call back into the NC.
    using SampleHook = std::function<void(long long tick, const std::vector<ServoSignals>& axes,
                                          const ServoSignals& spindle)>;
    void set_sample_hook(SampleHook hook);

    // --- parameters kept across restarts
    bool save_state(const std::filesystem::path& file) const;
    // As above; error tells why a save failed.
    bool save_state(const std::filesystem::path& file, std::error_code& error) const;
    bool load_state(const std::filesystem::path& file);
    // True once after any parameter changed.
    bool take_changed();
    // Called after every write that changed a parameter (or the compensation
    // words), before set_data returns and so before the write is answered:
    // ncsim saves its state there, so that a write the NC acknowledged
    // outlives the NC being killed. Calls come one at a time. When it returns
    // false (the state could not be kept), the write is taken back and
    // answered kRefused, as an NC that cannot keep a parameter refuses it.
    void set_state_keeper(std::function<bool()> keep);

private:
    std::int32_t write_item(int system, int axis, int major, int minor, int type, const Datum& value);
    // Hands what the last write changed to the keeper; false when it could
    // not keep it and the change was taken back. Called under m_keep_mutex.
    bool keep_changes();

    struct Impl;
    std::unique_ptr<Impl> m;
    MachineSpec m_spec;
    mutable std::mutex m_mutex;
    // Held from a write until its change is kept: a write that cannot be kept
    // is taken back alone, never with another's.
    std::mutex m_keep_mutex;
    std::function<bool()> m_keep;
};

}  // namespace sim
