// ProbeHub.ini: the item sections fill themselves with the launcher's
// defaults, and a program survives its one-line form whole.
#include <gtest/gtest.h>

#include <string>

#include "platform/profile.h"
#include "plugin_framework/kvt_ini_accessor.h"
#include "plugins/probehub/settings.h"

namespace {

using namespace probehub;

// Reads the raw text from the file, past the item readers; "<absent>" tells a missing key from an
// empty one.
std::string stored(const char* section, const char* key) {
    // Holds at most 4095 characters, so a longer value comes back cut.
    char buffer[4096] = {};
    GetPrivateProfileString(section, key, "<absent>", buffer, sizeof buffer,
                            framework::CKvtIniAccessor(kSettingsFile).GetFileName());
    return buffer;
}

class SettingsTest : public ::testing::Test {
protected:
    // Every test starts without a file. If there is none to delete, remove fails and the result is
    // ignored.
    void SetUp() override { std::remove(ini.GetFileName()); }
    framework::CKvtIniAccessor ini{kSettingsFile};
};

TEST_F(SettingsTest, AFileWithoutItemSectionsGetsEveryDefaultButTheProgram) {
    EXPECT_EQ(ReadMesItem(ini), 0);
    EXPECT_EQ(stored(kLauncherSection, "MesItem"), "0");
    // -1 stands for an axis not chosen yet.
    const std::pair<const char*, const char*> defaults[] = {
        {"Machine", "1"},      {"GCode", "2"},    {"MCode", "30"},      {"Spin", "100"},  {"Axis1", "-1"},
        {"Axis2", "-1"},       {"ProgType", "0"}, {"Feed", "1"},        {"Adjust", "1"},  {"Dwell", "1"},
        {"DwellValue", "0.5"}, {"Stroke", "100"}, {"Velocity", "1000"}, {"Radius", "20"}, {"Repeat", "1"},
        {"Screw", "1.0"},      {"Square", "100"}, {"RPoint", "0"},      {"Depth", "-30"}, {"Clock", "0"},
        {"Direction", "0"},    {"SendPrg", "1"}};
    for (int item = 0; item < kItemCount; ++item) {
        CProgramInfo info;
        // Reading also writes the missing defaults, so it has to come before the checks of the
        // stored values.
        ReadItemSection(ini, item, info);
        EXPECT_TRUE(info.m_Program.GetText().IsEmpty());
        for (const auto& [key, value] : defaults) EXPECT_EQ(stored(ItemSection(item), key), value) << key;
        EXPECT_EQ(stored(ItemSection(item), "Program"), "<absent>");
    }
}

TEST_F(SettingsTest, BadFlagsAndEmptyValuesCountAsMissingAndAreRepaired) {
    // Four kinds of value: a flag that is no number, an empty text, a valid axis, and a text that
    // is no number.
    WritePrivateProfileString("CircleError_Pre", "Dwell", "yes", ini.GetFileName());
    WritePrivateProfileString("CircleError_Pre", "Radius", "", ini.GetFileName());
    WritePrivateProfileString("CircleError_Pre", "Axis1", "3", ini.GetFileName());
    WritePrivateProfileString("CircleError_Pre", "Repeat", "abc", ini.GetFileName());
    CProgramInfo info;
    ReadItemSection(ini, 1, info);
    EXPECT_EQ(info.m_nDwell, 1);
    EXPECT_EQ(stored("CircleError_Pre", "Dwell"), "1");
    EXPECT_EQ(info.m_strRadius, "20");
    EXPECT_EQ(info.m_nAxis1, 3);  // an axis a measurement plug-in wrote back
    EXPECT_EQ(info.m_strRepeat,
              "abc");  // present, though no number: kept as it is
}

TEST_F(SettingsTest, TheProgramIsStoredOnOneLineAndReadBackWhole) {
    CProgramInfo info;
    // Fills the other fields with defaults before the whole section is written back.
    ReadItemSection(ini, 2, info);
    // A square of many turns is far longer than one ordinary settings value.
    std::string program = "(smptime=1.00)\r\n";
    while (program.size() < 5000) program += "G01X10.\r\nG02X1.Y-1.R1.\r\n";
    // The text is now 5013 characters long: 16, then 208 pairs of 24, then 5.
    program += "M30\r\n";
    info.m_Program.SetText(CString(std::string_view(program)));
    WriteItemSection(ini, 2, info, 1);
    const std::string line = stored("SynchronousTap_Pre", "Program");
    // The buffer of stored() cuts this value, so only its start and the lack of line ends are
    // checked here.
    EXPECT_EQ(line.substr(0, 20), "(smptime=1.00)!!G01X");
    EXPECT_EQ(line.find('\r'), std::string::npos);

    CProgramInfo back;
    ReadItemSection(ini, 2, back);
    // Compares all 5013 characters, so the reader must not stop at a fixed 4096.
    EXPECT_EQ(back.m_Program.GetText().str(), program);
    // The last argument of WriteItemSection ends up under this key.
    EXPECT_EQ(stored("SynchronousTap_Pre", "AutoScale"), "1");
}

TEST_F(SettingsTest, EscapeTurnsEveryLineEndIntoTheMarkAndBack) {
    // CR LF has to become one mark, not two, while a lone CR or LF becomes one as well.
    EXPECT_EQ(EscapeProgram("A\r\nB\nC\rD").str(), "A!!B!!C!!D");
    // Each mark returns as CR LF, so a lone CR or LF does not survive the round trip unchanged.
    EXPECT_EQ(UnescapeProgram("G04X1.!!M30!!").str(), "G04X1.\r\nM30\r\n");
    // A text that holds the mark itself comes back with a line end there.
    EXPECT_EQ(UnescapeProgram(EscapeProgram("(a!!b)")).str(), "(a\r\nb)");
}

TEST_F(SettingsTest, RapidTraverseKeepsTheLastCuttingFeedRate) {
    CProgramInfo info;
    ReadItemSection(ini, 0, info);
    info.m_strVelocity = "2500";
    // Stores 2500 under the default cutting feed; the second write must leave it there.
    WriteItemSection(ini, 0, info, 0);
    info.m_nFeed = 0;
    info.m_strVelocity = "*****";
    WriteItemSection(ini, 0, info, 0);
    // The asterisks are not stored, so switching back to cutting feed finds a usable rate.
    EXPECT_EQ(stored("TimeSeries_Pre", "Velocity"), "2500");
    EXPECT_EQ(stored("TimeSeries_Pre", "Feed"), "0");
}

TEST_F(SettingsTest, AMesItemOutsideTheItemsReadsAsTheFirst) {
    // 7 lies beyond the last item, while 3 below is still one.
    WritePrivateProfileString(kLauncherSection, "MesItem", "7", ini.GetFileName());
    EXPECT_EQ(ReadMesItem(ini), 0);
    WritePrivateProfileString(kLauncherSection, "MesItem", "3", ini.GetFileName());
    EXPECT_EQ(ReadMesItem(ini), 3);
}

}  // namespace
