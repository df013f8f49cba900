// Tool-life exports and the alarm and diagnosis channel against the loopback test NC.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "zpklink/frame.h"
#include "zpklink/result_codes.h"
#include "zpklink/tests/link_fixture.h"

namespace {

using namespace zpklink;
using testnc::TestNc;

// Runs the tool-life calls and the alarm channel against the loopback test NC, checking both the
// request bytes sent and what a reply turns into. A test sets a responder for a command, makes the
// call through a function looked up in the loaded library, then reads back the last request the NC
// recorded. That request is copied into the caller's vector, which must outlive the returned Frame
// because a Frame only refers to its bytes; at least one request must have arrived. Alarm calls
// work in steps and return 1 while unfinished, so those tests repeat them until another result
// comes.
frame::Frame LastRequest(const TestNc& nc, std::vector<std::uint8_t>& keep) {
    keep = nc.Requests().back().bytes;
    return frame::Frame(keep);
}

class ToolLife : public LinkTest {
protected:
    // Machine 2 is an ISA machine, which no call serves.
    std::string Settings() const override { return "[Machine02]\r\nDevice=ISA1\r\n"; }
    void SetUp() override {
        LinkTest::SetUp();
        // These commands get a plain success reply of 32 bytes, a header without payload; a test
        // replaces the responder it cares about. The lambda copies command because it runs long
        // after the loop has moved on.
        for (std::uint16_t command : {530, 531, 532, 533, 642, 3846, 3847, 3848, 3849, 3850, 3851}) {
            nc.SetResponder(command, [command](const frame::Frame&) { return TestNc::MakeReply(command, 0, 32); });
        }
    }
public:
    // Public because the lambdas in the call table use it through a ToolLife reference, which
    // gives a derived test class no access to protected members.
    template <class F> F* Get(const char* name) { return module->Get<F>(name); }
    static constexpr unsigned kSystem3 = ZPK_ADDRESS(1, 0, 3, 0);
};

struct ToolCall {
    const char* name;
    // Takes the fixture as an argument, so the function is looked up in the library loaded for the
    // running test.
    std::function<int(ToolLife&)> call;
    std::uint16_t command;
    // Whole request length: 36 bytes up to the first field and 4 for each field, so three fields
    // make 48.
    std::uint16_t length;
    std::vector<int> fields;   // from offset 36
};

TEST_F(ToolLife, EachCallSendsItsCommandWithThePartSystemFirst) {
    const std::vector<ToolCall> calls = {
        {"check group", [](ToolLife& t) { return t.Get<decltype(kezCheckTLFGroup)>("kezCheckTLFGroup")(0, kSystem3, 7); }, 532, 40, {7}},
        {"renumber group", [](ToolLife& t) { return t.Get<decltype(zpkChgTLFGroup)>("zpkChgTLFGroup")(nullptr, kSystem3, 7, 8); }, 3846, 44, {7, 8}},
        {"delete group", [](ToolLife& t) { return t.Get<decltype(zpkDeleteTLFGroup)>("zpkDeleteTLFGroup")(nullptr, kSystem3, 7); }, 531, 40, {7}},
        {"create tool", [](ToolLife& t) { return t.Get<decltype(zpkCreateTLFTool)>("zpkCreateTLFTool")(nullptr, kSystem3, 7, 9); }, 642, 44, {7, 9}},
        {"renumber tool", [](ToolLife& t) { return t.Get<decltype(zpkChgTLFToolNo)>("zpkChgTLFToolNo")(nullptr, kSystem3, 7, 9, 10); }, 3848, 48, {7, 9, 10}},
        {"delete tool", [](ToolLife& t) { return t.Get<decltype(zpkDeleteTLFTool)>("zpkDeleteTLFTool")(nullptr, kSystem3, 7, 9); }, 533, 44, {7, 9}},
    };
    for (const ToolCall& c : calls) {
        EXPECT_EQ(c.call(*this), 0) << c.name;
        std::vector<std::uint8_t> keep;
        const frame::Frame request = LastRequest(nc, keep);
        EXPECT_EQ(request.Command(), c.command) << c.name;
        EXPECT_EQ(request.Length(), c.length) << c.name;
        // The part system from the address word goes first, at offset 32, ahead of the call's own
        // arguments.
        EXPECT_EQ(request.I32(32), 3) << c.name;
        // Fields follow one another as 32-bit values: for "renumber tool" 7, 9 and 10 lie at 36,
        // 40 and 44.
        for (std::size_t i = 0; i < c.fields.size(); ++i) EXPECT_EQ(request.I32(36 + 4 * i), c.fields[i]) << c.name;
    }
    // A negative status from the NC comes back to the caller unchanged.
    nc.SetResponder(531, [](const frame::Frame&) { return TestNc::MakeReply(531, -12, 32); });
    EXPECT_EQ(Get<decltype(zpkDeleteTLFGroup)>("zpkDeleteTLFGroup")(nullptr, kSystem3, 7), -12);
}

TEST_F(ToolLife, ListsStoreTheCountAndTheNumbersTheReplyHolds) {
    nc.SetResponder(530, [](const frame::Frame&) {
        // 48 bytes are the 32-byte header, the count and three numbers of 4 bytes.
        auto reply = TestNc::MakeReply(530, 0, 48);
        // The Frame writes through to reply, so returning reply returns the filled bytes.
        frame::Frame f(reply);
        f.PutI32(32, 3);
        f.PutI32(36, 11);
        f.PutI32(40, 12);
        f.PutI32(44, 13);
        return reply;
    });
    auto list = Get<decltype(zpkGetTLFGroupNumList)>("zpkGetTLFGroupNumList");
    int count = 0;
    // The fourth element is a guard: it must still be -1 after three numbers have been stored.
    int groups[4] = {0, 0, 0, -1};
    ASSERT_EQ(list(nullptr, kSystem3, 5, 6, &count, groups), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(std::vector<int>(groups, groups + 4), (std::vector<int>{11, 12, 13, -1}));
    std::vector<std::uint8_t> keep;
    const frame::Frame request = LastRequest(nc, keep);
    EXPECT_EQ(request.I32(36), 5);
    EXPECT_EQ(request.I32(40), 6);

    // A count beyond the reply's numbers is a broken reply: nothing is stored.
    nc.SetResponder(3847, [](const frame::Frame&) {
        // 40 bytes hold the count and a single number, while the count claims 5000. Believing it
        // would read past the reply and write past the four elements of groups.
        auto reply = TestNc::MakeReply(3847, 0, 40);
        frame::Frame(reply).PutI32(32, 5000);
        return reply;
    });
    // Set to -1 so that a count stored despite the error would be noticed.
    count = -1;
    EXPECT_EQ(Get<decltype(zpkGetTLFToolList)>("zpkGetTLFToolList")(nullptr, kSystem3, 1, 0, &count, groups),
              code::kLockOrTransport);
    EXPECT_EQ(count, -1);
}

TEST_F(ToolLife, ValuesTravelAsTheirRecordsAndTheShortTextIsCut) {
    auto set_text = Get<decltype(zpkSetTLFValue)>("zpkSetTLFValue");
    // Twenty letters are passed but the field takes sixteen, so the text ends at P without a
    // terminator.
    ASSERT_EQ(set_text(nullptr, kSystem3, 1, 2, 3, "ABCDEFGHIJKLMNOPQRST"), 0);
    std::vector<std::uint8_t> keep;
    frame::Frame request = LastRequest(nc, keep);
    // 48 bytes up to the text and 16 for the text itself.
    EXPECT_EQ(request.Length(), 64);
    EXPECT_EQ(request.I32(44), 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(request.Bytes(48, 16).data()), 16), "ABCDEFGHIJKLMNOP");

    std::vector<std::uint8_t> record(256);
    // All 256 byte values occur once, so a shifted or shortened copy cannot compare equal.
    for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<std::uint8_t>(i);
    ASSERT_EQ(Get<decltype(zpkSetTLFValue2)>("zpkSetTLFValue2")(nullptr, kSystem3, 1, 2, record.data()), 0);
    // keep is filled again here, so request has to be replaced with the Frame over its new
    // contents.
    request = LastRequest(nc, keep);
    // The record starts at 44, where the short form has its third number, and 44 plus 256 is 300.
    EXPECT_EQ(request.Length(), 300);
    const auto sent = request.Bytes(44, 256);
    EXPECT_EQ(std::vector<std::uint8_t>(sent.begin(), sent.end()), record);

    nc.SetResponder(3849, [&](const frame::Frame&) {
        auto reply = TestNc::MakeReply(3849, 0, 32 + 256);
        frame::Frame(reply).PutBytes(32, record.data(), 256);
        return reply;
    });
    // Filled with another value first, so the comparison proves that the whole record was copied
    // out.
    std::vector<std::uint8_t> value(256, 0xAA);
    ASSERT_EQ(Get<decltype(zpkGetTLFValue)>("zpkGetTLFValue")(nullptr, kSystem3, 1, 2, value.data()), 0);
    EXPECT_EQ(value, record);
}

TEST_F(ToolLife, MachinesThatAreNotTcpOrNotConfiguredAreNamed) {
    auto delete_tool = Get<decltype(zpkDeleteTLFTool)>("zpkDeleteTLFTool");
    auto delete_group = Get<decltype(zpkDeleteTLFGroup)>("zpkDeleteTLFGroup");
    // For a machine that is not TCP the tool call and the group call have different codes; for
    // machine 9, which is not configured, both return the same one.
    EXPECT_EQ(delete_tool(nullptr, ZPK_ADDRESS(2, 0, 1, 0), 1, 1), code::kToolNotTcp);
    EXPECT_EQ(delete_group(nullptr, ZPK_ADDRESS(2, 0, 1, 0), 1), code::kToolGroupNotTcp);
    EXPECT_EQ(delete_tool(nullptr, ZPK_ADDRESS(9, 0, 1, 0), 1, 1), code::kSelectNotFound);
    EXPECT_EQ(delete_group(nullptr, ZPK_ADDRESS(9, 0, 1, 0), 1), code::kSelectNotFound);
    // All four calls were refused before anything was sent.
    EXPECT_EQ(nc.Requests().size(), 0u);
}

// The alarm channel, with machine 1 configured in kezcfg.ini for the test NC.
class AlarmChannel : public LinkTest {
protected:
    std::string Settings() const override {
        // Loading the settings adds 2 to the port, as with a protocol record, so the file names
        // the data port less 2.
        return "[Machine01]\r\nDevice=TCP1\r\n[HOSTS]\r\nTCP1=127.0.0.1," + std::to_string(nc.DataPort() - 2) + "\r\n";
    }
    // Machine 1 already comes from the settings, so the fixture must not add it again.
    bool AddMachine1() const override { return false; }
    void SetUp() override {
        LinkTest::SetUp();
        // The port is used here as given, so this is the data port itself without the 2 taken off.
        channel = module->Get<decltype(R31AlmComOpen)>("R31AlmComOpen")("127.0.0.1", nc.DataPort());
        ASSERT_NE(channel, nullptr);
    }
    void TearDown() override {
        // The channel is closed while the library is still loaded. If opening failed, channel is
        // null, which the close call accepts.
        module->Get<decltype(R31AlmComClose)>("R31AlmComClose")(channel);
        LinkTest::TearDown();
    }
    template <class F> F* Get(const char* name) { return module->Get<F>(name); }
    // Repeats a step call while it reports 1; the first result is kept.
    template <class Call> int Run(Call call, int* first = nullptr) {
        int rc = call();
        if (first != nullptr) *first = rc;
        // Repeats without pausing, but only up to a limit: a reply that stays away ends as a
        // result of 1 and fails the check instead of hanging the test.
        for (int i = 0; rc == 1 && i < 100000; ++i) rc = call();
        return rc;
    }
    // Replies with a status and the header words 8 (language) and 12 (option flag).
    void Answer(std::uint16_t command, std::int32_t status, std::size_t size,
                std::function<void(frame::Frame&)> fill = {}) {
        // Captures by value, because the responder runs after Answer has returned and its
        // arguments are gone.
        nc.SetResponder(command, [=](const frame::Frame&) {
            auto reply = TestNc::MakeReply(command, status, size);
            frame::Frame f(reply);
            f.PutI16(8, 2);
            f.PutI16(12, 0x55);
            // Runs after the two header words are set, so a test can add its payload or overwrite
            // them.
            if (fill) fill(f);
            return reply;
        });
    }
    void* channel = nullptr;
};

TEST_F(AlarmChannel, AStepCallReturnsOneUntilTheReplyIsComplete) {
    Answer(0, 0, 32 + 288, [](frame::Frame& f) { f.PutBytes(32, std::string(288, 'S').data(), 288); });
    // The delayed reply guarantees that the first step finds no complete answer, which is what
    // first checks.
    nc.Script(0, testnc::Fault::SlowReply, 1, 50);
    std::string summary(288, '\0');
    int first = 0;
    EXPECT_EQ(Run([&] { return Get<decltype(InqAlmDiagInf)>("InqAlmDiagInf")(channel, summary.data()); }, &first), 0);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(summary, std::string(288, 'S'));

    // The words of any reply are cached: no request is needed for them.
    const std::size_t requests = nc.Requests().size();
    short flag = 0;
    // Called once without Run: the flag is the 0x55 that Answer put into the header of the
    // summary's reply.
    EXPECT_EQ(Get<decltype(GetOptionFlag)>("GetOptionFlag")(channel, &flag), 0);
    EXPECT_EQ(flag, 0x55);
    EXPECT_EQ(nc.Requests().size(), requests);
}

TEST_F(AlarmChannel, StatusesBecomeTheirCodesAndLeaveTheOutputAlone) {
    Answer(1, 2, 32);
    // One marked buffer serves all the calls below, so a single stray byte from any of them shows
    // in the comparisons.
    std::vector<std::uint8_t> wave(25216, 0x77);
    EXPECT_EQ(Run([&] { return Get<decltype(GetAlarmWave)>("GetAlarmWave")(channel, 4, wave.data()); }),
              static_cast<int>(0x910e2002u));
    EXPECT_EQ(wave, std::vector<std::uint8_t>(25216, 0x77));
    Answer(6, 3, 32);
    EXPECT_EQ(Run([&] { return Get<decltype(GetAlmDiagPrgInf)>("GetAlmDiagPrgInf")(channel, 1, 2, 3, wave.data()); }),
              static_cast<int>(0x91132003u));
    Answer(7, 5, 32);
    EXPECT_EQ(Run([&] { return Get<decltype(GetAxisCfg)>("GetAxisCfg")(channel, wave.data()); }),
              static_cast<int>(0x91142101u));
    // A reply shorter than its payload is refused.
    Answer(7, 0, 40);
    // The status is 0, but 40 bytes leave only 8 after the header, too few for this payload, so
    // the call fails and stores nothing.
    EXPECT_EQ(Run([&] { return Get<decltype(GetAxisCfg)>("GetAxisCfg")(channel, wave.data()); }), code::kReceiveFailed);
    EXPECT_EQ(wave, std::vector<std::uint8_t>(25216, 0x77));
}

TEST_F(AlarmChannel, DiscardSplitsTheLowByteBySixteen) {
    Answer(2, 0, 32);
    auto discard = Get<decltype(DiscAlmDiagInf)>("DiscAlmDiagInf");
    const struct {
        int value;
        std::uint8_t remainder, quotient;
    } cases[] = {{35, 3, 2}, {-3, 0xFD, 0}, {0x1FF, 0xFF, 0}, {-40, 0xF8, 0xFE}};
    for (const auto& c : cases) {
        ASSERT_EQ(Run([&] { return discard(channel, c.value); }), 0) << c.value;
        std::vector<std::uint8_t> keep;
        const frame::Frame request = LastRequest(nc, keep);
        EXPECT_EQ(request.Length(), 40);
        EXPECT_EQ(request.U8(32), c.remainder) << c.value;
        EXPECT_EQ(request.U8(33), c.quotient) << c.value;
    }
}

TEST_F(AlarmChannel, AlarmTextsAreCopiedSlotBySlotAlwaysTerminated) {
    // Seven slots of 128 bytes start at offset 40, not directly after the 32-byte header.
    Answer(5, 0, 40 + 7 * 128, [](frame::Frame& f) {
        f.PutBytes(40, "EMG", 3);
        f.PutBytes(40 + 128, std::string(128, 'X').data(), 128);   // fills its slot
        f.PutBytes(40 + 6 * 128, "LAST", 4);
    });
    // Filled with a visible character, so a terminator found later must have been written by the
    // call.
    std::vector<char> out(7 * 128, '#');
    // The leading colons pick the library's global function; the fixture has a member of the same
    // name that points to a different one.
    ASSERT_EQ(Run([&] { return Get<decltype(::GetCurrentAlarmMsg)>("GetCurrentAlarmMsg")(channel, 2, out.data()); }), 0);
    EXPECT_STREQ(out.data(), "EMG");
    // A slot without a terminator loses its last character to one: 128 go in and 127 come out.
    EXPECT_EQ(std::string(out.data() + 128), std::string(127, 'X'));
    EXPECT_STREQ(out.data() + 2 * 128, "");
    EXPECT_STREQ(out.data() + 6 * 128, "LAST");
    std::vector<std::uint8_t> keep;
    EXPECT_EQ(LastRequest(nc, keep).U8(32), 2);
}

TEST_F(AlarmChannel, TheRealtimeWaveAndTheDate) {
    Answer(3, 0, 4136, [](frame::Frame& f) {
        // The count lies behind the values: between 32 and 4128 there is room for 1024 of them,
        // and only the first two are valid here.
        f.PutI16(4128, 2);
        f.PutI32(32, 0x11111111);
        f.PutI32(36, 0x22222222);
        f.PutU8(4130, 9);
        f.PutI16(4132, -4);
        f.PutI16(4134, 77);
    });
    // The last element is a guard; it stays -1 because the reply counts two values.
    std::int32_t wave[3] = {0, 0, -1};
    short count = 0, f = 0, g = 0;
    char e = 0;
    ASSERT_EQ(Run([&] {
                  return Get<decltype(GetRealtimeWave)>("GetRealtimeWave")(channel, 1, 2, 300, 1, wave, &count, &e, &f, &g);
              }),
              0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(wave[0], 0x11111111);
    EXPECT_EQ(wave[1], 0x22222222);
    EXPECT_EQ(wave[2], -1);
    EXPECT_EQ(e, 9);
    EXPECT_EQ(f, -4);
    EXPECT_EQ(g, 77);
    std::vector<std::uint8_t> keep;
    const frame::Frame request = LastRequest(nc, keep);
    EXPECT_EQ(request.Length(), 38);
    // 300 does not fit in one byte, so this shows that the argument travels as a 16-bit value.
    EXPECT_EQ(request.I16(34), 300);

    Answer(4, 0, 38, [](frame::Frame& f) {
        // Numbers are stored low byte first, so 0x07E80C12 lies in the reply as 12 0C E8 07. The
        // call hands out the six bytes in that same order.
        f.PutU32(32, 0x07E80C12);
        f.PutU16(36, 0x0102);
    });
    std::uint8_t date[6] = {};
    ASSERT_EQ(Run([&] { return Get<decltype(GetNCDate)>("GetNCDate")(channel, date); }), 0);
    EXPECT_EQ(std::vector<std::uint8_t>(date, date + 6), (std::vector<std::uint8_t>{0x12, 0x0C, 0xE8, 0x07, 0x02, 0x01}));
    EXPECT_EQ(Get<decltype(GetLang)>("GetLang")(channel), 2);
    Answer(4, -1, 38);
    // A language of 2 was known from the replies before, yet the failed status decides the result,
    // so the call depends on a fresh answer to command 4.
    EXPECT_EQ(Get<decltype(GetLang)>("GetLang")(channel), -1);
}

TEST_F(AlarmChannel, AConfiguredMachineIsReachedOnItsStoredPort) {
    Answer(4, 0, 38);
    // Opened by machine number: address and port come from the settings, with the 2 already added
    // to the port.
    void* configured = Get<decltype(R31AlmComOpenCfg)>("R31AlmComOpenCfg")(1);
    ASSERT_NE(configured, nullptr);
    short word = -1;
    EXPECT_EQ(Run([&] { return Get<decltype(GetSystemNo)>("GetSystemNo")(configured, &word); }), 0)
        << "the first cached word asks for the date";
    // However many steps were needed, they all belonged to one request.
    EXPECT_EQ(nc.RequestCount(4), 1u);
    Get<decltype(R31AlmComClose)>("R31AlmComClose")(configured);

    EXPECT_EQ(Get<decltype(R31AlmComClose)>("R31AlmComClose")(nullptr), 0);
}

// A loopback address of this test process's own: the default port is fixed,
// and test programs run side by side.
std::string OwnLoopbackAddress() {
    const unsigned pid = static_cast<unsigned>(::getpid());
    // Spreads the process id over the last three parts; 70000 gives 2, 17 and 151. The second part
    // is at least 1 and the last runs from 1 to 254, which keeps clear of the usual loopback
    // address. Linux treats the whole 127 block as local, so no set-up is needed.
    return "127." + std::to_string(1 + pid / 65536 % 254) + "." + std::to_string(pid / 256 % 256) + "." +
           std::to_string(1 + pid % 254);
}

// A listening socket that never blocks an accept; -1 when it cannot listen there.
int ListenAt(const std::string& address, std::uint16_t port) {
    // Non-blocking, so the test can look for a connection between two steps of the channel on the
    // same thread.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    const int on = 1;
    // The conditions are tested in order, so a failed socket call skips the rest and the
    // descriptor is closed only if there is one.
    if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0 || ::listen(fd, 4) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    return fd;
}

TEST_F(AlarmChannel, AnyOtherMachineIsReachedAtTheDefaultNcOnPort64760) {
    constexpr std::uint16_t kDefaultPort = 64760;
    const std::string address = OwnLoopbackAddress();
    // The library is already loaded at this point, so the setting has to be picked up when the
    // channel is opened.
    WriteKezcfg(Settings() + "[AlarmChannel]\r\nDefaultAddress=" + address + "\r\n");
    const int listener = ListenAt(address, kDefaultPort);
    ASSERT_GE(listener, 0) << address;
    // Machine 5 is not in the settings, so the default address applies.
    void* other = Get<decltype(R31AlmComOpenCfg)>("R31AlmComOpenCfg")(5);
    ASSERT_NE(other, nullptr);
    std::string summary(288, '\0');
    int accepted = -1;
    // The channel advances only when it is called, so steps and accepts alternate. Nobody answers,
    // so each step must report 1; with a pause of 1 ms per turn the loop gives up after 2000
    // turns.
    for (int i = 0; i < 2000 && accepted < 0; ++i) {
        EXPECT_EQ(Get<decltype(InqAlmDiagInf)>("InqAlmDiagInf")(other, summary.data()), 1) << "no answer yet";
        accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (accepted < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GE(accepted, 0) << "the channel connected to " << address << ":" << kDefaultPort;
    // Closes the channel while its request is still unanswered.
    Get<decltype(R31AlmComClose)>("R31AlmComClose")(other);
    if (accepted >= 0) ::close(accepted);
    ::close(listener);

    // Without the setting the channel is opened for the built-in address (not reached here).
    WriteKezcfg(Settings());
    // Opening gives a handle without waiting for a connection; no step call follows, so the test
    // needs nothing listening there.
    void* built_in = Get<decltype(R31AlmComOpenCfg)>("R31AlmComOpenCfg")(5);
    EXPECT_NE(built_in, nullptr);
    Get<decltype(R31AlmComClose)>("R31AlmComClose")(built_in);
}

}  // namespace
