// sim/zpk_server.h
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "sim/export.h"

// Serves one simulated NC to the TCP client library, on 127.0.0.1 only: the
// data port (configured port + 2) answers item reads and writes, program
// selection, PLC start/stop, the current alarm message and program block,
// folder listings, file deletion and file transfers in both directions
// (single files, and a whole folder into one file);
// the reader port (configured port + 3) keeps, per connection, a mirror of
// the items a client registered and sends it what changed at every poll.
namespace zpklink::frame {
class Frame;
}

namespace sim {

class Nc;

class NCSIM_API ZpkServer {
public:
    explicit ZpkServer(Nc& nc) : m_nc(nc) {}
    ~ZpkServer();
    ZpkServer(const ZpkServer&) = delete;
    ZpkServer& operator=(const ZpkServer&) = delete;

    // Binds both ports for the configured port and starts serving; false with
    // a reason when either cannot be bound. The address is one of this
    // machine's loopback addresses (127.0.0.0/8); any other is refused.
    bool start(int configured_port, std::string& error, const std::string& loopback_address = "127.0.0.1");
    void stop();

    int data_port() const { return m_nDataPort; }
    int reader_port() const { return m_nDataPort + 1; }

    // Connections served at once on both ports; one more closes the longest
    // idle connection without a request in flight, or is refused when there is none.
    static constexpr std::size_t kMaxConnections = 64;

private:
    struct Client;
    using Clients = std::vector<std::unique_ptr<Client>>;
    void run();
    // Takes the connections waiting on a port, within the cap and the descriptors there are.
    void accept_connections(Clients& clients, int port);
    // Closes the connection that has asked nothing for longest and has no
    // request in flight; false when there is none.
    bool drop_longest_idle(Clients& clients);
    // Closes a connection and gives back what it held open on the NC.
    void drop(Client& client);
    using Frame = zpklink::frame::Frame;
    using Reply = std::vector<std::uint8_t>;
    // One request of a client; false when the connection is to close.
    bool serve(Client& client);
    bool serve_reader(Client& client, const Frame& request);
    Reply register_items(Client& client, const Frame& request);
    Reply poll_changes(Client& client);
    // The data port's command table: one handler a command.
    Reply read_item(Client& client, const Frame& request);
    Reply write_item(Client& client, const Frame& request);
    Reply select(Client& client, const Frame& request);
    Reply open_folder(Client& client, const Frame& request);
    Reply read_listing(Client& client, const Frame& request);
    Reply delete_file(Client& client, const Frame& request);
    Reply free_space(Client& client, const Frame& request);
    Reply transfer(Client& client, const Frame& request);
    Reply folder_transfer(Client& client, const Frame& request);
    Reply plc(Client& client, const Frame& request);
    Reply alarm_message(Client& client, const Frame& request);
    Reply program_block(Client& client, const Frame& request);

    Nc& m_nc;
    int m_listen[2] = {-1, -1};  // data, reader
    int m_wake[2] = {-1, -1};
    int m_nDataPort = 0;
    std::int16_t m_nNextRegistration = 1;  // reader clients' registration numbers
    std::chrono::steady_clock::time_point m_acceptResume;  // accepting paused, out of descriptors
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
};

}  // namespace sim
