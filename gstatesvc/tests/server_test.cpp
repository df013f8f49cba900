// The server half against a raw GIOP peer: what it answers, what it refuses,
// and that stalled or hostile peers cost only their own connection.
#include "gstatesvc/orb/pelaro_adapter.h"
#include "gstatesvc/orb/pelaro_env.h"
#include "gstatesvc/orb/pelaro_orb.h"
#include "gstatesvc/orb/pelaro_server.h"
#include "gstatesvc/orb/pelaro_worker.h"
#include "gstatesvc/testpeers/modal_test_servant.h"
#include "gstatesvc/tests/giop_wire.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>

using namespace gstatetest;

namespace {

// An adapter on 127.0.0.1 at a free port with the test servant (or the one
// given) in slot 1, its loop on a thread of its own.
class LiveServer {
public:
    explicit LiveServer(unsigned workers = 3, PelaroServerSettings settings = {}, PelaroServant* servant = nullptr) {
        settings.m_sListenAddress = "127.0.0.1";
        m_adapter.Server().m_settings = settings;
        PelaroEnv env;
        m_bOpen = m_adapter.Server().Open(0, "127.0.0.1", workers, env) == 1;
        m_ref = m_adapter.ActivateObject(servant != nullptr ? servant : &m_servant, "IDL:ncModal:1.0", env);
        m_loop = std::thread([this] {
            PelaroEnv loop_env;
            m_nLoopResult = m_adapter.Server().RunEventLoop(loop_env);
        });
    }
    ~LiveServer() { Stop(); }
    void Stop() {
        if (m_loop.joinable()) {
            PelaroEnv env;
            m_adapter.Server().Shutdown(env);
            m_loop.join();
        }
    }
    int Port() { return m_adapter.Server().Port(); }

    PelaroAdapter m_adapter;
    ModalTestServant m_servant;
    PelaroObjectRef m_ref;
    bool m_bOpen = false;
    int m_nLoopResult = -1;
    std::thread m_loop;
};

const Bytes kSlot1 = pelaro::slot_key(1);

Bytes get_config_request(std::uint32_t id, std::int32_t count = 5) {
    PelaroBuffer b;
    begin_request(b, id, true, kSlot1, "modalGetConfig");
    b.WriteLong(count);
    b.WriteLong(0);
    b.WriteShort(3);
    return message_bytes(b);
}

Bytes system_reply(std::uint32_t id, const char* name, std::uint32_t minor, std::uint32_t completed) {
    return reply_bytes(id, 2, [&](PelaroBuffer& b) {
        b.WriteString(std::string("IDL:omg.org/CORBA/") + name + ":1.0");
        b.WriteULong(minor);
        b.WriteULong(completed);
    });
}

// The request id of a little-endian reply (after the empty context list).
std::uint32_t parse_reply_id(const Bytes& reply) {
    if (reply.size() < 20) return 0;
    return std::uint32_t{reply[16]} | std::uint32_t{reply[17]} << 8 | std::uint32_t{reply[18]} << 16 |
           std::uint32_t{reply[19]} << 24;
}

struct Peer {
    explicit Peer(int port) : fd(connect_loopback(port)) {}
    ~Peer() { if (fd >= 0) ::close(fd); }
    int fd;
};

TEST(BrokerServer, AnswersATwoWayRequestByteForByte) {
    LiveServer server;
    ASSERT_TRUE(server.m_bOpen);
    Peer peer(server.Port());
    ASSERT_TRUE(send_bytes(peer.fd, get_config_request(77, 1000)));
    const auto reply = recv_message(peer.fd);
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, reply_bytes(77, 0, [](PelaroBuffer& b) { b.WriteLong(0); b.WriteLong(512); b.WriteLong(4096); }));
    EXPECT_EQ(server.m_servant.m_log.Lines(), std::vector<std::string>{"modalGetConfig(1000,0,3)"});
}

TEST(BrokerServer, ReadsABigEndianRequestAndRepliesLittleEndian) {
    LiveServer server;
    Peer peer(server.Port());
    // The same call as above, written by a big-endian peer.
    const Bytes request = hex_bytes(
        "47494f50 01000000 00000036"
        "00000000 00000063 01 000000 00000004 01000000"
        "0000000f 6d6f64616c476574436f6e66696700"   // "modalGetConfig"
        "00 00000000"                                // pad, principal
        "00000005 00000000 0003");
    ASSERT_TRUE(send_bytes(peer.fd, request));
    const auto reply = recv_message(peer.fd);
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, reply_bytes(99, 0, [](PelaroBuffer& b) { b.WriteLong(0); b.WriteLong(5); b.WriteLong(4096); }));
    EXPECT_EQ(server.m_servant.m_log.Lines(), std::vector<std::string>{"modalGetConfig(5,0,3)"});
}

TEST(BrokerServer, RefusedRequestsGetTheSystemExceptionOfTheirFault) {
    LiveServer server;
    Peer peer(server.Port());

    PelaroBuffer no_object;   // key 7 was never activated
    begin_request(no_object, 1, true, pelaro::slot_key(7), "modalGetConfig");
    PelaroBuffer short_key;
    begin_request(short_key, 2, true, Bytes{1, 0}, "modalGetConfig");
    PelaroBuffer unknown_op;
    begin_request(unknown_op, 3, true, kSlot1, "modalTeleport");
    PelaroBuffer truncated;   // data block announced longer than the message
    begin_request(truncated, 4, true, kSlot1, "modalFirstRegist1");
    truncated.WriteLong(0);
    truncated.WriteLong(1);
    truncated.WriteLong(64);
    truncated.WriteShort(3);
    truncated.WriteULong(0);
    truncated.WriteULong(1000);
    truncated.WriteRaw("abc", 3);
    PelaroBuffer servant_failure;
    begin_request(servant_failure, 5, true, kSlot1, "pcShutdown");
    servant_failure.WriteLong(kModeSystemFailure);

    const std::pair<PelaroBuffer*, Bytes> cases[] = {
        {&no_object, system_reply(1, "OBJECT_NOT_EXIST", pelaro::kMinorNoObject, COMPLETED_NO)},
        {&short_key, system_reply(2, "OBJECT_NOT_EXIST", pelaro::kMinorNoObject, COMPLETED_NO)},
        {&unknown_op, system_reply(3, "BAD_OPERATION", pelaro::kMinorBadOperation, COMPLETED_NO)},
        {&truncated, system_reply(4, "MARSHAL", pelaro::kMinorReadValue, COMPLETED_MAYBE)},
        {&servant_failure, system_reply(5, "NO_PERMISSION", 7, COMPLETED_NO)},
    };
    for (const auto& [request, expected] : cases) {
        ASSERT_TRUE(send_bytes(peer.fd, message_bytes(*request)));
        const auto reply = recv_message(peer.fd);
        ASSERT_TRUE(reply);
        EXPECT_EQ(*reply, expected);
    }
    // Only the servant's own failure reached it; the truncated call did not.
    EXPECT_EQ(server.m_servant.m_log.Lines(), std::vector<std::string>{"pcShutdown(99)"});
}

TEST(BrokerServer, UserExceptionReplyCarriesTheIdAndTheCode) {
    LiveServer server;
    Peer peer(server.Port());
    PelaroBuffer b;
    begin_request(b, 8, true, kSlot1, "pcShutdown");
    b.WriteLong(kModeRefuse);
    ASSERT_TRUE(send_bytes(peer.fd, message_bytes(b)));
    const auto reply = recv_message(peer.fd);
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, reply_bytes(8, 1, [](PelaroBuffer& r) {
        r.WriteString("IDL:ncModalException:1.0");
        r.WriteULong(10);
    }));
}

TEST(BrokerServer, OnewayRequestsAreAnsweredOnlyWhenAResponseIsExpected) {
    LiveServer server;
    Peer peer(server.Port());
    PelaroBuffer oneway;
    begin_request(oneway, 10, false, kSlot1, "modalAreaFree1");
    oneway.WriteLong(4);
    oneway.WriteULong(1);
    oneway.WriteLong(3);
    PelaroBuffer answered;   // the same oneway operation, sent expecting a reply
    begin_request(answered, 11, true, kSlot1, "modalAreaFree1");
    answered.WriteLong(5);
    answered.WriteULong(0);
    ASSERT_TRUE(send_bytes(peer.fd, message_bytes(oneway)));
    ASSERT_TRUE(send_bytes(peer.fd, message_bytes(answered)));
    const auto reply = recv_message(peer.fd);
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, reply_bytes(11, 0, [](PelaroBuffer&) {}));   // the first message back
    EXPECT_FALSE(recv_message(peer.fd, 300));
    EXPECT_EQ(server.m_servant.m_log.Lines(),
              (std::vector<std::string>{"modalAreaFree1(4,[{3}])", "modalAreaFree1(5,[])"}));
}

TEST(BrokerServer, BackToBackRequestsOnOneConnectionAreAnsweredInOrder) {
    LiveServer server;
    Peer peer(server.Port());
    Bytes both = get_config_request(1, 1);
    const Bytes second = get_config_request(2, 2);
    both.insert(both.end(), second.begin(), second.end());
    ASSERT_TRUE(send_bytes(peer.fd, both));
    for (std::uint32_t id : {1u, 2u}) {
        const auto reply = recv_message(peer.fd);
        ASSERT_TRUE(reply);
        EXPECT_EQ(*reply, reply_bytes(id, 0, [&](PelaroBuffer& b) {
            b.WriteLong(0); b.WriteLong(static_cast<std::int32_t>(id)); b.WriteLong(4096);
        }));
    }
}

// Clients that send bursts longer than a connection may queue, many at once,
// while the workers hand connections back and forth: every request is
// answered, in order, on its own connection.
TEST(BrokerServer, ConcurrentClientsSendingBurstsGetEveryAnswerInOrder) {
    LiveServer server;
    constexpr int kClients = 12;
    constexpr int kBursts = 20;
    constexpr std::uint32_t kBurst = 10;   // above the messages one connection may queue
    std::vector<int> answered(kClients, 0);
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            Peer peer(server.Port());
            std::uint32_t id = 0;
            for (int b = 0; b < kBursts; ++b) {
                Bytes burst;
                for (std::uint32_t i = 0; i < kBurst; ++i) {
                    const Bytes one = get_config_request(++id, c);
                    burst.insert(burst.end(), one.begin(), one.end());
                }
                if (!send_bytes(peer.fd, burst)) return;
                for (std::uint32_t i = kBurst; i > 0; --i) {
                    const auto reply = recv_message(peer.fd);
                    if (!reply || parse_reply_id(*reply) != id - i + 1) return;
                    ++answered[static_cast<std::size_t>(c)];
                }
            }
        });
    }
    for (auto& t : clients) t.join();
    for (int c = 0; c < kClients; ++c) {
        EXPECT_EQ(answered[static_cast<std::size_t>(c)], kBursts * static_cast<int>(kBurst)) << c;
    }
}

// A test servant whose next call, once asked for, waits until it is let go.
class HeldUpServant : public ModalTestServant {
public:
    void HoldUpNextCall() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bHoldNext = true;
    }
    bool WaitUntilHeldUp() {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(3), [this] { return m_bHeld; });
    }
    void LetGo() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bHeld = false;
        m_changed.notify_all();
    }
    void Dispatch(const std::string& operation, PelaroBuffer& request, PelaroBuffer* reply,
                  PelaroEnv& env) override {
        {
            std::unique_lock<std::mutex> lock(m_lock);
            if (m_bHoldNext) {
                m_bHoldNext = false;
                m_bHeld = true;
                m_changed.notify_all();
                m_changed.wait(lock, [this] { return !m_bHeld; });
            }
        }
        ModalTestServant::Dispatch(operation, request, reply, env);
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_bHoldNext = false;
    bool m_bHeld = false;
};

// Connections that keep speaking stay with the workers; a call that keeps
// one worker busy holds up none of them, whichever worker took them: the
// free worker answers. Three connections on two workers, each in turn the
// one whose call is held up.
TEST(BrokerServer, ACallThatKeepsAWorkerBusyHoldsUpNoOtherConnection) {
    HeldUpServant servant;
    LiveServer server(2, {}, &servant);
    std::vector<std::unique_ptr<Peer>> peers;
    for (int i = 0; i < 3; ++i) peers.push_back(std::make_unique<Peer>(server.Port()));
    std::uint32_t id = 0;
    for (std::size_t slow = 0; slow < peers.size(); ++slow) {
        for (auto& peer : peers) {
            ASSERT_TRUE(send_bytes(peer->fd, get_config_request(++id)));
            ASSERT_TRUE(recv_message(peer->fd));
        }
        servant.HoldUpNextCall();
        ASSERT_TRUE(send_bytes(peers[slow]->fd, get_config_request(++id)));
        ASSERT_TRUE(servant.WaitUntilHeldUp());
        for (std::size_t other = 0; other < peers.size(); ++other) {
            if (other == slow) continue;
            ASSERT_TRUE(send_bytes(peers[other]->fd, get_config_request(++id)));
            EXPECT_TRUE(recv_message(peers[other]->fd, 1000)) << "held up behind " << slow << ": " << other;
        }
        servant.LetGo();
        EXPECT_TRUE(recv_message(peers[slow]->fd)) << slow;
    }
}

Bytes locate_request(std::uint32_t id, const Bytes& key) {
    PelaroBuffer b;
    b.BeginMessage(GIOP_LocateRequest);
    b.WriteULong(id);
    b.WriteOctetSeq(key);
    return message_bytes(b);
}

TEST(BrokerServer, LocateRequestsTellWhereAnObjectIs) {
    LiveServer server;
    Peer peer(server.Port());
    const std::string name_service = "NameService";
    const std::pair<Bytes, std::uint32_t> cases[] = {
        {Bytes(name_service.begin(), name_service.end()), 0},   // no naming context here
        {kSlot1, 1},                                            // served here
        {pelaro::slot_key(9), 0},
        {Bytes{}, 0},
    };
    std::uint32_t id = 40;
    for (const auto& [key, status] : cases) {
        ASSERT_TRUE(send_bytes(peer.fd, locate_request(++id, key)));
        const auto reply = recv_message(peer.fd);
        ASSERT_TRUE(reply);
        PelaroBuffer expected;
        expected.BeginMessage(GIOP_LocateReply);
        expected.WriteULong(id);
        expected.WriteULong(status);
        EXPECT_EQ(*reply, message_bytes(expected));
    }
}

TEST(BrokerServer, NamingContextInSlotZeroIsForwardedTo) {
    LiveServer server;
    ModalTestServant naming;
    PelaroEnv env;
    const PelaroObjectRef ref = server.m_adapter.ActivateObject(&naming, kNamingContextId, env);
    ASSERT_EQ(pelaro::key_slot(ref.m_key), 0);
    Peer peer(server.Port());
    ASSERT_TRUE(send_bytes(peer.fd, locate_request(3, hex_bytes("4e616d6553657276696365"))));
    const auto reply = recv_message(peer.fd);
    ASSERT_TRUE(reply);
    PelaroBuffer expected;
    expected.BeginMessage(GIOP_LocateReply);
    expected.WriteULong(3);
    expected.WriteULong(2);
    ref.Write(expected);
    EXPECT_EQ(*reply, message_bytes(expected));
    server.m_adapter.DeactivateObject(&naming);
}

std::string hex_text(const Bytes& bytes) {
    std::string text;
    char two[4];
    for (std::uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02x", b);
        text += two;
    }
    return text;
}

// A LocateRequest whose id was read but whose key cannot be: the caller is
// told by a system exception under that id, and the connection stays.
TEST(BrokerServer, ALocateRequestWithAnUnreadableKeyGetsMarshalUnderItsId) {
    LiveServer server;
    Peer peer(server.Port());
    // Request id 1, then a key announced as 9 octets with none behind it.
    ASSERT_TRUE(send_bytes(peer.fd, hex_bytes("47494f50 01000103 08000000 01000000 09000000")));
    const auto reply = recv_message(peer.fd);
    ASSERT_TRUE(reply);
    PelaroBuffer expected;
    expected.BeginMessage(GIOP_Reply);
    expected.WriteULong(0);                                   // no service contexts
    expected.WriteULong(1);                                   // the request id
    expected.WriteULong(2);                                   // SYSTEM_EXCEPTION
    expected.WriteString("IDL:omg.org/CORBA/MARSHAL:1.0");
    expected.WriteULong(static_cast<std::uint32_t>(-2815));
    expected.WriteULong(1);                                   // COMPLETED_NO
    EXPECT_EQ(hex_text(*reply), hex_text(message_bytes(expected)));
    ASSERT_TRUE(send_bytes(peer.fd, get_config_request(2)));
    const auto next = recv_message(peer.fd);
    ASSERT_TRUE(next);
    EXPECT_EQ((*next)[7], GIOP_Reply);
}

// The server asks who may connect before it serves anyone: a refused peer
// is closed unserved, and the question names the peer's address.
TEST(BrokerServer, APeerTheFilterRefusesIsClosedUnserved) {
    for (const bool accepted : {false, true}) {
        PelaroServerSettings settings;
        std::vector<std::string> asked;
        std::mutex asked_lock;
        settings.m_acceptPeer = [&](const std::string& peer) {
            std::lock_guard<std::mutex> lock(asked_lock);
            asked.push_back(peer);
            return accepted;
        };
        LiveServer server(1, settings);
        Peer peer(server.Port());
        if (accepted) {
            ASSERT_TRUE(send_bytes(peer.fd, get_config_request(1)));
            EXPECT_TRUE(recv_message(peer.fd));
        } else {
            EXPECT_TRUE(peer_closed(peer.fd));
        }
        server.Stop();
        EXPECT_EQ(asked, std::vector<std::string>{"127.0.0.1"}) << accepted;
    }
}

// Messages the server does not take: what it answers, and that it closes.
struct Refusal { const char* what; const char* hex; bool message_error; };
class BrokerRefusals : public ::testing::TestWithParam<Refusal> {};
TEST_P(BrokerRefusals, CloseTheConnection) {
    LiveServer server;
    Peer peer(server.Port());
    ASSERT_TRUE(send_bytes(peer.fd, hex_bytes(GetParam().hex)));
    if (GetParam().message_error) {
        const auto reply = recv_message(peer.fd);
        ASSERT_TRUE(reply) << GetParam().what;
        EXPECT_EQ(*reply, hex_bytes("47494f50 01000106 00000000")) << GetParam().what;
    }
    EXPECT_TRUE(peer_closed(peer.fd)) << GetParam().what;
    // The server goes on serving others.
    Peer other(server.Port());
    ASSERT_TRUE(send_bytes(other.fd, get_config_request(1)));
    EXPECT_TRUE(recv_message(other.fd)) << GetParam().what;
}
INSTANTIATE_TEST_SUITE_P(Messages, BrokerRefusals, ::testing::Values(
    Refusal{"GIOP 1.1", "47494f50 01010100 00000000", false},
    Refusal{"bad magic", "47494f58 01000100 00000000", false},
    Refusal{"CloseConnection", "47494f50 01000105 00000000", true},
    Refusal{"a Reply", "47494f50 01000101 08000000 00000000 01000000", true},
    Refusal{"LocateReply", "47494f50 01000104 08000000 01000000 00000000", true},
    Refusal{"type 9", "47494f50 01000109 00000000", true},
    Refusal{"MessageError", "47494f50 01000106 00000000", false},
    Refusal{"announced 3 MiB", "47494f50 01000100 00003000", true}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return "Case" + std::to_string(info.index); });

TEST(BrokerServer, CancelRequestIsReadAndIgnored) {
    LiveServer server;
    Peer peer(server.Port());
    ASSERT_TRUE(send_bytes(peer.fd, hex_bytes("47494f50 01000102 04000000 05000000")));
    ASSERT_TRUE(send_bytes(peer.fd, get_config_request(6)));
    const auto reply = recv_message(peer.fd);
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)[7], GIOP_Reply);
}

// How long a fresh client waits for the answer to one request.
std::chrono::milliseconds served_within(int port) {
    Peer client(port);
    const auto start = std::chrono::steady_clock::now();
    if (!send_bytes(client.fd, get_config_request(1)) || !recv_message(client.fd, 5000)) {
        return std::chrono::milliseconds::max();
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

long resident_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

// Bytes the program has taken from the heap and not freed. What the
// allocator keeps for later (the free top of each thread's arena, which
// malloc_trim does not hand back) counts in the resident set, not here.
long heap_in_use_kib() {
    const struct mallinfo2 heap = ::mallinfo2();
    return static_cast<long>((heap.uordblks + heap.hblkhd) / 1024);
}

// Senders that start a message and never finish it, each on its own
// connection: the bytes are taken by the loop, so not one worker waits.
struct SlowAttack { const char* what; int connections; const char* hex; };
class BrokerSlowSenders : public ::testing::TestWithParam<SlowAttack> {};
TEST_P(BrokerSlowSenders, HoldNoWorkerAndCostNoMemoryTheyDoNotSend) {
    const SlowAttack& attack = GetParam();
    LiveServer server(1);   // one worker, the default 10 s message deadline
    const long resident_before = resident_kib();
    std::vector<std::unique_ptr<Peer>> attackers;
    for (int i = 0; i < attack.connections; ++i) {
        attackers.push_back(std::make_unique<Peer>(server.Port()));
        ASSERT_TRUE(send_bytes(attackers.back()->fd, hex_bytes(attack.hex))) << attack.what;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_LT(served_within(server.Port()), std::chrono::seconds(1)) << attack.what;
    EXPECT_LT(resident_kib() - resident_before, 16 * 1024) << attack.what;
    EXPECT_GE(server.m_adapter.Server().ConnectionCount(), attack.connections) << attack.what;
}
INSTANTIATE_TEST_SUITE_P(Attacks, BrokerSlowSenders, ::testing::Values(
    SlowAttack{"3 partial headers", 3, "47494f50 0100"},
    SlowAttack{"100 partial bodies", 100, "47494f50 01000100 10000000 00000000"},
    SlowAttack{"40 headers announcing 2 MiB", 40, "47494f50 01000100 00002000 00000000 01000000"}),
    [](const ::testing::TestParamInfo<SlowAttack>& info) { return "Case" + std::to_string(info.index); });

// The address sanitizer's allocator keeps freed blocks in quarantine, so the
// resident set says nothing about what the server gave back there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kHeapGivesBack = false;
#else
constexpr bool kHeapGivesBack = true;
#endif

// Many connections that each start a big message and stall: together they
// hold no more than the budget (the largest idle ones give way), good
// clients are still served, and what they held goes back to the heap.
TEST(BrokerServer, PartialMessagesStayWithinTheBudgetAndTheirMemoryIsGivenBack) {
    constexpr std::size_t kBudget = 4u * 1024u * 1024u;
    constexpr std::size_t kSent = 512u * 1024u;   // of the 2 MiB each announces
    constexpr int kAttackers = 48;                // 24 MiB and more without a bound
    PelaroServerSettings settings;
    settings.m_nPartialBudget = kBudget;
    LiveServer server(3, settings);
    Bytes partial = hex_bytes("47494f50 01000100 00002000");
    partial.resize(kGiopHeaderSize + kSent);
    const long resident_before = resident_kib();
    const long heap_before = heap_in_use_kib();
    std::vector<std::unique_ptr<Peer>> attackers;
    for (int i = 0; i < kAttackers; ++i) {
        attackers.push_back(std::make_unique<Peer>(server.Port()));
        // Fails for one closed while it sends: that is the bound at work.
        (void)send_bytes(attackers.back()->fd, partial);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_LT(served_within(server.Port()), std::chrono::seconds(1));
    EXPECT_LE(server.m_adapter.Server().PartialPeak(), kBudget);
    if (kHeapGivesBack) {
        EXPECT_LT(resident_kib() - resident_before, 12 * 1024);
    }
    int closed = 0;
    for (const auto& a : attackers) {
        pollfd p{a->fd, POLLIN, 0};   // closed, or refused with MessageError
        closed += ::poll(&p, 1, 50) == 1 ? 1 : 0;
    }
    EXPECT_GE(closed, kAttackers / 2) << "the largest idle partial messages gave way";
    attackers.clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(server.m_adapter.Server().PartialBytes(), 0u);
    if (kHeapGivesBack) {
        // Every byte they held is freed. The resident set is not the measure
        // here: the workers' arenas keep up to their trim threshold at the top.
        EXPECT_LT(heap_in_use_kib() - heap_before, 256) << "the partial messages' memory is given back";
    }
}

TEST(BrokerServer, ASlowSenderIsClosedAtItsMessageDeadline) {
    PelaroServerSettings settings;
    settings.m_read.m_nMessageDeadlineMs = 300;
    LiveServer server(1, settings);
    Peer stalled(server.Port());
    ASSERT_TRUE(send_bytes(stalled.fd, hex_bytes("47494f50 0100")));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(peer_closed(stalled.fd));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
    // The count drops just after the socket is closed.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (server.m_adapter.Server().ConnectionCount() != 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(server.m_adapter.Server().ConnectionCount(), 0);
}

const Bytes kCloseConnection = hex_bytes("47494f50 01000105 00000000");

TEST(BrokerServer, AnIdleConnectionIsClosedAfterTheIdleTimeOutWithCloseConnection) {
    PelaroServerSettings settings;
    settings.m_nIdleTimeoutMs = 300;
    LiveServer server(3, settings);
    Peer idle(server.Port());
    Peer busy(server.Port());
    for (int i = 0; i < 5; ++i) {   // busy keeps talking past the idle time-out
        ASSERT_TRUE(send_bytes(busy.fd, get_config_request(static_cast<std::uint32_t>(i))));
        ASSERT_TRUE(recv_message(busy.fd));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(recv_message(idle.fd), kCloseConnection);
    EXPECT_TRUE(peer_closed(idle.fd));
    ASSERT_TRUE(send_bytes(busy.fd, get_config_request(9)));
    EXPECT_TRUE(recv_message(busy.fd));
}

// With a cap reached, a new client is served and the longest-idle
// connection gives way: a lock-out by idle connections cannot last.
TEST(BrokerServer, AtAConnectionCapTheLongestIdleConnectionGivesWay) {
    for (const bool per_peer : {true, false}) {
        PelaroServerSettings settings;
        (per_peer ? settings.m_nMaxConnectionsPerPeer : settings.m_nMaxConnections) = 2;
        LiveServer server(3, settings);
        Peer a(server.Port()), b(server.Port());
        ASSERT_TRUE(send_bytes(a.fd, get_config_request(1)));
        ASSERT_TRUE(recv_message(a.fd));
        // Quiet long enough for its worker to have let it go: idle.
        std::this_thread::sleep_for(std::chrono::milliseconds(5 * PelaroWorker::kQuietMs));
        ASSERT_TRUE(send_bytes(b.fd, get_config_request(2)));
        ASSERT_TRUE(recv_message(b.fd));
        EXPECT_LT(served_within(server.Port()), std::chrono::seconds(1)) << per_peer;
        EXPECT_EQ(recv_message(a.fd), kCloseConnection) << per_peer;
        EXPECT_TRUE(peer_closed(a.fd)) << per_peer;
        EXPECT_LE(server.m_adapter.Server().ConnectionCount(), 2) << per_peer;
    }
}

// A flood above the cap never costs a client its request in flight: idle
// connections give way first, then strangers' partial messages; with
// nothing else that may go, the newcomer is refused.
TEST(BrokerServer, AFloodAboveTheCapLeavesARequestInFlightAlone) {
    const Bytes request = get_config_request(5);
    const Bytes head(request.begin(), request.begin() + 20);
    const Bytes rest(request.begin() + 20, request.end());
    // A client: one call answered, and the first bytes of the next.
    auto start_second_call = [&](const Peer& client) {
        return send_bytes(client.fd, get_config_request(4)) && recv_message(client.fd) &&
               send_bytes(client.fd, head);
    };
    auto finish_call = [&](const Peer& client) {
        if (!send_bytes(client.fd, rest)) return false;
        const auto reply = recv_message(client.fd);
        return reply && parse_reply_id(*reply) == 5u;
    };
    {
        PelaroServerSettings settings;
        settings.m_nMaxConnectionsPerPeer = 4;
        LiveServer server(3, settings);
        Peer established(server.Port());
        ASSERT_TRUE(start_second_call(established));
        std::vector<std::unique_ptr<Peer>> flood;
        for (int i = 0; i < 10; ++i) flood.push_back(std::make_unique<Peer>(server.Port()));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_TRUE(finish_call(established)) << "the request in flight was cut by the flood";
        EXPECT_LE(server.m_adapter.Server().ConnectionCount(), 4);
    }
    {
        PelaroServerSettings settings;
        settings.m_nMaxConnectionsPerPeer = 2;
        LiveServer server(3, settings);
        Peer client(server.Port()), stranger(server.Port());
        ASSERT_TRUE(start_second_call(client));
        ASSERT_TRUE(send_bytes(stranger.fd, head));   // never a whole message
        // Quiet long enough for the workers to have let both go.
        std::this_thread::sleep_for(std::chrono::milliseconds(10 * PelaroWorker::kQuietMs));
        EXPECT_LT(served_within(server.Port()), std::chrono::seconds(1)) << "the stranger gave way";
        EXPECT_TRUE(peer_closed(stranger.fd));
        EXPECT_TRUE(finish_call(client));
    }
    {
        PelaroServerSettings settings;
        settings.m_nMaxConnectionsPerPeer = 2;
        LiveServer server(3, settings);
        Peer a(server.Port()), b(server.Port());
        ASSERT_TRUE(start_second_call(a));
        ASSERT_TRUE(start_second_call(b));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Peer newcomer(server.Port());
        EXPECT_TRUE(peer_closed(newcomer.fd)) << "nothing may give way: the newcomer is refused";
        EXPECT_TRUE(finish_call(a));
        EXPECT_TRUE(finish_call(b));
    }
}

// At a cap, a connection that has never sent a whole message gives way
// before one that has been a client, however long that client has been idle
// and whether the stranger sent nothing or the start of a message.
TEST(BrokerServer, AtACapAStrangerGivesWayBeforeAnIdleClient) {
    const Bytes request = get_config_request(3);
    struct Case {
        const char* what;
        Bytes stranger_sends;
        bool per_peer;
    };
    const Case cases[] = {
        {"a stranger that sent nothing", {}, false},
        {"a stranger that sent nothing, per peer", {}, true},
        {"a stranger's partial header", Bytes(request.begin(), request.begin() + 5), false},
        {"a stranger's partial body, per peer", Bytes(request.begin(), request.begin() + 20), true},
    };
    for (const Case& c : cases) {
        PelaroServerSettings settings;
        (c.per_peer ? settings.m_nMaxConnectionsPerPeer : settings.m_nMaxConnections) = 2;
        LiveServer server(3, settings);
        Peer client(server.Port());
        ASSERT_TRUE(send_bytes(client.fd, get_config_request(1)));
        ASSERT_TRUE(recv_message(client.fd));
        // The client is the longest idle: the stranger comes after its call.
        std::this_thread::sleep_for(std::chrono::milliseconds(5 * PelaroWorker::kQuietMs));
        Peer stranger(server.Port());
        if (!c.stranger_sends.empty()) {
            ASSERT_TRUE(send_bytes(stranger.fd, c.stranger_sends));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5 * PelaroWorker::kQuietMs));
        EXPECT_LT(served_within(server.Port()), std::chrono::seconds(1)) << c.what;
        // Between messages it is told to connect again, as an idle client would be.
        if (c.stranger_sends.empty()) {
            EXPECT_EQ(recv_message(stranger.fd), kCloseConnection) << c.what;
        }
        EXPECT_TRUE(peer_closed(stranger.fd)) << c.what;
        ASSERT_TRUE(send_bytes(client.fd, get_config_request(2))) << c.what;
        const auto reply = recv_message(client.fd);
        ASSERT_TRUE(reply) << c.what;
        EXPECT_EQ(parse_reply_id(*reply), 2u) << c.what << ": the client was sent CloseConnection";
    }
}

// The loop may close a connection to make room for a newcomer in the moment
// after a worker has handed it back to be closed: the hand-back is read while
// the connection still exists (the address sanitizer ends the test on a read
// of freed memory), and the server goes on serving. The loop is held in the
// newcomer's accept, between its arrival and the making of room, while the
// only worker refuses the leaving connection's message and hands it back.
TEST(BrokerServer, AConnectionClosedForANewcomerWhileBeingHandedBackIsNotReadFreed) {
    HeldUpServant servant;
    std::atomic<bool> hold_next_accept{false};
    std::atomic<bool> refused{false};
    std::function<void()> while_accepting;
    PelaroServerSettings settings;
    settings.m_nMaxConnections = 2;
    settings.m_acceptPeer = [&](const std::string&) {
        if (hold_next_accept.exchange(false)) while_accepting();
        return true;
    };
    LiveServer server(1, settings, &servant);
    Peer busy(server.Port()), leaving(server.Port());
    servant.HoldUpNextCall();
    ASSERT_TRUE(send_bytes(busy.fd, get_config_request(1)));
    ASSERT_TRUE(servant.WaitUntilHeldUp());
    // Queued behind the held-up call: a message the worker refuses.
    ASSERT_TRUE(send_bytes(leaving.fd, hex_bytes("47494f50 01000109 00000000")));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    while_accepting = [&] {
        servant.LetGo();
        refused = recv_message(leaving.fd).has_value();
        // The worker hands the connection back right after its refusal.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    };
    hold_next_accept = true;
    Peer newcomer(server.Port());
    ASSERT_TRUE(send_bytes(newcomer.fd, get_config_request(2)));
    EXPECT_TRUE(recv_message(newcomer.fd)) << "the newcomer is served";
    EXPECT_TRUE(refused);
    EXPECT_TRUE(peer_closed(leaving.fd));
    EXPECT_TRUE(recv_message(busy.fd)) << "the held-up call is answered";
    EXPECT_LT(served_within(server.Port()), std::chrono::seconds(1));
    server.Stop();
    EXPECT_EQ(server.m_nLoopResult, 1);
}

TEST(BrokerServer, ShutdownIsNotHeldUpByAStalledPeer) {
    auto server = std::make_unique<LiveServer>(1);   // default 10 s message deadline
    Peer stalled(server->Port());
    ASSERT_TRUE(send_bytes(stalled.fd, hex_bytes("47494f50 01000100 00000010 0000")));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto start = std::chrono::steady_clock::now();
    server->Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(server->m_nLoopResult, 1);
}

int threads_named(const std::string& name) {
    int count = 0;
    DIR* dir = ::opendir("/proc/self/task");
    while (dirent* e = ::readdir(dir)) {
        std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
        std::string text;
        if (std::getline(comm, text) && text == name) ++count;
    }
    ::closedir(dir);
    return count;
}

TEST(BrokerServer, StartsItsWorkerThreadsNamedTorb) {
    {
        LiveServer server(0);
        EXPECT_EQ(server.m_adapter.Server().WorkerCount(), 3);
        EXPECT_EQ(threads_named("tORB"), 3);
    }
    EXPECT_EQ(threads_named("tORB"), 0);
}

// ---- request queue ---------------------------------------------------------

// What an eventfd has been written since it was last read.
std::uint64_t written(int fd) {
    std::uint64_t count = 0;
    return ::read(fd, &count, sizeof count) == sizeof count ? count : 0;
}

// Each entry put is one wake-up for the workers, and an entry taken while
// others wait passes one on, so none waits without a wake-up of its own;
// entries leave in the order they came.
TEST(RequestQueue, EveryWaitingEntryHasAWakeUpAndTheyLeaveInOrder) {
    pelaro::RequestQueue queue;
    PelaroConnection a(-1, std::string(), false);
    PelaroConnection b(-1, std::string(), false);
    const int wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    ASSERT_GE(wake, 0);
    queue.SetWakeFd(wake);

    EXPECT_EQ(queue.TryTake(), nullptr);
    EXPECT_EQ(written(wake), 0u);
    EXPECT_TRUE(queue.PutAll({&a, &b}));
    EXPECT_EQ(written(wake), 2u) << "one wake-up per entry";
    EXPECT_EQ(queue.TryTake(), &a);
    EXPECT_EQ(written(wake), 1u) << "b still waits: a wake-up is passed on";
    EXPECT_EQ(queue.TryTake(), &b);
    EXPECT_EQ(written(wake), 0u) << "none waits: none passed on";
    EXPECT_EQ(queue.TryTake(), nullptr);

    EXPECT_TRUE(queue.Put(&a));
    queue.Stop();
    EXPECT_FALSE(queue.Put(&b));
    EXPECT_EQ(queue.TryTake(), nullptr);
    ::close(wake);
}

// ---- command line ---------------------------------------------------------

struct OptionCase {
    std::vector<const char*> words;
    const char* port_env;        // PELARO_PORTNUM before (nullptr: unset)
    bool ok;
    std::uint32_t minor;
    int port;
    unsigned workers;
    const char* host;
};
class AdapterOptions : public ::testing::TestWithParam<OptionCase> {};
TEST_P(AdapterOptions, AreReadFromTheWordsAndTheEnvironment) {
    const OptionCase& c = GetParam();
    if (c.port_env) ::setenv("PELARO_PORTNUM", c.port_env, 1); else ::unsetenv("PELARO_PORTNUM");
    std::vector<char*> argv = {const_cast<char*>("gstatesvc")};
    for (const char* w : c.words) argv.push_back(const_cast<char*>(w));
    pelaro::AdapterOptions options;
    PelaroEnv env;
    ASSERT_EQ(pelaro::parse_adapter_options(static_cast<int>(argv.size()), argv.data(), options, env), c.ok);
    if (!c.ok) {
        EXPECT_TRUE(env.Holds(PelaroSystemKind::BAD_PARAM, c.minor, COMPLETED_NO));
    } else {
        EXPECT_EQ(options.m_nPort, c.port);
        EXPECT_EQ(options.m_nWorkers, c.workers);
        EXPECT_EQ(options.m_sHost, c.host);
    }
    ::unsetenv("PELARO_PORTNUM");
}
INSTANTIATE_TEST_SUITE_P(Words, AdapterOptions, ::testing::Values(
    OptionCase{{}, nullptr, true, 0, 683, 0, ""},
    OptionCase{{"-t", "0"}, nullptr, true, 0, 683, 0, ""},
    OptionCase{{"-t5", "-A", "10.0.0.2"}, nullptr, true, 0, 683, 5, "10.0.0.2"},
    OptionCase{{"Anc-host", "t", "2"}, nullptr, true, 0, 683, 2, "nc-host"},
    OptionCase{{"-t", "2x"}, nullptr, false, pelaro::kMinorWorkerCountText, 0, 0, ""},
    OptionCase{{"-P", "700"}, nullptr, true, 0, 700, 0, ""},
    OptionCase{{"-P700.9"}, "900", true, 0, 700, 0, ""},
    OptionCase{{}, "1234", true, 0, 1234, 0, ""},
    OptionCase{{}, "70000", false, pelaro::kMinorPortRange, 0, 0, ""},
    OptionCase{{}, "0", false, pelaro::kMinorPortRange, 0, 0, ""},
    OptionCase{{"PROCESS"}, nullptr, false, pelaro::kMinorPortRange, 0, 0, ""},
    OptionCase{{"-x", "-t"}, nullptr, true, 0, 683, 0, ""}),
    [](const ::testing::TestParamInfo<OptionCase>& info) { return "Case" + std::to_string(info.index); });

TEST(AdapterOptionsEffect, PortOptionIsPutIntoTheEnvironmentAndListenedOn) {
    int port = 0;
    const int probe = listen_loopback(port);
    ::close(probe);
    const std::string port_text = std::to_string(port);
    char* argv[] = {const_cast<char*>("gstatesvc"), const_cast<char*>("-P"), const_cast<char*>(port_text.c_str()),
                    const_cast<char*>("-A127.0.0.1")};
    PelaroServer::Defaults().m_sListenAddress = "127.0.0.1";
    PelaroEnv env;
    PelaroOrb* orb = PelaroOrb::Init(4, argv, "Pelaro", env);
    ASSERT_NE(orb, nullptr);
    std::unique_ptr<PelaroAdapter> adapter(orb->InitAdapter(4, argv, "Pelaro", env));
    ASSERT_NE(adapter, nullptr) << (env.HasException() ? env.Exception()->RepositoryId() : "");
    EXPECT_EQ(PelaroAdapter::Instance(), adapter.get());
    EXPECT_STREQ(std::getenv("PELARO_PORTNUM"), port_text.c_str());
    EXPECT_EQ(adapter->Server().Port(), port);
    EXPECT_EQ(adapter->Server().Host(), "127.0.0.1");
    EXPECT_EQ(threads_named("tORB"), 3);
    Peer peer(port);
    EXPECT_GE(peer.fd, 0);
    ::unsetenv("PELARO_PORTNUM");
}

}  // namespace
