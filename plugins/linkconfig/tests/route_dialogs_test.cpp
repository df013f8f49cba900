// The Ethernet and serial detail dialogs, and the serial ports of a tty folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/uikit/driver.h"
#include "plugins/linkconfig/route_dialogs.h"
#include "plugins/linkconfig/serial_comm.h"

namespace {

using namespace linkconfig;
using platform::uikit::Driver;

// Runs the Ethernet and serial detail dialogs without a user and checks the two texts they hand
// back, then checks the port enumeration behind the serial one. RunDetail registers a script for
// the dialog's template, and the modal run plays it; the script reads and sets controls through
// the Driver and must end the dialog with OK or Cancel. A Record carries the two texts in and out,
// so a test compares what was stored before with what is stored after. The serial tests read a
// folder tree built by TtyFolder, not the machine's own ports.
struct Record {
    std::string first;
    std::string second;
};

// Runs a detail dialog on the record with a script for it; the record after.
template <typename Dialog, typename... Args>
Record RunDetail(Record record, const std::function<void(Driver&)>& script, Args... args) {
    Driver driver;
    Dialog dialog(nullptr, args...);
    // The script has to be registered before the modal call below, which returns only once the
    // dialog has ended.
    driver.on_modal(dialog.GetTemplateID(), script);
    CString first = record.first.c_str();
    CString second = record.second.c_str();
    dialog.RunSettingsDialog(first, second);
    return {first.GetString(), second.GetString()};
}

// An ASSERT that fails inside the script leaves only the lambda, not the test, so the comparisons
// after the run still take place.
TEST(EtherSetDlg, ShowsTheAddressAndWritesTheFamilysControllerAndPort) {
    struct Case {
        Record in;
        std::string shownAddress;
        int shownFamily;
        int chosenFamily;  // -1 keeps the selection
        Record out;
    };
    const Case cases[] = {
        {{"192.168.1.5,683", "R5QT"}, "192.168.1.5", 0, -1, {"192.168.1.5,683", "R5QT"}},
        {{"192.168.1.5,683", "R5QT"}, "192.168.1.5", 0, 1, {"192.168.1.5,64758", "R31"}},
        {{"10.0.0.1,64758", "R31"}, "10.0.0.1", 1, -1, {"10.0.0.1,64758", "R31"}},
        {{"10.0.0.1", "r31"}, "10.0.0.1", 0, -1, {"10.0.0.1,683", "R5QT"}},
        {{"10.0.0.1", ""}, "10.0.0.1", 0, -1, {"10.0.0.1,683", "R5QT"}},
    };
    for (const Case& c : cases) {
        const Record out = RunDetail<CEtherSetDlg>(c.in, [&](Driver& d) {
            EXPECT_EQ(d.utf8(IDC_IP_ADDRESS), c.shownAddress);
            EXPECT_EQ(d.controls(IDC_NC_FAMILY).GetCurSel(IDC_NC_FAMILY), c.shownFamily);
            if (c.chosenFamily >= 0) {
                ASSERT_TRUE(d.select(IDC_NC_FAMILY, c.chosenFamily));
            }
            ASSERT_TRUE(d.click(IDOK));
        });
        EXPECT_EQ(out.first, c.out.first) << c.in.first;
        EXPECT_EQ(out.second, c.out.second) << c.in.first;
    }
}

TEST(EtherSetDlg, RefusesAnAddressThatWouldBreakTheStoredValue) {
    // A comma would split the stored text in the wrong place, and a space is refused too. The
    // third address has 28 characters, which with ",683" would make 32, over the 30 there is room
    // for.
    for (const char* address : {"10.0.0.1,99", "10.0.0 .1", "host-name-of-twenty-seven-ch"}) {
        const Record out = RunDetail<CEtherSetDlg>({"10.0.0.1,683", "R5QT"}, [&](Driver& d) {
            ASSERT_TRUE(d.set_text(IDC_IP_ADDRESS, address));
            ASSERT_TRUE(d.click(IDOK));
            // A refused OK leaves the dialog open with one message and the focus back in the
            // address, so the script has to cancel, which keeps the old record.
            EXPECT_FALSE(d.ended()) << address;
            ASSERT_EQ(d.box_texts().size(), 1u) << address;
            EXPECT_EQ(d.box_texts()[0], "E005 入力値が不正です｡");
            EXPECT_EQ(d.target()->GetFocus(), IDC_IP_ADDRESS);
            ASSERT_TRUE(d.cancel());
        });
        EXPECT_EQ(out.first, "10.0.0.1,683") << address;
    }
    // 24 characters leave room for ",64758": 30 in all.
    const Record out = RunDetail<CEtherSetDlg>({"", "R31"}, [](Driver& d) {
        ASSERT_TRUE(d.set_text(IDC_IP_ADDRESS, "host-name-of-24-letters."));
        ASSERT_TRUE(d.click(IDOK));
    });
    EXPECT_EQ(out.first, "host-name-of-24-letters.,64758");
}

class TtyFolder : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::filesystem::path(std::getenv("AXIOTUNE_SCRATCH_DIR")) / "sys-class-tty";
        // Hardware ports carry "device"; the virtual terminals do not.
        for (const char* name : {"ttyS10", "ttyUSB0", "ttyS2", "ttyS0"}) {
            std::filesystem::create_directories(root / name / "device");
        }
        for (const char* name : {"tty1", "console", "ptmx"}) std::filesystem::create_directories(root / name);
    }
    std::filesystem::path root;
};

// The order is by number, 0, 0, 2, 10, where a plain text sort would put ttyS10 before ttyS2; on
// the tie ttyS0 comes before ttyUSB0. A folder that cannot be read gives a non-zero result and
// also drops the ports found before.
TEST_F(TtyFolder, ListsTheHardwarePortsByNumber) {
    CSerialComm ports;
    ASSERT_EQ(ports.Enumerate(root.string()), 0);
    std::vector<std::string> names;
    for (int i = 0; i < ports.GetSize(); ++i) names.emplace_back(ports.GetPortName(i).GetString());
    EXPECT_EQ(names, (std::vector<std::string>{"ttyS0", "ttyUSB0", "ttyS2", "ttyS10"}));
    EXPECT_NE(ports.Enumerate((root / "missing").string()), 0);
    EXPECT_EQ(ports.GetSize(), 0);
    EXPECT_EQ(GetComPortNumber("COM10"), 10);
    EXPECT_EQ(GetComPortNumber("COMx"), -1);
    EXPECT_EQ(GetComPortNumber("console"), -1);
}

TEST_F(TtyFolder, SerialDialogSelectsTheDeviceAndRateOrTheFirst) {
    Record out = RunDetail<CSerialSetDlg>({"ttyS2", "38400"}, [](Driver& d) {
        EXPECT_EQ(d.utf8(IDC_PORT), "ttyS2");
        EXPECT_EQ(d.utf8(IDC_BAUD_RATE), "38400");
        // Index 3 is ttyS10 in the sorted list ttyS0, ttyUSB0, ttyS2, ttyS10.
        ASSERT_TRUE(d.select(IDC_PORT, 3));
        ASSERT_TRUE(d.click(IDOK));
    }, root.string());
    EXPECT_EQ(out.first, "ttyS10");
    EXPECT_EQ(out.second, "38400");
    // Neither the port nor the rate is in the lists, so the first of both is shown; Cancel must
    // still leave the unknown port as it was.
    out = RunDetail<CSerialSetDlg>({"COM3", "12345"}, [](Driver& d) {
        EXPECT_EQ(d.utf8(IDC_PORT), "ttyS0");
        EXPECT_EQ(d.utf8(IDC_BAUD_RATE), "9600");
        ASSERT_TRUE(d.cancel());
    }, root.string());
    EXPECT_EQ(out.first, "COM3");
    // No ports: both lists empty, and OK empties both texts.
    out = RunDetail<CSerialSetDlg>({"COM3", "9600"}, [](Driver& d) {
        EXPECT_EQ(d.controls(IDC_PORT).GetCount(IDC_PORT), 0);
        EXPECT_EQ(d.controls(IDC_BAUD_RATE).GetCount(IDC_BAUD_RATE), 0);
        ASSERT_TRUE(d.click(IDOK));
    }, (root / "missing").string());
    EXPECT_EQ(out.first, "");
    EXPECT_EQ(out.second, "");
}

}  // namespace
