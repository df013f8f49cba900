// The client half against scripted raw peers: the request it writes, how it
// waits, probes, follows forwards and closes, and what it does on time-outs.
#include "gstatesvc/orb/pelaro_client.h"
#include "gstatesvc/orb/pelaro_env.h"
#include "gstatesvc/tests/giop_wire.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <sys/syscall.h>
#include <thread>

using namespace gstatetest;
using namespace std::chrono_literals;

namespace {

// A peer on a free loopback port that runs a script on its own thread.
class ScriptedPeer {
public:
    // Listening starts here rather than in Run, so the port is known at once and a client can
    // connect before the script's thread accepts.
    ScriptedPeer() { m_nListener = listen_loopback(m_nPort); }
    ~ScriptedPeer() {
        // The script may still be using the sockets, so its thread has to end before they are
        // closed.
        if (m_thread.joinable()) m_thread.join();
        for (int fd : m_accepted) ::close(fd);
        ::close(m_nListener);
    }
    // Only one script may run at a time: assigning to a thread that is still joinable ends the
    // program.
    void Run(std::function<void(ScriptedPeer&)> script) {
        m_thread = std::thread([this, script] { script(*this); });
    }
    // Returns a negative value when nobody connects in time. Accepted sockets stay open until the
    // destructor, so a script that has finished does not look to the client like a closed
    // connection.
    int Accept(int timeout_ms = 3000) {
        const int fd = accept_within(m_nListener, timeout_ms);
        if (fd >= 0) m_accepted.push_back(fd);
        return fd;
    }
    // A test calls this before it reads m_accepted or anything the script wrote, because the join
    // is what makes those writes visible. The check lets the destructor run afterwards without a
    // second join.
    void Join() { if (m_thread.joinable()) m_thread.join(); }
    PelaroObjectRef Ref() const { return PelaroObjectRef("IDL:ncModal:1.0", "127.0.0.1", static_cast<std::uint16_t>(m_nPort), pelaro::slot_key(1)); }

    int m_nPort = 0;
    int m_nListener = -1;
    std::vector<int> m_accepted;
    std::thread m_thread;
};

// Builds a normal reply, status 0, whose body holds the return value, the granted count and the
// area size, in the order get_config reads them.
Bytes config_reply(std::uint32_t id, std::int32_t granted) {
    return reply_bytes(id, 0, [&](PelaroBuffer& b) { b.WriteLong(0); b.WriteLong(granted); b.WriteLong(4096); });
}

// What a stub does for modalGetConfig: send, follow forwards, read the result.
int get_config(PelaroObjectRef& ref, PelaroEnv& env, std::int32_t& granted) {
    for (;;) {
        // A new request is built on every round, because a forward has changed ref and the
        // arguments must be written again for the new target.
        PelaroRequest request(ref, "modalGetConfig", true);
        PelaroBuffer* args = request.Begin(env);
        // A null buffer means the call failed before anything was sent; the reason is already in
        // env.
        if (args == nullptr) return -1;
        args->WriteLong(7);
        args->WriteLong(0);
        args->WriteShort(3);
        const int result = PelaroClient::Invoke(request, env);
        // This loop has no limit of its own and relies on the client to stop an endless chain with
        // an exception.
        if (result == kInvokeForward) continue;
        if (result == kInvokeNoException) {
            std::int32_t r = 0, area = 0;
            request.Reply().ReadLong(r);
            request.Reply().ReadLong(granted);
            request.Reply().ReadLong(area);
        }
        return result;
    }
}

// Far beyond any reply time-out of these tests: a wait this long means the client never gave up.
constexpr auto kNoTimeOutWithin = 10s;

class BrokerClient : public ::testing::Test {
protected:
    // The client keeps connections between calls, so they are dropped here to keep one test's
    // connections out of the next.
    void TearDown() override { PelaroClient::CloseAll(); }
    // The client uses the calling thread's id as its request id. The fixture is built on the
    // thread that runs the test body, so this is the id to expect.
    const std::uint32_t m_nThreadId = static_cast<std::uint32_t>(::syscall(SYS_gettid));
};

TEST_F(BrokerClient, WritesAGiop10RequestAndReadsTheReply) {
    ScriptedPeer peer;
    Bytes received;
    peer.Run([&](ScriptedPeer& p) {
        const int fd = p.Accept();
        if (auto m = recv_message(fd)) {
            received = *m;
            send_bytes(fd, config_reply(parse_request(*m).id, 7));
        }
    });
    PelaroObjectRef ref = peer.Ref();
    PelaroEnv env;
    std::int32_t granted = 0;
    EXPECT_EQ(get_config(ref, env, granted), kInvokeNoException);
    EXPECT_EQ(granted, 7);
    peer.Join();
    // The expected message is built separately and compared whole, so header fields, padding and
    // argument order all count, not just the decoded values.
    PelaroBuffer expected;
    begin_request(expected, m_nThreadId, true, pelaro::slot_key(1), "modalGetConfig");
    expected.WriteLong(7);
    expected.WriteLong(0);
    expected.WriteShort(3);
    EXPECT_EQ(received, message_bytes(expected));
}

TEST_F(BrokerClient, OnewayReturnsOnceSent) {
    ScriptedPeer peer;
    ParsedRequest got;
    peer.Run([&](ScriptedPeer& p) {
        const int fd = p.Accept();
        // No reply is sent. With a fresh environment a client that waited for one would hang, so
        // the return of Invoke shows that it did not wait.
        if (auto m = recv_message(fd)) got = parse_request(*m);
    });
    PelaroObjectRef ref = peer.Ref();
    PelaroEnv env;
    PelaroRequest request(ref, "modalAreaFree1", false);
    PelaroBuffer* args = request.Begin(env);
    ASSERT_NE(args, nullptr);
    args->WriteLong(3);
    // An empty id sequence is just its length, zero.
    args->WriteULong(0);
    EXPECT_EQ(PelaroClient::Invoke(request, env), kInvokeNoException);
    peer.Join();
    EXPECT_EQ(got.op, "modalAreaFree1");
    EXPECT_FALSE(got.response);
}

TEST_F(BrokerClient, ReplyForAnotherRequestIsRefused) {
    ScriptedPeer peer;
    std::optional<Bytes> answer;
    peer.Run([&](ScriptedPeer& p) {
        const int fd = p.Accept();
        if (auto m = recv_message(fd)) {
            // The id is one higher than the request's, so the reply cannot belong to the pending
            // call.
            send_bytes(fd, config_reply(parse_request(*m).id + 1, 7));
            answer = recv_message(fd);
        }
    });
    PelaroObjectRef ref = peer.Ref();
    PelaroEnv env;
    std::int32_t granted = 0;
    EXPECT_EQ(get_config(ref, env, granted), kInvokeSystemException);
    // Completion is YES because a reply did arrive, even though it could not be matched.
    EXPECT_TRUE(env.Holds(PelaroSystemKind::MARSHAL, pelaro::kMinorRequestId, COMPLETED_YES));
    peer.Join();
    ASSERT_TRUE(answer);
    // A bare GIOP 1.0 header with no body: message type 6, MessageError, which the client sends to
    // reject the reply.
    EXPECT_EQ(*answer, hex_bytes("47494f50 01000106 00000000"));
}

TEST_F(BrokerClient, FreshEnvironmentWaitsWithoutLimitAndSendsNoProbe) {
    ScriptedPeer peer;
    // Starts as true, so the test also fails if the script never receives the request.
    bool extra = true;
    peer.Run([&](ScriptedPeer& p) {
        const int fd = p.Accept();
        if (auto m = recv_message(fd)) {
            // The reply is held back for 700 ms of listening, which gives a probe time to show up.
            extra = recv_message(fd, 700).has_value();   // a probe would arrive here
            send_bytes(fd, config_reply(parse_request(*m).id, 9));
        }
    });
    PelaroObjectRef ref = peer.Ref();
    PelaroEnv env;
    std::int32_t granted = 0;
    EXPECT_EQ(get_config(ref, env, granted), kInvokeNoException);
    EXPECT_EQ(granted, 9);
    peer.Join();
    EXPECT_FALSE(extra);
}

TEST_F(BrokerClient, ProbesHaveTheirOwnIdsAndTheirRepliesAreDropped) {
    ScriptedPeer peer;
    std::vector<ParsedRequest> probes;
    peer.Run([&](ScriptedPeer& p) {
        const int fd = p.Accept();
        auto m = recv_message(fd);
        if (!m) return;
        const std::uint32_t id = parse_request(*m).id;
        // Collects whatever arrives during 450 ms, while the real call stays unanswered and the
        // client goes on probing.
        const auto until = std::chrono::steady_clock::now() + 450ms;
        while (std::chrono::steady_clock::now() < until) {
            if (auto probe = recv_message(fd, 100)) probes.push_back(parse_request(*probe));
        }
        for (const auto& probe : probes) {   // probe answers first, as a busy server may
            // Status 2 is a system exception; its body is the repository id, the minor code 0 and
            // the completion status 1, which is COMPLETED_NO.
            send_bytes(fd, reply_bytes(probe.id, 2, [](PelaroBuffer& b) {
                b.WriteString("IDL:omg.org/CORBA/BAD_OPERATION:1.0");
                b.WriteULong(0);
                b.WriteULong(1);
            }));
        }
        // Sent after all the probe answers, so the client has to read and drop each of those
        // before it finds its own reply.
        send_bytes(fd, config_reply(id, 11));
        if (auto again = recv_message(fd)) send_bytes(fd, config_reply(parse_request(*again).id, 12));
    });
    PelaroObjectRef ref = peer.Ref();
    PelaroEnv env;
    // Setting a limit is what turns probing on; with the default environment the client sends
    // none.
    env.m_nReplyTimeoutMs = 5000;
    std::int32_t granted = 0;
    EXPECT_EQ(get_config(ref, env, granted), kInvokeNoException);
    EXPECT_EQ(granted, 11);
    EXPECT_EQ(get_config(ref, env, granted), kInvokeNoException);   // same connection, nothing stale
    EXPECT_EQ(granted, 12);
    peer.Join();
    ASSERT_FALSE(probes.empty());
    for (const auto& probe : probes) {
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(probe.op.rfind("@@@", 0), 0u) << probe.op;
        // Real requests carry the thread id, so a probe with the same id could have its answer
        // taken for the real reply.
        EXPECT_NE(probe.id, m_nThreadId);
        EXPECT_TRUE(probe.response);
        EXPECT_EQ(probe.key, pelaro::slot_key(1));
    }
    EXPECT_EQ(peer.m_accepted.size(), 1u);
}

TEST_F(BrokerClient, ATimeOutRetiresTheConnectionSoALateReplyIsNeverTaken) {
    // The reply comes only once the client has given up on it, however slow
    // the machine: a reply sent after a fixed delay could beat a client that
    // was not scheduled in time, and be taken as it should be.
    std::promise<void> timedOut;
    std::promise<void> lateReplySent;
    ScriptedPeer peer;
    // The script is stored in a std::function, which must be copyable. A plain future can only be
    // moved, hence share().
    peer.Run([&, gaveUp = timedOut.get_future().share()](ScriptedPeer& p) {
        const int first = p.Accept();
        auto m = recv_message(first);
        if (!m) return;
        // Bounded, so that a client that never times out ends the test with a failure rather than a hang.
        gaveUp.wait_for(kNoTimeOutWithin);
        // The first request's id is used, and the same thread id will be used by the next call, so
        // a client that kept this connection would accept the reply and report 1.
        send_bytes(first, config_reply(parse_request(*m).id, 1));   // the late reply
        lateReplySent.set_value();
        // The next call comes on a new connection; connections that send
        // nothing are the client's reachability checks.
        for (int i = 0; i < 10; ++i) {
            // Each accepted connection gets a second to send something; one that stays silent is
            // passed over and the next is awaited.
            const int fd = p.Accept();
            if (fd < 0) return;
            if (auto n = recv_message(fd, 1000)) {
                send_bytes(fd, config_reply(parse_request(*n).id, 2));
                return;
            }
        }
    });
    PelaroObjectRef ref = peer.Ref();
    PelaroEnv env;
    env.m_nReplyTimeoutMs = 300;
    std::int32_t granted = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(get_config(ref, env, granted), kInvokeSystemException);
    // MAYBE, because the request went out and the client cannot know whether it was carried out.
    EXPECT_TRUE(env.Holds(PelaroSystemKind::COMM_FAILURE, pelaro::kMinorReplyTimeout, COMPLETED_MAYBE));
    // The limit lies between the 300 ms time-out and the script's 10 s wait, so a client that gave
    // up only when the script moved on would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    timedOut.set_value();
    env.Clear();
    // The late reply has been sent on the old connection before the next call starts.
    ASSERT_EQ(lateReplySent.get_future().wait_for(kNoTimeOutWithin), std::future_status::ready);
    // Must report 2, the value sent on the new connection; 1 would mean that the late reply was
    // taken.
    EXPECT_EQ(get_config(ref, env, granted), kInvokeNoException);
    EXPECT_EQ(granted, 2);
    peer.Join();
}

TEST_F(BrokerClient, FollowsALocationForwardWithTheSameArguments) {
    ScriptedPeer target;
    ScriptedPeer forwarder;
    ParsedRequest at_target;
    target.Run([&](ScriptedPeer& p) {
        const int fd = p.Accept();
        if (auto m = recv_message(fd)) {
            at_target = parse_request(*m);
            send_bytes(fd, config_reply(at_target.id, 5));
        }
    });
    // Key 42 differs from the forwarder's key 1, so the check at the target shows that the key was
    // replaced along with the port.
    const PelaroObjectRef moved("IDL:ncModal:1.0", "127.0.0.1", static_cast<std::uint16_t>(target.m_nPort),
                                pelaro::slot_key(42));
    forwarder.Run([&](ScriptedPeer& p) {
        const int fd = p.Accept();
        if (auto m = recv_message(fd)) {
            // Status 3 is LOCATION_FORWARD; its body is the new object reference.
            send_bytes(fd, reply_bytes(parse_request(*m).id, 3, [&](PelaroBuffer& b) { moved.Write(b); }));
        }
    });
    PelaroObjectRef ref = forwarder.Ref();
    PelaroEnv env;
    std::int32_t granted = 0;
    EXPECT_EQ(get_config(ref, env, granted), kInvokeNoException);
    EXPECT_EQ(granted, 5);
    target.Join();
    forwarder.Join();
    // The caller's own reference is rewritten, so later calls through it go straight to the
    // target.
    EXPECT_EQ(ref.m_nPort, target.m_nPort);
    EXPECT_EQ(at_target.key, pelaro::slot_key(42));
    EXPECT_EQ(at_target.longs, (std::vector<std::int32_t>{7, 0}));   // then the short
}

TEST_F(BrokerClient, EndlessForwardsAndClosesEndInTransient) {
    // Both ways of making a client retry are run: forwards on one open connection, and a close
    // that forces a new connection each time.
    for (const bool close : {false, true}) {
        ScriptedPeer peer;
        std::atomic<int> requests{0};
        peer.Run([&](ScriptedPeer& p) {
            // The rounds must outnumber the requests the client will make, or the count below
            // would measure the script's limit and not the client's.
            for (int i = 0; i < 12; ++i) {
                // After a close the client has to connect again, so each round waits for it. With
                // forwards the first connection is reused, so later rounds only poll and fall back
                // to the last accepted socket.
                const int fd = p.Accept(close ? 2000 : (i == 0 ? 2000 : 0));
                const int use = fd >= 0 ? fd : p.m_accepted.back();
                auto m = recv_message(use, 2000);
                if (!m) return;
                ++requests;
                if (close) {
                    // Message type 5 with no body is CloseConnection, which tells the client that
                    // its pending request was not processed and may be sent again.
                    send_bytes(use, hex_bytes("47494f50 01000105 00000000"));
                    ::shutdown(use, SHUT_RDWR);
                } else {
                    const PelaroObjectRef self = p.Ref();
                    send_bytes(use, reply_bytes(parse_request(*m).id, 3, [&](PelaroBuffer& b) { self.Write(b); }));
                }
            }
        });
        PelaroObjectRef ref = peer.Ref();
        PelaroEnv env;
        std::int32_t granted = 0;
        EXPECT_EQ(get_config(ref, env, granted), kInvokeSystemException) << close;
        EXPECT_TRUE(env.Holds(PelaroSystemKind::TRANSIENT, pelaro::kMinorTooManyForwards, COMPLETED_NO)) << close;
        // Closing the client's connections first lets the script's pending receive end, rather
        // than run to its 2 s limit before the join.
        PelaroClient::CloseAll();
        peer.Join();
        // The first attempt plus kMaxForwards retries.
        EXPECT_EQ(requests.load(), PelaroClient::kMaxForwards + 1) << close;
    }
}

TEST_F(BrokerClient, AConnectionTheServerClosedWhileIdleIsNotReused) {
    ScriptedPeer peer;
    peer.Run([&](ScriptedPeer& p) {
        const int first = p.Accept();
        if (auto m = recv_message(first)) send_bytes(first, config_reply(parse_request(*m).id, 1));
        send_bytes(first, hex_bytes("47494f50 01000105 00000000"));   // idle close
        ::shutdown(first, SHUT_RDWR);
        // The second request is answered only on a new connection; sent on the old one, it would
        // get no reply.
        const int second = p.Accept();
        if (auto m = recv_message(second)) send_bytes(second, config_reply(parse_request(*m).id, 2));
    });
    PelaroObjectRef ref = peer.Ref();
    PelaroEnv env;
    std::int32_t granted = 0;
    EXPECT_EQ(get_config(ref, env, granted), kInvokeNoException);
    // Gives the close time to reach the client, so that the connection is already ended when the
    // next call looks at it.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(get_config(ref, env, granted), kInvokeNoException);
    EXPECT_EQ(granted, 2);
    peer.Join();
}

TEST_F(BrokerClient, SendBufferComesFromTheEnvironment) {
    ScriptedPeer peer;
    // The set case runs first and the unset case second, so the default is checked after the
    // variable has been removed.
    for (const char* size : {"65536", static_cast<const char*>(nullptr)}) {
        if (size) ::setenv("ORB_CLIENT_SENDBUF_SIZE", size, 1); else ::unsetenv("ORB_CLIENT_SENDBUF_SIZE");
        PelaroEnv env;
        // No script runs here: the system completes the connection from the listener's queue
        // without an accept.
        const int fd = PelaroClient::OpenSocket("127.0.0.1", static_cast<std::uint16_t>(peer.m_nPort), env);
        ASSERT_GE(fd, 0);
        int value = 0;
        socklen_t len = sizeof value;
        ::getsockopt(fd, SOL_SOCKET, SO_SNDBUF, &value, &len);
        // Linux reports twice the size asked for.
        EXPECT_GE(value, size ? 65536 : 8192);
        // Only the requested size has an exact expected value; the default is checked against a
        // lower bound alone.
        if (size) {
            EXPECT_EQ(value, 2 * 65536);
        }
        ::close(fd);
    }
    ::unsetenv("ORB_CLIENT_SENDBUF_SIZE");
}

TEST_F(BrokerClient, NoPeerAtTheAddressIsTransient) {
    // Receives a free port from a listener that is closed at once, so nothing is listening there
    // when the client tries it.
    int port = 0;
    ::close(listen_loopback(port));
    PelaroObjectRef ref("IDL:ncModal:1.0", "127.0.0.1", static_cast<std::uint16_t>(port), pelaro::slot_key(1));
    PelaroEnv env;
    std::int32_t granted = 0;
    // The failure shows up in Begin, before any argument is written, so get_config returns its own
    // -1 and not a result of Invoke.
    EXPECT_EQ(get_config(ref, env, granted), -1);
    EXPECT_TRUE(env.Holds(PelaroSystemKind::TRANSIENT, pelaro::kMinorUnreachable, COMPLETED_NO));
    // Connect reports the failed attempt as 0.
    EXPECT_EQ(PelaroClient::Connect("127.0.0.1", static_cast<std::uint16_t>(port), 200), 0);
}

}  // namespace
