// The route dialog over the NC interface library on the simulated NC:
// Test, Version and Cancel, on the default machine and on a TCP controller
// reached through ZpkLink.
#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <set>
#include <string>

#include "ncwire/nc_item_numbers.h"
#include "kvtif/state.h"
#include "kvtif/tests/kvtif_fixture.h"
#include "platform/paths.h"
#include "platform/uikit/driver.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/nc_info.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_framework/tests/wrapper_on_nc.h"
#include "plugins/linkconfig/port_set_dlg.h"
#include "plugins/linkconfig/route_dialogs.h"
#include "plugins/linkconfig/version_disp_dlg.h"

namespace {

using namespace linkconfig;
using platform::uikit::Driver;

// Drives the route dialog with a scripted Driver against the interface library and a simulated NC,
// then checks the message boxes and the ini file. RouteDialogOn supplies the dialogs and the
// driver, and the fixtures built on it differ in the stored settings and in the machine. A handler
// for a modal dialog has to be registered before the click that opens it. Version texts appear
// only after the test advances the fixture's clock and pumps the driver.
constexpr const char* kDefaultSettings =
    "[KezIoSetting]\r\nDevice=TCP1\r\nController=R5QT\r\nTCP1=127.0.0.1,683\r\n"
    "[LogSetting]\r\nOutputLog=1\r\nOutputline=15000\r\n";

// Including the line end keeps a value from matching a longer one: "Device=TCP1" is not found in
// "Device=TCP10".
bool Holds(const std::string& ini, const std::string& line) { return ini.find(line + "\r\n") != std::string::npos; }

// The library loaded and the link closed, as the plug-in starts.
template <class Base>
class RouteDialogOn
    : public framework_testing::WrapperOnNc<framework::kPinLinkConfig, framework_testing::Link::Closed, Base> {
protected:
    using Wrapper = framework_testing::WrapperOnNc<framework::kPinLinkConfig, framework_testing::Link::Closed, Base>;
    using Wrapper::Wrapper;
    // Reads the file anew on each call, so a test can compare its content before and after a step.
    std::string ini() const { return kvtif_testing::read_file(kvtif_testing::kvt_ini()); }
    // Details on the Ethernet route: the address and the family chosen.
    void choose(const std::string& address, int family) {
        // Registered first, because the click below runs the detail dialog to its end. A failed
        // ASSERT in the handler leaves only the handler, not the calling test.
        driver.on_modal(IDD_ETHER_SET, [=](Driver& d) {
            ASSERT_TRUE(d.set_text(IDC_IP_ADDRESS, address));
            ASSERT_TRUE(d.select(IDC_NC_FAMILY, family));
            ASSERT_TRUE(d.click(IDOK));
        });
        ASSERT_TRUE(driver.click(IDC_DETAILS));
    }

    CPortSetDlg dialog;
    CVersionDispDlg version;
    // Declared after the dialogs, so it is destroyed before them.
    Driver driver;
};

class LinkConfigOnNc : public RouteDialogOn<kvtif_testing::KvtifOnSimulatedNc> {};

TEST_F(LinkConfigOnNc, TestSucceedsAndCancelWritesBackTheKeysItRead) {
    // Each control with an id of its own: the dialog's state is keyed by id.
    CEtherSetDlg ether;
    CSerialSetDlg serial;
    for (const CDialogLogic* d : std::initializer_list<const CDialogLogic*>{&dialog, &version, &ether, &serial}) {
        std::set<UINT> ids;
        // The insert reports false in second for an id already in the set, which marks a duplicate
        // within that dialog.
        for (const auto& spec : d->GetControlSpecs()) EXPECT_TRUE(ids.insert(spec.id).second) << d->GetTemplateID();
    }
    ASSERT_TRUE(driver.open(dialog));
    EXPECT_EQ(driver.controls(IDC_ROUTE_ETHERNET).GetCheck(IDC_ROUTE_ETHERNET), BST_CHECKED);
    EXPECT_FALSE(driver.enabled(IDC_ROUTE_SERIAL));
    ASSERT_TRUE(driver.click(IDC_TEST));
    ASSERT_EQ(driver.boxes().size(), 1u);
    EXPECT_EQ(driver.box_texts()[0], "通信に成功しました。");
    EXPECT_TRUE(framework::Kvtif().IsReady());

    const std::string before = ini();
    // Family 0 keeps R5QT and port 683, so only the address differs from the stored route.
    choose("127.0.0.9", 0);
    EXPECT_EQ(ini(), before) << "Details writes nothing";
    ASSERT_TRUE(driver.click(IDC_TEST));
    EXPECT_TRUE(Holds(ini(), "TCP1=127.0.0.9,683"));
    ASSERT_TRUE(driver.cancel());
    EXPECT_TRUE(driver.ended());
    const std::string back = ini();
    // These are the three keys that WriteSettings writes for an Ethernet record, now with the
    // values read when the dialog opened.
    for (const char* line : {"Device=TCP1", "Controller=R5QT", "TCP1=127.0.0.1,683"}) EXPECT_TRUE(Holds(back, line)) << back;
}

TEST_F(LinkConfigOnNc, OkAfterDetailsWithoutTestLeavesTheSettings) {
    ASSERT_TRUE(driver.open(dialog));
    // Family 1 would store R31 and port 64758, so the settings would clearly differ if OK wrote
    // them.
    choose("127.0.0.9", 1);
    ASSERT_TRUE(driver.click(IDOK));
    // OK does not pass through Apply, so the file is compared whole with its starting text.
    EXPECT_EQ(ini(), kDefaultSettings);
}

TEST_F(LinkConfigOnNc, StoppedNcGivesTheLinkError) {
    // The dialog still opens, as it only reads settings; the stopped NC is noticed when Apply
    // opens the link.
    server.stop();
    ASSERT_TRUE(driver.open(dialog));
    ASSERT_TRUE(driver.click(IDC_TEST));
    ASSERT_EQ(driver.boxes().size(), 1u);
    EXPECT_EQ(driver.box_texts()[0], "E002 通信できませんでした｡");
    ASSERT_TRUE(driver.click(IDC_VERSION));
    EXPECT_EQ(driver.box_texts().back(), "E002 通信できませんでした｡");
    // OnVersion returns after its failure box, before it creates the version dialog.
    EXPECT_TRUE(driver.modal_log().empty()) << "no version dialog";
}

TEST_F(LinkConfigOnNc, VersionShowsTheMachinesTexts) {
    ASSERT_TRUE(driver.open(dialog));
    const sim::MachineSpec& spec = nc.spec();
    driver.on_modal(IDD_VERSION_DISP, [&](Driver& d) {
        EXPECT_EQ(d.utf8(IDC_SYSTEM_VERSION), "") << "filled once the dialog is on screen";
        // Nothing is shown until the clock has moved on and the driver is pumped, as the empty
        // text checked above confirms.
        clock.advance(std::chrono::milliseconds(150));
        d.pump();
        EXPECT_EQ(d.utf8(IDC_SYSTEM_VERSION), spec.type_ex);
        std::string names, versions;
        for (std::size_t s = 0; s < spec.systems.size(); ++s) {
            for (const sim::AxisSpec& axis : spec.systems[s].axes) {
                // Systems count from 1 and only the first letter of the axis name is shown: an
                // axis "X1" of the first system gives "$1-X".
                names += "$" + std::to_string(s + 1) + "-" + axis.name.substr(0, 1) + "\r\n";
                versions += axis.sv_version + "\r\n";
            }
        }
        // PLC axes follow the NC axes in the same two lists. Names and versions are built in step,
        // so line n of one belongs to line n of the other.
        for (std::size_t k = 0; k < spec.plc_axes.size(); ++k) {
            names += "PLC" + std::to_string(k + 1) + "\r\n";
            versions += spec.plc_axes[k].sv_version + "\r\n";
        }
        std::string spNames, spVersions;
        for (std::size_t k = 0; k < spec.spindles.size(); ++k) {
            spNames += "SP-" + std::to_string(k + 1) + "\r\n";
            spVersions += spec.spindles[k].sp_version + "\r\n";
        }
        EXPECT_EQ(d.utf8(IDC_SERVO_NAMES), names);
        EXPECT_EQ(d.utf8(IDC_SERVO_VERSIONS), versions);
        EXPECT_EQ(d.utf8(IDC_SPINDLE_NAMES), spNames);
        EXPECT_EQ(d.utf8(IDC_SPINDLE_VERSIONS), spVersions);
        // Closes the version dialog, which lets the click on Version below return.
        ASSERT_TRUE(d.click(IDOK));
    });
    ASSERT_TRUE(driver.click(IDC_VERSION));
    EXPECT_EQ(driver.modal_log().size(), 1u);
    EXPECT_TRUE(driver.boxes().empty());
}

TEST_F(LinkConfigOnNc, VersionShowsUnreadableForEachFailedRead) {
    nc.inject(sim::Fault{sim::Fault::Kind::time_out, nc_item::kSpindleVersion, kvtif::kNcTimeOut, -1});
    ASSERT_TRUE(driver.open(dialog));
    driver.on_modal(IDD_VERSION_DISP, [&](Driver& d) {
        clock.advance(std::chrono::milliseconds(150));
        d.pump();
        EXPECT_EQ(d.utf8(IDC_SYSTEM_VERSION), nc.spec().type_ex);
        EXPECT_EQ(d.utf8(IDC_SPINDLE_NAMES), "SP-1\r\n");
        EXPECT_EQ(d.utf8(IDC_SPINDLE_VERSIONS), "???\r\n");
        EXPECT_EQ(d.utf8(IDC_SERVO_VERSIONS).find("???"), std::string::npos);
        ASSERT_TRUE(d.click(IDOK));
    });
    ASSERT_TRUE(driver.click(IDC_VERSION));
    EXPECT_EQ(driver.modal_log().size(), 1u);
}

TEST_F(LinkConfigOnNc, VersionWithoutTheLinkShowsUnreadable) {
    // Opens the version dialog directly, without the Apply that OnVersion runs first, so the link
    // is still closed.
    ASSERT_TRUE(driver.open(version));
    clock.advance(std::chrono::milliseconds(150));
    driver.pump();
    EXPECT_EQ(driver.utf8(IDC_SYSTEM_VERSION), "???");
    for (UINT list : {IDC_SERVO_NAMES, IDC_SERVO_VERSIONS, IDC_SPINDLE_NAMES, IDC_SPINDLE_VERSIONS}) {
        EXPECT_EQ(driver.utf8(list), "") << list;
    }
}

// A serial device in the settings: the Ethernet route is shown, and the
// first Test writes its device with the address and controller.
class LinkConfigFromSerial : public LinkConfigOnNc {
protected:
    // A serial device is stored beside a complete Ethernet address, so both routes have something
    // to read.
    std::string settings() const override {
        return "[KezIoSetting]\r\nDevice=COM3\r\nController=R5QT\r\nTCP1=127.0.0.1,683\r\n"
               "[LogSetting]\r\nOutputLog=1\r\nOutputline=15000\r\n";
    }
};

TEST_F(LinkConfigFromSerial, ShowsEthernetAndTestWritesItsKeys) {
    ASSERT_TRUE(driver.open(dialog));
    EXPECT_EQ(driver.controls(IDC_ROUTE_ETHERNET).GetCheck(IDC_ROUTE_ETHERNET), BST_CHECKED);
    // COM3 is no Ethernet device, so ReadSettings keeps the default TCP1 for that route.
    EXPECT_EQ(std::string(dialog.GetWorking().m_strEtherDevice.GetString()), "TCP1");
    // The address and family equal the stored ones. Test writes all the same, because m_written
    // still holds the serial route while the working record is on Ethernet.
    choose("127.0.0.1", 0);
    ASSERT_TRUE(driver.click(IDC_TEST));
    EXPECT_TRUE(Holds(ini(), "Device=TCP1")) << ini();
    EXPECT_TRUE(Holds(ini(), "TCP1=127.0.0.1,683")) << ini();
    EXPECT_EQ(driver.box_texts().back(), "通信に成功しました。");
    ASSERT_TRUE(driver.cancel());
    // Cancel writes m_read, whose route is still serial, and so brings COM3 back.
    EXPECT_TRUE(Holds(ini(), "Device=COM3")) << ini();
}

// The machine as a TCP controller, the settings still those of the default route.
class LinkConfigOnTcpController : public RouteDialogOn<kvtif_testing::OnTcpController<>> {
protected:
    // The machine is turned into a TCP controller before it is handed to the base fixture.
    LinkConfigOnTcpController() : RouteDialogOn(kvtif_testing::as_tcp_controller(kvtif_testing::machine())) {}
    // These settings name R5QT and port 683, so the test has to choose the other family in Details
    // before it connects.
    std::string settings() const override { return kDefaultSettings; }
};

TEST_F(LinkConfigOnTcpController, ChoosingTheTcpControllerWritesItsKeysAndConnects) {
    ASSERT_TRUE(driver.open(dialog));
    choose(kvtif_testing::tcp_address(), 1);
    ASSERT_TRUE(driver.click(IDC_TEST));
    const std::string written = ini();
    EXPECT_TRUE(Holds(written, "Device=TCP1")) << written;
    EXPECT_TRUE(Holds(written, "Controller=R31")) << written;
    EXPECT_TRUE(Holds(written, "TCP1=" + kvtif_testing::tcp_address() + ",64758")) << written;
    ASSERT_EQ(driver.box_texts().size(), 1u);
    EXPECT_EQ(driver.box_texts()[0], "通信に成功しました。");
    // Starts at -1, so the check for 1 below cannot pass on a value that was never set.
    int type = -1;
    EXPECT_EQ(framework::GetNcControllerType(type), 0);
    // Type 1 is the one CheckLinkedNc accepts without asking for the function status or the KVT
    // item.
    EXPECT_EQ(type, 1);
    char axes[32] = {};
    ASSERT_EQ(framework::Kvtif().NcGetInformation("AXISNUM", axes, 0), 0);
    // The axis count arrives as text and is converted, unlike the KVT item, whose first byte is
    // itself the number.
    EXPECT_EQ(std::atoi(axes), static_cast<int>(nc.spec().systems[0].axes.size()));
}

}  // namespace
