// ncsim's program reader and its run on arbitrary program text: a program is
// read or refused with the line of its fault, and a program that reads runs
// for a bounded time on the simulated machine without faulting.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sim/gcode.h"
#include "sim/nc.h"

namespace {

constexpr const char* kSlot = "M01:\\PRG\\USER\\1";
constexpr long kRunTicks = 900;  // a fifth of a simulated second

sim::Nc& machine() {
    static sim::Nc nc([] {
        auto spec = sim::default_machine();
        spec.auto_operator = false;
        return spec;
    }());
    return nc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    sim::ParseError error;
    const auto program = sim::parse_program(text, error);
    if (!program) {
        if (error.line < 0 || error.message.empty()) std::abort();
        return 0;
    }
    for (const auto& block : program->blocks) {
        if (block.line < 1) std::abort();
    }
    sim::Nc& nc = machine();
    nc.reset();
    nc.run_until_idle(kRunTicks);
    if (nc.put_file(kSlot, text) != 0 || nc.select_program(1, kSlot) != 0) return 0;
    nc.set_mode(1, sim::kModeMem);
    nc.press_cycle_start(1);
    nc.advance(kRunTicks);
    for (double p : nc.position(1)) {
        if (p != p) std::abort();  // a position that is not a number
    }
    return 0;
}
