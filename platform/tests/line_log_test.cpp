// The line log counts its entries in its first line and moves itself aside when full.
#include "platform/line_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "platform/tests/file_fixtures.h"

namespace {

namespace stdfs = std::filesystem;
using fixtures::get;
using fixtures::put;
using platform::log::LineLog;

// The framework's tuning-log entry: number, date and time, tab, text.
std::string tuning_entry(int number, const std::tm& t, const std::string& text) {
    char head[64];
    // tm_year counts from 1900 and tm_mon from 0, hence the additions. The text is appended
    // outside the buffer, so its length is not bound by the 64 bytes.
    std::snprintf(head, sizeof head, "%05d %d/%02d/%02d_%02d:%02d:%02d\t", number,
                  t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return head + text;
}

// A clock that stands at one moment until moved.
struct FixedClock {
    // Standing still gives all entries of a test the same stamp, which also makes two rotations
    // compete for one dated name.
    std::chrono::system_clock::time_point now = std::chrono::system_clock::from_time_t(1706745599);
    // Expected stamps come from the same moment in local time, so the tests do not depend on the
    // time zone of the machine.
    std::tm local() const {
        const std::time_t t = std::chrono::system_clock::to_time_t(now);
        std::tm out{};
        ::localtime_r(&t, &out);
        return out;
    }
};

LineLog make_log(const stdfs::path& path, int limit, FixedClock& clock) {
    LineLog log(path, limit);
    // The clock is captured by reference: moving it affects the log at once, and it must outlive
    // the log.
    log.set_clock([&clock] { return clock.now; });
    return log;
}

bool write_text(LineLog& log, const std::string& text) {
    // The log supplies the number and the time, and the callback only formats them.
    return log.write([&](int n, const std::tm& t) { return tuning_entry(n, t, text); });
}

TEST(LineLog, NumbersEntriesAndKeepsTheCountLine) {
    const auto dir = fixtures::scratch("line_log", "count");
    FixedClock clock;
    auto log = make_log(dir / "UILog.txt", 15000, clock);
    ASSERT_TRUE(write_text(log, "first\n"));
    ASSERT_TRUE(write_text(log, "second \x95\x5C\n"));
    const std::tm t = clock.local();
    // Each "\n" is stored as "\r\n", and the count line holds the total after the last write. The
    // 0x5C trail byte must pass through unchanged.
    EXPECT_EQ(get(dir / "UILog.txt"), "#line  00002\r\n" + tuning_entry(1, t, "first\r\n") +
                                          tuning_entry(2, t, "second \x95\x5C\r\n"));
    // An empty file counts as a new log.
    put(dir / "empty.txt", "");
    auto empty = make_log(dir / "empty.txt", 10, clock);
    ASSERT_TRUE(write_text(empty, "x\n"));
    EXPECT_EQ(get(dir / "empty.txt"), "#line  00001\r\n" + tuning_entry(1, t, "x\r\n"));
}

TEST(LineLog, AFullLogMovesAsideUnderItsDateAndTime) {
    const auto dir = fixtures::scratch("line_log", "rotate");
    FixedClock clock;
    auto log = make_log(dir / "UILog.txt", 3, clock);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(write_text(log, "line\n"));
    const std::string full = get(dir / "UILog.txt");
    // Three entries reach the limit, so this write first moves the file aside and then starts a
    // new one at number 1.
    ASSERT_TRUE(write_text(log, "fourth\n"));
    const std::tm t = clock.local();
    const std::string dated = LineLog::dated_name("UILog", ".txt", t);
    EXPECT_EQ(get(dir / dated), full);
    EXPECT_EQ(get(dir / "UILog.txt"), "#line  00001\r\n" + tuning_entry(1, t, "fourth\r\n"));

    // Full again within the same second: the older copy is kept, the new one numbered.
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(write_text(log, "more\n"));
    const std::string second = get(dir / "UILog.txt");
    // "fourth" and two more filled the new log again, so this write causes the second move.
    ASSERT_TRUE(write_text(log, "again\n"));
    EXPECT_EQ(get(dir / dated), full);
    // Dropping the 4 characters of ".txt" lets the suffix go before the extension.
    EXPECT_EQ(get(dir / (dated.substr(0, dated.size() - 4) + "_2.txt")), second);
}

TEST(LineLog, DatedNamesFollowTheFixedForm) {
    std::tm t{};
    t.tm_year = 2012 - 1900;
    // Months count from 0, so 3 is printed as 04.
    t.tm_mon = 3;
    t.tm_mday = 18;
    t.tm_hour = 0;
    t.tm_min = 47;
    t.tm_sec = 8;
    EXPECT_EQ(LineLog::dated_name("KvtifLog", ".txt", t), "KvtifLog_20120418_004708.txt");
}

TEST(LineLog, NeverRewritesAFirstLineThatIsNoCounter) {
    const auto dir = fixtures::scratch("line_log", "foreign");
    FixedClock clock;
    put(dir / "UILog.txt", "someone else's notes\r\nkeep me\r\n");
    auto log = make_log(dir / "UILog.txt", 100, clock);
    // The limit of 100 is far off; the foreign first line alone makes the log move the file aside,
    // contents untouched.
    ASSERT_TRUE(write_text(log, "entry\n"));
    EXPECT_EQ(get(dir / LineLog::dated_name("UILog", ".txt", clock.local())),
              "someone else's notes\r\nkeep me\r\n");
    // The count line is 12 characters plus "\r\n", 14 bytes.
    EXPECT_EQ(get(dir / "UILog.txt").substr(0, 14), "#line  00001\r\n");
}

TEST(LineLog, AMissingFolderDropsTheEntry) {
    const auto dir = fixtures::scratch("line_log", "missing");
    FixedClock clock;
    auto log = make_log(dir / "log" / "UILog.txt", 10, clock);
    // The failure is reported through the return value, and the log must not create the folder
    // itself.
    EXPECT_FALSE(write_text(log, "lost\n"));
    EXPECT_FALSE(stdfs::exists(dir / "log"));
}

}  // namespace
