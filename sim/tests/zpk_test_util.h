// sim/tests/zpk_test_util.h
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>

#include "sim/zpk_server.h"

namespace simtest {

// Starts the TCP front end on a base port whose +2 and +3 are free now; the base port, or 0.
inline int start_on_free_port(sim::ZpkServer& server) {
    std::mt19937 pick(static_cast<unsigned>(::getpid()));
    std::string error;
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int port = 20000 + static_cast<int>(pick() % 40000);
        if (server.start(port, error)) return port;
    }
    ADD_FAILURE() << "no free ports: " << error;
    return 0;
}

}  // namespace simtest
