// sim/tests/sim_test_util.h
#pragma once
#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <utility>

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
