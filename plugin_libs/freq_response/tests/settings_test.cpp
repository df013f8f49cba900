// plugin_libs/freq_response/tests/settings_test.cpp
// The engine's settings without an NC: what each setter accepts, the
// timing a base frequency gives, the defaults after clearing; and the
// plug-ins' settings reads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "plugin_libs/freq_response/adjust_info_ary_freq.h"
#include "plugin_libs/freq_response/freq_rsps.h"

namespace {

using namespace freqrsps;

// A refused call returns 0, and the getters then show the earlier value still in place; an
// accepted call returns 1.
TEST(EngineSettings, RejectedValuesChangeNothing) {
    CFreqRsps engine;
    EXPECT_EQ(engine.SetBandCount(3), 0);
    EXPECT_EQ(engine.GetBandCount(), 2);
    engine.SetTiming(4500.0);
    // The array is taken or refused as a whole: after {3, 4} both bands still read 3 stages, while
    // {1, 2} is accepted and band 1 then reads 2.
    const int bad[2] = {3, 4};
    EXPECT_EQ(engine.SetStageCounts(bad, 2), 0);
    EXPECT_EQ(engine.GetBandData(0).nStageNum, 3);
    EXPECT_EQ(engine.GetBandData(1).nStageNum, 3);
    const int good[2] = {1, 2};
    EXPECT_EQ(engine.SetStageCounts(good, 2), 1);
    EXPECT_EQ(engine.GetBandData(1).nStageNum, 2);
    // A band needs a lower limit above 0 and an upper limit above the lower one, so both 100 to
    // 100 and 0 to 100 are refused.
    EXPECT_EQ(engine.SetFrequencyBand(100.0, 100.0), 0);
    EXPECT_EQ(engine.SetFrequencyBand(0.0, 100.0), 0);
    EXPECT_EQ(engine.SetMsigGain(0), 0);
    EXPECT_EQ(engine.SetMergeWeight(-0.1), 0);
    EXPECT_EQ(engine.SetVelocityConversionConst(0.0), 0);
    EXPECT_EQ(engine.SetTarget(0, -1, 0), 0);
    EXPECT_EQ(engine.GetAxis(), 0);
}

TEST(EngineSettings, ArxOrdersAreReadBandByBand) {
    CFreqRsps engine;
    // The flat array holds one band after the other, so stage s of band b is element b * 3 + s:
    // element 2 (13) is band 0, stage 2, and element 3 (21) is band 1, stage 0.
    const int orders[6] = {11, 12, 13, 21, 22, 23};
    ASSERT_EQ(engine.SetArxOrders(orders, 2, 3), 1);
    EXPECT_EQ(engine.GetBandData(0).anArxOrder[2], 13);
    EXPECT_EQ(engine.GetBandData(1).anArxOrder[0], 21);
    // One zero refuses the call, and the order in its place keeps the 22 of the accepted call
    // before it.
    const int withZero[6] = {11, 12, 13, 21, 0, 23};
    EXPECT_EQ(engine.SetArxOrders(withZero, 2, 3), 0);
    EXPECT_EQ(engine.GetBandData(1).anArxOrder[1], 22);
}

TEST(EngineSettings, TheBaseFrequencySetsPeriodsStagesAndJoins) {
    CFreqRsps engine;
    engine.SetTiming(3200.0);
    // Band 1 samples 8 times slower than band 0, 3200 / 8 = 400, which agrees with the two time
    // exponents of 3 below, as 2^3 = 8.
    EXPECT_DOUBLE_EQ(engine.GetBandSetting(0).dSamplingPeriod, 1.0 / 3200);
    EXPECT_DOUBLE_EQ(engine.GetBandSetting(1).dSamplingPeriod, 1.0 / 400);
    EXPECT_EQ(engine.GetBandSetting(1).nGenTimeExponent, 3);
    EXPECT_EQ(engine.GetBandSetting(1).nSmpTimeExponent, 3);
    // The join of the two bands reaches from half its centre to twice its centre: 50 / 2 = 25 and
    // 50 * 2 = 100.
    const MergeRecord& join = engine.GetBandJoin(0);
    EXPECT_DOUBLE_EQ(join.dCenter, 50.0);
    EXPECT_DOUBLE_EQ(join.dLower, 25.0);
    EXPECT_DOUBLE_EQ(join.dUpper, 100.0);
    EXPECT_DOUBLE_EQ(join.dLowerWeight, 0.5);
    EXPECT_DOUBLE_EQ(engine.GetBandData(0).aMerge[0].dCenter, 200.0);
    EXPECT_DOUBLE_EQ(engine.GetBandData(1).aMerge[1].dUpper, 25.0);
}

TEST(EngineSettings, ClearingRestoresTheDefaults) {
    CFreqRsps engine;
    // The values set here differ from the defaults expected below, so a setting that clearing
    // misses shows up as a failure.
    engine.SetBandCount(1);
    engine.SetMsigGain(40);
    engine.SetSamplingNumber(1024);
    engine.SetMode(kModeBoth);
    engine.ClearSettings();
    EXPECT_EQ(engine.GetBandCount(), 2);
    EXPECT_EQ(engine.GetMode(), kModeOpenLoop);
    // Both bands are read although the count had been cut to 1, so the second band must have its
    // defaults back as well.
    for (int b = 0; b < 2; ++b) {
        EXPECT_EQ(engine.GetBandSetting(b).nMsigGain, 0);
        EXPECT_EQ(engine.GetBandSetting(b).nSamplingNumber, 0);
        EXPECT_EQ(engine.GetBandSetting(b).nRegNum, 11);
        EXPECT_EQ(engine.GetBandSetting(b).nAddingPosition, 1);
        EXPECT_EQ(engine.GetBandData(b).anDecimation[2], 4);
        EXPECT_EQ(engine.GetBandData(b).anArxOrder[1], 20);
        EXPECT_EQ(engine.GetBandData(b).amDenominator[2].Col(), 8);
    }
    // Without gains and points (and without an NC) the settings are not valid.
    EXPECT_EQ(engine.IsValidSetting(), 0);
}

// Gives each test its own KVT.ini in the directory that AXIOTUNE_DATA_HOME names. The variable
// must be set before the tests run, because a std::string cannot be built from the null pointer
// getenv returns otherwise.
class IniReads : public ::testing::Test {
protected:
    void write(const std::string& text) {
        // Opening the stream truncates the file, so nothing of an earlier case remains. Binary
        // mode keeps each "\r\n" as written, and the temporary stream closes at the end of the
        // statement, before the test reads the file.
        std::ofstream(std::string(std::getenv("AXIOTUNE_DATA_HOME")) + "/KVT.ini", std::ios::binary) << text;
    }
    void TearDown() override { std::remove((std::string(std::getenv("AXIOTUNE_DATA_HOME")) + "/KVT.ini").c_str()); }
};

TEST_F(IniReads, TheDefaultAmplitudeIsAPlainDecimalNumberOrZero) {
    const struct {
        const char* stored;
        // A leading blank is accepted, but a negative number, a trailing letter or an empty value
        // makes the whole entry read as 0.
        int value;
    } cases[] = {{"35", 35}, {"-5", 0}, {"5a", 0}, {"", 0}, {" 7", 7}};
    for (const auto& c : cases) {
        write(std::string("[MsigGain]\r\nMinAmplitude.Default=") + c.stored + "\r\n");
        EXPECT_EQ(DefaultMsigAmplitude(), c.value) << c.stored;
    }
    write("[Other]\r\nx=1\r\n");
    EXPECT_EQ(DefaultMsigAmplitude(), 0);
}

TEST_F(IniReads, TheLevelListSkipsUnnamedLevelsAndEndsAtAValueThatIsNoNumber) {
    // In the first case level 2 has no name and is passed over. In the second its value "8x" ends
    // the list, so the well-formed level 3 is lost too. A total that is 0 or absent registers
    // nothing, even with level 1 complete.
    const struct {
        const char* levels;
        bool registered;
        std::vector<int> listed;
    } cases[] = {
        {"MinAmplitude.Total=3\r\nMinAmplitude1.Name=S\r\nMinAmplitude1.Value=40\r\n"
         "MinAmplitude3.Name=L\r\nMinAmplitude3.Value=160\r\n",
         true, {1, 3}},
        {"MinAmplitude.Total=3\r\nMinAmplitude1.Name=S\r\nMinAmplitude1.Value=40\r\nMinAmplitude2.Name=M\r\n"
         "MinAmplitude2.Value=8x\r\nMinAmplitude3.Name=L\r\nMinAmplitude3.Value=160\r\n",
         true, {1}},
        {"MinAmplitude.Total=0\r\nMinAmplitude1.Name=S\r\nMinAmplitude1.Value=40\r\n", false, {}},
        {"MinAmplitude1.Name=S\r\nMinAmplitude1.Value=40\r\n", false, {}},
    };
    // Level 2 is in none of the expected lists, so the lookup at the end of the loop misses each
    // time. It gives 0 even for the empty lists, so a result of 0 does not prove that an entry
    // exists.
    for (const auto& c : cases) {
        write(std::string("[MsigGain]\r\n") + c.levels);
        CArray<MsigLevelEntry> levels;
        EXPECT_EQ(ListMsigLevels(levels), c.registered) << c.levels;
        std::vector<int> listed;
        for (int i = 0; i < levels.GetSize(); ++i) listed.push_back(levels[i].nLevel);
        EXPECT_EQ(listed, c.listed) << c.levels;
        // A level that is not listed selects the first entry.
        EXPECT_EQ(FindMsigLevelEntry(levels, 2), 0);
    }
    int value = 0;
    // An amplitude can be read without a name for its level. The failed read of level 3 must leave
    // the caller's variable at 120.
    write("[MsigGain]\r\nMinAmplitude.Total=2\r\nMinAmplitude2.Value=120\r\n");
    EXPECT_TRUE(ReadMsigLevelAmplitude(2, value));
    EXPECT_EQ(value, 120);
    EXPECT_FALSE(ReadMsigLevelAmplitude(3, value));
    EXPECT_EQ(value, 120);
}

TEST(AxisTable, FindsTheFirstRecordOfAName) {
    CAdjustInfoAryFreq targets;
    targets.SetSize(3);
    targets[0].m_strName = "$1-X";
    targets[1].m_strName = "$1-Y";
    targets[2].m_strName = "$1-Y";
    EXPECT_EQ(targets.FindByName("$1-Y"), 1);
    EXPECT_EQ(targets.FindByName("$1-Z"), -1);
    // Without the NC-interface library the axes cannot be counted.
    EXPECT_EQ(targets.InitAxes(), 0);
    // The failed count must not empty or resize the table that was already there.
    EXPECT_EQ(targets.GetSize(), 3);
}

}  // namespace
