// sim/nc.cpp
#include "sim/nc.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "ncwire/codes.h"
#include "sim/alarm_text.h"
#include "sim/gcode.h"
#include "sim/motion.h"
#include "sim/msequence.h"
#include "sim/sampled_file.h"
#include "sim/sampler.h"
#include "sim/nc_impl.h"
#include "sim/program_run.h"


namespace sim {

// The command types (G-code systems) of a lathe; below them a machining centre.
constexpr long long kFirstLatheCommandType = 3;

namespace {
// The NC's end-of-program processing: longer than the library's 50 ms poll
// of the run state, so that it sees every run start.
constexpr long long kProgramEndTicks = kTicksPerSecond / 10;
}  // namespace

// Global axis indices follow the order of construction: the axes of each part system, then the PLC
// axes, then the spindles. With two systems of three axes, one PLC axis and one spindle, the
// systems hold 0 to 5, the PLC axis is 6 and the spindle 7. The systems, plc and spindles lists
// store these indices, and sampled_axis and the tandem numbers count on the order, so a new group
// belongs at the end.
Nc::Impl::Impl(const MachineSpec& s) : spec(s), sampler(s.base_period_code) {
    for (std::size_t i = 0; i < spec.systems.size(); ++i) {
        System sys;
        sys.params = spec.systems[i].params;
        for (std::size_t j = 0; j < spec.systems[i].axes.size(); ++j) {
            Axis a;
            a.group = 0;
            a.system = static_cast<int>(i);
            a.index = static_cast<int>(j);
            a.spec = spec.systems[i].axes[j];
            a.params = a.spec.params;
            for (auto [n, v] : a.spec.servo) a.servo[n] = static_cast<std::uint16_t>(v);
            sys.axes.push_back(static_cast<int>(axes.size()));
            axes.push_back(std::move(a));
        }
        systems.push_back(std::move(sys));
    }
    for (std::size_t k = 0; k < spec.plc_axes.size(); ++k) {
        Axis a;
        a.group = 1;
        a.index = static_cast<int>(k);
        a.spec = spec.plc_axes[k];
        a.params = a.spec.params;
        for (auto [n, v] : a.spec.servo) a.servo[n] = static_cast<std::uint16_t>(v);
        plc.push_back(static_cast<int>(axes.size()));
        axes.push_back(std::move(a));
    }
    for (std::size_t k = 0; k < spec.spindles.size(); ++k) {
        Axis a;
        a.group = 2;
        a.index = static_cast<int>(k);
        a.spec = spec.spindles[k];
        a.params = a.spec.params;
        for (auto [n, v] : a.spec.servo) a.servo[n] = static_cast<std::uint16_t>(v);
        spindles.push_back(static_cast<int>(axes.size()));
        axes.push_back(std::move(a));
    }
    fs.set_program_area(spec.program_count, spec.program_bytes);
    // This waits until axes has its final size, because the loops from here on hold references
    // into it. Pairs are joined after init_drive and before the executors are configured, since
    // the follower flags below read each axis's pair.
    for (Axis& a : axes) init_drive(a);
    join_tandem_pairs();
    for (System& sys : systems) {
        std::vector<std::string> names;
        std::vector<AxisLimits> limits;
        std::vector<AxisDynamics> dyn;
        for (int g : sys.axes) {
            const Axis& a = axes[static_cast<std::size_t>(g)];
            names.push_back(a.spec.name);
            limits.push_back(AxisLimits{a.spec.soft_minus, a.spec.soft_plus});
            dyn.emplace_back();
        }
        sys.exec.configure(names, limits, 0.001);
        std::vector<bool> followers;
        for (int g : sys.axes) {
            const Axis& a = axes[static_cast<std::size_t>(g)];
            // A follower is the slave of its pair, the one with the higher global index. The
            // executor has to know it because tick_axes never uses the slave's own command: the
            // pair moves with the master's.
            followers.push_back(a.pair >= 0 && pairs[static_cast<std::size_t>(a.pair)].slave == g);
        }
        sys.exec.set_followers(std::move(followers));
        // The dynamics are still defaults here, one entry per axis, just to give the interpolator
        // its axis count. start_run fills in the real values from the parameters.
        sys.interp.configure(dyn, SystemDynamics{});
    }
}

// ---------------------------------------------------------------------------
// Sampling: the NC's sampling unit sees the axes through these.

Nc::Impl::Axis* Nc::Impl::sampled_axis(int id) {
    // Ids from 256 up name spindles, so 256 is the first spindle and 257 the second; lower ids are
    // global axis indices. An id outside either range gives null, which the callbacks in
    // sampling_source check for.
    if (id >= 256) {
        const auto k = static_cast<std::size_t>(id - 256);
        return k < spindles.size() ? &axes[static_cast<std::size_t>(spindles[k])] : nullptr;
    }
    return id >= 0 && static_cast<std::size_t>(id) < axes.size() ? &axes[static_cast<std::size_t>(id)] : nullptr;
}


const Sampler::Source& Nc::Impl::sampling_source() {
    // The callbacks are built once, but the cached views are dropped on each call so that
    // conversion, drive kind and mode word are read afresh. A pointer handed out by src.axis is
    // therefore good only until the next call.
    views.clear();
    if (source_ready) return source;
    source_ready = true;
    Sampler::Source& src = source;
    src.axis = [this](int id) -> const sampled_file::Axis* {
        auto it = views.find(id);
        if (it != views.end()) return &it->second;
        const Axis* a = sampled_axis(id);
        if (!a) return nullptr;
        sampled_file::Axis v;
        // The view points at the live signals of the model instead of copying them, so a view made
        // before the axes move shows the values after the move.
        v.signals = &a->model.signals();
        v.conversion = conversion(*a);
        v.drive_kind = a->group == 0 ? a->spec.drive_kind : 2;
        v.mode = a->mode_word;
        return &views.emplace(id, v).first->second;
    };
    src.system_of = [this](int id) {
        const Axis* a = sampled_axis(id);
        // Only axes of a part system belong to one; PLC axes, spindles and unknown ids report -1.
        return a && a->group == 0 ? a->system : -1;
    };
    src.channel = [this](int id, int k) {
        sampled_file::Channel ch;
        const Axis* a = sampled_axis(id);
        if (!a) return ch;
        auto reg = [&](int r) {
            auto it = a->drive_registers.find(r);
            return it == a->drive_registers.end() ? 0LL : it->second;
        };
        // Each channel has its own group of drive registers, eight apart: channel 0 uses 0x2010 to
        // 0x2013 and channel 1 uses 0x2018 to 0x201B. A register that was never written reads as
        // 0.
        const int at = 0x2010 + 8 * k;
        ch.source = static_cast<int>(reg(at));
        ch.shift = static_cast<int>(reg(at + 1));
        ch.mask = static_cast<int>(reg(at + 2) & 0xFFFF);
        // The register is taken as a signed 16-bit word and only its sign counts: 0xFFFF becomes
        // -1 and gives -1, while 0 or 1 gives +1.
        ch.sign = static_cast<std::int16_t>(static_cast<std::uint16_t>(reg(at + 3))) < 0 ? -1 : 1;
        return ch;
    };
    return src;
}

// Writes of major-class-74 registers the sampling unit follows.
void Nc::Impl::sampling_write(int major, int minor, int item, long long value) {
    const int ct = spec.controller_type;
    // Each selection family covers kPositions consecutive minor numbers from its base, which
    // depends on the controller type. The offset from the base is the position: base + 2 selects
    // position 2. Anything outside both ranges goes to the sampler as a plain item write.
    for (int family : {nc_item::kMeasurementSelection, nc_item::kSignalSelection}) {
        const auto c = item_class(ct, Variant::system, family);
        if (c && c->major == major && minor >= c->minor && minor < c->minor + Sampler::kPositions) {
            sampler.select(family, minor - c->minor, static_cast<std::uint32_t>(value));
            return;
        }
    }
    sampler.write(item, value);
    store_sampled_file();
}

void Nc::Impl::store_sampled_file() {
    // The file is written only when the sampler has one to hand over, so this can be called after
    // each tick and register write.
    if (auto file = sampler.take_file()) fs.write(sampled_file::kPath, *file);
}

double Nc::Impl::sync_error() const {
    if (systems.empty() || spindles.empty()) return 0;
    const System& s = systems[0];
    const int j = s.interp.sync_axis();
    if (j < 0 || static_cast<std::size_t>(j) >= s.axes.size()) return 0;
    const ServoSignals& sp = axes[static_cast<std::size_t>(spindles[0])].model.signals();
    const ServoSignals& ax = axes[static_cast<std::size_t>(s.axes[static_cast<std::size_t>(j)])].model.signals();
    // The axis droop is scaled by the sync ratio into the spindle's terms before it is subtracted.
    // With a spindle droop of 10, a ratio of 4 and an axis droop of 2 the error is 2. Without a
    // synchronized axis, a part system or a spindle the result is 0.
    return sp.droop - s.interp.sync_ratio() * ax.droop;
}

// Axes that name each other (or whose one names the other) as tandem
// partner, in one part system, share their load.
void Nc::Impl::join_tandem_pairs() {
    for (std::size_t i = 0; i < axes.size(); ++i) {
        const Axis& a = axes[i];
        // The parameter holds a global axis number counted from 1, so 3 names axes[2]; 0 or less
        // means no partner. Only axes of a part system are asked.
        const long long named = a.group == 0 ? param_number(a.params, "tandem") : 0;
        if (named <= 0 || static_cast<std::size_t>(named) > axes.size()) continue;
        const auto partner = static_cast<std::size_t>(named - 1);
        const Axis& b = axes[partner];
        // An axis joins one pair at most. When two axes name each other, the first one visited
        // makes the pair and the second is turned away here because its pair is already set.
        if (partner == i || b.group != 0 || b.system != a.system || a.pair >= 0 || b.pair >= 0) continue;
        Pair p;
        // The lower global index is always the master, whichever axis did the naming. tick_axes
        // visits axes in ascending order, so it meets the master first.
        p.master = static_cast<int>(std::min(i, partner));
        p.slave = static_cast<int>(std::max(i, partner));
        Axis& master = axes[static_cast<std::size_t>(p.master)];
        Axis& slave = axes[static_cast<std::size_t>(p.slave)];
        p.mechanics.build(master.model, slave.model);
        master.pair = slave.pair = static_cast<int>(pairs.size());
        pairs.push_back(std::move(p));
    }
}

// Parameter changes only mark the axis dirty; they reach the model here, at its next tick. A
// pair's mechanics are built from both models, so a change to either axis rebuilds them.
void Nc::Impl::take_parameters(Axis& a) {
    if (!a.dirty) return;
    a.model.set_parameters(a.servo, static_cast<double>(param_number(a.params, "fwd_g")));
    a.dirty = false;
    if (a.pair >= 0) {
        Pair& p = pairs[static_cast<std::size_t>(a.pair)];
        p.mechanics.build(axes[static_cast<std::size_t>(p.master)].model, axes[static_cast<std::size_t>(p.slave)].model);
    }
}

void Nc::Impl::tick_axes(System& s) {
    const auto& command = s.interp.command();
    for (std::size_t j = 0; j < s.axes.size(); ++j) {
        Axis& a = axes[static_cast<std::size_t>(s.axes[j])];
        take_parameters(a);
        if (a.pair < 0) {
            a.model.tick(command[j]);
            continue;
        }
        // A pair moves once, at its master, with the master's command.
        Pair& p = pairs[static_cast<std::size_t>(a.pair)];
        if (s.axes[j] != p.master) continue;
        Axis& slave = axes[static_cast<std::size_t>(p.slave)];
        // The slave comes later in the loop, so its changed parameters are taken here; otherwise
        // the pair would move this tick with the slave's old ones.
        take_parameters(slave);
        p.mechanics.tick(a.model, slave.model, command[j]);
    }
}

// The first match wins, so the order is the priority: an emergency stop or alarm hides a reset, a
// reset hides a run, and a hold is reported only for a system that is running. An active alarm is
// reported with the same code as the emergency stop.
int Nc::Impl::condition(int sys) const {
    const System& s = systems[static_cast<std::size_t>(sys)];
    if (emergency || alarm_active(s)) return kCondEmergency;
    if (reset_until > now) return kCondReset;
    if (s.running && s.held) return kCondHold;
    if (s.running) return kCondAutomatic;
    return kCondReady;
}

bool Nc::Impl::has_program(const System& s) const {
    // MDI mode looks for its fixed program and memory mode for the selected one. Other modes have
    // nothing to run, even if a program is selected.
    if (s.mode == kModeMdi) return fs.exists(kMdiProgram);
    if (s.mode == kModeMem) return !s.selected.empty() && fs.exists(s.selected);
    return false;
}

bool Nc::Impl::can_start(const System& s) const {
    if (s.running || s.excitation_only || emergency || alarm_active(s) || reset_until > now) return false;
    return has_program(s) || excitation_waits(s);
}

bool Nc::Impl::excitation_waits(const System& s) const {
    // Only memory mode runs the armed excitation: in any other mode the cycle
    // start does not reach it, and the library tells the operator so.
    if (s.mode != kModeMem || !sampler.msequence_armed()) return false;
    const Axis* a = sampled_axis(sampler.starting_axis());
    // The addresses are compared to see whether the starting axis belongs to this part system. A
    // recording that starts from a spindle or PLC axis never waits for a cycle start here.
    return a && a->group == 0 && &systems[static_cast<std::size_t>(a->system)] == &s;
}

// A cycle start with nothing to run but an armed M-sequence recording: the
// recording and its excitation start; the run ends when the recording does.
void Nc::Impl::start_excitation(int sys) {
    System& s = systems[static_cast<std::size_t>(sys)];
    // The running flag stays false because there is no program to feed. step watches
    // excitation_only instead and sets the run state to 2 once the sampler is no longer active.
    s.excitation_only = true;
    s.start_awaited = false;
    s.runs++;
    system_registers[{sys, nc_item::kRunState}] = Datum::of(1);
    sampler.cycle_start(sys);
    schedule_faults_after_start();
}

// Turns the armed delays into absolute ticks and disarms them, so they act on one run start only.
// With a delay of 5 and a start at tick 100, the stop comes in the step that makes now 105.
void Nc::Impl::schedule_faults_after_start() {
    if (emg_after_start >= 0) {
        emg_at = now + emg_after_start;
        emg_after_start = -1;
    }
    if (reset_after_start >= 0) {
        reset_at = now + reset_after_start;
        reset_after_start = -1;
    }
}

// The text is taken by value on purpose: step passes s.pending_alarm, which abort_run clears
// before the text is stored. A reference would leave the alarm empty.
void Nc::Impl::raise_alarm(System& s, std::string text) {
    abort_run(s);
    s.start_awaited = false;
    s.alarm = std::move(text);
}

void Nc::Impl::start_run(int sys) {
    System& s = systems[static_cast<std::size_t>(sys)];
    // Any start cancels the automatic operator's pending press, which would otherwise try to start
    // the system a second time.
    s.auto_start_at = -1;
    if (!has_program(s)) {
        // An armed recording starts alone only when there is no program. When there is one, the
        // program runs and the sampler gets its cycle start further down.
        if (excitation_waits(s)) start_excitation(sys);
        return;
    }
    const std::string path = s.mode == kModeMdi ? std::string(kMdiProgram) : s.selected;
    const auto text = fs.read(path);
    if (!text) return;
    ParseError error;
    auto program = parse_program(*text, error);
    if (!program) {
        // A parse error stops the start before anything has changed: the run count, the run state
        // register and the sampler are untouched, and the alarm names the line.
        s.alarm = as_text(u8"ﾌﾟﾛｸﾞﾗﾑｴﾗｰ ") + std::to_string(error.line) + as_text(u8"行目: ") + error.message;
        return;
    }
    // Acceleration comes from the parameters as they stand at cycle start.
    std::vector<AxisDynamics> dyn;
    for (int g : s.axes) {
        const auto& p = axes[static_cast<std::size_t>(g)].params;
        AxisDynamics d;
        d.rapid = static_cast<double>(param_number(p, "rapid"));
        d.clamp = static_cast<double>(param_number(p, "clamp"));
        d.g0tL = static_cast<int>(param_number(p, "G0tL"));
        d.g0t1 = static_cast<int>(param_number(p, "G0t1"));
        d.g1tL = static_cast<int>(param_number(p, "G1tL"));
        d.g1t1 = static_cast<int>(param_number(p, "G1t1"));
        dyn.push_back(d);
    }
    SystemDynamics sd;
    sd.g1bF = static_cast<double>(param_number(s.params, "G1bF"));
    sd.g1btL = static_cast<int>(param_number(s.params, "G1btL"));
    sd.sfiltG0 = static_cast<int>(param_number(s.params, "SfiltG0"));
    sd.sfiltG1 = static_cast<int>(param_number(s.params, "SfiltG1"));
    // The commanded position is copied before configure and put back after it, so that the new
    // dynamics do not move the axes' starting point. The executor gets the same position as its
    // start.
    const std::vector<double> position = s.interp.command();
    s.interp.configure(dyn, sd);
    s.interp.set_position(position);
    s.exec.set_lathe(param_number(s.params, "cmdtyp") >= kFirstLatheCommandType);
    s.exec.start(std::move(*program), position);
    // The text is kept as it was at the start, so current_block shows the lines that are running
    // even if the stored file is replaced later.
    s.program_text = *text;
    s.running = true;
    s.end_pending = false;
    s.started_at = now;
    s.start_awaited = false;
    s.runs++;
    system_registers[{sys, nc_item::kRunState}] = Datum::of(1);
    sampler.cycle_start(sys);
    schedule_faults_after_start();
}

// An empty result means there is nothing to complain about: the system can start, is busy or
// blocked, or is in a mode where the key does nothing.
std::string Nc::Impl::missing_program(const System& s) const {
    if (s.running || s.excitation_only || emergency || alarm_active(s) || reset_until > now) return {};
    if (has_program(s) || excitation_waits(s)) return {};
    // An empty MDI program has nothing to run, and a manual mode runs none:
    // there the key does nothing, as on a controller.
    if (s.mode != kModeMem) return {};
    if (s.selected.empty()) return as_text(u8"ﾌﾟﾛｸﾞﾗﾑが選択されていません");
    // Only the name after the last backslash goes into the message, so a path ending in \USER\100
    // is reported as 100. A path without a backslash is shown whole.
    const auto folder = s.selected.find_last_of('\\');
    return as_text(u8"ﾌﾟﾛｸﾞﾗﾑ ") + s.selected.substr(folder == std::string::npos ? 0 : folder + 1) +
           as_text(u8" がありません");
}

void Nc::Impl::cycle_start(int sys) {
    System& s = systems[static_cast<std::size_t>(sys)];
    if (can_start(s)) {
        start_run(sys);
    } else if (std::string alarm = missing_program(s); !alarm.empty()) {
        raise_alarm(s, std::move(alarm));
    }
}

// One key press serves all part systems, so a missing program is an alarm only if no system
// resumed or started. With two systems and a program in the first alone, the first runs and the
// second stays quiet. With awaited_only, just the systems whose start is awaited can get the
// alarm.
void Nc::Impl::cycle_start_all(bool resume_holds, bool awaited_only) {
    bool acted = false;
    for (int i = 0; i < n(); ++i) {
        System& s = systems[static_cast<std::size_t>(i)];
        if (resume_holds && s.held) {
            s.held = false;
            acted = true;
        } else if (can_start(s)) {
            start_run(i);
            acted = true;
        }
    }
    if (acted) return;
    for (System& s : systems) {
        if (awaited_only && !s.start_awaited) continue;
        if (std::string alarm = missing_program(s); !alarm.empty()) raise_alarm(s, std::move(alarm));
    }
}

// Clears the run but leaves the alarm and the run state register alone. After an alarm the
// register therefore still reads 1 until do_reset sets it to 0.
void Nc::Impl::abort_run(System& s) {
    s.interp.abort();
    s.running = false;
    s.held = false;
    s.excitation_only = false;
    s.end_pending = false;
    s.pending_alarm.clear();
    s.auto_start_at = -1;
}

void Nc::Impl::arm_auto_operator(System& s, bool for_excitation) {
    if (!spec.auto_operator || s.running) return;
    s.auto_for_excitation = for_excitation;
    // Multiplying before dividing keeps delays below one second: 500 ms gives half of
    // kTicksPerSecond, where dividing first would give 0. The 64-bit cast comes first so that the
    // product has room.
    s.auto_start_at = now + static_cast<long long>(spec.auto_start_delay_ms) * kTicksPerSecond / 1000;
}

// A reset clears alarms but not the emergency stop, which only set_emergency releases. Until
// reset_until has passed, condition reports the reset and can_start refuses.
void Nc::Impl::do_reset() {
    sampler.abort();
    for (int i = 0; i < n(); ++i) {
        System& s = systems[static_cast<std::size_t>(i)];
        abort_run(s);
        s.alarm.clear();
        // A reset ends every run: one that an alarm or the reset stopped no
        // longer reads as started. A run that reached its end keeps saying so.
        auto state = system_registers.find({i, nc_item::kRunState});
        if (state != system_registers.end() && state->second.number == 1) state->second = Datum::of(0);
    }
    reset_until = now + static_cast<long long>(spec.reset_hold_ms) * kTicksPerSecond / 1000;
}

// The amplifiers go servo-off while the stop is pressed. On release the
// commands take over the positions where the axes came to rest, and the
// amplifiers hold them.
void Nc::Impl::set_emergency(bool on) {
    const bool was = emergency;
    emergency = on;
    if (on) {
        sampler.abort();
        for (System& s : systems) {
            abort_run(s);
            s.interp.set_spindle_speed(0);
        }
        for (Axis& a : axes) a.model.set_servo_on(false);
        return;
    }
    // A release without a stop before it must change nothing, or the commands of moving axes would
    // jump back to their feedback positions.
    if (!was) return;
    for (System& s : systems) {
        std::vector<double> position;
        for (int g : s.axes) position.push_back(axes[static_cast<std::size_t>(g)].model.signals().position_feedback);
        s.interp.set_position(position);
    }
    if (!spindles.empty() && !systems.empty()) {
        systems[0].interp.set_spindle_angle(axes[static_cast<std::size_t>(spindles[0])].model.signals().position_feedback);
    }
    // The amplifiers come on last, after the commands match the positions at rest; the other way
    // round, the axes would jump to where the commands stood before the stop.
    for (Axis& a : axes) a.model.set_servo_on(true);
}

void Nc::Impl::step() {
    ++now;
    // An active recording sees the axes before anything moves in this tick, and again at the end
    // of the step after all of them have moved.
    if (sampler.active()) sampler.begin(sampling_source());
    if (emg_at >= 0 && now >= emg_at) {
        emg_at = -1;
        set_emergency(true);
    }
    if (reset_at >= 0 && now >= reset_at) {
        reset_at = -1;
        do_reset();
    }
    for (int i = 0; i < n(); ++i) {
        System& s = systems[static_cast<std::size_t>(i)];
        if (s.auto_start_at >= 0 && now >= s.auto_start_at) {
            s.auto_start_at = -1;
            // Called for an armed recording that has gone since (the run was
            // given up), the operator has nothing to press for.
            if (!s.auto_for_excitation || excitation_waits(s)) cycle_start(i);
        }
        // Blocks without motion queue nothing, so the loop reads on until a move, the end or an
        // alarm. The guard of 10000 blocks keeps a program that never moves from locking up the
        // tick; reading goes on in the next one.
        if (s.running && !s.held) {
            // Keep one segment queued behind the running one, so that moves blend.
            for (int guard = 0; guard < 10000 && s.interp.queue_empty() && !s.end_pending &&
                                s.pending_alarm.empty(); ++guard) {
                ProgramExecutor::Step st;
                const auto status = s.exec.next(st);
                if (status == ProgramExecutor::Status::alarm) {
                    // The alarm is only noted here, because earlier moves may still be in the
                    // interpolator. It also stops further reading, and is raised once the
                    // interpolator is idle.
                    s.pending_alarm = std::to_string(s.exec.line()) + as_text(u8"行目: ") + st.alarm;
                    break;
                }
                if (st.spindle_rpm) s.interp.set_spindle_speed(*st.spindle_rpm);
                for (Segment& seg : st.segments) {
                    // The line travels with the segment because the executor reads ahead;
                    // current_block then shows the line that is moving, not the one last read.
                    seg.line = s.exec.line();
                    s.interp.push(std::move(seg));
                }
                if (status == ProgramExecutor::Status::end) s.end_pending = true;
            }
        }
        if (s.running && !s.pending_alarm.empty() && s.interp.idle()) {
            // The refused block is where the run stops, after what came before it.
            raise_alarm(s, s.pending_alarm);
        }
        // Under a feed hold the commands stand where they are.
        if (!s.held) s.interp.tick();
        // The excitation runs once per tick, in the first system's pass, before any part system's
        // axes are ticked, so it takes effect within the same tick.
        if (i == 0) excite();
        // The axes are ticked during a hold too: the commands stand still while the servo models
        // go on settling towards them.
        tick_axes(s);
        // The end of a program (M30 with its reset and rewind) takes the NC a
        // moment: a run that moves nothing still shows as running that long.
        if (s.running && !s.held && s.end_pending && s.interp.idle() && now - s.started_at >= kProgramEndTicks) {
            s.running = false;
            s.end_pending = false;
            system_registers[{i, nc_item::kRunState}] = Datum::of(2);
            sampler.program_end(i);
        }
        // The sampler ticks after this loop, so the end of a recording is seen here one step
        // later.
        if (s.excitation_only && !sampler.active()) {
            s.excitation_only = false;
            system_registers[{i, nc_item::kRunState}] = Datum::of(2);
        }
    }
    // The spindle follows the first part system's spindle command.
    for (std::size_t k = 0; k < spindles.size(); ++k) {
        Axis& a = axes[static_cast<std::size_t>(spindles[k])];
        if (a.dirty) {
            a.model.set_parameters(a.servo, 0);
            a.dirty = false;
        }
        // This comes after the part systems so that the first spindle gets this tick's angle. Any
        // further spindle, or one without a part system, is given its own command again and stays
        // where it is.
        a.model.tick(k == 0 && !systems.empty() ? systems[0].interp.spindle_angle() : a.model.signals().position_command);
    }
    // Sampling follows all movement, so one sample holds the axes and spindles of the same tick.
    if (sampler.active()) sampler.tick(sampling_source());
    store_sampled_file();
    if (hook) {
        hook_axes.clear();
        for (const Axis& a : axes) {
            if (a.group == 0) hook_axes.push_back(a.model.signals());
        }
        static const ServoSignals none;
        // The hook is called from within advance or run_until_idle, so m_mutex is held while it
        // runs. It gets the part systems' axes in global order and, if there is no spindle,
        // default signals.
        hook(now, hook_axes, spindles.empty() ? none : axes[static_cast<std::size_t>(spindles[0])].model.signals());
    }
}

// ---------------------------------------------------------------------------

Nc::Nc(MachineSpec spec) : m(std::make_unique<Impl>(spec)), m_spec(std::move(spec)) {}
// Defined here, where Impl is a complete type, because the owning pointer has to destroy it.
Nc::~Nc() = default;

#define NC_LOCK std::lock_guard nc_guard_(m_mutex)

std::int32_t Nc::get_data(int system, int axis, int major, int minor, int type, Datum& value) {
    NC_LOCK;
    if (m->link_down) return kTimeOutLink;
    const auto ref = find_item(m_spec.controller_type, major, minor);
    // Faults are looked up before the unknown-item check, with -1 for an unknown item, so an
    // injected fault wins over kNoSuchItem. A link that is down wins over both.
    if (const auto f = m->fault_for(ref ? ref->item : -1, false); f != kOk) return f;
    if (!ref) return kNoSuchItem;
    return m->read(*ref, system, axis, major, minor, type, value);
}

// m_keep_mutex spans both the write and the keeping of it, so two writers cannot mix their
// changes. If the change cannot be kept, the caller gets kRefused whatever the write itself
// returned.
std::int32_t Nc::set_data(int system, int axis, int major, int minor, int type, const Datum& value) {
    std::lock_guard guard(m_keep_mutex);
    const std::int32_t r = write_item(system, axis, major, minor, type, value);
    return keep_changes() ? r : kRefused;
}

std::int32_t Nc::write_item(int system, int axis, int major, int minor, int type, const Datum& value) {
    NC_LOCK;
    if (m->link_down) return kTimeOutLink;
    const auto ref = find_item(m_spec.controller_type, major, minor);
    if (const auto f = m->fault_for(ref ? ref->item : -1, true); f != kOk) return f;
    if (!ref) return kNoSuchItem;
    // The type is only checked here; write gets the Datum as it is.
    if (type != 0 && type != 1 && type != 2 && type != 3 && type != 5 && type != 16 && type != 17 && type != 18) {
        return kBadType;
    }
    return m->write(*ref, system, axis, major, minor, value);
}

// The macro returns from the function, so it has to be the last statement of a body. The lock
// lasts until the file system call has finished.
#define NC_FILE_CALL(expr)                                              \
    NC_LOCK;                                                            \
    if (m->link_down) return kTimeOutLink;                              \
    if (const auto f = m->fault_for(-1, false); f != kOk) return f;     \
    return expr

std::int32_t Nc::open_directory(const std::string& folder, int& handle) { NC_FILE_CALL(m->fs.open_directory(folder, handle)); }
std::int32_t Nc::read_directory(int handle, std::string& name) { NC_FILE_CALL(m->fs.read_directory(handle, name)); }
std::int32_t Nc::close_directory(int handle) { NC_FILE_CALL(m->fs.close_directory(handle)); }
std::int32_t Nc::open_file(const std::string& path, int& handle) { NC_FILE_CALL(m->fs.open_file(path, handle)); }
std::int32_t Nc::read_file(int handle, std::size_t count, std::string& bytes) { NC_FILE_CALL(m->fs.read_file(handle, count, bytes)); }
std::int32_t Nc::create_file(const std::string& path, int& handle) { NC_FILE_CALL(m->fs.create_file(path, handle)); }
std::int32_t Nc::write_file(int handle, const std::string& bytes, std::size_t& written) {
    {
        NC_LOCK;
        // The count drops before the link check below, so the nth write itself fails: with 3, two
        // writes pass and the third times out. The block is needed because the macro after it
        // declares the same guard again; 0 means no cut is armed.
        if (m->cut_link_at_file_write > 0 && --m->cut_link_at_file_write == 0) m->link_down = true;
    }
    NC_FILE_CALL(m->fs.write_file(handle, bytes, written));
}
std::int32_t Nc::close_file(int handle) { NC_FILE_CALL(m->fs.close_file(handle)); }

// There is no link or fault check, so handles can be given back even while the link is down.
void Nc::release_handle(int handle) {
    NC_LOCK;
    m->fs.release(handle);
}

std::int32_t Nc::remove_file(const std::string& path) {
    NC_LOCK;
    if (m->link_down) return kTimeOutLink;
    if (const auto f = m->fault_for(-1, false); f != kOk) return f;
    const auto c = NcFileSystem::canonical(path);
    for (const auto& s : m->systems) {
        // The canonical form is compared, so another spelling of the same path is still found
        // busy. The selected program of a running system is held in any mode, the MDI program only
        // while MDI runs.
        if (s.running && c && (s.selected == *c || (s.mode == kModeMdi && *c == kMdiProgram))) return kFileBusy;
    }
    return m->fs.remove(path);
}

std::int32_t Nc::free_space(const std::string& drive, std::int64_t& bytes) {
    NC_LOCK;
    if (m->link_down) return kTimeOutLink;
    if (const auto f = m->fault_for(-1, false); f != kOk) return f;
    // "M01:" with or without the rest of a path: the NC has one drive.
    std::string name = drive.substr(0, 4);
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name != "M01:") return kBadAddress;
    bytes = static_cast<std::int64_t>(m->fs.program_area_free());
    return kOk;
}

std::int32_t Nc::select_program(int system, const std::string& name) {
    NC_LOCK;
    if (m->link_down) return kTimeOutLink;
    if (const auto f = m->fault_for(-1, false); f != kOk) return f;
    // A negative number names no system (and INT_MIN - 1 would overflow).
    const int s = system < 0 ? -1
                             : (system == 0 ? 0 : (system <= m->n() ? system - 1 : (system <= m->n() + 2 ? 0 : -1)));
    // With two part systems, 0 and 1 mean the first and 2 the second; 3 and 4 also fall back to
    // the first, and 5 is refused. The check against n() also covers a machine with no part
    // system.
    if (s < 0 || s >= m->n()) return kBadAddress;
    Impl::System& sys = m->systems[static_cast<std::size_t>(s)];
    if (sys.running) return kNcRunning;
    const auto path = m->fs.find_program(name);
    if (!path) return kNoFile;
    // The MDI program is MDI mode's own: selecting it leaves the program
    // memory mode runs as it was.
    if (*path != kMdiProgram) sys.selected = *path;
    m->arm_auto_operator(sys);
    return kOk;
}

std::int32_t Nc::put_file(const std::string& path, const std::string& bytes) {
    // Works on the file system directly, past the link state and injected faults, as get_file
    // does.
    NC_LOCK;
    return m->fs.write(path, bytes);
}

std::optional<std::string> Nc::get_file(const std::string& path) {
    NC_LOCK;
    return m->fs.read(path);
}

void Nc::set_mode(int system, int mode) {
    NC_LOCK;
    // Systems count from 1 here and 0 is ignored; it does not mean all of them, as it does for the
    // cycle start and feed hold keys.
    if (system >= 1 && system <= m->n()) m->systems[static_cast<std::size_t>(system - 1)].mode = mode;
}

void Nc::press_cycle_start(int system) {
    NC_LOCK;
    if (system == 0) {
        m->cycle_start_all(true, false);
        return;
    }
    if (system < 1 || system > m->n()) return;
    Impl::System& sys = m->systems[static_cast<std::size_t>(system - 1)];
    // In a held system the key only lifts the hold; the program goes on and no new run is counted.
    if (sys.held) {
        sys.held = false;
    } else {
        m->cycle_start(system - 1);
    }
}

void Nc::press_feed_hold(int system) {
    NC_LOCK;
    for (int s = 0; s < m->n(); ++s) {
        Impl::System& sys = m->systems[static_cast<std::size_t>(s)];
        if ((system == 0 || system == s + 1) && sys.running) sys.held = true;
    }
}

void Nc::set_emergency_stop(bool pressed) {
    NC_LOCK;
    m->set_emergency(pressed);
}

void Nc::reset() {
    NC_LOCK;
    m->do_reset();
}

void Nc::set_auto_operator(bool on) {
    NC_LOCK;
    // This changes the copy in Impl, the one arm_auto_operator reads; m_spec stays as constructed.
    // Switching off also drops presses that are already scheduled.
    m->spec.auto_operator = on;
    if (!on) {
        for (auto& s : m->systems) s.auto_start_at = -1;
    }
}

void Nc::inject(const Fault& fault) {
    NC_LOCK;
    m->faults.push_back(fault);
}

void Nc::inject(const ParameterFault& fault) {
    NC_LOCK;
    m->parameter_faults.push_back(fault);
}

void Nc::clear_faults() {
    NC_LOCK;
    m->faults.clear();
    m->parameter_faults.clear();
    m->link_down = false;
    m->cut_link_at_file_write = 0;
    m->fs.set_program_area_full(false);
    m->emg_after_start = m->reset_after_start = -1;
}

void Nc::set_link_down(bool down) {
    NC_LOCK;
    m->link_down = down;
}

void Nc::cut_link_at_file_write(int nth) {
    NC_LOCK;
    m->cut_link_at_file_write = nth;
}

bool Nc::link_down() const {
    NC_LOCK;
    return m->link_down;
}

void Nc::set_program_area_full(bool full) {
    NC_LOCK;
    m->fs.set_program_area_full(full);
}

void Nc::emergency_stop_after_start(long ticks) {
    NC_LOCK;
    // The ticks count from the next run start, not from this call. With 0 the stop comes in the
    // first step after the start, and a negative value disarms it.
    m->emg_after_start = ticks;
}

void Nc::reset_after_start(long ticks) {
    NC_LOCK;
    m->reset_after_start = ticks;
}

void Nc::advance(long ticks) {
    NC_LOCK;
    // The lock is held for the whole batch, so other calls wait and never see a half-finished
    // tick.
    for (long i = 0; i < ticks; ++i) m->step();
}

bool Nc::run_until_idle(long max_ticks) {
    NC_LOCK;
    // Scheduled stops, resets and automatic presses count as busy, since they will still change
    // the state. A held program stays busy too, so without a release the call uses up max_ticks
    // and returns false.
    auto busy = [&] {
        for (const auto& s : m->systems) {
            if (s.running || s.excitation_only || s.auto_start_at >= 0) return true;
        }
        return m->emg_at >= 0 || m->reset_at >= 0;
    };
    for (long i = 0; i < max_ticks; ++i) {
        if (!busy()) return true;
        m->step();
    }
    return !busy();
}

long long Nc::now() const {
    NC_LOCK;
    return m->now;
}

int Nc::condition(int system) const {
    NC_LOCK;
    const int s = m->resolve_system(system);
    return s < 0 ? -1 : m->condition(s);
}

int Nc::mode(int system) const {
    NC_LOCK;
    const int s = m->resolve_system(system);
    return s < 0 ? -1 : m->systems[static_cast<std::size_t>(s)].mode;
}

bool Nc::running(int system) const {
    NC_LOCK;
    const int s = m->resolve_system(system);
    return s >= 0 && m->systems[static_cast<std::size_t>(s)].running;
}

long long Nc::run_item(int system) const {
    NC_LOCK;
    const int s = m->resolve_system(system);
    // An unknown system gives -1, for which no register is found, so it reads 0 like a system that
    // has not run yet.
    auto it = m->system_registers.find({s, nc_item::kRunState});
    return it == m->system_registers.end() ? 0 : it->second.number;
}

std::vector<double> Nc::position(int system) const {
    NC_LOCK;
    const int s = m->resolve_system(system);
    return s < 0 ? std::vector<double>{} : m->systems[static_cast<std::size_t>(s)].interp.command();
}

double Nc::spindle_angle() const {
    NC_LOCK;
    return m->systems.empty() ? 0.0 : m->systems[0].interp.spindle_angle();
}

std::string Nc::alarm(int system) const {
    NC_LOCK;
    const int s = m->resolve_system(system);
    return s < 0 ? std::string() : m->systems[static_cast<std::size_t>(s)].alarm;
}

bool Nc::emergency_stop() const {
    NC_LOCK;
    return m->emergency;
}

bool Nc::auto_operator() const {
    NC_LOCK;
    return m->spec.auto_operator;
}

bool Nc::feed_hold(int system) const {
    NC_LOCK;
    const int s = m->resolve_system(system);
    return s >= 0 && m->systems[static_cast<std::size_t>(s)].held;
}

std::string Nc::start_program(int system) const {
    NC_LOCK;
    const int s = m->resolve_system(system);
    if (s < 0) return {};
    const Impl::System& sys = m->systems[static_cast<std::size_t>(s)];
    if (sys.mode == kModeMdi) return kMdiProgram;
    return sys.mode == kModeMem ? sys.selected : std::string();
}

bool Nc::current_block(int system, int& number, std::string& text) const {
    NC_LOCK;
    const int s = m->resolve_system(system);
    if (s < 0 || !m->systems[static_cast<std::size_t>(s)].running) return false;
    const Impl::System& sys = m->systems[static_cast<std::size_t>(s)];
    // The number is written even when the call then returns false, so callers should rely on it
    // only after true.
    number = sys.interp.line();
    if (number < 1) return false;
    std::size_t begin = 0;
    for (int line = 1; line < number && begin != std::string::npos; ++line) {
        begin = sys.program_text.find('\n', begin);
        if (begin != std::string::npos) ++begin;
    }
    if (begin == std::string::npos) return false;
    text = sys.program_text.substr(begin, sys.program_text.find('\n', begin) - begin);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return true;
}

long long Nc::runs_started(int system) const {
    NC_LOCK;
    const int s = m->resolve_system(system);
    return s < 0 ? 0 : m->systems[static_cast<std::size_t>(s)].runs;
}

ServoAxis Nc::servo_axis(int system, int axis) const {
    NC_LOCK;
    // Only part systems from 1 up are accepted, with no default for 0. The caller gets a copy of
    // the model, so changing it does not affect the simulation; an unknown axis gives a default
    // one.
    const int g = system >= 1 && system <= m->n() ? m->resolve_axis(Variant::system, system, axis) : -1;
    return g < 0 ? ServoAxis{} : m->axes[static_cast<std::size_t>(g)].model;
}

ServoAxis Nc::spindle_axis() const {
    NC_LOCK;
    return m->spindles.empty() ? ServoAxis{} : m->axes[static_cast<std::size_t>(m->spindles[0])].model;
}

void Nc::set_injection(int system, int axis, Injection point, double value) {
    NC_LOCK;
    const int g = system >= 1 && system <= m->n() ? m->resolve_axis(Variant::system, system, axis) : -1;
    if (g >= 0) m->axes[static_cast<std::size_t>(g)].model.set_injection(point, value);
}

double Nc::tapping_sync_error() const {
    NC_LOCK;
    return m->sync_error();
}

void Nc::set_sample_hook(SampleHook hook) {
    NC_LOCK;
    m->hook = std::move(hook);
}

bool Nc::take_changed() {
    NC_LOCK;
    // Reading the flag clears it under the same lock, so a change is reported to one caller only.
    const bool c = m->changed;
    m->changed = false;
    return c;
}

void Nc::set_state_keeper(std::function<bool()> keep) {
    std::lock_guard guard(m_keep_mutex);
    m_keep = std::move(keep);
    NC_LOCK;
    // The present state becomes the first one to fall back to, in case the new keeper fails on the
    // first change. The locks are taken in the same order as in set_data, m_keep_mutex first, so
    // the two cannot deadlock.
    m->remember_kept();
}

bool Nc::keep_changes() {
    if (!m_keep || !take_changed()) return true;
    // The keeper runs without m_mutex, so it can read the state through the locking getters.
    // set_data still holds m_keep_mutex, which keeps other writes through it out until the result
    // is remembered or the last kept state is restored.
    const bool kept = m_keep();
    NC_LOCK;
    if (kept) {
        m->remember_kept();
    } else {
        m->restore_kept();
    }
    return kept;
}

}  // namespace sim
