// sim/accept_pause.h
#pragma once
#include <cerrno>
#include <chrono>

// At the descriptor limit a listening socket stays readable while every
// accept fails, so polling it again at once would spin. The servers stop
// polling it for a moment instead and serve the clients they have.
namespace sim {

constexpr std::chrono::milliseconds kAcceptPause{100};

inline bool out_of_descriptors(int error) {
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

}  // namespace sim
