// The NC-interface wrapper over a stand-in library: which library it takes,
// what it logs around a call, and what it answers while the library or the
// link is not there.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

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
        platform::fs::set_program_dir_override(FULL_KVTIF_DIR);
        framework::LogViewer().Find();
    }
    void TearDown() override {
        m_kvtif.Unload(0);
        platform::fs::set_program_dir_override({});
        DestroyViewerAndForget();
    }
    void DestroyViewerAndForget() {
        m_viewer.reset();
        framework::LogViewer().Find();
    }
    // Loaded and initialised through the stand-in, the log cleared.
    void Open() {
        m_kvtif.Load();
        ASSERT_TRUE(m_kvtif.IsLoaded());
        m_kvtif.SetNotInitialized(m_kvtif.KvtNcIfInit());
        ASSERT_TRUE(m_kvtif.IsReady());
        m_viewer->records.clear();
        m_fake.reset();
    }

    std::unique_ptr<pftest::ViewerCapture> m_viewer = std::make_unique<pftest::ViewerCapture>();
    Fake m_fake{FULL_KVTIF_DIR};
    CKVTIF m_kvtif;
};

TEST_F(Wrapper, LoadsTheLibraryOfTheProgramFolderAndLogsTheLoad) {
    m_kvtif.Load();
    EXPECT_TRUE(m_kvtif.IsLoaded());
    EXPECT_FALSE(m_kvtif.IsReady());
    EXPECT_EQ(m_viewer->kinds(), "5 3 5 4");
    EXPECT_EQ(m_viewer->lines(), (std::vector<std::string>{"CKVTIF::Load()", "CKVTIF::Load() was succeeded."}));
    EXPECT_EQ(m_viewer->records[2].level(), 1);
}

TEST_F(Wrapper, TakesTheNcInterfaceLibraryOfTheBuild) {
    platform::fs::set_program_dir_override(AXIOTUNE_DIST_DIR);
    m_kvtif.Load();
    EXPECT_TRUE(m_kvtif.IsLoaded()) << m_viewer->lines().back();
    m_kvtif.Unload(0);
    EXPECT_FALSE(m_kvtif.IsLoaded());
}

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
    EXPECT_EQ(m_kvtif.CommGetParameter("Type", value), -1);
}

TEST_F(Wrapper, WithoutALibraryAnswersMinusOneAndTheUnloadSaysSo) {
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

TEST_F(Wrapper, AfterAFailedInitOnlyTheLoadedMembersCallTheLibrary) {
    m_kvtif.Load();
    m_fake.set("KvtNcIfInit", 0x100003);
    m_kvtif.SetNotInitialized(m_kvtif.KvtNcIfInit());
    EXPECT_EQ(m_kvtif.GetNotInitialized(), 0x100003);
    EXPECT_EQ(m_viewer->lines().back(), "CKVTIF::KvtNcIfInit() was not succeeded(1048579).");
    m_viewer->records.clear();
    m_fake.reset();

    char value[32] = {};
    EXPECT_EQ(m_kvtif.CommGetParameter("Type", value), 0);
    EXPECT_STREQ(value, "1");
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
    EXPECT_EQ(m_kvtif.GetNotInitialized(), 0x100003);
}

TEST_F(Wrapper, ClosesAnOpenLinkWithThePluginTypeBeforeFreeingTheLibrary) {
    Open();
    m_kvtif.Unload(7);
    EXPECT_EQ(m_fake.calls(), "KvtNcIfCallPinType(7);KvtNcIfQuit;KvtIfFreeData;");
    EXPECT_FALSE(m_kvtif.IsLoaded());
    EXPECT_EQ(m_kvtif.GetNotInitialized(), 1);
    const auto lines = m_viewer->lines();
    EXPECT_EQ(lines.front(), "CKVTIF::Unload( 7 )");
    EXPECT_EQ(lines.back(), "CKVTIF::Unload( 7 ) was succeeded.");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "CKVTIF::KvtNcIfCallPinType( 7 ) was succeeded."), lines.end());
}

TEST_F(Wrapper, LogsTheParameterValueBeforeTheResultLineAndReturnsFailuresUnchanged) {
    Open();
    m_fake.set("value", 1234);
    int value = 0;
    EXPECT_EQ(m_kvtif.ServoGetParameter(1, 2, "SV001", &value), 0);
    EXPECT_EQ(value, 1234);
    EXPECT_EQ(m_viewer->kinds(), "5 3 7 5 4");
    EXPECT_EQ(m_viewer->records[0].text(), "CKVTIF::ServoGetParameter( 1, 2, \"SV001\" )");
    EXPECT_EQ(m_viewer->records[2].bytes, std::string("SV001\0\0\0\xd2\x04\0\0", 12));
    EXPECT_EQ(m_viewer->records[3].text(), "CKVTIF::ServoGetParameter( 1, 2, \"SV001\" ) was succeeded. SV001 is 1234");

    m_viewer->records.clear();
    m_fake.set("ServoSetParameter", 5);
    EXPECT_EQ(m_kvtif.ServoSetParameter(1, 2, "SV002", 9), 5);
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
    EXPECT_EQ(name, "$2-Z");
    EXPECT_EQ(m_kvtif.GetPlcAxisCount(), 2);
    EXPECT_EQ(m_kvtif.GetSpindleCount(), 1);
    m_fake.set("NcGetInformation", 3);
    EXPECT_EQ(m_kvtif.GetPlcAxisCount(), 0);
}

}  // namespace
