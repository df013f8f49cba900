// ncsim's machine file and its state file on arbitrary bytes: a machine file
// either loads into a machine an NC can be built on or is refused with a
// reason; a state file only ever sets what it names within its limits.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_files.h"
#include "sim/machine.h"
#include "sim/nc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte chooses the file the rest is read as.
    if (size < 1) return 0;
    const bool machine = data[0] & 1;
    const auto file = fuzzing::input_file(machine ? "machine.ini" : "machine.ini.state", data + 1, size - 1);
    if (machine) {
        sim::MachineSpec spec;
        std::string error;
        if (!sim::load_machine(file, spec, error)) {
            if (error.empty()) std::abort();  // a refusal gives its reason
            return 0;
        }
        sim::Nc nc(spec);
        nc.advance(10);
        return 0;
    }
    static sim::Nc nc(sim::default_machine());
    nc.load_state(file);
    nc.advance(1);
    return 0;
}
