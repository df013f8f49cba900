// The ncModal wire form: our stub and skeleton against each other and
// against omniORB in both directions, exceptions and forwarding included.
#include "gstatesvc/nc_modal_skeleton.h"
#include "gstatesvc/nc_modal_stub.h"
#include "gstatesvc/orb/pelaro_client.h"
#include "gstatesvc/orb/pelaro_env.h"
#include "gstatesvc/orb/pelaro_server.h"
#include "gstatesvc/testpeers/omni_peer.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <sstream>
#include <thread>

using namespace gstatetest;

namespace {

// Runs the ncModal operations over loopback connections and compares two things: the calls as the
// implementation logged them, and the results the caller got back. The OurSkeleton fixture puts a
// Recorder behind our server, with the event loop on its own thread, and our stub, an omniORB
// client and a forwarding reference call it. The last test turns this round and points our stub at
// an omniORB servant. call_every_operation gives both stub tests the same calls, and the text
// helpers print sequences in a fixed form so that whole calls compare as strings. Oneway calls
// return before they are handled, so tests that make them wait for the log first.
template <typename T, typename F> std::string list(const std::vector<T>& v, F each) {
    std::ostringstream out;
    out << "[";
    for (std::size_t i = 0; i < v.size(); ++i) out << (i ? " " : "") << each(v[i]);
    return out.str() + "]";
}
// Prints the six fields in a fixed order, so two fields swapped on the wire change the line.
// sendWord prints as unsigned: 0xFFFFFFF0 appears as 4294967280.
std::string text(const ncmodal::ModalItemSeq& v) {
    return list(v, [](const ncmodal::ModalItem& m) {
        std::ostringstream o;
        o << "{" << m.id << "," << m.attribute << "," << m.offset << "," << m.size << "," << m.registrationWord
          << "," << m.sendWord << "}";
        return o.str();
    });
}
std::string text(const ncmodal::BulkItemSeq& v) {
    return list(v, [](const ncmodal::BulkItem& b) { return "{" + std::to_string(b.id) + "," + std::to_string(b.value) + "}"; });
}
std::string text(const ncmodal::BulkItem2Seq& v) {
    return list(v, [](const ncmodal::BulkItem2& b) {
        std::ostringstream o;
        o << "{" << b.id << "," << b.sequence << "," << b.attribute << "," << b.offset << "," << b.size << ","
          << b.length << "," << b.registrationWord << "," << b.sendWord << "}";
        return o.str();
    });
}
std::string text(const ncmodal::ItemIdSeq& v) { return list(v, [](std::int32_t id) { return std::to_string(id); }); }
// to_string prints an octet as a number; streaming a uint8_t directly would print it as a
// character.
std::string text(const ncmodal::OctetSeq& v) { return list(v, [](std::uint8_t b) { return std::to_string(b); }); }
// The quotes make an empty string visible in a log line.
std::string q(const std::string& s) { return "\"" + s + "\""; }

// An implementation that records every call in full and answers from its
// arguments: pcShutdown 10 raises code 10, 99 raises NO_PERMISSION.
class Recorder : public NcModalSkeleton {
public:
    // The base constructor leaves a reference in m_ref, which SetUp checks, so the adapter's
    // server has to be open by then.
    explicit Recorder(PelaroAdapter* adapter) : NcModalSkeleton(adapter, true) {}
    std::int32_t modalFirstRegist(const std::string& name, std::int32_t n, std::int32_t size, std::int16_t alive,
                                  const ncmodal::ModalItemSeq& items, const ncmodal::OctetSeq& data, PelaroEnv&) override {
        m_log.Add("modalFirstRegist(" + q(name) + "," + std::to_string(n) + "," + std::to_string(size) + "," +
                  std::to_string(alive) + "," + text(items) + "," + text(data) + ")");
        return n + size;
    }
    // Subtracts where modalFirstRegist adds, so a call that reaches the wrong one of the two gives
    // a wrong result: 3 and 4096 yield -4093 here and 4099 there.
    std::int32_t modalFirstRegist1(std::int32_t tag, std::int32_t n, std::int32_t size, std::int16_t alive,
                                   const ncmodal::ModalItemSeq& items, const ncmodal::OctetSeq& data, PelaroEnv&) override {
        m_log.Add("modalFirstRegist1(" + std::to_string(tag) + "," + std::to_string(n) + "," + std::to_string(size) +
                  "," + std::to_string(alive) + "," + text(items) + "," + text(data) + ")");
        return n - size;
    }
    // The return value and both out values differ, so a mix-up in the reply shows. A call with 21
    // and 99 returns 7 and gives 42 and 100.
    std::int32_t modalGetConfig(std::int32_t n, std::int32_t reserved, std::int16_t alive, std::int32_t& granted,
                                std::int32_t& size, PelaroEnv&) override {
        m_log.Add("modalGetConfig(" + std::to_string(n) + "," + std::to_string(reserved) + "," + std::to_string(alive) + ")");
        granted = n * 2;
        size = reserved + 1;
        return 7;
    }
    void modalNormalRegist(const std::string& name, const ncmodal::ModalItemSeq& items, const ncmodal::OctetSeq& data,
                           PelaroEnv&) override {
        m_log.Add("modalNormalRegist(" + q(name) + "," + text(items) + "," + text(data) + ")");
    }
    void modalNormalRegist1(std::int32_t tag, const ncmodal::ModalItemSeq& items, const ncmodal::OctetSeq& data,
                            PelaroEnv&) override {
        m_log.Add("modalNormalRegist1(" + std::to_string(tag) + "," + text(items) + "," + text(data) + ")");
    }
    void modalBulkSend(const std::string& name, const std::string& label, const ncmodal::BulkItemSeq& items,
                       const ncmodal::OctetSeq& data, PelaroEnv&) override {
        m_log.Add("modalBulkSend(" + q(name) + "," + q(label) + "," + text(items) + "," + text(data) + ")");
    }
    void modalBulkSend1(std::int32_t tag, const std::string& label, const ncmodal::BulkItemSeq& items,
                        const ncmodal::OctetSeq& data, PelaroEnv&) override {
        m_log.Add("modalBulkSend1(" + std::to_string(tag) + "," + q(label) + "," + text(items) + "," + text(data) + ")");
    }
    // The caller must not notice the exception raised here: call_every_operation expects its
    // environment to be clean after this call.
    void modalBulkSend2(std::int32_t tag, const std::string& label, const ncmodal::BulkItem2Seq& items,
                        const ncmodal::OctetSeq& data, PelaroEnv& env) override {
        m_log.Add("modalBulkSend2(" + std::to_string(tag) + "," + q(label) + "," + text(items) + "," + text(data) + ")");
        env.Raise(new ncmodal::ncModalException(0));   // dropped: a oneway call reports nothing
    }
    void modalAreaFree(const std::string& name, const ncmodal::ItemIdSeq& ids, PelaroEnv&) override {
        m_log.Add("modalAreaFree(" + q(name) + "," + text(ids) + ")");
    }
    void modalAreaFree1(std::int32_t tag, const ncmodal::ItemIdSeq& ids, PelaroEnv&) override {
        m_log.Add("modalAreaFree1(" + std::to_string(tag) + "," + text(ids) + ")");
    }
    // Logs before it raises, so refused calls appear in the log as well. The mode is still
    // returned after a raise, but the caller is given the exception.
    std::int32_t pcShutdown(std::int32_t mode, PelaroEnv& env) override {
        m_log.Add("pcShutdown(" + std::to_string(mode) + ")");
        if (mode == kModeRefuse) env.Raise(new ncmodal::ncModalException(10));
        if (mode == kModeSystemFailure) env.RaiseSystem(PelaroSystemKind::NO_PERMISSION, 7, COMPLETED_NO);
        return mode;
    }
    // Filled while the server handles calls and read by the test's thread, which is why tests use
    // WaitFor before comparing after oneway calls.
    CallLog m_log;
};

class OurSkeleton : public ::testing::Test {
protected:
    // Opens the server, builds the Recorder, turns its reference into text and only then starts
    // the loop. The tests get at the object only through that text, so each call also exercises
    // the reference encoding.
    void SetUp() override {
        m_adapter.Server().m_settings.m_sListenAddress = "127.0.0.1";
        PelaroEnv env;
        ASSERT_EQ(m_adapter.Server().Open(0, "127.0.0.1", 3, env), 1);
        m_pRecorder = std::make_unique<Recorder>(&m_adapter);   // its reference names the open port
        ASSERT_FALSE(m_recorder().m_ref.IsNil());
        ASSERT_TRUE(pelaro::object_to_string(m_recorder().m_ref, m_sIor, env));
        m_loop = std::thread([this] { PelaroEnv e; m_adapter.Server().RunEventLoop(e); });
    }
    // Shutdown makes RunEventLoop return so that the join can finish. The Recorder and adapter are
    // destroyed afterwards, when no thread can still be using them.
    void TearDown() override {
        PelaroClient::CloseAll();
        PelaroEnv env;
        m_adapter.Server().Shutdown(env);
        m_loop.join();
    }
    // Declared before the Recorder and therefore destroyed after it, since the Recorder is built
    // with a pointer to this adapter.
    PelaroAdapter m_adapter;
    // Held by pointer because it cannot be built together with the fixture: the server has to be
    // open first.
    std::unique_ptr<Recorder> m_pRecorder;
    Recorder& m_recorder() { return *m_pRecorder; }
    std::string m_sIor;
    std::thread m_loop;
};

// 0x10002 is 65538 and would become 2 if cut to 16 bits. The negative values and 0xFFFFFFF0 check
// that signed and unsigned fields keep their meaning.
const ncmodal::ModalItemSeq kItems = {{0x10002, -3, 100, 4, -7, 0xFFFFFFF0u}, {5, 2, 200, 0, 1, 2}};
const ncmodal::BulkItemSeq kBulk = {{3, -9}, {0x20001, 44}};
// 65535 would come back as -1 if it were treated as a signed 16-bit value.
const ncmodal::BulkItem2Seq kBulk2 = {{4, 65535, 7, 300, 100, 40, -1, 9}};
// The leading 0 would end the data early if it were handled as a C string, and 254 and 255 would
// turn negative as signed bytes.
const ncmodal::OctetSeq kData = {0, 1, 254, 255};

// Calls every operation once through the stub, in the interface's order, then
// pcShutdown with the refusal and the system failure; what came back.
struct Results {
    std::int32_t first = 0, first1 = 0, config = 0, granted = 0, size = 0, shutdown = 0;
    std::uint32_t refusal = 0;
    bool clean = false;           // no exception before the refusal
    bool systemFailure = false;   // NO_PERMISSION minor 7
};
// Makes thirteen calls: the eleven operations, then two more of pcShutdown that are meant to fail.
// Operations without a result can report trouble only through env.
Results call_every_operation(NcModalStub& stub) {
    Results r;
    PelaroEnv env;
    r.first = stub.modalFirstRegist("M01", 3, 4096, -2, kItems, kData, env);
    // Empty sequences still have to be sent as a count of zero, and the data after them must be
    // found at the right place.
    r.first1 = stub.modalFirstRegist1(-5, 3, 4096, 12, {}, {}, env);
    r.config = stub.modalGetConfig(21, 99, 1, r.granted, r.size, env);
    stub.modalNormalRegist("N", kItems, kData, env);
    stub.modalNormalRegist1(8, kItems, {}, env);
    stub.modalBulkSend("B", "L", kBulk, kData, env);
    stub.modalBulkSend1(9, "", kBulk, kData, env);
    stub.modalBulkSend2(10, "x", kBulk2, kData, env);
    stub.modalAreaFree("F", {1, 0x7FFF0002}, env);
    stub.modalAreaFree1(11, {}, env);
    r.shutdown = stub.pcShutdown(4, env);
    // Must be read before the next call, which fills env on purpose.
    r.clean = !env.HasException();
    stub.pcShutdown(kModeRefuse, env);
    // If env holds nothing or another kind of exception, the cast gives null, refusal stays 0 and
    // the caller's check for 10 fails.
    if (auto* user = dynamic_cast<ncmodal::ncModalException*>(env.Exception())) r.refusal = user->m_nCode;
    // Drops the user exception, so that the check below can be met only by the system exception.
    env.Clear();
    stub.pcShutdown(kModeSystemFailure, env);
    r.systemFailure = env.Holds(PelaroSystemKind::NO_PERMISSION, 7, COMPLETED_NO);
    return r;
}

// Every operation through our stub: what the implementation received, and
// what the caller got back.
TEST_F(OurSkeleton, StubCallsArriveWhole) {
    PelaroObjectRef ref;
    PelaroEnv env;
    ASSERT_TRUE(pelaro::string_to_object(m_sIor, ref, env));
    NcModalStub stub(ref);
    const Results r = call_every_operation(stub);
    EXPECT_EQ(r.first, 4099);
    EXPECT_EQ(r.first1, 3 - 4096);
    EXPECT_EQ(r.config, 7);
    EXPECT_EQ(r.granted, 42);
    EXPECT_EQ(r.size, 100);
    EXPECT_EQ(r.shutdown, 4);
    EXPECT_TRUE(r.clean);
    EXPECT_EQ(r.refusal, 10u);
    EXPECT_TRUE(r.systemFailure);
    // All thirteen calls are logged, the two refused ones included.
    ASSERT_TRUE(m_recorder().m_log.WaitFor(13));
    // The order of the lines counts here, unlike in the omniORB servant test, which sorts them.
    EXPECT_EQ(m_recorder().m_log.Lines(), (std::vector<std::string>{
        "modalFirstRegist(\"M01\",3,4096,-2,[{65538,-3,100,4,-7,4294967280} {5,2,200,0,1,2}],[0 1 254 255])",
        "modalFirstRegist1(-5,3,4096,12,[],[])",
        "modalGetConfig(21,99,1)",
        "modalNormalRegist(\"N\",[{65538,-3,100,4,-7,4294967280} {5,2,200,0,1,2}],[0 1 254 255])",
        "modalNormalRegist1(8,[{65538,-3,100,4,-7,4294967280} {5,2,200,0,1,2}],[])",
        "modalBulkSend(\"B\",\"L\",[{3,-9} {131073,44}],[0 1 254 255])",
        "modalBulkSend1(9,\"\",[{3,-9} {131073,44}],[0 1 254 255])",
        "modalBulkSend2(10,\"x\",[{4,65535,7,300,100,40,-1,9}],[0 1 254 255])",
        "modalAreaFree(\"F\",[1 2147418114])",
        "modalAreaFree1(11,[])",
        "pcShutdown(4)", "pcShutdown(10)", "pcShutdown(99)"}));
}

// The try spans the whole body because any omniORB call in it may throw. Only the refusal near the
// end is expected, and it is caught on the spot.
TEST_F(OurSkeleton, OmniOrbClientCallsArriveWhole) try {
    CORBA::Object_var obj = OmniPeer::Instance().Orb()->string_to_object(m_sIor.c_str());
    // Gives a nil reference if the object turns out not to be an ncModal.
    ncModal_var target = ncModal::_narrow(obj);
    ModalItemSeq items;
    items.length(1);
    // The two sides have separate struct types with partly different names, such as attr and
    // attribute, or seqNo and sequence. Only the order and width of the fields on the wire tie
    // them together, so both must change together.
    items[0].id = 0x10002; items[0].attr = -3; items[0].offset = 100; items[0].size = 4;
    items[0].registrationWord = -7; items[0].sendWord = 0xFFFFFFF0u;
    OctetSeq data;
    data.length(2);
    data[0] = 9; data[1] = 250;
    BulkItem2Seq bulk2;
    bulk2.length(1);
    bulk2[0].id = 4; bulk2[0].seqNo = 65535; bulk2[0].attr = 7; bulk2[0].offset = 300; bulk2[0].size = 100;
    bulk2[0].length = 40; bulk2[0].registrationWord = -1; bulk2[0].sendWord = 9;
    BulkItemSeq bulk;
    bulk.length(1);
    bulk[0].id = 3; bulk[0].value = -9;
    ItemIdSeq ids;
    ids.length(1);
    ids[0] = 6;
    EXPECT_EQ(target->modalFirstRegist1(2, 3, 4096, 5, items, data), 3 - 4096);
    CORBA::Long granted = 0;
    CORBA::Long size = 0;
    EXPECT_EQ(target->modalGetConfig(21, 99, 1, granted, size), 7);
    EXPECT_EQ(granted, 42);
    EXPECT_EQ(size, 100);
    target->modalBulkSend1(1, "l", bulk, data);
    target->modalBulkSend2(3, "s", bulk2, data);
    target->modalAreaFree1(4, ids);
    EXPECT_EQ(target->pcShutdown(5), 5);   // after the oneway calls on the same connection
    try {
        target->pcShutdown(kModeRefuse);
        ADD_FAILURE() << "no exception";
    } catch (const ncModalException& e) {
        EXPECT_EQ(e.code, 10u);
    }
    ASSERT_TRUE(m_recorder().m_log.WaitFor(7));
    EXPECT_EQ(m_recorder().m_log.Lines(), (std::vector<std::string>{
        "modalFirstRegist1(2,3,4096,5,[{65538,-3,100,4,-7,4294967280}],[9 250])",
        "modalGetConfig(21,99,1)",
        "modalBulkSend1(1,\"l\",[{3,-9}],[9 250])",
        "modalBulkSend2(3,\"s\",[{4,65535,7,300,100,40,-1,9}],[9 250])",
        "modalAreaFree1(4,[6])",
        "pcShutdown(5)", "pcShutdown(10)"}));
} catch (const CORBA::Exception& e) {
    FAIL() << e._name();
}

// The first target answers with a forward, not a result, so the stub has to marshal the arguments
// a second time for the new address.
TEST_F(OurSkeleton, AForwardedStubCallIsMadeAgainWithTheSameArguments) {
    PelaroObjectRef forwarder;
    PelaroEnv env;
    ASSERT_TRUE(pelaro::string_to_object(OmniPeer::Instance().Forwarder(m_sIor), forwarder, env));
    NcModalStub stub(forwarder);
    std::int32_t granted = 0;
    std::int32_t size = 0;
    EXPECT_EQ(stub.modalGetConfig(3, 4, 5, granted, size, env), 7);
    EXPECT_FALSE(env.HasException());
    EXPECT_EQ(granted, 6);
    EXPECT_EQ(size, 5);
    // Exactly one line shows that the repeated call reached the Recorder once. No wait is needed,
    // because the call returned with a reply.
    EXPECT_EQ(m_recorder().m_log.Lines(), (std::vector<std::string>{"modalGetConfig(3,4,5)"}));
}

// Our stub against omniORB's skeleton.
TEST(OmniServant, ReceivesEveryStubCall) {
    auto* servant = new OmniModalServant;   // stays for the ORB's life
    PelaroObjectRef ref;
    PelaroEnv env;
    ASSERT_TRUE(pelaro::string_to_object(OmniPeer::Instance().Serve(servant), ref, env));
    NcModalStub stub(ref);
    const Results r = call_every_operation(stub);
    EXPECT_EQ(r.first, 4099);
    // The omniORB servant adds here, where the Recorder subtracts, so the expected results differ
    // from those of the other stub test.
    EXPECT_EQ(r.first1, 3 + 4096);
    EXPECT_EQ(r.config, 0);
    // This servant grants the 21 asked for and reports an area of 4096, both different from the
    // Recorder's 42 and 100.
    EXPECT_EQ(r.granted, 21);
    EXPECT_EQ(r.size, 4096);
    EXPECT_EQ(r.shutdown, 4);
    EXPECT_TRUE(r.clean);
    EXPECT_EQ(r.refusal, 10u);
    EXPECT_TRUE(r.systemFailure);
    ASSERT_TRUE(servant->m_log.WaitFor(13));
    // omniORB may dispatch a oneway call on another thread than the call after
    // it, so the calls arrive whole but not always in the order they were sent.
    std::vector<std::string> received = servant->m_log.Lines();
    // This servant's log has its own form: octets stand in angle brackets, and bulk items and ids
    // appear only as a count, so #2 means two elements. The contents of those sequences are
    // compared in the Recorder tests.
    std::vector<std::string> expected{
        "modalFirstRegist(\"M01\",3,4096,-2,[{65538,-3,100,4,-7,4294967280} {5,2,200,0,1,2}],<0 1 254 255>)",
        "modalFirstRegist1(-5,3,4096,12,[],<>)",
        "modalGetConfig(21,99,1)",
        "modalNormalRegist(\"N\",[{65538,-3,100,4,-7,4294967280} {5,2,200,0,1,2}],<0 1 254 255>)",
        "modalNormalRegist1(8,[{65538,-3,100,4,-7,4294967280} {5,2,200,0,1,2}],<>)",
        "modalBulkSend(\"B\",\"L\",#2,<0 1 254 255>)",
        "modalBulkSend1(9,\"\",#2,<0 1 254 255>)",
        "modalBulkSend2(10,\"x\",#1,<0 1 254 255>)",
        "modalAreaFree(\"F\",#2)",
        "modalAreaFree1(11,#0)",
        "pcShutdown(4)", "pcShutdown(10)", "pcShutdown(99)"};
    // Sorting both lists removes the order but keeps duplicates, so a lost or repeated call still
    // makes them differ.
    std::sort(received.begin(), received.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(received, expected);
    // No fixture does this here, so the test closes the client's connections itself.
    PelaroClient::CloseAll();
}

}  // namespace
