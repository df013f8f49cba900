// zpklink/tests/transport_test.cpp
// The frame transport, the control call, the machine mutexes and the caller's
// channel, through the library's exports against the loopback test NC.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "zpklink/frame.h"
#include "zpklink/result_codes.h"
#include "zpklink/tests/link_fixture.h"

// Drives the library's read, write and control calls against a test NC whose faults are scripted,
// and judges each outcome by return code, by the NC's counts of connections and requests, and by
// elapsed time. Most tests follow one path: script a fault for command 513, read item 1/2, then
// read again to see whether the link survived or was replaced. Tests that wait out a time-out or a
// silence mostly run on a virtual clock, while those that race a delayed reply or another thread
// use the steady clock. The link, the time-outs and the socket start count carry over from one
// call to the next, so the order of calls within a test matters.
extern char** environ;

namespace {

using namespace zpklink;
using namespace std::chrono_literals;
using testnc::Fault;
using testnc::I32Value;

// Binds the socket to a free loopback port; the port is 0 when that failed.
sockaddr_in BindLoopback(int socket) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Binding with port 0 lets the kernel choose a port, and getsockname then overwrites the
    // address with the chosen one. The port stays in network byte order, which is why callers pass
    // it through ntohs.
    if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        address.sin_port = 0;
    }
    return address;
}

class Transport : public LinkTest {
protected:
    // The base set-up runs first because the item is stored in the NC it provides. The value 4711
    // is what a successful read has to deliver in the tests below.
    void SetUp() override {
        LinkTest::SetUp();
        nc.SetItem(1, 2, 0, 0, ZPK_TYPE_I32, I32Value(4711));
    }
    // The value is cleared before the call, so a 4711 left by an earlier read cannot make a later
    // check pass when the library stored nothing.
    int Read() {
        value = 0;
        return ReadData(nullptr, kMachine1, 1, 2, &value, ZPK_TYPE_I32);
    }
    std::int32_t value = 0;
};

TEST_F(Transport, KeepsTheConnectionBetweenRequestsAndReconnectsAfterSilence) {
    VirtualTime time(*this);
    platform::clock::VirtualClock& clock = time.clock;
    // Real replies must not race the virtual time-out.
    ASSERT_EQ(SetIoctl(kMachine1, ZPK_IOCTL_SET_TIMEOUT, 3000), 0);
    ASSERT_EQ(Read(), 0);
    ASSERT_EQ(Read(), 0);
    EXPECT_EQ(nc.Connections(), 1);
    // The read after this advance is traffic too, so the silence before the last read is 20 s and
    // not 30 s. The idle limit therefore lies above 10 s and at most at 20 s.
    clock.advance(10s);
    ASSERT_EQ(Read(), 0);
    EXPECT_EQ(nc.Connections(), 1) << "10 s of silence keep the link";
    clock.advance(20s);
    ASSERT_EQ(Read(), 0);
    EXPECT_EQ(value, 4711);
    EXPECT_EQ(nc.Connections(), 2) << "20 s of silence close it before the next request";
}

TEST_F(Transport, AnUnansweredRequestTimesOutAfterTheTransportTimeout) {
    VirtualTime time(*this);
    platform::clock::VirtualClock& clock = time.clock;
    // The fault serves one request and is then used up, which is why the second read below gets an
    // answer without a new script.
    nc.Script(513, Fault::NoReply);
    const auto start = clock.now();
    EXPECT_EQ(Read(), code::kLockOrTransport);
    const auto waited = clock.now() - start;
    // No time-out was set, so this is the default: 50 units of 100 ms. The upper bound allows one
    // further unit of overshoot.
    EXPECT_GE(waited, 5000ms);
    EXPECT_LT(waited, 5100ms);
    ASSERT_EQ(SetIoctl(kMachine1, ZPK_IOCTL_SET_TIMEOUT, 3000), 0);
    EXPECT_EQ(Read(), 0) << "the failed link was closed; the next request reconnects";
    EXPECT_EQ(nc.Connections(), 2);
}

// On a virtual clock the peer's real time is not the clock's: a reply that a
// loaded machine makes slow takes no time on it.
TEST_F(Transport, OnAVirtualClockASlowPeerTakesNoTimeOnTheClock) {
    VirtualTime time(*this);
    platform::clock::VirtualClock& clock = time.clock;
    // Connecting beforehand leaves nothing but the request and its 300 ms reply inside the
    // measured interval.
    ASSERT_EQ(Read(), 0) << "connects";
    nc.Script(513, Fault::SlowReply, 1, 300);
    const auto start = clock.now();
    ASSERT_EQ(Read(), 0);
    EXPECT_EQ(value, 4711);
    EXPECT_EQ(clock.now() - start, platform::clock::Duration::zero());
}

TEST_F(Transport, ASlowReplyCountsFromTheRequestAgainstTheTimeout) {
    ASSERT_EQ(SetIoctl(kMachine1, ZPK_IOCTL_SET_TIMEOUT, 10), 0);   // 1 s
    nc.Script(513, Fault::SlowReply, 1, 300);
    EXPECT_EQ(Read(), 0);
    EXPECT_EQ(value, 4711);
    // The reply is due after 2500 ms but the time-out is 1000 ms. The upper bound of 2400 ms below
    // shows that the call gave up by itself and was not ended by the late reply.
    nc.Script(513, Fault::SlowReply, 1, 2500);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Read(), code::kLockOrTransport);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 1000ms);
    EXPECT_LT(waited, 2400ms);
}

TEST_F(Transport, AResetWhileWaitingReconnectsAndSendsTheRequestAgain) {
    nc.Script(513, Fault::ResetMidReply);
    ASSERT_EQ(Read(), 0);
    EXPECT_EQ(value, 4711);
    // The caller sees one successful read, yet the NC counts two requests: the one it reset and
    // the repeat over the second connection.
    EXPECT_EQ(nc.RequestCount(513), 2u);
    EXPECT_EQ(nc.Connections(), 2);
}

// Only a link that sat idle is looked at for a close before a request: one the
// NC closed right after its reply is found closed by the receive, and the
// request goes again over a new link. On virtual time no tick passes between
// the two reads.
TEST_F(Transport, ALinkClosedRightAfterItsReplyCarriesTheNextRequestOverANewOne) {
    VirtualTime time(*this);
    ASSERT_EQ(SetIoctl(kMachine1, ZPK_IOCTL_SET_TIMEOUT, 3000), 0);
    nc.Script(513, Fault::CloseAfterReply);
    ASSERT_EQ(Read(), 0);
    ASSERT_EQ(Read(), 0);
    EXPECT_EQ(value, 4711);
    EXPECT_EQ(nc.Connections(), 2);
    EXPECT_EQ(nc.RequestCount(513), 2u) << "the request sent into the closed link never reached the NC";
}

TEST_F(Transport, APeerThatAlwaysResetsEndsTheCall) {
    // The fault is scripted for 100 requests, far more than the five allowed below, so the call
    // can end only through the library's own limit on repeats and not because the NC starts to
    // answer.
    nc.Script(513, Fault::ResetMidReply, 100);
    EXPECT_EQ(Read(), code::kLockOrTransport);
    EXPECT_LE(nc.RequestCount(513), 5u);
}

TEST_F(Transport, OversizedAndShortRepliesFailAndLeaveNothingForTheNextRequest) {
    // This read opens the link first. Without it the faulty request of the first round would open
    // connection 1 and the next read connection 2, so the count would rise by two and not by the
    // one expected below.
    ASSERT_EQ(Read(), 0);
    for (const Fault fault : {Fault::Oversized, Fault::ShortReply}) {
        const int before = nc.Connections();
        nc.Script(513, fault);
        EXPECT_EQ(Read(), code::kLockOrTransport);
        ASSERT_EQ(Read(), 0);
        EXPECT_EQ(value, 4711);
        EXPECT_EQ(nc.Connections(), before + 1) << "the next request came on a fresh link";
    }
}

// A byte stream carries what the NC sends beyond a reply as the start of what
// comes next: the next request reads it as its reply, whatever the socket gave
// in one receive.
TEST_F(Transport, WhatFollowsAReplyIsReadAsTheNextReply) {
    // Builds a 44-byte reply: the type code stands at offset 32 and the 32-bit number at offset
    // 40, so the number ends exactly with the frame.
    const auto reply_of = [](std::int32_t number) {
        auto bytes = testnc::TestNc::MakeReply(513, 0, 44);
        frame::Frame f(bytes);
        f.PutI32(32, ZPK_TYPE_I32);
        f.PutI32(40, number);
        return bytes;
    };
    // The first request is answered twice in one send, every later one once.
    // The last read takes a reply already received, so the NC may answer its
    // request after the test has ended: the responder keeps its own count.
    nc.SetResponder(513, [reply_of, requests = 0](const frame::Frame&) mutable {
        ++requests;
        // Request 1 gives 10, with a reply of 20 appended below. Request 2 gives 10 * 3 = 30 and
        // request 3 gives 40. The reads thus see 10, 20 and 30, each after the first taking the
        // reply that was already on its way, and 40 stays unread.
        auto bytes = reply_of(10 * (requests == 1 ? 1 : requests + 1));
        if (requests == 1) {
            const auto second = reply_of(20);
            bytes.insert(bytes.end(), second.begin(), second.end());
        }
        return bytes;
    });
    for (const std::int32_t expected : {10, 20, 30}) {
        ASSERT_EQ(Read(), 0);
        EXPECT_EQ(value, expected);
    }
    // A second connection would have thrown away the bytes left over from the first send, so the
    // sequence above depends on the link being kept.
    EXPECT_EQ(nc.Connections(), 1);
}

// The reply area holds a reply of the largest length whole: such a reply is
// read as any other; one byte more is refused without a read past the area.
TEST_F(Transport, AReplyOfTheLargestLengthIsAcceptedAndOneByteMoreIsNot) {
    ASSERT_EQ(Read(), 0);
    nc.Script(513, Fault::Largest);
    EXPECT_EQ(Read(), 0);
    EXPECT_EQ(value, 4711);
    const int before = nc.Connections();
    nc.Script(513, Fault::OneBeyond);
    EXPECT_EQ(Read(), code::kLockOrTransport);
    ASSERT_EQ(Read(), 0);
    EXPECT_EQ(value, 4711);
    EXPECT_EQ(nc.Connections(), before + 1) << "the refused reply's rest was not taken for the next one";
}

TEST_F(Transport, ARefusedConnectFailsTheCall) {
    // The socket serves just to learn a port that is free; closing it again makes a connect to
    // that port be refused at once.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = BindLoopback(probe);
    ::close(probe);   // nothing listens there now
    ASSERT_NE(address.sin_port, 0);
    // The record takes a number two below the port that is connected to, as it also does for the
    // NC's data port further down. A port of 40002 is passed as 40000.
    const ZpkProtocol record = TcpRecord("127.0.0.1", ntohs(address.sin_port) - 2);
    ASSERT_EQ(SetProto(0x02000000u, &record), 0);
    std::int32_t v = 0;
    EXPECT_EQ(ReadData(nullptr, 0x02000000u, 1, 2, &v, ZPK_TYPE_I32), code::kLockOrTransport);
}

TEST_F(Transport, AConnectThatNeverCompletesTimesOut) {
    // A loopback listener that never accepts and whose queue is full drops
    // further connection requests, so a connect stays under way.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = BindLoopback(listener);
    ASSERT_NE(address.sin_port, 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    std::vector<int> fillers;
    // The sockets are non-blocking because a blocking connect would itself hang here once the
    // queue is full. They are kept in a list so that they stay open until the timed call is over.
    for (int i = 0; i < 4; ++i) {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        fillers.push_back(s);
    }
    // This is real time, given to the kernel to settle the connects above before the library tries
    // its own.
    std::this_thread::sleep_for(50ms);
    const ZpkProtocol record = TcpRecord("127.0.0.1", ntohs(address.sin_port) - 2);
    ASSERT_EQ(SetProto(0x02000000u, &record), 0);
    {
        // The virtual clock lives in an inner scope, so it starts after the real sleep and is gone
        // before the sockets are closed. The default 5000 ms then pass without the test waiting
        // for them.
        VirtualTime time(*this);
        platform::clock::VirtualClock& clock = time.clock;
        const auto start = clock.now();
        std::int32_t v = 0;
        EXPECT_EQ(ReadData(nullptr, 0x02000000u, 1, 2, &v, ZPK_TYPE_I32), code::kLockOrTransport);
        EXPECT_GE(clock.now() - start, 5000ms);
    }
    for (const int s : fillers) ::close(s);
    ::close(listener);
}

TEST_F(Transport, ControlCallsSetAndReadTheTimeouts) {
    // The valid range is 1 to 3000 units of 100 ms, so the values just outside it, 0 and 3001, are
    // both refused.
    EXPECT_EQ(SetIoctl(kMachine1, ZPK_IOCTL_SET_TIMEOUT, 0), code::kIoctlBadArgument);
    EXPECT_EQ(SetIoctl(kMachine1, ZPK_IOCTL_SET_TIMEOUT, 3001), code::kIoctlBadArgument);
    ASSERT_EQ(SetIoctl(kMachine1, ZPK_IOCTL_SET_TIMEOUT, 50), 0);
    EXPECT_EQ(GetIoctl(kMachine1, ZPK_IOCTL_GET_TIMEOUT), 50);
    // The default lock wait is 600 units, or 60 s, and a time-out of 50 leaves it alone. Raising
    // the time-out to 3000 below lifts it along.
    EXPECT_EQ(GetIoctl(kMachine1, ZPK_IOCTL_GET_LOCK_WAIT), 600);
    ASSERT_EQ(SetIoctl(kMachine1, ZPK_IOCTL_SET_TIMEOUT, 3000), 0);
    EXPECT_EQ(GetIoctl(kMachine1, ZPK_IOCTL_GET_LOCK_WAIT), 3000) << "the lock wait follows a longer time-out";
    ASSERT_EQ(SetIoctl(kMachine1, ZPK_IOCTL_SET_TIMEOUT, 20), 0);
    // The request for 1 succeeds but is raised to the time-out of 20, so a caller that needs a
    // short lock wait has to lower the time-out first.
    ASSERT_EQ(SetIoctl(kMachine1, ZPK_IOCTL_SET_LOCK_WAIT, 1), 0);
    EXPECT_EQ(GetIoctl(kMachine1, ZPK_IOCTL_GET_LOCK_WAIT), 20) << "never below the time-out";
    EXPECT_EQ(SetIoctl(kMachine1, ZPK_IOCTL_SET_LOCK_WAIT, 3001), code::kIoctlBadArgument);

    // Raw code numbers are used here: an odd code sets a value and the next even code reads it
    // back.
    for (const auto& [set, get] : {std::pair{7, 8}, std::pair{9, 10}, std::pair{11, 12}}) {
        ASSERT_EQ(SetIoctl(kMachine1, set, 1234), 0);
        EXPECT_EQ(GetIoctl(kMachine1, get), 1234);
    }
    EXPECT_EQ(GetIoctl(kMachine1, ZPK_IOCTL_GET_CACHE_AGE), 1234);
    EXPECT_EQ(SetIoctl(kMachine1, 99, 0), code::kIoctlUnknownCode);
    // With a null argument the answer is the same for known and unknown codes. Code 99 was
    // reported as unknown when it came with an argument, so the argument is checked before the
    // code.
    for (int code_number : {5, 6, 13, 14, 99, 4095}) {
        EXPECT_EQ(Ioctl(nullptr, kMachine1, code_number, nullptr), code::kIoctlBadArgument) << code_number;
    }
}

TEST_F(Transport, TheChannelFormOfTheControlCallKnowsOnlyTheLockWait) {
    // The channel has no table of operations, so these calls must be answered without going
    // through it; a call through the null pointer would crash.
    ZpkChannel channel{nullptr};
    int units = 25;
    EXPECT_EQ(Ioctl(&channel, 0, ZPK_IOCTL_SET_LOCK_WAIT, &units), 0);
    int out = 0;
    EXPECT_EQ(Ioctl(&channel, 0, ZPK_IOCTL_GET_LOCK_WAIT, &out), 0);
    EXPECT_EQ(out, 25);
    units = 0;
    EXPECT_EQ(Ioctl(&channel, 0, ZPK_IOCTL_SET_LOCK_WAIT, &units), code::kIoctlBadArgument);
    // The argument still holds the invalid 0, yet the answer is the unknown code: in the channel
    // form an unsupported code is refused before its value is looked at.
    EXPECT_EQ(Ioctl(&channel, 0, ZPK_IOCTL_SET_TIMEOUT, &units), code::kIoctlUnknownCode);
}

TEST_F(Transport, OnlyTheLastSocketStopClosesTheConnections) {
    int unused = 0;
    // Starts are counted and the fixture already holds one, so this makes two. The first stop
    // leaves one and the link stays open; the second reaches zero and closes it.
    ASSERT_EQ(Ioctl(nullptr, 0, ZPK_IOCTL_START_SOCKETS, &unused), 0);
    ASSERT_EQ(Read(), 0);
    ASSERT_EQ(Ioctl(nullptr, 0, ZPK_IOCTL_STOP_SOCKETS, &unused), 0);
    ASSERT_EQ(Read(), 0);
    EXPECT_EQ(nc.Connections(), 1);
    ASSERT_EQ(Ioctl(nullptr, 0, ZPK_IOCTL_STOP_SOCKETS, &unused), 0);
    ASSERT_EQ(Ioctl(nullptr, 0, ZPK_IOCTL_STOP_SOCKETS, &unused), 0) << "a surplus stop is harmless";
    // A read still works with the count at zero and opens a new connection, which is the second
    // one the NC sees.
    ASSERT_EQ(Read(), 0);
    EXPECT_EQ(nc.Connections(), 2);
    // The sockets start again, so that the fixture's last stop closes this connection before the library goes.
    ASSERT_EQ(Ioctl(nullptr, 0, ZPK_IOCTL_START_SOCKETS, &unused), 0);
}

TEST_F(Transport, StoppingTheSocketsWaitsForACallUnderWay) {
    nc.Script(513, Fault::SlowReply, 1, 400);
    int rc = -1;
    std::thread call([&] { rc = Read(); });
    // Waiting until the NC has the request makes sure the stop meets a call in progress. Without
    // it the stop could run before the thread has sent anything.
    ASSERT_TRUE(nc.WaitForRequests(513, 1, 5000));
    const auto start = std::chrono::steady_clock::now();
    int unused = 0;
    EXPECT_EQ(Ioctl(nullptr, 0, ZPK_IOCTL_STOP_SOCKETS, &unused), 0);
    const auto waited = std::chrono::steady_clock::now() - start;
    // The thread writes the result code, so it may be read only after the join.
    call.join();
    EXPECT_EQ(rc, 0) << "the call kept its connection";
    // The reply comes 400 ms after the request. Half of that is required, which leaves room for
    // the delay between the request's arrival and the start of the measurement.
    EXPECT_GE(waited, 200ms);
}

TEST_F(Transport, TwoProcessesShareOneMachinesMutex) {
    // The other process holds the machine for as long as its read lasts. 1500 ms is long enough
    // for the 100 ms lock wait below to run out while the reply is still pending.
    nc.Script(513, Fault::SlowReply, 1, 1500);
    const std::string port = std::to_string(nc.DataPort() - 2);
    char* const argv[] = {const_cast<char*>(ZPKLINK_LOCK_HOLDER_PATH), const_cast<char*>(ZPKLINK_LIBRARY_PATH),
                          const_cast<char*>(port.c_str()), nullptr};
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, ZPKLINK_LOCK_HOLDER_PATH, nullptr, nullptr, argv, environ), 0);
    ASSERT_TRUE(nc.WaitForRequests(513, 1, 10000)) << "the other process holds machine 1 now";

    // The time-out has to come down first, because the lock wait never falls below it. At the
    // default of 5 s the write would outlast the 1.5 s reply, get the lock and succeed.
    ASSERT_EQ(SetIoctl(kMachine1, ZPK_IOCTL_SET_TIMEOUT, 1), 0);
    ASSERT_EQ(SetIoctl(kMachine1, ZPK_IOCTL_SET_LOCK_WAIT, 1), 0);   // 100 ms
    const std::int32_t v = 1;
    EXPECT_EQ(WriteData(nullptr, kMachine1, 1, 3, &v, ZPK_TYPE_I32), code::kLockOrTransport);
    EXPECT_EQ(nc.RequestCount(514), 0u) << "nothing was sent without the lock";

    int status = 0;
    // Once the child has exited its lock is free, so the same write that failed above has to
    // succeed at the end.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the other process read its item";
    EXPECT_EQ(WriteData(nullptr, kMachine1, 1, 3, &v, ZPK_TYPE_I32), 0);
}

// A channel object of the caller's: records what it is given, answers a read.
struct FakeChannel : ZpkChannel {
    // The table is part of the object and the inherited pointer refers to it. A copied object
    // would still point at the table of its original, so the channel is used in place.
    ZpkChannelOps table{};
    int control_result = 0;
    int control_code = 0;
    int control_value = 0;
    int request_size = 0;
    int reply_size = 0;
    std::vector<std::uint8_t> request;

    FakeChannel() {
        ops = &table;
        table.control = [](ZpkChannel* self, int code_number, int value, int* error) {
            // The operations are plain function pointers without captures, so the object's state
            // is reached by casting the channel pointer back. That is valid because the table is
            // installed by this type alone.
            auto* me = static_cast<FakeChannel*>(self);
            me->control_code = code_number;
            me->control_value = value;
            *error = 0x1234;
            return me->control_result;
        };
        table.transact = [](ZpkChannel* self, int n, const void* data, int m, int*, void* reply, int*) {
            auto* me = static_cast<FakeChannel*>(self);
            me->request_size = n;
            me->reply_size = m;
            const auto* bytes = static_cast<const std::uint8_t*>(data);
            // The bytes are copied because the test examines them after the call has returned.
            me->request.assign(bytes, bytes + n);
            // Both directions carry six bytes in front of the frame, so the reply frame starts at
            // offset 6 and is six bytes shorter than the area offered.
            frame::Frame out(std::span<std::uint8_t>(static_cast<std::uint8_t*>(reply) + 6, static_cast<std::size_t>(m - 6)));
            out.PutU16(0, 50);
            // The reply is deliberately typed as a 16-bit integer while the test asks for 32 bits,
            // so the -9 also has to pass through the value conversion with its sign.
            out.PutI32(32, ZPK_TYPE_I16);
            out.PutI16(40, -9);
            return 0;
        };
    }
};

TEST_F(Transport, ACallersChannelCarriesTheFrameBehindItsPrefix) {
    FakeChannel channel;
    std::int32_t v = 0;
    // The machine number 0x07000300 holds 3 in bits 8 to 15. That 3 is expected twice: as the
    // value of the control call and at offset 40 of the frame.
    ASSERT_EQ(ReadData(&channel, 0x07000300u, 11, 22, &v, ZPK_TYPE_I32), 0);
    EXPECT_EQ(v, -9);
    EXPECT_EQ(channel.control_code, 14);
    EXPECT_EQ(channel.control_value, 3);
    // The size check must end the test on failure, since the lines below index 6 + 58 = 64 bytes
    // of the recorded request.
    ASSERT_EQ(channel.request_size, 58 + 6);
    EXPECT_EQ(std::vector<std::uint8_t>(channel.request.begin(), channel.request.begin() + 6),
              std::vector<std::uint8_t>(6, 0));
    const frame::Frame request(std::span<std::uint8_t>(channel.request.data() + 6, 58));
    EXPECT_EQ(request.Command(), 513);
    EXPECT_EQ(request.I32(40), 3);
    EXPECT_EQ(nc.Requests().size(), 0u) << "no socket is used";

    // A non-zero result from the control operation fails the read, and the error number the
    // channel wrote becomes the one reported by GetLastErr.
    channel.control_result = 1;
    EXPECT_EQ(ReadData(&channel, 0x07000300u, 11, 22, &v, ZPK_TYPE_I32), code::kChannelFailed);
    EXPECT_EQ(GetLastErr(), 0x1234);
}

TEST_F(Transport, TheLibraryUnloadsCompletely) {
    ASSERT_EQ(Read(), 0);
    int unused = 0;
    // The sockets are stopped before the library is released, so the connection opened by the read
    // is closed by then.
    Ioctl(nullptr, 0, ZPK_IOCTL_STOP_SOCKETS, &unused);
    module.reset();
    EXPECT_FALSE(ZpkLinkModule::IsLoaded());
    module = std::make_unique<ZpkLinkModule>();
    // The old pointer led into the unloaded library. It has to be fetched from the new module
    // before the next control call, the fixture's closing stop included.
    Ioctl = module->Get<decltype(zpkIoctl)>("zpkIoctl");
}

}  // namespace
