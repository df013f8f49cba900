// Controller type 1: the library's NC files and program runs go through
// ZpkLink to the simulated NC's TCP front end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/model/common_data.h"
#include "sim/nc.h"
#include "sim/zpk_server.h"

#include "kvtif/tests/kvtif_fixture.h"

namespace {

using namespace kvtif_testing;

// The trailing separator lets a file name be appended directly.
constexpr char kUserFolder[] = "M01:\\PRG\\USER\\";

class TcpFiles : public OnTcpController<> {
protected:
    TcpFiles() : OnTcpController(as_tcp_controller(machine())) {}
    // A fatal assertion in the base SetUp leaves only that function, so the check keeps the
    // library from being loaded and initialised on a half-built fixture.
    void SetUp() override {
        OnTcpController::SetUp();
        if (HasFatalFailure()) return;
        load();
        ASSERT_EQ(init_and_target(), 0);
    }
    // Returns the library's own result code, so tests can tell 0 from failures such as -1 and -6.
    // The function is looked up by name on each call, which needs the library loaded by SetUp.
    int load_program(const std::string& file, int option) {
        return lib->fn<int (*)(const char*, int)>("NcLoadProgram")(file.c_str(), option);
    }
    // Must stay void because it uses ASSERT_EQ. A failure there ends only this helper, not the
    // test that called it.
    void put_user_program(const std::string& name, const std::string& bytes = "%") {
        ASSERT_EQ(nc.put_file(kUserFolder + name, bytes), 0);
    }
};

// The upload takes the highest free number, counting down from 99999999. With that one occupied
// the program becomes 99999998.PRG, and the gaps at 3 and 4 are not used. Messages are pumped
// before the checks so that the sampling message has been delivered and the finished run's program
// removed.
TEST_F(TcpFiles, AProgramRunsFromTheFreeSlotAndIsDeletedAfter) {
    for (const char* n : {"1.PRG", "2.PRG", "5.PRG", "99999999.PRG"}) put_user_program(n);
    ASSERT_EQ(load_program(program_file(), 1), 0);
    pump();
    EXPECT_NE(trace().find("NcLoadProgram -> 99999998.PRG"), std::string::npos) << trace();
    EXPECT_EQ(trace().find("ERROR_CHECK"), std::string::npos) << trace();
    EXPECT_EQ(posted.count("KVTIF_MSG_SAMPLING"), 1);
    EXPECT_EQ(nc.runs_started(1), 1);
    EXPECT_EQ(user_programs(), (std::vector<std::string>{"1.PRG", "2.PRG", "5.PRG", "99999999.PRG"}))
        << "the run's program is deleted, the others are kept";
    EXPECT_EQ(nc.get_file(std::string(kUserFolder) + "99999999.PRG"), std::optional<std::string>("%"));

    // A free top number is taken whatever lies below it.
    ASSERT_EQ(nc.remove_file(std::string(kUserFolder) + "99999999.PRG"), 0);
    ASSERT_EQ(load_program(program_file(), 1), 0);
    EXPECT_NE(trace().find("NcLoadProgram -> 99999999.PRG"), std::string::npos);
    // The counter adds up over the whole test: one run from the first load and one from this.
    EXPECT_EQ(nc.runs_started(1), 2);
}

// The option is 1 as in the runs above, so it is the file that changes the outcome: the text lands
// in the MDI program byte for byte, with its CR LF pairs and no newline added at the end.
TEST_F(TcpFiles, TestEiaIsCopiedToTheMdiProgramAndNothingStarts) {
    std::filesystem::create_directories(scratch() + "/sub");
    const std::string file = scratch() + "/sub/TEST.EIA";
    write_file(file, "G04 P1\r\nM30\r\n%");
    ASSERT_EQ(load_program(file, 1), 0);
    EXPECT_EQ(nc.get_file("M01:\\PRG\\MDI\\MDI.PRG"), std::optional<std::string>("G04 P1\r\nM30\r\n%"));
    EXPECT_EQ(nc.runs_started(1), 0);
    EXPECT_TRUE(user_programs().empty());
}

TEST_F(TcpFiles, AFullProgramAreaIsReportedAsNoFreeArea) {
    nc.set_program_area_full(true);
    // A full area has its own code, -6, apart from the -1 of a failed listing.
    EXPECT_EQ(load_program(program_file(), 1), -6);
    EXPECT_NE(trace().find("Error! NC is no empty Program Area"), std::string::npos);
    nc.set_program_area_full(false);
    EXPECT_TRUE(user_programs().empty());
}

// Without the listing no number is known to be free, so nothing may be written. The existing
// program holds its own text, which would reveal an overwrite, and the link is restored before the
// NC is read back.
TEST_F(TcpFiles, AListingThatFailsUploadsNothing) {
    put_user_program("99999999.PRG", "(theirs)");
    nc.set_link_down(true);
    EXPECT_EQ(load_program(program_file(), 1), -1);
    nc.set_link_down(false);
    EXPECT_EQ(user_programs(), std::vector<std::string>{"99999999.PRG"});
    EXPECT_EQ(nc.get_file(std::string(kUserFolder) + "99999999.PRG"), std::optional<std::string>("(theirs)"));
    EXPECT_EQ(nc.runs_started(1), 0);
}

// The name to delete is passed through the common data shared by host and library. A successful
// deletion also clears it, so asking for the name afterwards returns false.
TEST_F(TcpFiles, TheHostsProcessingProgramIsDeletedOnTheNc) {
    put_user_program("12.PRG");
    CKVTCommonData::m_lpcKvtCommData.SetProcessingProgramName("M01:\\PRG\\USER\\12.PRG");
    EXPECT_EQ(lib->call("DeleteProcessingProgramFile"), 0);
    EXPECT_TRUE(user_programs().empty());
    char name[640] = {};
    EXPECT_FALSE(CKVTCommonData::m_lpcKvtCommData.GetProcessingProgramName(name));

    // A program the NC no longer has fails the deletion and keeps the name.
    CKVTCommonData::m_lpcKvtCommData.SetProcessingProgramName("M01:\\PRG\\USER\\13.PRG");
    EXPECT_EQ(lib->call("DeleteProcessingProgramFile"), -1);
    EXPECT_TRUE(CKVTCommonData::m_lpcKvtCommData.GetProcessingProgramName(name));
    // The failed deletion left the name in the shared data, so it is cleared here to keep it from
    // reaching a later test.
    CKVTCommonData::m_lpcKvtCommData.ClearProcessingProgramName();
}

}  // namespace
