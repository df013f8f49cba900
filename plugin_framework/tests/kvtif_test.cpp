// The NC-interface wrapper over a stand-in library: which library it takes,
// what it logs around a call, and what it answers while the library or the
// link is not there.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/dynamic_library.h"
#include "platform/paths.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/log_viewer_link.h"
#include "fake_link.h"
#include "viewer_capture.h"

namespace {

using framework::CKVTIF;
using pftest::Fake;

class Wrapper : public ::testing::Test {
protected:
    void SetUp() override {
        // Decides which folder Load() takes the library from; tests that need another library
        // override it again before they call Load().
        platform::fs::set_program_dir_override(FULL_KVTIF_DIR);
        // The link only knows a viewer that was there at its last Find(), so without this call the
        // wrapper's log lines would reach no record list.
        framework::LogViewer().Find();
    }
    void TearDown() override {
        m_kvtif.Unload(0);
        platform::fs::set_program_dir_override({});
        DestroyViewerAndForget();
    }
    // The second Find() runs with the window gone, so the shared link does not carry the destroyed
    // window into the next test.
    void DestroyViewerAndForget() {
        m_viewer.reset();
        framework::LogViewer().Find();
    }
    // Loaded and initialised through the stand-in, the log cleared.
    void Open() {
        // The ASSERT lines in this helper end only the helper when they fail; the calling test
        // still runs on.
        m_kvtif.Load();
        ASSERT_TRUE(m_kvtif.IsLoaded());
        // The wrapper does not become ready by initialising alone: the caller has to hand the
        // result back. A 0 makes IsReady() true, while another value is kept as the reason why the
        // link is closed.
        m_kvtif.SetNotInitialized(m_kvtif.KvtNcIfInit());
        ASSERT_TRUE(m_kvtif.IsReady());
        // Loading and initialising leave their own log records and recorded calls. Both are
        // dropped so that a test can compare the complete lists after its own calls.
        m_viewer->records.clear();
        m_fake.reset();
    }

    std::unique_ptr<pftest::ViewerCapture> m_viewer = std::make_unique<pftest::ViewerCapture>();
    // Gets the same folder as the override in SetUp, so the results set here and the calls it
    // records belong to the library the wrapper has loaded.
    Fake m_fake{FULL_KVTIF_DIR};
    CKVTIF m_kvtif;
};

TEST_F(Wrapper, LoadsTheLibraryOfTheProgramFolderAndLogsTheLoad) {
    m_kvtif.Load();
    EXPECT_TRUE(m_kvtif.IsLoaded());
    EXPECT_FALSE(m_kvtif.IsReady());
    // The kinds of the records in sending order: 5 is a text line, 3 the start record that follows
    // a call line, and 4 the end-of-call record.
    EXPECT_EQ(m_viewer->kinds(), "5 3 5 4");
    EXPECT_EQ(m_viewer->lines(), (std::vector<std::string>{"CKVTIF::Load()", "CKVTIF::Load() was succeeded."}));
    // Index 2 is the result line, since the start record sits at index 1. Level 1 marks success
    // and level 3 failure.
    EXPECT_EQ(m_viewer->records[2].level(), 1);
}

TEST_F(Wrapper, TakesTheNcInterfaceLibraryOfTheBuild) {
    platform::fs::set_program_dir_override(AXIOTUNE_DIST_DIR);
    m_kvtif.Load();
    // On a failure the last log line tells why, for instance by naming the missing export.
    EXPECT_TRUE(m_kvtif.IsLoaded()) << m_viewer->lines().back();
    m_kvtif.Unload(0);
    EXPECT_FALSE(m_kvtif.IsLoaded());
}

// One missing export is enough to refuse the whole library. The RTLD_NOLOAD lookup below returns a
// handle only for a library that is already in the process, so null proves that the refused one
// was released.
TEST_F(Wrapper, RefusesALibraryThatLacksTheLastRequiredExport) {
    platform::fs::set_program_dir_override(PARTIAL_KVTIF_DIR);
    m_kvtif.Load();
    EXPECT_FALSE(m_kvtif.IsLoaded());
    ASSERT_EQ(m_viewer->lines().size(), 2u);
    EXPECT_EQ(m_viewer->lines()[1],
              "\"InitSamplingTrigger\" not exist in KVTIF.dll. CKVTIF::Load() was not succeeded(-1).");
    EXPECT_EQ(m_viewer->records[2].level(), 3);
    // Freed again: nothing of it stays loaded.
    EXPECT_EQ(::dlopen(PARTIAL_KVTIF_DIR "/libKVTIF.so", RTLD_NOW | RTLD_NOLOAD), nullptr);
    char value[32] = {};
    // CommGetParameter() needs no open link, only a loaded library, so its -1 shows that the
    // refused library is not used at all.
    EXPECT_EQ(m_kvtif.CommGetParameter("Type", value), -1);
}

TEST_F(Wrapper, WithoutALibraryAnswersMinusOneAndTheUnloadSaysSo) {
    // This folder holds no interface library, so Load() fails at finding the file and not at
    // checking its exports.
    platform::fs::set_program_dir_override(platform::fs::user_data_dir());
    m_kvtif.Load();
    EXPECT_EQ(m_viewer->lines().back(), "KVTIF.dll not exist. CKVTIF::Open() was not succeeded(-1).");
    EXPECT_EQ(m_kvtif.KvtNcIfInit(), -1);
    m_viewer->records.clear();
    m_kvtif.Unload(7);
    EXPECT_EQ(m_viewer->lines(),
              (std::vector<std::string>{"CKVTIF::Unload( 7 )",
                                        "CKVTIF::Unload( 7 ) was not succeeded. Because KVTIF.dll wsa not loaded."}));
}

// There are two gates: some members need only a loaded library, the others also an initialised
// link. A failed init leaves the wrapper between the two.
TEST_F(Wrapper, AfterAFailedInitOnlyTheLoadedMembersCallTheLibrary) {
    m_kvtif.Load();
    // A key with the name of an export sets what that export returns. The log shows the code in
    // decimal: 0x100003 is 1048576 + 3 = 1048579.
    m_fake.set("KvtNcIfInit", 0x100003);
    m_kvtif.SetNotInitialized(m_kvtif.KvtNcIfInit());
    EXPECT_EQ(m_kvtif.GetNotInitialized(), 0x100003);
    EXPECT_EQ(m_viewer->lines().back(), "CKVTIF::KvtNcIfInit() was not succeeded(1048579).");
    m_viewer->records.clear();
    m_fake.reset();

    char value[32] = {};
    EXPECT_EQ(m_kvtif.CommGetParameter("Type", value), 0);
    EXPECT_STREQ(value, "1");
    // Taken after the successful call, so the comparison below shows that a member refused for a
    // closed link writes no log record either.
    const std::size_t logged = m_viewer->records.size();
    int parameter = 0;
    EXPECT_EQ(m_kvtif.ServoGetParameter(0, 0, "SV001", &parameter), -1);
    EXPECT_EQ(m_kvtif.ConvertSerialAxisToSystemAxis(1, &parameter, &parameter), -1);
    EXPECT_EQ(m_viewer->records.size(), logged);
    EXPECT_EQ(m_fake.calls(), "CommGetParameter;");

    // The unload frees the library without closing a link that never opened.
    m_kvtif.Unload(7);
    EXPECT_EQ(m_fake.calls(), "CommGetParameter;");
    EXPECT_FALSE(m_kvtif.IsLoaded());
    // The code of the failed init survives the unload. After a link that was open, the value
    // becomes 1 instead, as the next test shows.
    EXPECT_EQ(m_kvtif.GetNotInitialized(), 0x100003);
}

TEST_F(Wrapper, ClosesAnOpenLinkWithThePluginTypeBeforeFreeingTheLibrary) {
    Open();
    m_kvtif.Unload(7);
    // The order matters: the plug-in type is reported and the link closed while the library is
    // still loaded, because these are calls into it.
    EXPECT_EQ(m_fake.calls(), "KvtNcIfCallPinType(7);KvtNcIfQuit;KvtIfFreeData;");
    EXPECT_FALSE(m_kvtif.IsLoaded());
    EXPECT_EQ(m_kvtif.GetNotInitialized(), 1);
    const auto lines = m_viewer->lines();
    EXPECT_EQ(lines.front(), "CKVTIF::Unload( 7 )");
    EXPECT_EQ(lines.back(), "CKVTIF::Unload( 7 ) was succeeded.");
    // The plug-in type call logs lines of its own between the first and the last line of the
    // unload; only its presence is checked, not its position.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "CKVTIF::KvtNcIfCallPinType( 7 ) was succeeded."), lines.end());
}

TEST_F(Wrapper, LogsTheParameterValueBeforeTheResultLineAndReturnsFailuresUnchanged) {
    Open();
    m_fake.set("value", 1234);
    int value = 0;
    EXPECT_EQ(m_kvtif.ServoGetParameter(1, 2, "SV001", &value), 0);
    EXPECT_EQ(value, 1234);
    // A successful read sends one more record, kind 7 with the parameter value, between the start
    // record and the result line.
    EXPECT_EQ(m_viewer->kinds(), "5 3 7 5 4");
    EXPECT_EQ(m_viewer->records[0].text(), "CKVTIF::ServoGetParameter( 1, 2, \"SV001\" )");
    // The name fills eight bytes padded with zeros, then the value follows as four bytes, lowest
    // first: 1234 is 0x04D2, hence d2 04 00 00. The explicit length 12 is needed because the
    // literal contains zero bytes.
    EXPECT_EQ(m_viewer->records[2].bytes, std::string("SV001\0\0\0\xd2\x04\0\0", 12));
    EXPECT_EQ(m_viewer->records[3].text(), "CKVTIF::ServoGetParameter( 1, 2, \"SV001\" ) was succeeded. SV001 is 1234");

    m_viewer->records.clear();
    m_fake.set("ServoSetParameter", 5);
    EXPECT_EQ(m_kvtif.ServoSetParameter(1, 2, "SV002", 9), 5);
    // A write sends no kind 7 record, and its failure code 5 goes to the log line and to the
    // caller unchanged.
    EXPECT_EQ(m_viewer->kinds(), "5 3 5 4");
    EXPECT_EQ(m_viewer->records[2].text(), "CKVTIF::ServoSetParameter( 1, 2, \"SV002\", 9 ) was not succeeded(5).");
    EXPECT_EQ(m_viewer->records[2].level(), 3);

    m_viewer->records.clear();
    m_fake.set("state", 1);
    int state = 0;
    EXPECT_EQ(m_kvtif.SamplingGetStatus(&state), 0);
    EXPECT_EQ(m_viewer->lines().back(), "CKVTIF::SamplingGetStatus() was succeeded. Status is 1");
}

TEST_F(Wrapper, ListsTheServoParameterNamesWithoutGaps) {
    Open();
    m_fake.set("count", 7);
    CStringArray names;
    // An entry left from before must vanish: the list is replaced, not extended.
    names.Add("stale");
    EXPECT_EQ(m_kvtif.GetParamNames(names), 0);
    std::vector<std::string> got;
    for (INT_PTR i = 0; i < names.GetSize(); ++i) got.emplace_back(names[i].GetString());
    EXPECT_EQ(got, (std::vector<std::string>{"P1", "P2", "P4", "P5", "P7"}));

    m_fake.set("ServoGetNumber", 4);
    EXPECT_EQ(m_kvtif.GetParamNames(names), 4);
}

TEST_F(Wrapper, NamesAnAxisByItsPartSystemAndFirstLetterAndCountsTheNcAxes) {
    Open();
    CString name;
    EXPECT_EQ(m_kvtif.GetAxisDisplayName(12, name), 0);  // system 1, axis 2
    // The system is counted from 0 but shown from 1, so system 1 appears as $2.
    EXPECT_EQ(name, "$2-Z");
    EXPECT_EQ(m_kvtif.GetPlcAxisCount(), 2);
    EXPECT_EQ(m_kvtif.GetSpindleCount(), 1);
    m_fake.set("NcGetInformation", 3);
    // A failed read gives the count 0, not the error code 3, so a caller cannot tell it from a
    // machine without such axes.
    EXPECT_EQ(m_kvtif.GetPlcAxisCount(), 0);
}

// The members built on the public call pattern: each calls its export with
// the link open, logs its call line and the outcome, and passes the export's
// result on; with the link closed each answers -1 and calls nothing, but the
// connection-setting write, which needs only a loaded library.
struct Member {
    // Serves twice: as the entry expected in the list of recorded calls and as the key that makes
    // the export fail.
    const char* exportName;
    // Compared only up to the first %, because an address may follow there.
    const char* callLine;
    std::function<int(CKVTIF&)> call;
};

std::vector<Member> logged_members() {
    // Static, because the lambdas run after this function has returned; static locals also need no
    // capture.
    static int ints[4];
    static char text[32];
    return {
        {"ServoGetInformation", "CKVTIF::ServoGetInformation( AMP_TYPE, 0x%08X, 3 )",
         [](CKVTIF& k) { return k.ServoGetInformation("AMP_TYPE", text, 3); }},
        {"CommSetParameter", "CKVTIF::CommSetParameter( TCP, 10.0.0.1,683 )",
         [](CKVTIF& k) { return k.CommSetParameter("TCP", "10.0.0.1,683"); }},
        {"ParameterReadList", "CKVTIF::ParameterReadList()", [](CKVTIF& k) { return k.ParameterReadList(); }},
        {"NcSetMachineCompensationStatus", "CKVTIF::NcSetMachineCompensationStatus( 1 )",
         [](CKVTIF& k) { return k.NcSetMachineCompensationStatus(1); }},
        {"SetReleaseTranFlg", "CKVTIF::SetReleaseTranFlg( 1 )", [](CKVTIF& k) { return k.SetReleaseTranFlg(1); }},
        {"ReleaseTran", "CKVTIF::ReleaseTran()", [](CKVTIF& k) { return k.ReleaseTran(); }},
        {"IsNoServo", "CKVTIF::IsNoServo( 1, 2 )", [](CKVTIF& k) { return k.IsNoServo(1, 2); }},
        {"GetSystemAxisNumber", "CKVTIF::GetSystemAxisNumber( 1, %d )",
         [](CKVTIF& k) { return k.GetSystemAxisNumber(1, &ints[0]); }},
        {"MsigSetAddingPosition", "CKVTIF::MsigSetAddingPosition( 0, 1, 2 )",
         [](CKVTIF& k) { return k.MsigSetAddingPosition(0, 1, 2); }},
        {"MsigSetGain", "CKVTIF::MsigSetGain( 0, 1, 300 )", [](CKVTIF& k) { return k.MsigSetGain(0, 1, 300); }},
        {"MsigSetRegNum", "CKVTIF::MsigSetRegNum( 0, 1, 11 )", [](CKVTIF& k) { return k.MsigSetRegNum(0, 1, 11); }},
        {"MsigSetInitialRegState", "CKVTIF::MsigSetInitialRegState( 0, 1, 1 )",
         [](CKVTIF& k) { return k.MsigSetInitialRegState(0, 1, 1); }},
        {"MsigSetGenTimeExponent", "CKVTIF::MsigSetGenTimeExponent( 0, 1, 2 )",
         [](CKVTIF& k) { return k.MsigSetGenTimeExponent(0, 1, 2); }},
        {"MsigSetSamplingTimeExponent", "CKVTIF::MsigSetSamplingTimeExponent( 0, 1, 3 )",
         [](CKVTIF& k) { return k.MsigSetSamplingTimeExponent(0, 1, 3); }},
        {"MsigSetNumberOfData", "CKVTIF::MsigSetNumberOfData( 0, 1, 4096 )",
         [](CKVTIF& k) { return k.MsigSetNumberOfData(0, 1, 4096); }},
        {"MsigSetSamplingAddress", "CKVTIF::MsigSetSamplingAddress( 0, 1, ... )",
         [](CKVTIF& k) { return k.MsigSetSamplingAddress(0, 1, ints, 2, 0); }},
        {"MsigGetParameterLimit", "CKVTIF::MsigGetParameterLimit()",
         [](CKVTIF& k) { return k.MsigGetParameterLimit(0, 1, "GAIN", &ints[0], &ints[1]); }},
        {"MsigAddStart", "CKVTIF::MsigAddStart( 0, 1, -1 )", [](CKVTIF& k) { return k.MsigAddStart(0, 1, -1); }},
        {"NcLoadProgramForTimeSeries", "CKVTIF::NcLoadProgramForTimeSeries( a.eia, 1, 2, 0, 0, M100 )",
         [](CKVTIF& k) { return k.NcLoadProgramForTimeSeries("a.eia", 1, 2, 0, 0, "M100"); }},
        {"SamplingGetSampledDataForMes", "CKVTIF::SamplingGetSampledDataForMes( ..., 0 )",
         [](CKVTIF& k) {
             // The member takes a list of buffers, so a list with one entry is built. The call
             // line prints dots in place of the pointers and shows only the last argument.
             static double buffer[1];
             static double* buffers[] = {buffer};
             static double period = 0;
             return k.SamplingGetSampledDataForMes(buffers, &ints[0], &ints[1], &period, 0);
         }},
        {"RepDrawSmpData", "CKVTIF::RepDrawSmpData( 1 )", [](CKVTIF& k) { return k.RepDrawSmpData(1); }},
        {"CheckInputPlcDevice", "CKVTIF::CheckInputPlcDevice( M100, ... )",
         [](CKVTIF& k) { return k.CheckInputPlcDevice("M100", &ints[0]); }},
        {"GetMesCanceledFlg", "CKVTIF::GetMesCanceledFlg( ... )",
         [](CKVTIF& k) { return k.GetMesCanceledFlg(&ints[0]); }},
        {"IsLinearMotor", "CKVTIF::IsLinearMotor( 0, 2, ... )",
         [](CKVTIF& k) { return k.IsLinearMotor(0, 2, &ints[0]); }},
        {"GetSmplingTimer", "CKVTIF::GetSmplingTimer( ... )",
         [](CKVTIF& k) { return k.GetSmplingTimer(&ints[0], &ints[1]); }},
        {"SendMsgNCConnectError", "CKVTIF::SendMsgNCConnectError()",
         [](CKVTIF& k) { return k.SendMsgNCConnectError(); }},
    };
}

TEST_F(Wrapper, EachAddedMemberCallsItsExportLogsItAndPassesItsResultOn) {
    Open();
    for (const Member& member : logged_members()) {
        SCOPED_TRACE(member.exportName);
        m_viewer->records.clear();
        // Also removes the failure set for the previous member, so each member starts with a
        // succeeding export and an empty call list.
        m_fake.reset();
        EXPECT_EQ(member.call(m_kvtif), 0);
        EXPECT_EQ(m_fake.calls(), std::string(member.exportName) + ";");
        const auto lines = m_viewer->lines();
        ASSERT_EQ(lines.size(), 2u);
        // An address in the line (given as % in the table) varies from run to run.
        const std::string expected = member.callLine;
        // Without a % in the table text, find() gives npos and substr() keeps the whole line, so
        // the comparison is then exact.
        EXPECT_EQ(lines[0].substr(0, expected.find('%')), expected.substr(0, expected.find('%')));
        // Compared with the line actually logged, so an address must be the same in both lines.
        EXPECT_EQ(lines[1], lines[0] + " was succeeded.");

        m_viewer->records.clear();
        // 0x300004 is 3 * 1048576 + 4 = 3145732, the decimal number in the result line.
        m_fake.set(member.exportName, 0x300004);
        EXPECT_EQ(member.call(m_kvtif), 0x300004);
        EXPECT_EQ(m_viewer->lines().back(), m_viewer->lines().front() + " was not succeeded(3145732).");
    }
}

TEST_F(Wrapper, AddedMembersWithoutAnOpenLinkAnswerMinusOneAndCallNothing) {
    m_kvtif.Load();  // loaded, link not opened
    m_fake.reset();
    for (const Member& member : logged_members()) {
        SCOPED_TRACE(member.exportName);
        // Converted to std::string so that the characters are compared and not the two pointers.
        const bool loadedIsEnough = std::string(member.exportName) == "CommSetParameter";
        EXPECT_EQ(member.call(m_kvtif), loadedIsEnough ? 0 : -1);
    }
    // The list covers the whole loop: of all the members tried, one reached the library.
    EXPECT_EQ(m_fake.calls(), "CommSetParameter;");
    m_kvtif.Unload(0);
    m_fake.reset();
    // With the library gone the exception no longer holds, and CommSetParameter() answers -1 too.
    for (const Member& member : logged_members()) EXPECT_EQ(member.call(m_kvtif), -1) << member.exportName;
    EXPECT_EQ(m_fake.calls(), "");
}

// The rotation-direction comparison writes no call line: its result line
// alone, named as the call, then the end-of-call marker.
TEST_F(Wrapper, ComparesTheRotationDirectionsWithItsResultLineAlone) {
    int system = 0, axis = 1, other = 2, equal = 0;
    m_kvtif.Load();
    m_viewer->records.clear();
    EXPECT_EQ(m_kvtif.IsEqualCCW(&system, &axis, &other, &equal), -1) << "the link is not open";
    EXPECT_TRUE(m_viewer->records.empty());
    // Loads a second time on top of the Load() above; the wrapper must still be loaded afterwards.
    Open();
    EXPECT_EQ(m_kvtif.IsEqualCCW(&system, &axis, &other, &equal), 0);
    EXPECT_EQ(m_fake.calls(), "IsEqualCCW;");
    // No 3 in the list: the start record belongs to the call line, and this member writes none.
    EXPECT_EQ(m_viewer->kinds(), "5 4");
    EXPECT_EQ(m_viewer->lines(), std::vector<std::string>{"CKVTIF::IsEqualCCW( ... ) was succeeded."});
    EXPECT_EQ(m_viewer->records[0].level(), framework::kLogSuccess);

    m_viewer->records.clear();
    m_fake.set("IsEqualCCW", 0x300004);
    EXPECT_EQ(m_kvtif.IsEqualCCW(&system, &axis, &other, &equal), 0x300004);
    EXPECT_EQ(m_viewer->kinds(), "5 4");
    EXPECT_EQ(m_viewer->lines(), std::vector<std::string>{"CKVTIF::IsEqualCCW( ... ) was not succeeded(3145732)."});
    EXPECT_EQ(m_viewer->records[0].level(), framework::kLogFailure);
}

TEST_F(Wrapper, ConvertsASystemAxisToItsSerialNumberOnlyWithTheLinkOpenAndWithoutALogLine) {
    int serial = 0;
    m_kvtif.Load();
    EXPECT_EQ(m_kvtif.ConvertSystemAxisToSerialAxis(0, 1, &serial), -1);
    Open();
    m_fake.set("ConvertSystemAxisToSerialAxis", 0);
    EXPECT_EQ(m_kvtif.ConvertSystemAxisToSerialAxis(0, 1, &serial), 0);
    EXPECT_EQ(m_fake.calls(), "ConvertSystemAxisToSerialAxis;");
    EXPECT_TRUE(m_viewer->records.empty());
}

TEST_F(Wrapper, ComputesTheVelocityConversionConstantAndFailsOnAFailedReadOrAZeroDivisor) {
    Open();
    // K = (PC1 / PC2) * (PIT / 1000) / (2^DRV_TV * BASE_T / 1000 * V_F_B_GAIN * V_D_M_RES)
    //   = (2 / 1) * 10 / (8 * 0.0005 * 4 * 5) = 250
    m_fake.set("servo:PC1", 2);
    // A "servo:" key holds the number for a parameter read, an "info:" key the text for an
    // information item.
    m_fake.set("servo:PC2", 1);
    m_fake.set("servo:PIT", 10000);
    m_fake.set_text("info:V_F_B_GAIN", "4");
    m_fake.set_text("info:V_D_M_RES", "5");
    m_fake.set_text("info:DRV_TV", "3");
    m_fake.set_text("info:BASE_T", "0.5");
    double k = 0.0;
    // This member answers 1 for success and 0 for failure, the reverse of those that pass an
    // export's 0 on.
    EXPECT_EQ(m_kvtif.GetVelocityConversionConst(0, 1, &k), 1);
    EXPECT_DOUBLE_EQ(k, 250.0);
    const auto lines = m_viewer->lines();
    EXPECT_EQ(lines.front(), "CKVTIF::GetVelocityConversionConst( 0, 1 )");
    EXPECT_EQ(lines.back(), "CKVTIF::GetVelocityConversionConst( 0, 1 ) was succeeded.(250.00)");

    // The reads stop at the first failure; the constant stays as it was.
    m_fake.set_text("info:V_D_M_RES", "!fail");
    // A marker value the formula cannot give with these inputs, so any write to the constant would
    // show.
    k = -7.0;
    // Clears only the recorded calls; reset() would also drop the parameter values set above.
    m_fake.reset_calls();
    EXPECT_EQ(m_kvtif.GetVelocityConversionConst(0, 1, &k), 0);
    EXPECT_EQ(k, -7.0);
    // The second information read is the failing one, so the other two items are not asked for.
    EXPECT_EQ(m_fake.calls(), "ServoGetParameter;ServoGetParameter;ServoGetParameter;GetInformation;GetInformation;");

    m_fake.set_text("info:V_D_M_RES", "5");
    m_fake.set("servo:PC2", 0);
    EXPECT_EQ(m_kvtif.GetVelocityConversionConst(0, 1, &k), 0);
    // Restored so that the zero gain alone makes the divisor 0 in the next call.
    m_fake.set("servo:PC2", 1);
    m_fake.set_text("info:V_F_B_GAIN", "0");
    EXPECT_EQ(m_kvtif.GetVelocityConversionConst(0, 1, &k), 0);
    EXPECT_EQ(k, -7.0);
}

TEST_F(Wrapper, UnloadAnswersZeroWhenItFreedTheLibraryAndMinusOneWhenThereWasNone) {
    // Nothing has been loaded yet in this test, so there is no library to free.
    EXPECT_EQ(m_kvtif.Unload(7), -1);
    Open();
    EXPECT_EQ(m_kvtif.Unload(7), 0);
}

}  // namespace
