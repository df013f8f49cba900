// zpklink/tests/machine_table_test.cpp
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "zpklink/machine_table.h"
#include "zpklink/result_codes.h"

namespace {

using namespace zpklink;

// Checks the table of machines built from kezcfg.ini and from SetProtocol calls, together with the
// parsers for dotted addresses and drive prefixes. A table test writes its settings into the
// directory named by AXIOTUNE_SYSTEM_DIR, which must be set, then calls Load and inspects the
// entries. Load has to follow each change of the file, since the entries are compared only after
// it. The table is one instance shared by the whole process, so the fixture empties the settings
// and loads again after each test.
void WriteSettings(const std::string& text) {
    std::ofstream(std::string(std::getenv("AXIOTUNE_SYSTEM_DIR")) + "/kezcfg.ini", std::ios::binary) << text;
}

ZpkProtocol Tcp(const char* address, int port) {
    ZpkProtocol record{};
    record.kind = ZPK_KIND_TCP;
    // Copies at most one byte less than the field holds; the record starts zeroed, so the text
    // stays terminated and a longer address is cut.
    std::strncpy(record.address, address, sizeof record.address - 1);
    record.port = port;
    return record;
}

class MachineTableTest : public ::testing::Test {
protected:
    void TearDown() override {
        WriteSettings("");
        table.Load();
    }
    MachineTable& table = MachineTable::Instance();
};

TEST_F(MachineTableTest, LoadsTheConfiguredMachinesInOrder) {
    WriteSettings(
        "[Machine01]\r\nDevice=TCP1\r\n"
        "[Machine02]\r\nDevice=TCP2\r\n"        // no comma in its host: left out
        "[Machine03]\r\nDevice=PCI2\r\n"
        "[Machine04]\r\nDevice=XYZ\r\n"
        "[Machine05]\r\nDevice=TCP5\r\n"        // port whose reader port would wrap
        "[Machine06]\r\nDevice=TCP6\r\n"        // address longer than its field
        "[Machine0a]\r\nDevice=TC9\r\n"
        "[HOSTS]\r\nTCP1=127.0.0.1,64758\r\nTCP2=127.0.0.1\r\nTCP5=127.0.0.1,65533\r\n"
        "TCP6=127.000.000.001.5,100\r\nTC9=127.0.0.2,1000\r\n"
        "[MasterNC]\r\nDeviceNum=Machine3\r\n");
    table.Load();
    // Entry 0 plus machines 1, 3 and 10; the other four sections are refused, among them the
    // unknown device XYZ.
    ASSERT_EQ(table.Count(), 4);
    EXPECT_EQ(table.Entry(1).m_nMachine, 1);
    EXPECT_EQ(table.Entry(1).m_nKind, ZPK_KIND_TCP);
    EXPECT_STREQ(table.Entry(1).m_szAddress, "127.0.0.1");
    // The stored port is the configured one plus 2: 64758 becomes 64760, and 1000 becomes 1002 for
    // machine 10.
    EXPECT_EQ(table.Entry(1).m_nPort, 64760);
    // An entry's index is not its machine number: the refused machine 2 takes no entry, so machine
    // 3 follows machine 1 directly.
    EXPECT_EQ(table.Entry(2).m_nMachine, 3);
    EXPECT_EQ(table.Entry(2).m_nKind, ZPK_KIND_PCI);
    // Section numbers are hexadecimal: 0a is machine 10, listed below as M0a.
    EXPECT_EQ(table.Entry(3).m_nMachine, 10);
    EXPECT_EQ(table.Entry(3).m_nPort, 1002);
    EXPECT_EQ(table.Master(), 3);
    EXPECT_EQ(table.DriveList(), "M01:\r\nM03:\r\nM0a:\r\n");
    // Only the top byte selects the machine: 0x0A is 10, held in entry 3, and the 01 lower down
    // does not matter.
    EXPECT_EQ(table.FindByAddress(0x0A000100u), 3);
    EXPECT_EQ(table.FindByAddress(0x00000000u), -1) << "entry 0 is never found by an address word";
    EXPECT_EQ(table.FindByMachine(0), 0);
    EXPECT_EQ(table.FindByMachine(2), -1);
}

TEST_F(MachineTableTest, MasterNumberMustNameAMachine) {
    // Zero, a number above 255, and texts without the full word and a number all give master 0,
    // the same as no setting.
    for (const char* value : {"Machine0", "Machine300", "Device", "Mach3", "NODATA"}) {
        WriteSettings(std::string("[MasterNC]\r\nDeviceNum=") + value + "\r\n");
        table.Load();
        EXPECT_EQ(table.Master(), 0) << value;
    }
    WriteSettings("");
    table.Load();
    EXPECT_EQ(table.Master(), 0);
}

TEST_F(MachineTableTest, DriveListKeepsWholeEntriesWithinItsBuffer) {
    std::string settings;
    for (int n = 1; n <= 255; ++n) {
        char section[64];
        // The section number is written in hexadecimal because that is how it is read; the device
        // number is decimal.
        std::snprintf(section, sizeof section, "[Machine%02x]\r\nDevice=COM%d\r\n", static_cast<unsigned>(n), n);
        settings += section;
    }
    WriteSettings(settings);
    table.Load();
    // 255 machines and entry 0.
    EXPECT_EQ(table.Count(), 256);
    const std::string list = table.DriveList();
    // An entry takes six characters, so all 255 would need 1530. The three checks together admit
    // only 504 or 510 characters, that is 84 or 85 whole entries.
    EXPECT_LT(list.size(), 512u);
    EXPECT_EQ(list.size() % 6, 0u);
    EXPECT_GT(list.size(), 500u);
    EXPECT_EQ(list.substr(0, 12), "M01:\r\nM02:\r\n");
}

TEST_F(MachineTableTest, SetProtocolAddsChecksAndReplacesEntries) {
    WriteSettings("");
    table.Load();
    const ZpkProtocol first = Tcp("127.0.0.1", 64758);
    EXPECT_EQ(table.SetProtocol(0x01000000u, &first), 0);
    EXPECT_EQ(table.SetProtocol(0x01000000u, &first), 0) << "the same values again";
    // Entry 0 and machine 1: repeating the call added no second entry.
    ASSERT_EQ(table.Count(), 2);
    EXPECT_EQ(table.Entry(1).m_nPort, 64760);

    const ZpkProtocol other = Tcp("127.0.0.2", 64758);
    EXPECT_EQ(table.SetProtocol(0x01000000u, &other), 0) << "no connection yet: the address is replaced";
    EXPECT_STREQ(table.Entry(1).m_szAddress, "127.0.0.2");

    {
        // Taking a lease creates the entry's connection. The lease ends with this block but the
        // connection stays, which is why the next change of address is refused.
        const ConnectionLease lease = table.Lease(1);
        ASSERT_TRUE(lease);
    }
    EXPECT_EQ(table.SetProtocol(0x01000000u, &first), code::kIoctlBadArgument) << "a connection exists";
    // These are the values already stored, so they are accepted even with a connection open.
    EXPECT_EQ(table.SetProtocol(0x01000000u, &other), 0);

    ZpkProtocol com{};
    com.kind = ZPK_KIND_COM;
    EXPECT_EQ(table.SetProtocol(0x01000000u, &com), code::kIoctlBadArgument) << "kind differs";
    // A new machine may be of this kind, and its empty address is accepted, unlike that of a TCP
    // record.
    EXPECT_EQ(table.SetProtocol(0x02000000u, &com), 0);
    EXPECT_EQ(table.Entry(2).m_nKind, ZPK_KIND_COM);
    // Closing drops the connection but leaves the entry in place.
    table.CloseConnections();
    EXPECT_EQ(table.Entry(1).m_pConnection, nullptr);
}

TEST_F(MachineTableTest, SetProtocolRefusesBadRecords) {
    const ZpkProtocol good = Tcp("10.0.0.1", 100);
    EXPECT_EQ(table.SetProtocol(0x01000000u, nullptr), code::kIoctlBadArgument);
    // The top byte is 0, so the call is refused although the record itself is good.
    EXPECT_EQ(table.SetProtocol(0x00000100u, &good), code::kIoctlBadArgument) << "machine 0";
    for (const char* address : {"10.0.0", "10.0.0.256", "10..0.1", "10.0.0.1.", "a.b.c.d", "10.0.0.1 ", ""}) {
        const ZpkProtocol bad = Tcp(address, 100);
        EXPECT_EQ(table.SetProtocol(0x05000000u, &bad), code::kIoctlBadArgument) << address;
    }
    ZpkProtocol unterminated = Tcp("10.0.0.1", 100);
    // Fills the whole field and leaves no terminator, so the check must stop at the field's size.
    std::memset(unterminated.address, '1', sizeof unterminated.address);
    EXPECT_EQ(table.SetProtocol(0x05000000u, &unterminated), code::kIoctlBadArgument);
    // 65533 plus 2 is 65535, which still fits as the data port but leaves no room for the reader
    // port above it; 65532 below is the last that works.
    for (int port : {-1, 65533, 65535, 70000}) {
        const ZpkProtocol bad = Tcp("10.0.0.1", port);
        EXPECT_EQ(table.SetProtocol(0x05000000u, &bad), code::kIoctlBadArgument) << port;
    }
    const ZpkProtocol highest = Tcp("10.0.0.1", 65532);
    EXPECT_EQ(table.SetProtocol(0x05000000u, &highest), 0);
    const ZpkProtocol long_part = Tcp("0010.0.0.1", 100);
    EXPECT_EQ(table.SetProtocol(0x06000000u, &long_part), 0) << "a part of four digits is still 10";
}

TEST(DottedAddresses, PartsAreDecimalWhateverTheirLeadingZeros) {
    struct Case {
        const char* text;
        bool valid;
        std::array<std::uint8_t, 4> parts;
    };
    for (const Case& c : {Case{"127.000.000.001", true, {127, 0, 0, 1}}, Case{"0001.2.3.4", true, {1, 2, 3, 4}},
                          Case{"10.0.0.255", true, {10, 0, 0, 255}}, Case{"000000255.0.0.1", true, {255, 0, 0, 1}},
                          Case{"10.0.0.256", false, {}}, Case{"0256.0.0.1", false, {}}, Case{"1.2.3", false, {}},
                          Case{"1.2.3.4.5", false, {}}, Case{"1..3.4", false, {}}, Case{"1.2.3.4.", false, {}},
                          Case{" 1.2.3.4", false, {}}, Case{"", false, {}}}) {
        // Nines make a part that a successful parse failed to write show up in the comparison.
        // After a refusal the parts are not looked at.
        std::uint8_t parts[4] = {9, 9, 9, 9};
        EXPECT_EQ(ParseDottedAddress(c.text, kAddressField, parts), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(std::to_array(parts), c.parts) << c.text;
        }
    }
    std::uint8_t parts[4];
    EXPECT_FALSE(ParseDottedAddress(nullptr, kAddressField, parts));
}

TEST_F(MachineTableTest, ReloadKeepsConnectionsWithTheirMachineAndClosesTheOthers) {
    WriteSettings(
        "[Machine01]\r\nDevice=TCP1\r\n[Machine02]\r\nDevice=TCP2\r\n"
        "[HOSTS]\r\nTCP1=127.0.0.1,1000\r\nTCP2=127.0.0.1,2000\r\n");
    table.Load();
    { const ConnectionLease a = table.Lease(1); }
    { const ConnectionLease b = table.Lease(2); }
    // The leases above have ended but their connections remain; this pointer is kept to recognise
    // machine 2's after the reload.
    ZpkConnection* second = table.Entry(2).m_pConnection;
    ASSERT_NE(second, nullptr);
    // Machine 1 leaves and machine 2 moves to entry 1; machine 3 takes 1's address.
    WriteSettings(
        "[Machine02]\r\nDevice=TCP2\r\n[Machine03]\r\nDevice=TCP1\r\n"
        "[HOSTS]\r\nTCP1=127.0.0.1,1000\r\nTCP2=127.0.0.1,2000\r\n");
    table.Load();
    EXPECT_EQ(table.Entry(1).m_nMachine, 2);
    // The same pointer under a new index shows that the connection follows the machine number, not
    // the entry.
    EXPECT_EQ(table.Entry(1).m_pConnection, second);
    EXPECT_EQ(table.Entry(2).m_nMachine, 3);
    // Machine 3 has the address machine 1 had, yet it does not take over that machine's
    // connection.
    EXPECT_EQ(table.Entry(2).m_pConnection, nullptr);
    table.CloseConnections();
}

TEST(MachinePaths, DrivePrefixesNameTheirMachine) {
    // A drive prefix is M, exactly two hexadecimal digits and a colon. The result is the machine
    // number, 0 for an absolute local path, and -1 for anything else, including a relative path.
    EXPECT_EQ(path::MachineOfPath("M01:\\PRG\\USER\\"), 1);
    EXPECT_EQ(path::MachineOfPath("Mff:\\"), 255);
    EXPECT_EQ(path::MachineOfPath("c:\\temp"), 0);
    EXPECT_EQ(path::MachineOfPath("M1:\\PRG"), -1);
    EXPECT_EQ(path::MachineOfPath("Mg1:\\PRG"), -1);
    EXPECT_EQ(path::MachineOfPath("M01:/PRG"), 1);
    EXPECT_EQ(path::MachineOfPath("/tmp/programs/1.PRG"), 0);
    EXPECT_EQ(path::MachineOfPath("tmp/1.PRG"), -1);
    EXPECT_EQ(path::MachineOfPath("PRG"), -1);
    EXPECT_EQ(path::MachineOfPath(nullptr), -1);
}

}  // namespace
