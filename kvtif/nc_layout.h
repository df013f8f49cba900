// kvtif/nc_layout.h
#pragma once

// What NC the library talks to: its part systems with their axes, the PLC
// axes and spindles as two extra systems after them, and the capability
// queries several exports share.
namespace kvtif {

constexpr int kMaxSystems = 9;        // 7 part systems + the PLC-axis and spindle groups
constexpr int kMaxNcSystems = 7;
constexpr int kMaxAxesPerSystem = 8;
constexpr int kMaxGroupAxes = 7;
constexpr int kMaxSerialAxes = 32;    // the per-axis tables of the library hold 32 axes

struct NcSystemLayout {
    int system_count = 0;
    int nc_system_count = 0;
    int total_axis_count = 0;
    int plc_axis_count = 0;
    int spindle_count = 0;
    int system_kind[kMaxSystems] = {};
    int axis_count[kMaxSystems] = {};
    int axis_state[kMaxSystems][kMaxAxesPerSystem] = {};
    int excluded[kMaxSystems][kMaxAxesPerSystem] = {};
    int amp_connection[kMaxSystems][kMaxAxesPerSystem] = {};
    int plc_flags[kMaxGroupAxes] = {};
    int spindle_flags[kMaxGroupAxes] = {};
};

NcSystemLayout& layout();

// The system field of system index i: i + 1 for a part system, 1 for the groups.
int system_field(int system);
// Makes the kind of system i the current system kind of the item lookup for
// the life of the scope, and puts the kind before it back. The only way to
// select a system's kind: an operation never leaves it set for the next one.
class KindScope {
public:
    explicit KindScope(int system);
    // A kind by name: the part systems' kind for NC-wide items, or a group's
    // for the group's counts and for reads before the layout holds the group.
    static KindScope OfKind(int kind) { return KindScope(kind, Kind{}); }
    ~KindScope();
    KindScope(const KindScope&) = delete;
    KindScope& operator=(const KindScope&) = delete;

private:
    struct Kind {};
    KindScope(int kind, Kind);

    int m_nPrevious;
};
// Serial axis number of (system, axis), and back; false when out of range.
bool serial_of(int system, int axis, int& serial);
bool system_axis_of(int serial, int& system, int& axis);
// True when the axis takes part in the release and the restore writes:
// present, not excluded, and in a supported group.
bool axis_in_use(int system, int axis);

int read_layout();
int read_model_code();
int probe_support(int& plc_support, int& spindle_support);
// Bit n of the function-support word (item 113); 0 when the read fails.
int function_support_bit(int bit, int& value);
int base_period_code(int* code);

}  // namespace kvtif
