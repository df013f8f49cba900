// sim/server.h
#pragma once
#include <atomic>
#include <string>
#include <thread>

#include "sim/export.h"

// Serves one simulated NC on a local socket (the wire of sim/wire.h), on a
// thread of its own. Only processes of the same user are served.
namespace sim {

class Nc;

class NCSIM_API Server {
public:
    explicit Server(Nc& nc) : m_nc(nc) {}
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds the socket (a stale socket file is replaced; a live one is not)
    // and starts serving. False with a reason when it cannot.
    bool start(const std::string& path, std::string& error);
    void stop();

private:
    void run();
    // Answers one request; false drops the connection without an answer.
    bool handle(const std::string& request, std::string& reply);

    Nc& m_nc;
    std::string m_path;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
};

}  // namespace sim
