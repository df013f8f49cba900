// gstatesvc/orb/pelaro_server.h
#pragma once
#include "gstatesvc/orb/export.h"
#include "gstatesvc/orb/pelaro_budget.h"
#include "gstatesvc/orb/pelaro_connection.h"
#include "gstatesvc/orb/pelaro_held_set.h"
#include "gstatesvc/orb/pelaro_request_queue.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class PelaroBuffer;
class PelaroEnv;
class PelaroObjectTable;
class PelaroServer;
class PelaroSystemException;
class PelaroWorker;

// The host text and port of the server's object references.
struct PelaroEndpoint {
    std::string m_sHost;
    int m_nPort = 0;
};

// Limits of the server; the defaults are those of the service.
struct PelaroServerSettings {
    PelaroReadLimits m_read;                 // 2 MiB, whole message within 10 s
    int m_nSendTimeoutMs = 10000;            // a reply that cannot leave in time is dropped
    // A connection that has carried nothing for this long is closed (after
    // CloseConnection, so its client reconnects); 0 or below: never.
    int m_nIdleTimeoutMs = 180000;
    // Caps on open connections; a new connection beyond one closes the
    // longest-idle connection that has no request in flight, one that has
    // never sent a whole message before a client, or is refused when there
    // is none.
    int m_nMaxConnections = 1024;
    int m_nMaxConnectionsPerPeer = 128;
    // What the partial messages of all connections may hold together.
    std::size_t m_nPartialBudget = 32u * 1024u * 1024u;
    std::string m_sListenAddress;            // empty: every local address
    // Who may connect, by dotted peer address; empty: everyone. Called on
    // the network loop's thread for each new connection.
    std::function<bool(const std::string& peer)> m_acceptPeer;
};

// The server half: one listening port, an epoll network loop on the calling
// thread that accepts connections and hands the ready ones to a pool of
// "tORB" workers (pelaro_worker.h), which read them without blocking and
// answer a connection's whole messages one at a time, holding it among them
// while it keeps speaking.
class GSTATEORB_API PelaroServer {
public:
    // How often the loop looks for connections past their deadline or idle.
    static constexpr int kSweepPeriodMs = 100;
    // Connections the loop accepts in one pass at most.
    static constexpr int kAcceptsPerPass = 16;
    // A message still coming in from a connection that has sent whole
    // messages before counts as a request in flight while its bytes came
    // this recently: a flood does not close it for a newcomer.
    static constexpr int kInFlightMs = 1000;
    // Heap given back to the system once this much has been freed by
    // partial messages that went.
    static constexpr std::size_t kTrimAfterBytes = 4u * 1024u * 1024u;

    // objects: where requests find their servant (the adapter's table).
    explicit PelaroServer(PelaroObjectTable& objects);
    ~PelaroServer();
    PelaroServer(const PelaroServer&) = delete;
    PelaroServer& operator=(const PelaroServer&) = delete;

    // Port 0 takes any free port (see Port()). 1, or 0 with the exception in env.
    int Open(int port, const char* host, unsigned worker_count, PelaroEnv& env);
    // 1 once a shutdown has finished (its workers ended), 0 with the
    // exception in env.
    int RunEventLoop(PelaroEnv& env);
    // Stops the workers (cutting short any transfer they are in), then ends
    // the loop. Runs once: a later or concurrent call returns when the first
    // has finished.
    void Shutdown(PelaroEnv& env);
    // Answers the connection's next whole message, if one waits (a worker's job).
    void HandleMessage(PelaroConnection& connection, PelaroEnv& env);
    void DispatchMessage(PelaroConnection& connection, int type, PelaroBuffer& buffer, PelaroEnv& env);

    int Port() const { return m_nPort; }
    const std::string& Host() const { return m_sHost; }
    // Where object references send their callers, once opened.
    PelaroEndpoint Endpoint() const { return {m_sHost, m_nPort}; }
    int WorkerCount() const { return static_cast<int>(m_workers.size()); }
    // Accepted connections that are still open.
    int ConnectionCount() const { return m_nConnections.load(); }
    // The room partial messages hold now, and the most they have held.
    std::size_t PartialBytes() const { return m_budget.Used(); }
    std::size_t PartialPeak() const { return m_budget.Peak(); }
    bool Stopping() const { return m_bStop.load(); }

    PelaroServerSettings m_settings = Defaults();
    // The settings a new server starts with.
    static PelaroServerSettings& Defaults();

private:
    friend class PelaroWorker;
    // A connection a worker handed back: close it, unless it is held again.
    void HandBack(PelaroConnection* connection);
    // Reads every hand-back the workers have made so far.
    void TakeHandedBack();
    // Frees the connections closed in this pass, once their hand-backs are read.
    void FreeClosed();
    void ReceiveFrom(PelaroConnection* connection, std::vector<PelaroConnection*>& ready);
    // A worker's read of the connection it holds, without waiting.
    void ReadHeld(PelaroConnection& connection, std::vector<std::uint8_t>& staging);
    // Closes connections past their message deadline or idle time-out.
    void Sweep(PelaroConnection::Clock::time_point now);
    // Makes room for one more connection from peer; false when none can go.
    bool MakeRoom(const std::string& peer);
    // The budget's call: drops an idle connection's partial message and
    // marks it to be closed; false while a worker holds it.
    bool EvictPartial(PelaroConnection& connection);
    void CloseIdle(PelaroConnection* connection);
    int SweepWaitMs(PelaroConnection::Clock::time_point now) const;
    void RequestClose(PelaroConnection& connection);
    void HandleRequest(PelaroConnection& connection, PelaroBuffer& buffer, PelaroEnv& env);
    void HandleLocateRequest(PelaroConnection& connection, PelaroBuffer& buffer, PelaroEnv& env);
    void SendSystemExceptionReply(PelaroConnection& connection, std::uint32_t request_id,
                                  const PelaroSystemException& exception);
    void SendMessageErrorAndClose(PelaroConnection& connection);
    bool SendReply(PelaroConnection& connection, PelaroBuffer& reply);
    PelaroReadLimits ReadLimits();
    // Takes the next waiting connection; false when none was taken off the queue.
    bool Accept(PelaroEnv& env, bool& failed);
    void RemoveConnection(PelaroConnection* connection);
    bool Arm(PelaroConnection* connection, int op);
    void Signal(int fd);
    void CloseAll();

    PelaroObjectTable& m_objects;
    pelaro::PartialBudget m_budget;           // outlives the connections charged in it
    std::size_t m_nFreedSinceTrim = 0;
    int m_nPort = 0;
    std::string m_sHost;
    std::atomic<bool> m_bStop{false};    // the end has begun: workers stop taking work
    std::atomic<bool> m_bEnded{false};   // the workers have ended: the loop returns
    std::once_flag m_shutdownOnce;
    int m_nEpoll = -1;
    int m_nWake = -1;       // eventfd: a worker finished, or the loop must end
    int m_nCancel = -1;     // eventfd: readable once shutting down
    int m_nQueueWake = -1;  // eventfd: written once per entry of the request queue
    std::unique_ptr<PelaroConnection> m_pListener;
    std::unordered_map<PelaroConnection*, std::unique_ptr<PelaroConnection>> m_connections;
    std::map<std::string, int> m_peerCounts;
    std::atomic<int> m_nConnections{0};
    pelaro::RequestQueue m_queue;
    pelaro::HeldSet m_held;                   // outlives the workers that wait on it
    std::vector<std::unique_ptr<PelaroWorker>> m_workers;
    std::mutex m_doneLock;
    std::vector<PelaroConnection*> m_done;  // handed back by a worker: to close; read before any is freed
    PelaroConnection::Clock::time_point m_nextSweep{};
    bool m_bListenerPaused = false;           // out of descriptors: listen again at the next sweep
    std::vector<std::unique_ptr<PelaroConnection>> m_graveyard;   // closed in this pass, freed at its end
};
