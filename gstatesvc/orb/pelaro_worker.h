// gstatesvc/orb/pelaro_worker.h
#pragma once
#include "gstatesvc/orb/export.h"
#include "gstatesvc/orb/pelaro_connection.h"
#include "gstatesvc/orb/pelaro_thread.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class PelaroServer;

// A "tORB" worker. It takes a ready connection from the request queue,
// reads it and answers its whole messages until it would block, and then
// holds it: the worker waits on the connections it holds (its own epoll
// set) and answers their next requests itself, without the loop or the
// queue in between. A connection that has been quiet a moment goes back to
// the loop, which hands it to whichever worker is free when it speaks again.
class GSTATEORB_API PelaroWorker : public PelaroThread {
public:
    // The block a worker receives into.
    static constexpr std::size_t kStagingSize = 64 * 1024;
    // How long a held connection may be quiet before it goes back to the loop.
    static constexpr int kQuietMs = 20;

    explicit PelaroWorker(PelaroServer& server);
    ~PelaroWorker() override;
    PelaroWorker(const PelaroWorker&) = delete;
    PelaroWorker& operator=(const PelaroWorker&) = delete;
    // False when the worker's own descriptors could not be made.
    bool Ready() const { return m_nEpoll >= 0 && m_nWake >= 0; }
    int Run() override;

private:
    // A connection from the queue: held from now on, and served.
    void Adopt(PelaroConnection* connection);
    // Reads what came (when read) and answers whole messages, a run of them
    // at most; what is left is served in the next round.
    void Serve(PelaroConnection* connection, bool read);
    // No longer held: out of the worker's set and lists.
    void Forget(PelaroConnection* connection);
    // Hands the connection back to the loop to close it.
    void GiveBack(PelaroConnection* connection);
    // Lets the quiet connections go back to the loop; closes those whose
    // message is past its deadline.
    void LetQuietOnesGo(PelaroConnection::Clock::time_point now);

    PelaroServer& m_server;
    std::vector<std::uint8_t> m_staging;
    int m_nEpoll = -1;   // the held connections, the worker's eventfd and the server's cancel event
    int m_nWake = -1;    // eventfd: the queue has an entry for this worker
    std::vector<PelaroConnection*> m_held;
    std::vector<PelaroConnection*> m_again;   // held, with messages left to answer or bytes to read
    PelaroConnection::Clock::time_point m_nextRelease{};
};
