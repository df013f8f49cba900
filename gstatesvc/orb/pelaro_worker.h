// gstatesvc/orb/pelaro_worker.h
#pragma once
#include "gstatesvc/orb/export.h"
#include "gstatesvc/orb/pelaro_connection.h"
#include "gstatesvc/orb/pelaro_held_set.h"
#include "gstatesvc/orb/pelaro_thread.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class PelaroServer;

// A "tORB" worker. It takes a ready connection from the request queue,
// reads it and answers its whole messages until it would block, and then
// holds it among the workers (pelaro_held_set.h): its home worker answers
// its next requests itself, without the loop or the queue in between, and
// while that worker is kept busy by one call, a free worker does. A connection that has been quiet a
// moment goes back to the loop, which hands it to the workers again when it
// speaks.
class GSTATEORB_API PelaroWorker : public PelaroThread {
public:
    // The block a worker receives into.
    static constexpr std::size_t kStagingSize = 64 * 1024;
    // How long a held connection may be quiet before it goes back to the loop.
    static constexpr int kQuietMs = 20;

    // index: the worker's place in the order in which held connections are
    // offered to the workers.
    PelaroWorker(PelaroServer& server, std::size_t index);
    ~PelaroWorker() override;
    PelaroWorker(const PelaroWorker&) = delete;
    PelaroWorker& operator=(const PelaroWorker&) = delete;
    int Run() override;

private:
    // False when the worker is to end.
    bool Handle(const pelaro::HeldSet::Event& event);
    // A connection from the queue: held from now on (when a slot is free),
    // and served.
    void Adopt(PelaroConnection* connection);
    // Reads what came and answers whole messages, a run of them at most;
    // what is left is served in the next round. The connection is this
    // worker's (claimed) throughout; it is released, or kept for the next
    // round, or handed back.
    void Serve(PelaroConnection* connection);
    // Hands the connection back to the loop to close it.
    void GiveBack(PelaroConnection* connection);
    // Out of the held set and armed in the loop again; false when it spoke
    // meanwhile (it is then still this worker's, unheld).
    bool ReturnToLoop(PelaroConnection* connection);
    // Lets the quiet connections go back to the loop; closes those whose
    // message is past its deadline.
    void LetQuietOnesGo(PelaroConnection::Clock::time_point now);

    PelaroServer& m_server;
    std::size_t m_nIndex;
    std::vector<std::uint8_t> m_staging;
    std::vector<PelaroConnection*> m_again;   // claimed, with messages left to answer or bytes to read
};
