// plugins/speedgain/tests/frame_test.cpp
// SpeedGain's frame without an NC: the settings it reads and writes back,
// the motor table and the standard table built from it, and the working
// file with its bytes and its life when the parameters cannot be written.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "platform/profile.h"
#include "platform/string_table.h"
#include "plugin_framework/strings.h"
#include "plugins/speedgain/frame.h"
#include "plugins/speedgain/save_file.h"
#include "plugins/speedgain/servo_r52_csv.h"
#include "plugins/speedgain/strings.h"

namespace {

using namespace speedgain;

// Tests the settings, the motor table and the working file through real files in the folder that
// AXIOTUNE_DATA_HOME names, so the variable has to be set before a test starts. FrameSettings
// writes KVT.ini, lets the frame read it and checks both the settings and what was written back.
// MotorTable writes a CSV and builds tables from it, and TwoAxes supplies the targets and before
// list for the table and working file tests. The fixtures remove their files afterwards, so that
// one test's files do not reach the next.
std::string data_file(const char* name) { return std::string(std::getenv("AXIOTUNE_DATA_HOME")) + "/" + name; }

// Opened as binary so that the line ends can be compared byte for byte. A file that cannot be
// opened gives an empty string.
std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The default text tells a key that is absent from one that is present with an empty value.
std::string ini_value(const char* section, const char* key) {
    char text[256] = {};
    GetPrivateProfileString(section, key, "<missing>", text, sizeof text, data_file("KVT.ini").c_str());
    return text;
}

class FrameSettings : public ::testing::Test {
protected:
    // Replaces the whole file. The temporary stream is closed at the end of the statement, so the
    // text is on disk before the frame reads it.
    void write_ini(const std::string& text) { std::ofstream(data_file("KVT.ini"), std::ios::binary) << text; }
    void TearDown() override {
        std::remove(data_file("KVT.ini").c_str());
        std::remove(data_file("SpeedGain_Save.ini").c_str());
    }
    CPluginFrame frame;
};

TEST_F(FrameSettings, AnEmptyFileGetsEveryIntegerAndSwitchWithItsDefaultAndNoDouble) {
    // No KVT.ini exists at this point; reading still succeeds and writes the defaults checked
    // below.
    ASSERT_EQ(frame.ReadIni(), 1);
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } written[] = {
        {"SpeedGain_Adjust", "Depth", "4"},          {"CommonSetting", "ShowGraph", "1"},
        {"CommonSetting", "ShowWarningDialog", "0"}, {"FrequencyResponse", "SamplingNumber", "2048"},
        {"FrequencyResponse", "Arx", "20"},          {"FrequencyResponse", "Decimation", "0"},
        {"SpeedGain", "NochBandNum", "1"},           {"SpeedGain", "NochFilterTableRange", "4"},
        {"SpeedGain", "NochDepthState", "-1"},       {"SpeedGain", "NochBandDepthNum", "2"},
        {"SpeedGain", "NochBandSetDepthState0", "-1"}, {"SpeedGain", "NochBandSetDepthState1", "4"},
    };
    for (const auto& w : written) EXPECT_EQ(ini_value(w.section, w.key), w.value) << w.key;
    // Doubles take their defaults in memory, as the settings below show, but their keys are not
    // added to the file.
    for (const char* key : {"FrequencyBandMin", "FrequencyBandMax"}) EXPECT_EQ(ini_value("GraphSetting", key), "<missing>");
    for (const char* key : {"NochBandMin0", "ShallowNochFilterMin", "StandardAxis3CrossFreq", "NochFilterMin"}) {
        EXPECT_EQ(ini_value("SpeedGain", key), "<missing>") << key;
    }
    const Settings& s = frame.GetSettings();
    EXPECT_DOUBLE_EQ(s.dFrequencyBandMax, 2250.0);
    ASSERT_EQ(s.aOverlapBands.size(), 1u);
    EXPECT_DOUBLE_EQ(s.aOverlapBands[0].dMin, 120.0);
    EXPECT_DOUBLE_EQ(s.aOverlapBands[0].dMax, 299.0);
    ASSERT_EQ(s.aDepthBands.size(), 2u);
    EXPECT_DOUBLE_EQ(s.aDepthBands[1].dMin, 900.0);
    EXPECT_DOUBLE_EQ(s.aDepthBands[1].dMax, 2250.0);
    // Index 5 belongs to StandardAxis3CrossFreq, which the next test sets to 70. Here, without the
    // key, it is -1.
    EXPECT_DOUBLE_EQ(s.adResponseBandLimit[5], -1.0);
    EXPECT_DOUBLE_EQ(s.adResponseBandLimit[6], 120.0);
}

TEST_F(FrameSettings, StoredValuesAreUsedAndNegativeDepthStatesKept) {
    write_ini("[SpeedGain]\r\nNochDepthState=-3\r\nNochBandSetDepthState0=-5\r\nNochBandSetDepthState1=2\r\n"
              "NochBandNum=0\r\nNochBandMin0=50\r\nStandardAxis3CrossFreq=70.0\r\nNochFilterMin=0.5\r\n"
              "NochBandDepthNum=abc\r\n[SpeedGain_Adjust]\r\nDepth=-2\r\n[CommonSetting]\r\nShowGraph=yes\r\n");
    ASSERT_EQ(frame.ReadIni(), 1);
    const Settings& s = frame.GetSettings();
    EXPECT_EQ(s.nNotchDepthState, -3);
    EXPECT_EQ(s.anBandSetDepthState[0], -5);
    EXPECT_EQ(s.anBandSetDepthState[1], 2);
    EXPECT_EQ(ini_value("SpeedGain", "NochDepthState"), "-3");
    // A count of 0 is a valid value and leaves no bands, although the file gives NochBandMin0.
    EXPECT_TRUE(s.aOverlapBands.empty());
    EXPECT_DOUBLE_EQ(s.adResponseBandLimit[5], 70.0);
    EXPECT_DOUBLE_EQ(s.dNotchFilterMin, 0.5);
    // Not a plain number: missing, the default written back.
    EXPECT_EQ(s.aDepthBands.size(), 2u);
    EXPECT_EQ(ini_value("SpeedGain", "NochBandDepthNum"), "2");
    // A minus sign is not accepted here: -2 counts as missing and the default 4 is written back,
    // while the depth states above keep their negative values.
    EXPECT_EQ(s.nDepth, 4);
    EXPECT_EQ(ini_value("SpeedGain_Adjust", "Depth"), "4");
    EXPECT_EQ(s.nShowGraph, 1);
    EXPECT_EQ(ini_value("CommonSetting", "ShowGraph"), "1");
    // Malformed signs are still refused.
    write_ini("[SpeedGain]\r\nNochDepthState=--3\r\nNochBandSetDepthState1=4-\r\n");
    frame.ReadIni();
    EXPECT_EQ(frame.GetSettings().nNotchDepthState, -1);
    EXPECT_EQ(frame.GetSettings().anBandSetDepthState[1], 4);
}

TEST_F(FrameSettings, BandCountsAreCappedAndAnInvertedFrequencyBandRefused) {
    // One count is too large for a 32-bit integer and the other is 65; both are expected to end at
    // kMaxBandCount.
    write_ini("[SpeedGain]\r\nNochBandNum=99999999999\r\nNochBandDepthNum=65\r\nNochBandDepthMin64=1\r\n");
    ASSERT_EQ(frame.ReadIni(), 1);
    EXPECT_EQ(frame.GetSettings().aOverlapBands.size(), static_cast<std::size_t>(kMaxBandCount));
    EXPECT_EQ(frame.GetSettings().aDepthBands.size(), static_cast<std::size_t>(kMaxBandCount));
    // Bands differ in their defaults: the second starts at 180, while the third has no start of
    // its own and gets 0.
    EXPECT_DOUBLE_EQ(frame.GetSettings().aOverlapBands[1].dMin, 180.0);
    EXPECT_DOUBLE_EQ(frame.GetSettings().aOverlapBands[2].dMin, 0.0);
    // The lower edge lies above the upper one, so the read has to fail. The case after it fails on
    // a lower edge of 0.
    write_ini("[GraphSetting]\r\nFrequencyBandMin=2250\r\nFrequencyBandMax=10\r\n");
    EXPECT_EQ(frame.ReadIni(), 0);
    write_ini("[GraphSetting]\r\nFrequencyBandMin=0\r\n");
    EXPECT_EQ(frame.ReadIni(), 0);
}

TEST_F(FrameSettings, LevelAmplitudesAndVgn1StepsAreReadEachTime) {
    write_ini("[MsigGain]\r\nMinAmplitude.Total=2\r\nMinAmplitude1.Value=120\r\nMinAmplitude2.Value=x\r\n"
              "[SpeedGain]\r\nVgn1TuningParameter2(Under40)=7\r\nVgn1TuningParameter1=1.5\r\n");
    const struct {
        // Level 1 has a usable value. Level 2 is not a number, and 0 and 3 lie outside the total
        // of 2, so these three get 80.
        int level, amplitude;
    } levels[] = {{1, 120}, {2, 80}, {0, 80}, {3, 80}};
    for (const auto& l : levels) {
        // Starts at -1 so that a call that left the value alone would be noticed.
        int value = -1;
        frame.ReadMsigLevelValue(l.level, value);
        EXPECT_EQ(value, l.amplitude) << l.level;
    }
    // 39 is below the limit and takes the "(Under40)" keys, so it gets the offset 7 but not the
    // rate 1.5. 40 itself takes the plain keys, which give the reverse.
    const Vgn1TuningParameters under = frame.GetVgn1TuningParameters(39);
    EXPECT_DOUBLE_EQ(under.dIncreaseRate, 1.0);
    EXPECT_EQ(under.nIncreaseOffset, 7);
    EXPECT_EQ(under.nDecreaseOffset, 4);
    const Vgn1TuningParameters plain = frame.GetVgn1TuningParameters(40);
    EXPECT_DOUBLE_EQ(plain.dIncreaseRate, 1.5);
    EXPECT_EQ(plain.nIncreaseOffset, 25);
    EXPECT_EQ(plain.nDecreaseOffset, 10);
}

// --- the motor table -------------------------------------------------------

class MotorTable : public ::testing::Test {
protected:
    // The file is complete before the table object is made. The object keeps the path and reads
    // the file when asked, so a later call of table_of also changes what an earlier table reads.
    CServoR52Csv table_of(const std::string& rows) {
        std::ofstream(path, std::ios::binary)
            << "title\r\nAmpVersion,MotorName,SV005,SV017,SV025,SV033,SV038,SV046,SV083,SV087,SV088\r\n" << rows;
        return CServoR52Csv(path.c_str());
    }
    void TearDown() override { std::remove(path.c_str()); }
    std::string path = data_file("motor_table.csv");
};

TEST_F(MotorTable, RowsAreReadUpToTheFirstUnusableOne) {
    // In order: blanks are dropped and a bare "0x" reads as 0; bytes above 0x7F are dropped and
    // 2300 exceeds FHz1's 2250, so the good row after it is not counted; a row without a motor
    // name stops at once; 0 is below VGN1's lowest; a trailing comma adds no field and 9999 is
    // still allowed.
    const struct {
        const char* rows;
        int count;
        const char* firstName;
        int firstSsf2;
    } cases[] = {
        {"AMP-SV-A1.00,SIM FEED 1,180,0x1A2B,0,0x,0,0,0,0,0\r\n", 1, "SIMFEED1", 0},
        {"AMP-SV-A1.00,\xe9\x80\x81M1,180,0,0,0x00FF,0,0,0,0,0\r\nB,M2,90,0,0,0,2300,0,0,0,0\r\nC,M3,90\r\n", 1, "M1",
         0xFF},
        {",,180\r\nB,M2,90\r\n", 0, nullptr, 0},
        {"A,M1,0\r\n", 0, nullptr, 0},
        {"A,M1,180,0,0,0,0,0,0,0,0,\r\nA,M2,9999\r\n", 2, "M1", 0},
    };
    for (const auto& c : cases) {
        std::vector<CServoR52Csv::CReadBuf> rows;
        EXPECT_EQ(table_of(c.rows).Read(rows), c.count) << c.rows;
        // Without rows there is no rows[0] to look at.
        if (c.count == 0) continue;
        EXPECT_STREQ(rows[0].strMotorName, c.firstName) << c.rows;
        EXPECT_EQ(rows[0].anValues[kSlotSsf2], c.firstSsf2) << c.rows;
    }
    std::vector<CServoR52Csv::CReadBuf> rows;
    // The row stops after SV017 and is still accepted. 0x1A2B is 4096 + 2560 + 32 + 11 = 6699.
    table_of("A,M1,180,0x1A2B\r\n").Read(rows);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].anValues[kSlotSpec1], 6699);
    // SV015 is not among the known columns, so the first row already ends the reading. The missing
    // file in the last check gives 0 rows as well.
    std::ofstream(path, std::ios::binary) << "title\r\nAmpVersion,MotorName,SV015\r\nA,M1,5\r\n";
    EXPECT_EQ(CServoR52Csv(path.c_str()).Read(rows), 0);
    EXPECT_EQ(CServoR52Csv((path + ".none").c_str()).Read(rows), 0);
}

// Two axes, the first selected, with their parameters before the run.
struct TwoAxes {
    // A target's index and a value's index within a record are both the serial axis: 0 is X and 1
    // is Y.
    TwoAxes() {
        targets.SetSize(2);
        targets[0].m_strName = "$1-X";
        targets[0].m_nSelected = 1;
        targets[1].m_strName = "$1-Y";
        // Numbers 3, 4, 15 and 57 have no slot in the standard table; they are here for the
        // working file, which stores them too. VGN1 must stay third, because a later test changes
        // it by index.
        const struct {
            int number;
            const char* name;
            int x, y;
        } parameters[] = {{3, "PGN1", 33, 34},   {4, "PGN2", 86, 87},    {5, "VGN1", 150, 151}, {15, "FFC", 0, 1},
                          {17, "SPEC", 0x1000, 0}, {25, "MTYP", 0x20A, 0}, {33, "SSF2", 0x00FF, 0x00FF},
                          {38, "FHz1", 650, 0},  {46, "FHz2", 0, 0},     {57, "VQJC", 10, 10}, {83, "SSF6", 0x11EE, 0},
                          {87, "FHz4", 1200, 0}, {88, "FHz5", 300, 0}};
        for (const auto& p : parameters) {
            framework::CServoParam record;
            record.m_nNumber = p.number;
            record.m_strName = p.name;
            record.Add(p.x);
            record.Add(p.y);
            before.Add(record);
        }
    }
    CArray<framework::CAdjustInfo> targets;
    framework::CServoParamAry before;
};

TEST_F(MotorTable, TheStandardTableTakesTheFirstMatchingMotorAndClearsTheNotches) {
    TwoAxes axes;
    // Without a drive version the compared part is empty: short table versions match.
    CServoR52Csv table = table_of("AMP-SV,FIRST,200,0x1000,0x0A,0,0,0,0,0,0\r\nAMP-SV,SECOND,300,0x1000,0x0A\r\n");
    ASSERT_EQ(table.BuildStandardTable(axes.targets, axes.before), 1);
    ASSERT_EQ(table.m_Elements.size(), 2u);
    const CServoR52Csv::CElm& x = table.m_Elements[0];
    EXPECT_EQ(x.nSelected, 1);
    EXPECT_EQ(x.nFound, 1);
    EXPECT_STREQ(x.strMotorName, "FIRST");
    // SECOND would match as well, but the row that comes first supplies the gain. The axis's own
    // 150 is replaced.
    EXPECT_EQ(x.anValues[kSlotVgn1], 200);
    EXPECT_EQ(x.anValues[kSlotSsf2], 0x0011);
    EXPECT_EQ(x.anValues[kSlotSsf6], 0x1100);
    for (int slot : {kSlotFhz1, kSlotFhz2, kSlotFhz4, kSlotFhz5}) EXPECT_EQ(x.anValues[slot], 0);
    EXPECT_EQ(table.m_Elements[1].nSelected, 0);
    // Y has 0x00FF in the before list; its element stays 0 because the axis is not selected.
    EXPECT_EQ(table.m_Elements[1].anValues[kSlotSsf2], 0);

    // Rebuilding the same object starts from empty elements, so nothing of the standard state is
    // left. The motor is found again, but VGN1 stays the axis's 150.
    table.BuildCurrentTable(axes.targets, axes.before);
    EXPECT_EQ(table.m_Elements[0].nFound, 1);
    EXPECT_EQ(table.m_Elements[0].anValues[kSlotVgn1], 150);
    EXPECT_EQ(table.m_Elements[0].anValues[kSlotFhz1], 650);
    EXPECT_EQ(table.m_Elements[0].anValues[kSlotSsf2], 0x00FF);

    // 0x1234 is masked to 0x1000 and 0x30A to 0x0A, which are FIRST's values. 0x2000 differs in
    // the compared bits and gives the default name.
    EXPECT_STREQ(table.FindMotorName(0x1234, 0x30A, "none"), "FIRST");
    EXPECT_STREQ(table.FindMotorName(0x2000, 0x0A, "none"), "none");
    // A version longer than the prefix never matches the empty drive version.
    CServoR52Csv other = table_of("AMP-SV-A1.00,LONG,200,0x1000,0x0A\r\n");
    other.BuildStandardTable(axes.targets, axes.before);
    EXPECT_EQ(other.m_Elements[0].nFound, 0);
    // With no motor found the axis keeps its own gain.
    EXPECT_EQ(other.m_Elements[0].anValues[kSlotVgn1], 150);
}

// --- the working file ------------------------------------------------------

TEST_F(FrameSettings, TheWorkingFileHoldsTheStartingParametersOfTheSelectedTargets) {
    TwoAxes axes;
    WriteSaveFile(axes.targets, axes.before);
    // Comes after WriteSaveFile, and the message ends up as the last entry of the axis's section.
    WriteSaveFileMessage("$1-X", IDS_SAVE_INTERRUPTED);
    std::string bytes = read_all(data_file("SpeedGain_Save.ini"));
    // The date and time change from run to run and are replaced before comparing. The patterns
    // still require eight and six digits.
    bytes = std::regex_replace(bytes, std::regex("Date=[0-9]{8}"), "Date=YYYYMMDD");
    bytes = std::regex_replace(bytes, std::regex("Time=[0-9]{6}"), "Time=HHMMSS");
    std::string message;
    ASSERT_TRUE(platform::strings::load_string("SpeedGainFrameTest", IDS_SAVE_INTERRUPTED, message));
    // Number formats differ by parameter: 0x11EE of SV083 is stored as 4590, while 1200 of SV087
    // is stored as 0x04B0 and 300 of SV088 as 0x012C. Y has no section because it is not selected.
    EXPECT_EQ(bytes, "[DateTime]\r\nDate=YYYYMMDD\r\nTime=HHMMSS\r\n[$1-X]\r\nAxis=0\r\nSV003=33\r\nSV004=86\r\n"
                     "SV005=150\r\nSV015=0\r\nSV017=0x1000\r\nSV025=0x020A\r\nSV033=0x00FF\r\nSV038=650\r\n"
                     "SV046=0\r\nSV057=10\r\nSV083=4590\r\nSV087=0x04B0\r\nSV088=0x012C\r\nMSG=" +
                         message + "\r\n");
}

TEST_F(FrameSettings, AFailedWriteBackKeepsTheWorkingFile) {
    TwoAxes axes;
    WriteSaveFile(axes.targets, axes.before);
    // Both lists have to be filled, since the write back works on the differences between them.
    frame.BeforeList() = axes.before;
    frame.AfterList() = axes.before;
    // Nothing differs: nothing to write, the file goes.
    EXPECT_EQ(SetServoParameters(frame, 1, 0), 1);
    EXPECT_FALSE(std::ifstream(data_file("SpeedGain_Save.ini")).good());
    // A parameter the run changed cannot be written (no NC here): the file stays.
    WriteSaveFile(axes.targets, axes.before);
    // Record 2 is VGN1 and value 0 the X axis, so the lists now differ in one place, 150 against
    // 200.
    frame.AfterList()[2][0] = 200;
    EXPECT_EQ(SetServoParameters(frame, 1, 0), 0);
    EXPECT_TRUE(std::ifstream(data_file("SpeedGain_Save.ini")).good());
    // The after list cannot be read: the file stays.
    EXPECT_EQ(SetServoParameters(frame, 0, 0), 0);
    EXPECT_TRUE(std::ifstream(data_file("SpeedGain_Save.ini")).good());
}

}  // namespace
