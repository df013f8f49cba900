// The read cache and its background reader against the loopback test NC, in
// real time (the reader's cycle and registration pace are the library's).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/clock.h"
#include "zpklink/frame.h"
#include "zpklink/result_codes.h"
#include "zpklink/tests/link_fixture.h"

namespace {

using namespace zpklink;
using testnc::I32Value;

class ReadCache : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        Activate = module->Get<decltype(kezCommActivate)>("kezCommActivate");
        nc.SetItem(10, 20, 1, 0, ZPK_TYPE_I32, I32Value(41));
    }
    void TearDown() override {
        Activate(0, kMachine1, 4);
        LinkTest::TearDown();
    }
    int Read() {
        std::int32_t value = -1;
        EXPECT_EQ(ReadData(nullptr, ZPK_ADDRESS(1, 0, 1, 0), 10, 20, &value, ZPK_TYPE_I32), 0);
        return value;
    }
    // Requests that reached the reader port: all, or those of one command.
    std::vector<frame::Frame> ReaderRequests(std::uint16_t command, std::vector<std::vector<std::uint8_t>>& keep) const {
        keep.clear();
        for (const auto& r : nc.Requests()) {
            if (r.reader && r.command == command) keep.push_back(r.bytes);
        }
        return std::vector<frame::Frame>(keep.begin(), keep.end());
    }
    std::size_t ReaderCount(std::uint16_t command) const {
        std::vector<std::vector<std::uint8_t>> keep;
        return ReaderRequests(command, keep).size();
    }
    // Waits (bounded, real time) until the reader port has seen count requests of the command.
    bool WaitReader(std::uint16_t command, std::size_t count, int timeout_ms = 5000) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < end) {
            if (ReaderCount(command) >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    decltype(kezCommActivate)* Activate = nullptr;
};

TEST_F(ReadCache, AnItemReadTwiceIsRegisteredAndThenAnsweredFromMemory) {
    EXPECT_EQ(Read(), 41);
    EXPECT_EQ(ReaderCount(1) + ReaderCount(2), 0u) << "one read starts nothing";
    EXPECT_EQ(Read(), 41);
    ASSERT_TRUE(WaitReader(2, 1)) << "the second read within the cache age registers the item";
    std::vector<std::vector<std::uint8_t>> keep;
    const frame::Frame registration = ReaderRequests(2, keep).front();
    EXPECT_EQ(registration.Length(), 1064);
    ASSERT_EQ(registration.U16(30), 1);
    EXPECT_EQ(registration.I32(36), 10);
    EXPECT_EQ(registration.I32(40), 20);
    EXPECT_EQ(registration.U8(44), 1) << "part system";
    EXPECT_EQ(registration.U16(804), 0);

    // After the next data reply the value comes from the cache: no further item request.
    const std::size_t polls = ReaderCount(1);
    ASSERT_TRUE(WaitReader(1, polls + 2));
    const std::size_t direct = nc.RequestCount(513);
    EXPECT_EQ(Read(), 41);
    nc.SetItem(10, 20, 1, 0, ZPK_TYPE_I32, I32Value(42));
    ASSERT_TRUE(WaitReader(1, ReaderCount(1) + 2));
    EXPECT_EQ(Read(), 42) << "changed bytes arrive with the polls";
    EXPECT_EQ(nc.RequestCount(513), direct);
    std::vector<std::vector<std::uint8_t>> polls_keep;
    EXPECT_EQ(ReaderRequests(1, polls_keep).back().I16(4), 7) << "the registration number goes back to the NC";

    // After a write the cache may be behind the NC: reads go to the NC until
    // a poll asked for after the write has come back.
    const std::int32_t v = 5;
    ASSERT_EQ(WriteData(nullptr, ZPK_ADDRESS(1, 0, 1, 0), 10, 20, &v, ZPK_TYPE_I32), 0);
    EXPECT_EQ(Read(), 5);
    EXPECT_EQ(nc.RequestCount(513), direct + 1);
    ASSERT_TRUE(WaitReader(1, ReaderCount(1) + 2));
    EXPECT_EQ(Read(), 5);
    EXPECT_EQ(nc.RequestCount(513), direct + 1) << "from the cache again";
}

// On a virtual clock the reader polls on the clock's time, every cycle, however
// long its thread takes to run: the time a caller sleeps brings the NC's
// changes into the cache.
TEST_F(ReadCache, OnAVirtualClockTheCacheFollowsTheNcEveryCycleOfTheClock) {
    using namespace std::chrono_literals;
    VirtualTime time(*this);
    EXPECT_EQ(Read(), 41);
    EXPECT_EQ(Read(), 41);
    time.clock.advance(600ms);  // past the first registration, 500 ms after the start
    ASSERT_EQ(ReaderCount(2), 1u);
    const std::size_t direct = nc.RequestCount(513);
    nc.SetItem(10, 20, 1, 0, ZPK_TYPE_I32, I32Value(42));
    time.clock.advance(50ms);
    EXPECT_EQ(Read(), 42);
    EXPECT_EQ(nc.RequestCount(513), direct) << "answered from memory";
}

TEST_F(ReadCache, ASecondReadAfterTheCacheAgeStartsNothing) {
    EXPECT_EQ(SetIoctl(kMachine1, ZPK_IOCTL_SET_CACHE_AGE, 50), 0);
    EXPECT_EQ(Read(), 41);
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    EXPECT_EQ(Read(), 41);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(ReaderCount(1) + ReaderCount(2), 0u);
    EXPECT_EQ(Activate(0, kMachine1, 0), code::kReaderNotRunning);
}

TEST_F(ReadCache, AnItemNoLongerAskedForIsReleasedAndTheReaderEnds) {
    EXPECT_EQ(SetIoctl(kMachine1, ZPK_IOCTL_SET_READER_TIMEOUT, 300), 0);
    Read();
    Read();
    ASSERT_TRUE(WaitReader(2, 1));
    ASSERT_TRUE(WaitReader(1, ReaderCount(1) + 2));
    Read();   // from the cache
    // Not asked for 300 ms: the next registration request releases it, and
    // with no item left the reader ends by itself.
    const auto released = [&] {
        std::vector<std::vector<std::uint8_t>> keep;
        for (const frame::Frame& r : ReaderRequests(2, keep)) {
            if (r.U16(804) == 1 && r.I32(808) == 0) return true;
        }
        return false;
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!released() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(released());
    // Quiet from then on: nothing more reaches the reader port.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::size_t after = ReaderCount(1) + ReaderCount(2);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(ReaderCount(1) + ReaderCount(2), after);
    EXPECT_EQ(Activate(0, kMachine1, 4), code::kReaderNotRunning);
    EXPECT_EQ(nc.Registered(), 0u);
}

TEST_F(ReadCache, ActivationStartsAndStopsTheReader) {
    EXPECT_EQ(Activate(0, kMachine1, 1), 0);
    EXPECT_EQ(Activate(0, kMachine1, 3), code::kReaderRunning);
    ASSERT_TRUE(WaitReader(1, 1)) << "a started reader polls";
    EXPECT_EQ(Activate(0, kMachine1, 7), code::kReaderBadMode);
    EXPECT_EQ(Activate(0, kMachine1, 4), 0);
    EXPECT_EQ(Activate(0, kMachine1, 2), code::kReaderNotRunning);
    EXPECT_EQ(Activate(0, ZPK_ADDRESS(9, 0, 0, 0), 1), code::kReaderNotConfigured);

    // The NC's result 2 ends the reader.
    nc.SetReaderResult(2);
    const std::size_t polls = ReaderCount(1);
    EXPECT_EQ(Activate(0, kMachine1, 1), 0);
    ASSERT_TRUE(WaitReader(1, polls + 1));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int rc = 0;
    while ((rc = Activate(0, kMachine1, 1)) != 0 && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(rc, 0) << "a reader that ended can be started again";
}

}  // namespace

namespace {

TEST_F(ReadCache, ARegistrationTheNcRefusesIsAskedForAgain) {
    std::int32_t value = 0;
    const unsigned address = ZPK_ADDRESS(1, 0, 1, 0);
    EXPECT_EQ(ReadData(nullptr, address, 77, 78, &value, ZPK_TYPE_I32), -2) << "the NC has no such item";
    EXPECT_EQ(ReadData(nullptr, address, 77, 78, &value, ZPK_TYPE_I32), -2);
    ASSERT_TRUE(WaitReader(2, 2));
    std::vector<std::vector<std::uint8_t>> keep;
    const auto registrations = ReaderRequests(2, keep);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(registrations[i].U16(30), 1) << "registration " << i;
        EXPECT_EQ(registrations[i].I32(36), 77) << "registration " << i;
    }
    EXPECT_EQ(ReadData(nullptr, address, 77, 78, &value, ZPK_TYPE_I32), -2) << "still read from the NC";
}

}  // namespace
