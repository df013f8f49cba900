// sim/nc_impl.h
#pragma once
// The simulated NC's state as its parts share it: the axes with their drives,
// the part systems, the sampling unit and the file system. The item space
// (item_space.cpp), the drives (drive.cpp), the persistent state
// (nc_state.cpp) and the clock with its run control (nc.cpp) each work on it;
// Nc holds it behind its lock.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ncwire/nc_item_numbers.h"
#include "sim/msequence.h"
#include "sim/nc.h"
#include "sim/program_run.h"
#include "sim/motion.h"
#include "sim/sampled_file.h"
#include "sim/sampler.h"
#include "sim/tandem_pair.h"

namespace sim {

constexpr const char* kMdiProgram = "M01:\\PRG\\MDI\\MDI.PRG";
constexpr int kUnknownMinorKey = 1000000;  // registers without an item number are kept by minor class

// Values of parameters the machine file leaves out.
ParamSpec default_param(const std::string& name);
long long param_number(const std::map<std::string, ParamSpec>& params, const std::string& name);

struct Nc::Impl {
    struct Axis {
        int group = 0;   // 0 NC axis, 1 PLC axis, 2 spindle
        int system = 0;  // part system of an NC axis
        int index = 0;   // within its system or group
        AxisSpec spec;
        std::map<std::string, ParamSpec> params;
        std::map<int, std::uint16_t> servo;
        std::map<int, Datum> drive;
        std::map<int, long long> drive_registers;  // the drive's own registers, by number
        ServoAxis model;
        bool dirty = true;  // parameters changed: the amplifier takes them at the next period
        int pair = -1;      // index into Impl::pairs of the tandem pair it belongs to
        int mode_word = 0;  // item 81 when it is not a register request
        long long kind0_point = 2, kind0_gain = 1;  // item 68 of a kind-0 drive: point + 1, gain + 1
        // The drive's M-sequence excitation while an M-sequence recording runs.
        struct Excitation {
            bool on = false;
            MSequence generator;
            long long bit_ticks = 1, ticks = 0;
            Injection point = Injection::speed;
            double amplitude = 0;
        } excitation;
    };
    struct System {
        std::map<std::string, ParamSpec> params;
        std::vector<int> axes;  // indices into Impl::axes
        int mode = kModeMem;
        bool running = false;
        bool held = false;  // feed hold: the run stands until cycle start
        bool end_pending = false;
        std::string selected;
        std::string program_text;  // of the running program
        std::string alarm;
        std::string pending_alarm;  // a block refused while the one before still moves
        long long auto_start_at = -1;
        // The automatic operator was called for an armed M-sequence recording.
        bool auto_for_excitation = false;
        // The library set the run state for a start it waits for, which has not come yet.
        bool start_awaited = false;
        long long started_at = 0;  // tick of the last cycle start
        long long runs = 0;
        // Started with no program to run: an armed M-sequence recording runs
        // its excitation until it is full.
        bool excitation_only = false;
        ProgramExecutor exec;
        Interpolator interp;
    };

    // Two NC axes of one part system whose motors drive one load; the master
    // is the lower serial axis.
    struct Pair {
        int master = 0, slave = 0;  // indices into Impl::axes
        TandemPair mechanics;
    };

    MachineSpec spec;
    std::vector<Axis> axes;
    std::vector<Pair> pairs;
    std::vector<int> plc, spindles;  // indices into axes
    std::vector<System> systems;
    std::map<int, Datum> registers;
    std::map<std::pair<int, int>, Datum> system_registers;
    std::map<int, long long> comp6, comp41;
    NcFileSystem fs;
    std::vector<Fault> faults;
    std::vector<ParameterFault> parameter_faults;
    bool link_down = false;
    // The file write (counted from the arming) at which the line goes down; 0: none.
    int cut_link_at_file_write = 0;
    bool emergency = false;
    long long reset_until = -1;
    long long now = 0;
    long emg_after_start = -1, reset_after_start = -1;
    long long emg_at = -1, reset_at = -1;
    bool changed = false;
    // What the state file holds: the parameters and compensation words as
    // last kept, to take a write back to when it cannot be kept.
    struct Kept {
        std::vector<std::map<std::string, ParamSpec>> system_params, axis_params;
        std::vector<std::map<int, std::uint16_t>> servo;
        std::map<int, long long> comp6, comp41;
    } kept;
    SampleHook hook;
    std::vector<ServoSignals> hook_axes;
    Sampler sampler;
    std::map<int, sampled_file::Axis> views;  // the sampler's axes in this period
    Sampler::Source source;
    bool source_ready = false;

    explicit Impl(const MachineSpec& s);
    void init_drive(Axis& a);
    void join_tandem_pairs();
    // One servo period of a part system's axes with their commands.
    void tick_axes(System& s);
    void take_parameters(Axis& a);
    void remember_kept();
    void restore_kept();
    void mark_dirty() {
        for (Axis& a : axes) a.dirty = true;
    }
    double sync_error() const;
    int n() const { return static_cast<int>(systems.size()); }
    bool alarm_active(const System& s) const { return !s.alarm.empty(); }
    int condition(int sys) const;
    int resolve_axis(Variant v, int system, int axis) const;
    int resolve_system(int system) const;  // 0-based, -1 when none
    std::int32_t fault_for(int item, bool write);
    // The refusal a write of a named parameter meets: an NC parameter by its
    // name, a servo parameter by its number (name empty).
    std::int32_t parameter_fault(const std::string& name, int servo_number);
    // A read answers by the item's class, one function each (item_space.cpp).
    class ItemRead;
    std::int32_t read(const ItemRef& ref, int system, int axis, int major, int minor, int type, Datum& out);
    std::int32_t write(const ItemRef& ref, int system, int axis, int major, int minor, const Datum& value);
    std::int32_t write_param(std::map<std::string, ParamSpec>& params, const std::string& name, const Datum& v);
    void drive_request(Axis& a);
    bool has_program(const System& s) const;
    bool can_start(const System& s) const;
    bool excitation_waits(const System& s) const;  // an armed M-sequence recording of this system
    void start_excitation(int sys);
    void schedule_faults_after_start();
    void start_run(int sys);
    void abort_run(System& s);
    void arm_auto_operator(System& s, bool for_excitation = false);
    // The NC alarm a cycle start meets in memory mode when the part system
    // has no program to run (and no armed recording); empty when it has one,
    // in another mode, or when the start meets something else first (a run,
    // an alarm, a reset).
    std::string missing_program(const System& s) const;
    // A cycle start of one part system: its run starts, or the alarm that it
    // has no program is raised.
    void cycle_start(int sys);
    // A cycle start of every part system (the panel's key for all, the
    // library's cycle-start item): each that can go goes; when none can, each
    // that has no program to run says so with its alarm (with awaited_only,
    // each where the library waits for the start).
    void cycle_start_all(bool resume_holds, bool awaited_only);
    void raise_alarm(System& s, std::string text);
    void do_reset();
    void set_emergency(bool on);
    void step();
    int factor(const Axis& a) const { return a.spec.drive_factor > 0 ? a.spec.drive_factor : kDefaultFactor; }
    Axis* sampled_axis(int id);
    const Axis* sampled_axis(int id) const { return const_cast<Impl*>(this)->sampled_axis(id); }
    sampled_file::Conversion conversion(const Axis& a) const;
    const Sampler::Source& sampling_source();
    void sampling_write(int major, int minor, int item, long long value);
    void excite();
    void store_sampled_file();
    static constexpr int kDefaultFactor = 2048;
    int register_key(const ItemRef& ref, int minor) const { return ref.item >= 0 ? ref.item : kUnknownMinorKey + minor; }
};

}  // namespace sim
