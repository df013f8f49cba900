// gstatesvc/client_watch.h
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "gstatesvc/orb/pelaro_thread.h"
#include "platform/named_objects.h"

class PelaroServer;

namespace gstatesvc {

class LivenessTable;
class ModalAreaManager;
struct DeviceTable;

constexpr const char* kReadyEventName = "PROCMGR_READY_EVENT";
constexpr const char* kControlAreaName = "NETMDL_PROCMGR_CTRL_AREA";
constexpr const char* kHandInEventName = "NETMDL_PROCMGR_HMI_EVENT";
constexpr std::size_t kControlAreaSize = 264;
constexpr int kClientSlots = 64;
constexpr std::uint16_t kServicePort = 683;

// What the device release and the last client's end need of the rest of the
// service.
struct ServiceParts {
    DeviceTable& m_table;
    ModalAreaManager& m_areas;
    LivenessTable& m_liveness;
};

// Follows the client processes that hand themselves in through the control
// area; releases their devices when they end and shuts the server down when
// the last one has gone.
class ClientWatchThread : public PelaroThread {
public:
    ClientWatchThread(ServiceParts parts, HANDLE ready_event);
    ~ClientWatchThread() override;

    int OpenControlArea();
    // A signalfd whose signals end the service as its last client's end
    // does; -1 for none. Taken over: the thread object closes it.
    void SetStopSignals(int signal_fd) { m_nStopSignals = signal_fd; }
    int Run() override;
    // Ends Run at its next look without ending the service (a start that
    // failed): no registration is cancelled, no server shut down.
    void RequestStop() { m_bStopRequested.store(true); }
    // True once Run has ended and touches nothing any more.
    bool Finished() const { return m_bFinished.load(); }
    // Gives the control area and its event back; only before Start or once
    // Finished.
    void CloseControlArea();
    void SetServer(PelaroServer* server) { m_pServer.store(server); }
    int LiveClients() const { return m_nLiveClients.load(); }

private:
    struct WatchedClient {
        int fd = -1;             // readable once the process has ended
        std::uint32_t pid = 0;
    };
    std::uint32_t* Words() const { return static_cast<std::uint32_t*>(m_pView); }
    void HandIn(WatchedClient& slot, std::uint32_t pid, std::vector<WatchedClient>& displaced);
    void LastClientGone();
    int Finish();
    int Stopped();

    ServiceParts m_parts;
    HANDLE m_readyEvent;
    HANDLE m_mapping = nullptr;
    void* m_pView = nullptr;
    HANDLE m_handInEvent = nullptr;
    std::atomic<PelaroServer*> m_pServer{nullptr};
    std::atomic<int> m_nLiveClients{0};
    int m_nStopSignals = -1;
    std::atomic<bool> m_bStopRequested{false};
    std::atomic<bool> m_bFinished{false};
};

// Removes the ended client's key from every device record and releases the
// devices that no client uses any more.
void ReleaseClientDevices(ServiceParts parts, std::uint32_t key);
// Ends the NC link of one device through CtrlLink32.
void ReleaseDeviceLink(const std::string& name);
// Cancels the modal registration of every configured machine.
void CancelAllModal(bool table_used);

}  // namespace gstatesvc
