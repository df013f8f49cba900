// gstatesvc/orb/pelaro_client.h
#pragma once
#include "gstatesvc/orb/export.h"
#include "gstatesvc/orb/pelaro_buffer.h"
#include "gstatesvc/orb/pelaro_object_ref.h"

#include <cstdint>
#include <set>
#include <string>

class PelaroEnv;

// One outgoing connection, shared by the requests to one address and port.
struct GSTATEORB_API PelaroClientConnection {
    enum State { kIdle = 1, kInUse = 2, kBroken = 3 };

    int m_nState = kInUse;
    std::string m_sAddress;              // dotted form
    std::uint16_t m_nPort = 0;
    int m_nSocket = -1;
    std::set<std::uint32_t> m_probeIds;  // probes sent whose replies are still to come
    double m_dRoundTrip = 0.0;           // smoothed round-trip time, ms
    int m_nWaitSliceMs = 133;
};

// One call: the request message, then the reply.
class GSTATEORB_API PelaroRequest {
public:
    // target is updated in place when the call is forwarded.
    PelaroRequest(PelaroObjectRef& target, const char* operation, bool response_expected);
    ~PelaroRequest();
    PelaroRequest(const PelaroRequest&) = delete;
    PelaroRequest& operator=(const PelaroRequest&) = delete;

    // The buffer positioned for the arguments, or nullptr with the exception in env.
    PelaroBuffer* Begin(PelaroEnv& env);
    // After PelaroClient::Invoke: the reply, positioned at its body.
    PelaroBuffer& Reply() { return m_reply; }

    PelaroObjectRef& m_target;
    std::string m_sOperation;
    bool m_bResponseExpected = true;
    std::uint32_t m_nRequestId = 0;
    PelaroBuffer m_buffer;
    PelaroBuffer m_reply;
    PelaroClientConnection* m_pConnection = nullptr;
};

// Invocation results.
enum PelaroInvokeResult {
    kInvokeNoException = 0,   // or a oneway request sent
    kInvokeUserException = 1,
    kInvokeSystemException = 2,   // or a failure; the exception is in env
    kInvokeForward = 3,           // the call must be made again (target may have moved)
};

class GSTATEORB_API PelaroClient {
public:
    static constexpr int kMaxForwards = 8;

    static PelaroClientConnection* GetConnection(const std::string& host, std::uint16_t port, PelaroEnv& env);
    static int OpenSocket(const std::string& address, std::uint16_t port, PelaroEnv& env);
    // 1 when a connection to host:port can be made within the budget.
    static int Connect(const std::string& host, std::uint16_t port, int budget_ms);
    static int Invoke(PelaroRequest& request, PelaroEnv& env);

    // Closes every pooled connection (for the end of a process or a test).
    static void CloseAll();
    static int ConnectionCount();

private:
    static int InvokeOnce(PelaroRequest& request, PelaroEnv& env);
};
