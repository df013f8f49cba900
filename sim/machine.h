// sim/machine.h
#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "sim/export.h"
#include "sim/servo_axis.h"

// What the simulated machine is: its controller, part systems, axes, PLC axes
// and spindles, their drives and texts, and the NC and servo parameter values
// it starts with. Read from the machine settings file.
namespace sim {

// One NC parameter value as the machine file gives it: "value" or
// "value,lower,upper". A value that is a whole number is a number on the NC,
// anything else a text.
struct ParamSpec {
    std::string value;
    bool limited = false;
    long long lower = 0;
    long long upper = 0;
};

struct AxisSpec {
    std::string name;             // axis address letter, "X"
    std::string amp_type;         // empty: no amplifier on this axis
    std::string encoder;
    std::string motor;
    std::string sv_version;
    std::string sp_version;       // spindles
    std::string sp_unit;          // spindles
    int drive_kind = 2;           // 0 or 2
    int drive_factor = 0;         // current factor F
    int aflt_freq = 0;            // adaptive-filter frequency, Hz; 0: the amplifier estimates it
    PlantSpec plant;              // the mechanics and amplifier the drive moves
    double soft_minus = -1e9;     // soft limits, mm
    double soft_plus = 1e9;
    std::map<std::string, ParamSpec> params;  // axis parameters by NC name
    std::map<int, int> servo;     // servo parameters by number
};

struct SystemSpec {
    std::vector<AxisSpec> axes;
    std::map<std::string, ParamSpec> params;  // part-system parameters by NC name
};

struct MachineSpec {
    int controller_type = 0;      // 0 (reached through the communication library) or 1 (TCP)
    std::string model = "KVNC1012M-S  G1";  // model number at [4, 8), drive version at [13, 15)
    std::string type_ex;
    std::string serial_no;
    std::string model_variant;    // last character "B" marks the B variant
    int base_period_code = 7;
    int function_support = 1;     // bit 0: tuning functions
    std::vector<SystemSpec> systems;
    std::vector<AxisSpec> plc_axes;
    std::vector<AxisSpec> spindles;
    std::size_t program_count = 200;
    std::size_t program_bytes = 4u << 20;
    bool auto_operator = true;
    int auto_start_delay_ms = 500;
    int reset_hold_ms = 200;
    std::string socket_path;      // empty: the default of the front ends
    int port = 64758;
    double time_scale = 1.0;      // simulated seconds per wall second in ncsim; 0: driven by commands
};

// Names of the NC parameters the machine file may set, by scope.
NCSIM_API const std::vector<std::string>& system_parameter_names();
NCSIM_API const std::vector<std::string>& axis_parameter_names();

// Reads a machine settings file. A missing file or section gives the values
// of the built-in default machine for what it leaves out; false (with a
// reason) when a value is malformed or the layout exceeds what the NC holds.
NCSIM_API bool load_machine(const std::filesystem::path& file, MachineSpec& spec, std::string& error);

// The default machine: a 3-axis machining centre with one spindle.
NCSIM_API MachineSpec default_machine();
// The text of the default machine file, as shipped.
NCSIM_API const std::string& default_machine_text();

// A whole decimal integer; false for anything else.
bool parse_integer(const std::string& text, long long& value);
NCSIM_API bool parse_param(const std::string& text, ParamSpec& param);

}  // namespace sim
