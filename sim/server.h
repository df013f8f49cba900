// sim/server.h
#pragma once
#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "sim/export.h"
#include "sim/motion.h"

// Serves one simulated NC on a local socket (the wire of ncwire/wire.h), on a
// thread of its own. Only processes of the same user are served. Every client
// is served without waiting on any other: sockets are non-blocking, a frame is
// gathered as its bytes come, and a reply a client does not read waits in its
// own buffer. What one client can hold is bounded: its handles, its frame and
// its reply; a client that leaves gives back every handle it held.
namespace sim {

class Nc;

class NCSIM_API Server {
public:
    // Clients served at once; one more connection closes the longest idle
    // client without a request in flight, or is refused when there is none.
    static constexpr std::size_t kMaxClients = 32;
    // File and directory handles one client may hold open.
    static constexpr std::size_t kMaxHandlesPerClient = 16;
    // How long a started frame may take to arrive, and a reply to be taken.
    static constexpr std::chrono::milliseconds kTransferDeadline{10000};
    // The most simulated time one advance or run-until-idle request may ask
    // for (well under a second to compute), and the latest an after-start
    // fault may be armed for: longer runs take several requests, so no
    // request holds the NC, the other clients or a stop for long.
    static constexpr std::int64_t kMaxTicksPerRequest = 10LL * kTicksPerSecond;
    static constexpr std::int64_t kMaxFaultDelayTicks = 3600LL * kTicksPerSecond;

    explicit Server(Nc& nc) : m_nc(nc) {}
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds the socket (a stale socket file is replaced; a live one is not)
    // and starts serving. False with a reason when it cannot.
    bool start(const std::string& path, std::string& error);
    void stop();

private:
    using Clock = std::chrono::steady_clock;
    struct Client {
        int fd = -1;
        std::string in;              // the frame being gathered
        std::string out;             // the reply not yet taken
        std::size_t sent = 0;
        Clock::time_point last_request;   // connected, or the last request answered
        Clock::time_point transfer_since; // a frame or a reply under way since
        Clock::time_point last_bytes;     // the last bytes in or out
        bool answered = false;            // a client, not a stranger: it has had a reply
        std::set<int> handles;
    };

    void run();
    void accept_clients(Clock::time_point now);
    // Reads what the client sent and answers a whole frame; false to drop it.
    bool receive(Client& client, Clock::time_point now);
    bool send_pending(Client& client, Clock::time_point now);
    void drop(Client& client);
    // The client that has asked nothing for longest and has no request in
    // flight goes (a stranger's partial frame is none); false when there is none.
    bool drop_longest_idle(Clock::time_point now);
    // Answers one request; false drops the connection without an answer.
    bool handle(Client& client, const std::string& request, std::string& reply);

    Nc& m_nc;
    std::string m_path;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    std::vector<Client> m_clients;
    Clock::time_point m_accept_resume;  // accepting paused after running out of descriptors
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
};

}  // namespace sim
