// sim/tests/sim_test_util.h
#pragma once
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <string>
#include <utility>

#include "ncwire/codes.h"
#include "ncwire/nc_item_numbers.h"
#include "sim/item_map.h"
#include "sim/machine.h"
#include "sim/motion.h"
#include "sim/nc.h"

namespace simtest {

inline long ticks(double seconds) { return static_cast<long>(seconds * sim::kTicksPerSecond + 0.5); }

inline sim::MachineSpec machine(int controller_type = 0) {
    sim::MachineSpec spec = sim::default_machine();
    spec.controller_type = controller_type;
    return spec;
}

// Program text as the generators write it: CR LF lines, "%" without a line end.
inline std::string program(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* l : lines) text += std::string(l) + "\r\n";
    return text + "%";
}

// An item's classes on controller type 0 in the part-system variant; the
// offset steps through a family addressed by a computed minor class.
inline sim::ItemClass classes(int item, int offset = 0) {
    sim::ItemClass c = sim::item_class(0, sim::Variant::system, item).value_or(sim::ItemClass{});
    c.minor += offset;
    return c;
}
// An item written or read as the library addresses it, in its own data type.
inline int write_item(sim::Nc& nc, int system, int axis, int item, const sim::Datum& value, int offset = 0) {
    const sim::ItemClass c = classes(item, offset);
    return nc.set_data(system, axis, c.major, c.minor, c.type, value);
}
inline int read_item(sim::Nc& nc, int system, int axis, int item, sim::Datum& value, int offset = 0) {
    const sim::ItemClass c = classes(item, offset);
    return nc.get_data(system, axis, c.major, c.minor, c.type, value);
}
// A servo parameter by number (its minor class counts from parameter 1).
inline int write_servo(sim::Nc& nc, int axis, int number, int value) {
    return write_item(nc, 0, axis, nc_item::kServoParameter, sim::Datum::of(value), number - 1);
}

// A drive register of X as the library reads it: the register word, then the
// read request, then the answer's low 16 bits. 0 when a step is refused.
inline std::uint32_t drive_register(sim::Nc& nc, int reg) {
    constexpr long long kReadRequest = 0x201;
    sim::Datum d;
    if (write_item(nc, 0, 1, nc_item::kDriveRegisterWord, sim::Datum::of(static_cast<long long>(reg) << 16)) != sim::kOk ||
        write_item(nc, 0, 1, nc_item::kDriveRequest, sim::Datum::of(kReadRequest)) != sim::kOk ||
        read_item(nc, 0, 1, nc_item::kDriveAnswer, d) != sim::kOk) {
        return 0;
    }
    return static_cast<std::uint32_t>(d.number) & 0xFFFF;
}

// X's speed command and feedback at f [Hz] (their Fourier coefficients) with a
// sine of the amplitude [r/min] at the speed command, over count servo periods
// after settle ones; the excitation is removed afterwards.
inline std::pair<std::complex<double>, std::complex<double>> speed_response(sim::Nc& nc, double f, double amplitude_rpm,
                                                                            long settle, long count) {
    using cd = std::complex<double>;
    const double w = 2 * std::numbers::pi * f;
    cd command = 0, feedback = 0;
    for (long i = 0; i < settle + count; ++i) {
        const double t = static_cast<double>(i) * sim::kTickSeconds;
        nc.set_injection(1, 1, sim::Injection::speed, amplitude_rpm * std::sin(w * t));
        nc.advance(1);
        if (i < settle) continue;
        const auto sig = nc.servo_axis(1, 1).signals();
        const cd e = std::exp(cd(0, -w * t));
        command += sig.speed_command * e;
        feedback += sig.speed_feedback * e;
    }
    nc.set_injection(1, 1, sim::Injection::speed, 0);
    return {command, feedback};
}

constexpr const char* kSlot = "M01:\\PRG\\USER\\99999999";

}  // namespace simtest
