// Interoperability with an independent broker (omniORB), both directions.
#include "gstatesvc/orb/pelaro_adapter.h"
#include "gstatesvc/orb/pelaro_client.h"
#include "gstatesvc/orb/pelaro_env.h"
#include "gstatesvc/orb/pelaro_server.h"
#include "gstatesvc/testpeers/modal_test_servant.h"
#include "gstatesvc/testpeers/omni_peer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace gstatetest;
using namespace std::chrono_literals;

namespace {

// ---- omniORB calls our server ---------------------------------------------

class OurServer : public ::testing::Test {
protected:
    // The order matters. The server is opened first, with port 0, so that the reference made by
    // ActivateObject can name the real port. The event loop starts once the servant is active.
    // _unchecked_narrow takes the type on trust and sends nothing, so the first operation called
    // is the test's own.
    void SetUp() override {
        m_adapter.Server().m_settings.m_sListenAddress = "127.0.0.1";
        PelaroEnv env;
        ASSERT_EQ(m_adapter.Server().Open(0, "127.0.0.1", 3, env), 1);
        const PelaroObjectRef ref = m_adapter.ActivateObject(&m_servant, "IDL:ncModal:1.0", env);
        std::string text;
        ASSERT_TRUE(pelaro::object_to_string(ref, text, env));
        m_loop = std::thread([this] { PelaroEnv e; m_adapter.Server().RunEventLoop(e); });
        CORBA::Object_var obj = OmniPeer::Instance().Orb()->string_to_object(text.c_str());
        m_modal = ncModal::_unchecked_narrow(obj);
    }
    // Shutdown lets RunEventLoop return, and only then can the join finish. The thread must be
    // gone before the adapter and servant are destroyed, because it works on both. The joinable
    // check covers a SetUp that stopped at an assertion before the thread was started.
    void TearDown() override {
        m_modal = ncModal::_nil();
        PelaroEnv env;
        m_adapter.Server().Shutdown(env);
        if (m_loop.joinable()) m_loop.join();
    }
    PelaroAdapter m_adapter;
    ModalTestServant m_servant;
    std::thread m_loop;
    ncModal_var m_modal;
};

// The values show up sign and width errors: -2 must stay negative, 0xFFFFFFF0 must come out as
// 4294967280, and 0x20002, or 131074, does not fit in 16 bits.
ModalItemSeq two_items() {
    ModalItemSeq items;
    items.length(2);
    items[0] = ModalItem{1, -2, 0, 3, 10, 0xFFFFFFF0u};
    items[1] = ModalItem{0x20002, 5, 8, 2, 11, 12};
    return items;
}

// An omniORB sequence has to be given its length before its elements can be assigned.
OctetSeq octets(std::initializer_list<int> values) {
    OctetSeq s;
    s.length(static_cast<CORBA::ULong>(values.size()));
    CORBA::ULong i = 0;
    for (int v : values) s[i++] = static_cast<CORBA::Octet>(v);
    return s;
}

// Calls all eleven operations, with empty sequences and an empty label among the arguments. The
// servant's results follow from those arguments: 2 + 64 gives 66 and 513 + 100 gives 613.
TEST_F(OurServer, CarriesEveryOperationOfAnOmniOrbClient) {
    const std::string items = "[{1,-2,0,3,10,4294967280} {131074,5,8,2,11,12}]";
    EXPECT_EQ(m_modal->modalFirstRegist("M01", 2, 64, 3, two_items(), octets({1, 2, 3, 4, 5})), 66);
    EXPECT_EQ(m_modal->modalFirstRegist1(9, 513, 100, 4, two_items(), octets({})), 613);
    CORBA::Long granted = 0, area = 0;
    EXPECT_EQ(m_modal->modalGetConfig(1000, 0, 2, granted, area), 0);
    // 1000 were asked for and the servant grants 512. Smaller requests come back unchanged, which
    // the concurrency test below relies on.
    EXPECT_EQ(granted, 512);
    EXPECT_EQ(area, 4096);
    m_modal->modalNormalRegist("M01", two_items(), octets({7}));
    m_modal->modalNormalRegist1(4, ModalItemSeq(), octets({}));
    BulkItemSeq bulk;
    bulk.length(1);
    bulk[0] = BulkItem{3, -1};
    m_modal->modalBulkSend("M01", "lbl", bulk, octets({9, 8}));
    m_modal->modalBulkSend1(5, "", bulk, octets({}));
    BulkItem2Seq bulk2;
    bulk2.length(1);
    bulk2[0] = BulkItem2{2, 65535, 7, 16, 100, 40, 1, 2};
    m_modal->modalBulkSend2(6, "x", bulk2, octets({1}));
    ItemIdSeq ids;
    ids.length(2);
    ids[0] = 1;
    ids[1] = 511;
    m_modal->modalAreaFree("M01", ids);
    m_modal->modalAreaFree1(7, ids);
    EXPECT_EQ(m_modal->pcShutdown(0), 0);
    // A oneway call returns before the servant has run, so the log is waited for before it is
    // compared.
    ASSERT_TRUE(m_servant.m_log.WaitFor(11));
    EXPECT_EQ(m_servant.m_log.Lines(), (std::vector<std::string>{
        "modalFirstRegist(\"M01\",2,64,3," + items + ",<1 2 3 4 5>)",
        "modalFirstRegist1(9,513,100,4," + items + ",<>)",
        "modalGetConfig(1000,0,2)",
        "modalNormalRegist(\"M01\"," + items + ",<7>)",
        "modalNormalRegist1(4,[],<>)",
        "modalBulkSend(\"M01\",\"lbl\",[{3,-1}],<9 8>)",
        "modalBulkSend1(5,\"\",[{3,-1}],<>)",
        "modalBulkSend2(6,\"x\",[{2,65535,7,16,100,40,1,2}],<1>)",
        "modalAreaFree(\"M01\",[{1} {511}])",
        "modalAreaFree1(7,[{1} {511}])",
        "pcShutdown(0)"}));
}

// Covers three ways a call can fail: an exception declared in the interface, a system exception
// raised by the servant, and a key that leads to no servant. Each ADD_FAILURE is reached only if
// the call wrongly returns.
TEST_F(OurServer, OmniOrbClientReceivesUserAndSystemExceptions) {
    try {
        m_modal->pcShutdown(kModeRefuse);
        ADD_FAILURE() << "no exception";
    } catch (const ncModalException& e) {
        EXPECT_EQ(e.code, 10u);
    }
    try {
        m_modal->pcShutdown(kModeSystemFailure);
        ADD_FAILURE() << "no exception";
    } catch (const CORBA::NO_PERMISSION& e) {
        EXPECT_EQ(e.minor(), 7u);
        EXPECT_EQ(e.completed(), CORBA::COMPLETED_NO);
    }
    // A reference to a slot that was never activated.
    PelaroEnv env;
    std::string text;
    // The host and port are the live server's and only the slot is wrong, so the refusal comes
    // from the object lookup and not from the connection.
    ASSERT_TRUE(pelaro::object_to_string(
        PelaroObjectRef("IDL:ncModal:1.0", "127.0.0.1", static_cast<std::uint16_t>(m_adapter.Server().Port()),
                        pelaro::slot_key(7)),
        text, env));
    CORBA::Object_var obj = OmniPeer::Instance().Orb()->string_to_object(text.c_str());
    ncModal_var missing = ncModal::_unchecked_narrow(obj);
    try {
        missing->pcShutdown(0);
        ADD_FAILURE() << "no exception";
    } catch (const CORBA::OBJECT_NOT_EXIST& e) {
        // omniORB locates an object before its first call; our LocateReply
        // says UNKNOWN_OBJECT and omniORB raises this with a minor of its own.
        EXPECT_EQ(e.completed(), CORBA::COMPLETED_NO);
    }
}

// Eight threads make 25 calls each, and each call asks for a different number: thread 2, call 3
// asks for 103. The servant echoes it, so a reply handed to the wrong caller shows up as a wrong
// grant. The largest number is 7 * 50 + 24 = 374, below the 512 at which the servant stops
// echoing.
TEST_F(OurServer, ConcurrentOmniOrbCallsShareOneConnection) {
    std::atomic<int> wrong{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 8; ++t) {
        callers.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                CORBA::Long granted = 0, area = 0;
                const CORBA::Long asked = t * 50 + i;
                try {
                    if (m_modal->modalGetConfig(asked, 0, 1, granted, area) != 0 || granted != asked) ++wrong;
                } catch (const CORBA::SystemException& e) {
                    ADD_FAILURE() << e._name() << " minor " << e.minor();
                    ++wrong;
                }
            }
        });
    }
    for (auto& c : callers) c.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(m_servant.m_log.Lines().size(), 200u);
    // Without this the test could pass with one connection per thread, where replies have no
    // chance to be mixed up.
    EXPECT_EQ(m_adapter.Server().ConnectionCount(), 1);
}

// ---- our client calls omniORB ---------------------------------------------

class OmniServer : public ::testing::Test {
protected:
    void SetUp() override {
        m_servant = new OmniModalServant;
        m_sIor = OmniPeer::Instance().Serve(m_servant);
        PelaroEnv env;
        ASSERT_TRUE(pelaro::string_to_object(m_sIor, m_ref, env));
    }
    // PelaroClient keeps its connections outside the fixture, so they are closed here and do not
    // carry over into the next test.
    void TearDown() override { PelaroClient::CloseAll(); }

    // Makes one call by hand, the way a stub does, and returns the invoke code, or -1 if the
    // request could not be begun. ref is not const because a forward replaces its target. On a
    // user exception, result receives the exception's code.
    int Call(PelaroObjectRef& ref, PelaroEnv& env, const char* op, std::int32_t arg, std::int32_t& result) {
        for (;;) {
            PelaroRequest request(ref, op, true);
            PelaroBuffer* args = request.Begin(env);
            if (args == nullptr) return -1;
            args->WriteLong(arg);
            const int r = PelaroClient::Invoke(request, env);
            // A forwarded call needs a new request with the argument written again. The loop ends
            // because the client itself gives up after too many forwards.
            if (r == kInvokeForward) continue;
            if (r == kInvokeNoException) request.Reply().ReadLong(result);
            if (r == kInvokeUserException) {
                std::string id;
                std::uint32_t code = 0;
                request.Reply().ReadString(id);
                request.Reply().ReadULong(code);
                result = static_cast<std::int32_t>(code);
            }
            // A system exception has two sources. If the client raised it, as on a timeout, env
            // already holds it and there is no reply body to read. If the peer sent it, it still
            // has to be decoded from the reply.
            if (r == kInvokeSystemException && !env.HasException()) {
                std::string id;
                request.Reply().ReadString(id);
                PelaroRaiseSystemException(request.Reply(), id.c_str(), env);
            }
            return r;
        }
    }

    OmniModalServant* m_servant = nullptr;
    std::string m_sIor;
    PelaroObjectRef m_ref;
};

TEST_F(OmniServer, ReadsTheReferenceOfOmniOrbAndCallsIt) {
    EXPECT_EQ(m_ref.m_sHost, "127.0.0.1");
    EXPECT_EQ(m_ref.m_nIiopMinor, 2);   // an IIOP 1.2 profile with its components
    PelaroEnv env;
    std::int32_t result = 0;
    EXPECT_EQ(Call(m_ref, env, "pcShutdown", 3, result), kInvokeNoException);
    EXPECT_EQ(result, 3);
    EXPECT_EQ(Call(m_ref, env, "pcShutdown", kModeRefuse, result), kInvokeUserException);
    EXPECT_EQ(result, 10);
    EXPECT_EQ(Call(m_ref, env, "pcShutdown", kModeSystemFailure, result), kInvokeSystemException);
    EXPECT_TRUE(env.Holds(PelaroSystemKind::NO_PERMISSION, 7, COMPLETED_NO));
    EXPECT_EQ(m_servant->m_log.Lines(),
              (std::vector<std::string>{"pcShutdown(3)", "pcShutdown(10)", "pcShutdown(99)"}));
}

// The try covers the whole body because the omniORB helper calls can throw CORBA exceptions.
TEST_F(OmniServer, FollowsItsLocationForward) try {
    PelaroObjectRef forwarder;
    PelaroEnv env;
    ASSERT_TRUE(pelaro::string_to_object(OmniPeer::Instance().Forwarder(m_sIor), forwarder, env));
    const std::vector<std::uint8_t> old_key = forwarder.m_key;
    std::int32_t result = 0;
    EXPECT_EQ(Call(forwarder, env, "pcShutdown", 4, result), kInvokeNoException);
    EXPECT_EQ(result, 4);
    // The call has rewritten the reference in place: its key is now that of the real servant.
    EXPECT_NE(forwarder.m_key, old_key);
    EXPECT_EQ(forwarder.m_key, m_ref.m_key);

    PelaroObjectRef loop;
    ASSERT_TRUE(pelaro::string_to_object(OmniPeer::Instance().Forwarder(""), loop, env));
    // This reference never leads to a servant, so the client's own forward limit must end the
    // call. Nothing was executed, hence COMPLETED_NO.
    EXPECT_EQ(Call(loop, env, "pcShutdown", 4, result), kInvokeSystemException);
    EXPECT_TRUE(env.Holds(PelaroSystemKind::TRANSIENT, pelaro::kMinorTooManyForwards, COMPLETED_NO));
} catch (const CORBA::Exception& e) {
    FAIL() << e._name();
}

TEST_F(OmniServer, SurvivesItsIdleCloseConnection) {
    PelaroEnv env;
    std::int32_t result = 0;
    // This has to succeed first, so that there is a connection for the peer to close during the
    // pause.
    ASSERT_EQ(Call(m_ref, env, "pcShutdown", 1, result), kInvokeNoException);
    std::this_thread::sleep_for(3500ms);   // omniORB closes connections idle for a scan period
    EXPECT_EQ(Call(m_ref, env, "pcShutdown", 2, result), kInvokeNoException) <<
        (env.HasException() ? env.Exception()->RepositoryId() : "");
    EXPECT_EQ(result, 2);
}

// The servant holds its reply for longer than the 400 ms allowed. Returning within 1200 ms shows
// that the caller did not wait for it. Completion is MAYBE because the request had already gone
// out.
TEST_F(OmniServer, TimesOutCleanlyAgainstASlowServant) {
    PelaroEnv env;
    env.m_nReplyTimeoutMs = 400;
    std::int32_t result = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Call(m_ref, env, "pcShutdown", 1500, result), kInvokeSystemException);
    EXPECT_TRUE(env.Holds(PelaroSystemKind::COMM_FAILURE, pelaro::kMinorReplyTimeout, COMPLETED_MAYBE));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1200ms);
    // Removes the timeout exception, so that the next outcome is judged by itself.
    env.Clear();
    EXPECT_EQ(Call(m_ref, env, "pcShutdown", 5, result), kInvokeNoException);
    EXPECT_EQ(result, 5);   // its own reply, not the slow one's
}

}  // namespace
