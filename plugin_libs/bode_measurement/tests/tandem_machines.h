// plugin_libs/bode_measurement/tests/tandem_machines.h
// The machines with a tandem pair that the BodeScan tests measure on.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "kvtif/tests/kvtif_fixture.h"
#include "sim/machine.h"

namespace bodescan_test {

// The two-system machine with the second part system's X and Z (serial axes 3 and 4)
// as a tandem pair: serial numbers that are no axis index in their part system.
inline sim::MachineSpec second_system_tandem() {
    std::ifstream in(std::string(AXIOTUNE_DIST_DIR) + "/machines/two_systems.ini");
    std::stringstream text;
    text << in.rdbuf();
    std::string ini = text.str();
    const std::size_t second = ini.find("[System2.Axis1]");
    const std::size_t x = ini.find("tandem=0", second);
    EXPECT_NE(x, std::string::npos);
    ini.replace(x, 8, "tandem=5");
    const std::size_t z = ini.find("[System2.Axis2]");
    ini.insert(ini.find('\n', z) + 1, "tandem=4\n");
    // One file per test process: tests run side by side.
    const std::string path = ::testing::TempDir() + "bodescan_tandem_" + std::to_string(::getpid()) + ".ini";
    std::ofstream(path) << ini;
    sim::MachineSpec spec;
    std::string error;
    EXPECT_TRUE(sim::load_machine(path, spec, error)) << error;
    std::remove(path.c_str());
    spec.auto_start_delay_ms = kvtif_testing::machine().auto_start_delay_ms;
    return spec;
}

}  // namespace bodescan_test
