// gstatesvc/orb/pelaro_server.h
#pragma once
#include "gstatesvc/orb/export.h"
#include "gstatesvc/orb/pelaro_connection.h"
#include "gstatesvc/orb/pelaro_thread.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class PelaroAdapter;
class PelaroBuffer;
class PelaroEnv;
class PelaroServer;
class PelaroSystemException;

// Limits of the server; the defaults are those of the service.
struct PelaroServerSettings {
    PelaroReadLimits m_read;                 // 2 MiB, whole message within 10 s
    int m_nSendTimeoutMs = 10000;            // a reply that cannot leave in time is dropped
    int m_nMaxConnections = 1024;
    int m_nMaxConnectionsPerPeer = 128;
    std::string m_sListenAddress;            // empty: every local address
};

namespace pelaro {

// The hand-over point between the network loop and the workers: a ring of
// 64 entries that leave in the order they came.
class GSTATEORB_API RequestQueue {
public:
    static constexpr int kSize = 64;
    // Waits while the ring is full; false once the queue is stopped.
    bool Put(PelaroConnection* connection);
    // Waits while it is empty; nullptr once the queue is stopped.
    PelaroConnection* Take();
    void Stop();

private:
    std::array<PelaroConnection*, kSize> m_ring{};
    int m_nCount = 0;
    int m_nPut = 0;
    int m_nTake = 0;
    bool m_bStopped = false;
    std::mutex m_lock;
    std::condition_variable m_changed;
};

}  // namespace pelaro

class GSTATEORB_API PelaroWorker : public PelaroThread {
public:
    explicit PelaroWorker(PelaroServer& server);
    ~PelaroWorker() override;
    int Run() override;

private:
    PelaroServer& m_server;
};

// The server half: one listening port, an epoll network loop on the calling
// thread and a pool of "tORB" workers that read and answer one message of a
// ready connection at a time.
class GSTATEORB_API PelaroServer {
public:
    explicit PelaroServer(PelaroAdapter& adapter);
    ~PelaroServer();
    PelaroServer(const PelaroServer&) = delete;
    PelaroServer& operator=(const PelaroServer&) = delete;

    // Port 0 takes any free port (see Port()). 1, or 0 with the exception in env.
    int Open(int port, const char* host, unsigned worker_count, PelaroEnv& env);
    // 1 after a shutdown, 0 with the exception in env.
    int RunEventLoop(PelaroEnv& env);
    // Stops the workers (cutting short any transfer they are in) and ends the loop.
    void Shutdown(PelaroEnv& env);
    // Reads one message of the connection and answers it (a worker's job).
    void HandleMessage(PelaroConnection& connection, PelaroEnv& env);
    void DispatchMessage(PelaroConnection& connection, int type, PelaroBuffer& buffer, PelaroEnv& env);

    int Port() const { return m_nPort; }
    const std::string& Host() const { return m_sHost; }
    int WorkerCount() const { return static_cast<int>(m_workers.size()); }
    // Accepted connections that are still open.
    int ConnectionCount() const { return m_nConnections.load(); }
    bool Stopping() const { return m_bStop.load(); }

    PelaroServerSettings m_settings = Defaults();
    // The settings a new server starts with.
    static PelaroServerSettings& Defaults();

private:
    friend class PelaroWorker;
    void FinishMessage(PelaroConnection* connection);
    void RequestClose(PelaroConnection& connection);
    void HandleRequest(PelaroConnection& connection, PelaroBuffer& buffer, PelaroEnv& env);
    void HandleLocateRequest(PelaroConnection& connection, PelaroBuffer& buffer, PelaroEnv& env);
    void SendSystemExceptionReply(PelaroConnection& connection, std::uint32_t request_id,
                                  const PelaroSystemException& exception);
    void SendMessageErrorAndClose(PelaroConnection& connection);
    bool SendReply(PelaroConnection& connection, PelaroBuffer& reply);
    PelaroReadLimits ReadLimits() const;
    void Accept(PelaroEnv& env, bool& failed);
    void RemoveConnection(PelaroConnection* connection);
    bool Arm(PelaroConnection* connection, int op);
    void Signal(int fd);
    void CloseAll();

    PelaroAdapter& m_adapter;
    int m_nPort = 0;
    std::string m_sHost;
    std::atomic<bool> m_bStop{false};
    int m_nEpoll = -1;
    int m_nWake = -1;       // eventfd: a worker finished, or the loop must end
    int m_nCancel = -1;     // eventfd: readable once shutting down
    std::unique_ptr<PelaroConnection> m_pListener;
    std::unordered_map<PelaroConnection*, std::unique_ptr<PelaroConnection>> m_connections;
    std::map<std::string, int> m_peerCounts;
    std::atomic<int> m_nConnections{0};
    pelaro::RequestQueue m_queue;
    std::vector<std::unique_ptr<PelaroWorker>> m_workers;
    std::mutex m_doneLock;
    std::vector<PelaroConnection*> m_done;    // handled by a worker, to re-arm or close
};
