// The hand-over to the host: the program file, PluginPath and the item's
// settings are all in place and read back, or nothing is handed over.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "plugin_framework/kvt_ini_accessor.h"
#include "plugin_framework/user_folder.h"
#include "plugins/probehub/handover.h"
#include "plugins/probehub/plugin_table.h"

namespace {

using namespace probehub;

// Runs StoreMeasurementHandOver on real files in the user data folder and reads back what it left
// there. Each hand-over test starts with this old program on disk and a freshly loaded settings
// file, so a refusal can be told from a success by what has changed. Two tests succeed and two
// block one of the writes, first the program's and then the settings'. The last test stands apart
// and checks how the plug-in table is filled from its ini file.
constexpr char kOldProgram[] = "(smptime=1.00)\r\nG04X1.\r\nM30\r\n%";

// Drops the read error: a failed read shows up only as a mismatch in the comparison that uses the
// text.
std::string file_text(const std::filesystem::path& path) {
    std::string bytes;
    std::error_code error;
    platform::fs::read_file(path, bytes, error);
    return bytes;
}

class HandOverTest : public ::testing::Test {
protected:
    void SetUp() override {
        // remove_all also clears a folder of this name, which the last hand-over test puts in the
        // file's place and would leave behind if it stopped early.
        std::filesystem::remove_all(platform::fs::user_data_dir() / kSettingsFile);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::error_code error;
        platform::fs::write_file_atomic(folder / "MesFunc.eia", kOldProgram, error);
        // Loaded before the circle is filled in, so the axes and program below exist only in
        // memory. Finding them in the file later proves that the hand-over wrote them.
        settings.Load(ini);
        settings.item = 1;
        CProgramInfo& circle = settings.items[1];
        circle.m_nAxis1 = 0;
        circle.m_nAxis2 = 1;
        circle.m_Program.SetText("(smptime=7.54)\r\nG91G94G64G49G40\r\nG17\r\nG02I20.F1000.P1\r\nM30\r\n");
    }
    std::string stored(const char* section, const char* key) const {
        char buffer[1024] = {};
        // The default "<absent>" keeps a key that was never written apart from one stored empty.
        GetPrivateProfileString(section, key, "<absent>", buffer, sizeof buffer, ini.GetFileName());
        return buffer;
    }

    // Must stay above programPath, since members are initialized in the order they are declared
    // and programPath is built from it.
    const std::filesystem::path folder = platform::fs::user_data_dir() / "Program_Measure";
    const CString programPath{platform::fs::to_system_path(folder / "MesFunc.eia")};
    const CString roundness{
        framework::ResolveRelativePath(".\\pin_Measure\\Roundness.pin", framework::PathBase::ProgramFolder)};
    framework::CKvtIniAccessor ini{kSettingsFile};
    LauncherSettings settings;
};

TEST_F(HandOverTest, WritesTheShownProgramAndTheItemsPlugin) {
    platform::message_box::ScopedResponder boxes;
    ASSERT_EQ(StoreMeasurementHandOver(ini, settings, programPath, roundness), 1);
    // The file gets a closing "%" that the shown program lacks.
    EXPECT_EQ(file_text(folder / "MesFunc.eia"),
              "(smptime=7.54)\r\nG91G94G64G49G40\r\nG17\r\nG02I20.F1000.P1\r\nM30\r\n%");
    EXPECT_EQ(stored(kLauncherSection, "PluginPath"), roundness.str());
    EXPECT_EQ(stored(kLauncherSection, "MesItem"), "1");
    EXPECT_EQ(stored("CircleError_Pre", "Axis1"), "0");
    // The settings keep the program on one line without the "%". Each CR LF becomes "!!", the last
    // one too, hence the "!!" after M30.
    EXPECT_EQ(stored("CircleError_Pre", "Program"), "(smptime=7.54)!!G91G94G64G49G40!!G17!!G02I20.F1000.P1!!M30!!");
    EXPECT_TRUE(boxes.responder.boxes().empty());
}

TEST_F(HandOverTest, AnEditedProgramWithBareLineEndsIsHandedOver) {
    platform::message_box::ScopedResponder boxes;
    // Only bare LF here, as an edit may leave it. The file must still come out with CR LF, the
    // same as a built program.
    settings.items[1].m_Program.SetText("(smptime=7.54)\nG17\nG02I20.F1000.P1\nM30\n");
    ASSERT_EQ(StoreMeasurementHandOver(ini, settings, programPath, roundness), 1);
    EXPECT_EQ(file_text(folder / "MesFunc.eia"), "(smptime=7.54)\r\nG17\r\nG02I20.F1000.P1\r\nM30\r\n%");
    EXPECT_EQ(stored(kLauncherSection, "PluginPath"), roundness.str());
    EXPECT_TRUE(boxes.responder.boxes().empty());
}

TEST_F(HandOverTest, AProgramThatCannotBeWrittenHandsNothingOver) {
    platform::message_box::ScopedResponder boxes;
    // Uses the existing program file as if it were a folder, so the write fails whatever rights
    // the user running the test has.
    const CString blocked(platform::fs::to_system_path(folder / "MesFunc.eia" / "MesFunc.eia"));
    EXPECT_EQ(StoreMeasurementHandOver(ini, settings, blocked, roundness), 0);
    EXPECT_EQ(file_text(folder / "MesFunc.eia"), kOldProgram);
    EXPECT_EQ(stored(kLauncherSection, "PluginPath"), "<absent>");
    // The path must stay empty in memory as well as in the file, so neither can start a plug-in.
    EXPECT_TRUE(settings.pluginPath.IsEmpty());
    ASSERT_EQ(boxes.responder.boxes().size(), 1u);
    EXPECT_EQ(boxes.responder.boxes()[0].text, CString(u8"E014 ﾌｧｲﾙに書き込めませんでした｡").str());
}

TEST_F(HandOverTest, SettingsThatDoNotReadBackHandNothingOver) {
    platform::message_box::ScopedResponder boxes;
    // The settings file cannot be written: a folder stands in its place.
    std::filesystem::remove_all(platform::fs::user_data_dir() / kSettingsFile);
    std::filesystem::create_directories(platform::fs::user_data_dir() / kSettingsFile);
    EXPECT_EQ(StoreMeasurementHandOver(ini, settings, programPath, roundness), 0);
    EXPECT_TRUE(settings.pluginPath.IsEmpty());
    ASSERT_EQ(boxes.responder.boxes().size(), 1u);
    // Checks only the icon, so the wording of this box can change without breaking the test.
    EXPECT_EQ(boxes.responder.boxes()[0].style & MB_ICONMASK, MB_ICONSTOP);
    // The path is shared with the other tests of this program, so the folder is taken away again.
    std::filesystem::remove_all(platform::fs::user_data_dir() / kSettingsFile);
}

TEST(PluginTableTest, NamesEachItemsPluginFromKvtIniAndMarksOtherFiles) {
    const framework::CKvtIniAccessor kvt;
    // Written before Load, which reads it. The key's number is the item's index, so Pin2 belongs
    // to paths[2], and a .dll there is marked as not available.
    WritePrivateProfileString("ProbeHub", "Pin2", "RigidThread.dll", kvt.GetFileName());
    PluginTable table;
    table.Load();
    // Needs the paths that Load has just filled in.
    table.LoadNames();
    EXPECT_EQ(table.programPath,
              framework::ResolveRelativePath(".\\Program_Measure\\MesFunc.eia", framework::PathBase::UserDataFolder));
    EXPECT_EQ(table.paths[1],
              framework::ResolveRelativePath(".\\pin_Measure\\Roundness.pin", framework::PathBase::ProgramFolder));
    EXPECT_EQ(table.paths[2], kNotAvailable);
    EXPECT_EQ(table.names[2], kNotAvailable);
    EXPECT_EQ(table.names[0], table.paths[0]);  // not there: its path names it
    char buffer[256] = {};
    GetPrivateProfileString("ProbeHub", "Pin3", "", buffer, sizeof buffer, kvt.GetFileName());
    // This test never wrote Pin3, so the value shows that Load stores the default of a missing
    // key.
    EXPECT_STREQ(buffer, ".\\pin_Measure\\AnySample.pin");
    EXPECT_EQ(table.autoScale, 1);
}

}  // namespace
