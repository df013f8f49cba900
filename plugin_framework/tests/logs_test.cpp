// The call log's records to the viewer window and the tuning log file.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <utility>
#include <sstream>

#include "platform/clock.h"
#include "platform/paths.h"
#include "plugin_framework/kvt_ini_accessor.h"
#include "plugin_framework/log_viewer_link.h"
#include "plugin_framework/main_window.h"
#include "plugin_framework/messages.h"
#include "plugin_framework/write_tuning_log.h"
#include "viewer_capture.h"

namespace {

using framework::CLogViewerLink;
using framework::CWriteTuningLog;

// LogCall() formats like printf and cuts blanks, tabs and line ends from the tail. It sends a
// start record after its line, while LogResult() sends a line alone, hence the kinds "5 3 5".
TEST(LogViewerLink, SendsLineRecordsWithTagLevelAndTextWithoutTrailingBlanks) {
    pftest::ViewerCapture viewer;
    CLogViewerLink link;
    link.Find();
    ASSERT_TRUE(link.IsConnected());
    link.LogCall(0, "CKVTIF::Open( %d ) \r\n\t", 3);
    link.LogResult(0, 3, "line \x82\xa0 ");  // a double-byte character stays
    ASSERT_EQ(viewer.kinds(), "5 3 5");
    const auto& call = viewer.records[0];
    EXPECT_EQ(call.sender, 1u);
    // Tag and level take one byte each, both 0 here, then come 17 characters and a closing zero: 2
    // + 17 + 1 = 20 bytes. The length is given because the literal starts with zero bytes.
    EXPECT_EQ(call.bytes, std::string("\0\0CKVTIF::Open( 3 )\0", 20));
    EXPECT_EQ(call.bytes.size(), std::string("CKVTIF::Open( 3 )").size() + 3);
    EXPECT_EQ(viewer.records[2].level(), 3);
    EXPECT_EQ(viewer.records[2].text(), "line \x82\xa0");
}

// SendStart() sends the kind 3 record by itself, without a call line before it.
TEST(LogViewerLink, SendsAProceduresWarningAtLevelTwoAndItsOneByteStartRecord) {
    pftest::ViewerCapture viewer;
    CLogViewerLink link;
    link.Find();
    link.SendStart();
    link.LogResult(0, framework::kLogWarning, "gain limited");
    ASSERT_EQ(viewer.kinds(), "3 5");
    EXPECT_EQ(viewer.records[0].bytes.size(), 1u);
    EXPECT_EQ(viewer.records[1].level(), 2);
    EXPECT_EQ(viewer.records[1].text(), "gain limited");
}

TEST(MainWindow, IsTheHostWindowByItsTitleAndNullWithoutOne) {
    EXPECT_EQ(framework::GetMainWindow(), nullptr);
    // GetMainWindow() searches by title, so a window with this title stands in for the host. It
    // has to be destroyed again, or later lookups in this process would still find it.
    HWND host = platform::window::create_window([](UINT, WPARAM, LPARAM) -> LRESULT { return 0; },
                                                framework::kMainWindowTitle);
    EXPECT_EQ(framework::GetMainWindow(), host);
    DestroyWindow(host);
    EXPECT_EQ(framework::GetMainWindow(), nullptr);
}

// A message the plug-in posts reaches a window only under the id its
// receiver registered for the same name.
TEST(RegisteredMessages, AreTheIdsEveryModuleRegistersForTheirNames) {
    const framework::RegisteredMessages& ids = framework::Messages();
    const std::pair<UINT, const char*> table[] = {
        {ids.endThread, "WM_END_THREAD"},         {ids.freqRespCancel, "FREQRSPS_CANCEL"},
        {ids.waitSampling, "KVTIF_MSG_WAITSMP"},   {ids.waitTrigger, "KVTIF_MSG_WAITTRG"},
        {ids.updateStatus, "KVTIF_MSG_UPDATE_STATUS"}, {ids.samplingEnd, "KVTIF_MSG_SAMPEND"},
        {ids.drawStatus, "KVTIF_MSG_SAMPDRAW_STATUS"}, {ids.connectError, "KVTIF_MSG_CNC_CONNECT_ERROR"},
        {ids.measureProgramEnd, "KVTIF_MSG_MESPRGIN_END"}, {ids.measureCanceled, "WM_MESCANCELED_REP"},
        {ids.tuning, "WM_TUNING"},
    };
    // Two messages sharing an id would reach each other's handlers, so every id must be new to the
    // set.
    std::set<UINT> seen;
    for (const auto& [id, name] : table) {
        // Windows gives the same id whenever the same name is registered, so registering it again
        // here shows what a receiver would get.
        EXPECT_EQ(id, RegisterWindowMessage(name)) << name;
        EXPECT_TRUE(seen.insert(id).second) << name;
    }
}

TEST(LogViewerLink, CutsLongLinesAndNamesAndSendsTheValueLittleEndian) {
    pftest::ViewerCapture viewer;
    CLogViewerLink link;
    link.Find();
    link.SendRecord(0, 1, std::string(2000, 'a').c_str());
    link.SendParameterValue("SV001LONG", -2);
    link.SendCallEnd();
    ASSERT_EQ(viewer.kinds(), "5 7 4");
    // Of the 2000 characters 1023 remain; tag, level and closing zero add three bytes.
    EXPECT_EQ(viewer.records[0].bytes.size(), 1023u + 3);
    // The name field has eight bytes, the last kept for a zero, so "SV001LONG" becomes "SV001LO".
    // The value -2 is 0xFFFFFFFE, sent lowest byte first.
    EXPECT_EQ(viewer.records[1].bytes, std::string("SV001LO\0\xfe\xff\xff\xff", 12));
    EXPECT_EQ(viewer.records[2].bytes.size(), 1u);
}

// The sending calls do not look for a window themselves. A viewer started after Find() gets
// nothing until Find() runs again.
TEST(LogViewerLink, StaysSilentWhenTheViewerWasNotRunningAtLookUp) {
    CLogViewerLink link;
    link.Find();
    pftest::ViewerCapture viewer;  // started later: never seen
    link.LogCall(0, "x");
    link.LogResult(0, 1, "y");
    link.SendParameterValue("A", 1);
    link.SendCallEnd();
    EXPECT_TRUE(viewer.records.empty());
}

std::filesystem::path log_dir() { return platform::fs::user_data_dir() / "log"; }

// Binary mode keeps the \r\n pairs visible to the comparisons. A file that does not exist reads as
// an empty text.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Call it before constructing a CWriteTuningLog, as the tests do: switch and limit are asked from
// the object, and each new setting is checked with a new one.
void set_log_settings(const char* output, const char* lines) {
    const framework::CKvtIniAccessor ini;
    ini.WriteString("LogSetting", "OutputLog", output);
    ini.WriteString("LogSetting", "Outputline", lines);
}

class TuningLog : public ::testing::Test {
protected:
    // Starts from an empty log folder and without KVT.ini, so entries and limits of an earlier
    // test cannot shift the line counts.
    void SetUp() override {
        std::filesystem::remove_all(log_dir());
        std::filesystem::create_directories(log_dir());
        std::filesystem::remove(platform::fs::user_data_dir() / "KVT.ini");
        // 2024-01-31 23:59:59 local time, held still.
        std::tm parts{};
        // Years count from 1900 and months from 0, so 124 and 0 mean January 2024.
        parts.tm_year = 124;
        parts.tm_mon = 0;
        parts.tm_mday = 31;
        parts.tm_hour = 23;
        parts.tm_min = 59;
        parts.tm_sec = 59;
        // Leaves it to mktime() to decide on daylight saving, so the local time is 23:59:59 in
        // whatever zone the test runs.
        parts.tm_isdst = -1;
        m_clock = std::make_unique<platform::clock::VirtualClock>(
            platform::clock::TimePoint{} + std::chrono::hours(1),
            std::chrono::system_clock::from_time_t(std::mktime(&parts)));
        // The clock is shared by the whole process. The previous one must be back before m_clock
        // is destroyed, or later code would use a dead object.
        m_previous = platform::clock::install(m_clock.get());
    }
    void TearDown() override {
        platform::clock::install(m_previous);
        // The short line limits set here would move the log of a later test aside under it.
        std::filesystem::remove(platform::fs::user_data_dir() / "KVT.ini");
    }

    std::unique_ptr<platform::clock::VirtualClock> m_clock;
    platform::clock::Clock* m_previous = nullptr;
};

TEST_F(TuningLog, StartsAMissingOrEmptyFileWithCountLineAndFirstEntry) {
    CWriteTuningLog log;
    log.Write("start\n");
    const std::string expected = "#line  00001\r\n00001 2024/01/31_23:59:59\tstart\r\n";
    EXPECT_EQ(read_file(log_dir() / "UILog.txt"), expected);
    // The temporary stream closes at the end of the statement and leaves a file of zero bytes,
    // which must be treated like a missing one.
    std::ofstream(log_dir() / "UILog.txt", std::ios::trunc);
    log.Write("start\n");
    EXPECT_EQ(read_file(log_dir() / "UILog.txt"), expected);
}

TEST_F(TuningLog, RewritesTheCountInPlaceAndMovesAFullLogAsideUnderItsDate) {
    set_log_settings("1", "3");
    CWriteTuningLog log;
    ASSERT_EQ(log.GetLineLimit(), 3);
    // Three entries fill the log exactly to its limit and it stays in place; only the fourth one
    // moves it aside.
    for (const char* text : {"a\n", "b\n", "c\n"}) log.Write(text);
    const std::string full = read_file(log_dir() / "UILog.txt");
    // The count has a fixed width of five digits, so it can be overwritten without shifting the
    // entries: 12 characters and the line end make 14 bytes.
    EXPECT_EQ(full.substr(0, 14), "#line  00003\r\n");
    EXPECT_NE(full.find("00003 2024/01/31_23:59:59\tc\r\n"), std::string::npos);
    log.Write("d\n");
    // The moved file is the full log byte for byte, named after the time of the move.
    EXPECT_EQ(read_file(log_dir() / "UILog_20240131_235959.txt"), full);
    EXPECT_EQ(read_file(log_dir() / "UILog.txt"), "#line  00001\r\n00001 2024/01/31_23:59:59\td\r\n");
}

TEST_F(TuningLog, KeepsAnOlderLogWhenItsDatedNameIsTaken) {
    set_log_settings("1", "1");
    CWriteTuningLog log;
    log.Write("a\n");
    log.Write("b\n");  // moved aside at 23:59:59
    log.Write("c\n");  // the same second: the dated name is taken
    EXPECT_NE(read_file(log_dir() / "UILog_20240131_235959.txt").find("\ta\r\n"), std::string::npos);
    const std::string current = read_file(log_dir() / "UILog.txt");
    EXPECT_NE(current.find("\tb\r\n"), std::string::npos);
    // Here the limit gives way: with 1 allowed line the log keeps "b" and takes "c" as well,
    // rather than overwrite the older file.
    EXPECT_NE(current.find("\tc\r\n"), std::string::npos);
}

struct SettingCase {
    const char* output;
    const char* lines;
    int outputSwitch;
    int limit;
};

// A limit from 1 to 30000 is taken, so 30001, 0 and -4 fall back to 15000. The text "yes" still
// leaves the switch at 1. With the switch at 0 the limit stays 15000 although 100 would be valid.
TEST_F(TuningLog, TakesItsSwitchAndLineLimitFromTheSettings) {
    for (const SettingCase& c : {SettingCase{"1", "30000", 1, 30000}, SettingCase{"1", "30001", 1, 15000},
                                 SettingCase{"1", "0", 1, 15000}, SettingCase{"yes", "-4", 1, 15000},
                                 SettingCase{"0", "100", 0, 15000}}) {
        set_log_settings(c.output, c.lines);
        const CWriteTuningLog log;
        EXPECT_EQ(log.GetOutputSwitch(), c.outputSwitch) << c.output << " " << c.lines;
        EXPECT_EQ(log.GetLineLimit(), c.limit) << c.output << " " << c.lines;
    }
    std::filesystem::remove(platform::fs::user_data_dir() / "KVT.ini");
    const CWriteTuningLog defaults;
    EXPECT_EQ(defaults.GetOutputSwitch(), 1);
    EXPECT_EQ(defaults.GetLineLimit(), 15000);
}

TEST_F(TuningLog, WritesNothingWhenSwitchedOffOrWhenTheFolderIsMissing) {
    set_log_settings("0", "10");
    CWriteTuningLog off;
    off.Write("x\n");
    EXPECT_FALSE(std::filesystem::exists(log_dir() / "UILog.txt"));
    set_log_settings("1", "10");
    // The log does not create its folder: with output on and the folder gone, Write() leaves
    // nothing behind.
    std::filesystem::remove_all(log_dir());
    CWriteTuningLog on;
    on.Write("x\n");
    EXPECT_FALSE(std::filesystem::exists(log_dir()));
}

}  // namespace
