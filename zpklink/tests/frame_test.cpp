// zpklink/tests/frame_test.cpp
#include <gtest/gtest.h>

#include <vector>

#include "zpklink/frame.h"
#include "zpklink/last_error.h"

#include <thread>

namespace {

using namespace zpklink;

// Begin puts the length at offset 0 and the command at 2, low byte first: 513 is 0x0201, stored as
// 01 02. The area has 40 bytes, so four bytes at 37 or three at 38 would end at 41 and are
// refused.
TEST(Frame, WritesLittleEndianFieldsAndRefusesOutsideTheArea) {
    std::vector<std::uint8_t> area(40, 0xAA);
    frame::Frame f(area);
    f.Begin(513, 54);
    EXPECT_EQ(area[0], 54);
    EXPECT_EQ(area[2], 0x01);
    EXPECT_EQ(area[3], 0x02);
    EXPECT_EQ(area[39], 0) << "Begin clears the area";
    EXPECT_TRUE(f.PutI32(32, -2));
    EXPECT_EQ(f.I32(32), -2);
    EXPECT_EQ(area[32], 0xFE);
    EXPECT_EQ(area[35], 0xFF);
    EXPECT_FALSE(f.PutI32(37, 1));
    // A read outside the area gives 0 instead of failing, so a caller cannot tell it from a stored
    // 0.
    EXPECT_EQ(f.I32(37), 0);
    EXPECT_TRUE(f.Bytes(38, 3).empty());
    EXPECT_FALSE(f.PutText(36, "abcd", 4)) << "no room for the terminator";
    EXPECT_TRUE(f.PutText(36, "abc", 4));
    // The size comes from the length word, 54 + 2, and not from the 40-byte area.
    EXPECT_EQ(f.WireSize(), 56u);
}

// The caller puts received bytes where Want points and reports their number to Advance. Want
// covers the length word first and then the rest of the frame, so a reader takes no byte of the
// following frame.
TEST(FrameReader, CollectsOneFrameAndRefusesBadLengths) {
    std::vector<std::uint8_t> area(64, 0);
    frame::Reader reader(area, 60, 32);
    ASSERT_EQ(reader.Want().size(), 2u);
    area[0] = 38;   // 40 bytes in all
    EXPECT_EQ(reader.Advance(1), frame::Reader::State::Incomplete);
    EXPECT_EQ(reader.Want().size(), 1u);
    EXPECT_EQ(reader.Advance(1), frame::Reader::State::Incomplete);
    EXPECT_EQ(reader.Want().size(), 38u);
    EXPECT_EQ(reader.Advance(38), frame::Reader::State::Complete);
    EXPECT_TRUE(reader.Want().empty());

    reader.Reset();
    // The high byte at area[1] is 0, so the length is 61 against the limit of 60 given to the
    // reader.
    area[0] = 61;   // beyond the largest length
    EXPECT_EQ(reader.Advance(2), frame::Reader::State::TooLong);
    EXPECT_TRUE(reader.Want().empty()) << "nothing of an oversized frame is read";

    reader.Reset();
    area[0] = 6;   // 8 bytes: shorter than the header
    EXPECT_EQ(reader.Advance(2), frame::Reader::State::TooShort);
}

// The reply area is the largest reply and its length word: L = kMaxLength
// fills it exactly; one more does not fit and is refused.
TEST(FrameReader, TheLargestReplyFillsTheReplyAreaExactly) {
    static_assert(frame::kReplyArea == std::size_t{frame::kMaxLength} + 2);
    std::vector<std::uint8_t> area(frame::kReplyArea, 0);
    frame::Reader reader(area, frame::kMaxLength, frame::kHeaderSize);
    // The sum is an int, and the cast gives both list entries the same type, which the loop over a
    // braced list requires.
    for (const std::uint16_t length : {frame::kMaxLength, std::uint16_t(frame::kMaxLength + 1)}) {
        SCOPED_TRACE(length);
        reader.Reset();
        area[0] = static_cast<std::uint8_t>(length & 0xFF);
        area[1] = static_cast<std::uint8_t>(length >> 8);
        const frame::Reader::State state = reader.Advance(2);
        if (length > frame::kMaxLength) {
            EXPECT_EQ(state, frame::Reader::State::TooLong);
            continue;
        }
        ASSERT_EQ(state, frame::Reader::State::Incomplete);
        const std::span<std::uint8_t> rest = reader.Want();
        EXPECT_EQ(rest.size(), std::size_t{length});
        // The wanted bytes end exactly where the area ends, so the largest reply leaves no gap and
        // writes nothing beyond it.
        EXPECT_EQ(rest.data() + rest.size(), area.data() + area.size());
        EXPECT_EQ(reader.Advance(rest.size()), frame::Reader::State::Complete);
    }
}

TEST(LastError, EachThreadFindsItsOwnNewestCode) {
    // The start value -1 differs from the expected 0, so the check also proves that the thread
    // stored its result.
    std::int32_t other = -1;
    std::thread([&] { other = last_error::Newest(); }).join();
    EXPECT_EQ(other, 0);
    last_error::Store(11);
    last_error::Store(12);
    std::thread([] { last_error::Store(99); }).join();
    EXPECT_EQ(last_error::Newest(), 12);
    std::thread([&] { other = last_error::Newest(); }).join();
    EXPECT_EQ(other, 0) << "a new thread stored nothing";
}

// The threads share one ring of records. The second thread fills it once around and is joined
// before the check, so the record with 7 is gone and Newest falls back to 0 instead of returning
// another thread's code.
TEST(LastError, TheRingKeepsTheNewestRecordsOnly) {
    last_error::Store(7);
    std::thread([] {
        for (int i = 0; i < last_error::kRecords; ++i) last_error::Store(100 + i);
    }).join();
    EXPECT_EQ(last_error::Newest(), 0) << "1,024 later records overwrote this thread's code";
}

}  // namespace
