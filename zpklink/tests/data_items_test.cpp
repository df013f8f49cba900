// zpklink/tests/data_items_test.cpp
// The data-item and NC-command exports against the loopback test NC.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "zpklink/frame.h"
#include "zpklink/result_codes.h"
#include "zpklink/tests/link_fixture.h"

namespace {

using namespace zpklink;
using testnc::I16Value;
using testnc::I32Value;
using testnc::TextValue;

// Requests() returns a copy, so the bytes are moved into the caller's vector first. The Frame
// works on that vector's memory, and keep must therefore outlive it and stay unchanged while it is
// read. At least one request must have arrived, because back() on an empty list is undefined.
frame::Frame LastRequest(const testnc::TestNc& nc, std::vector<std::uint8_t>& keep) {
    keep = nc.Requests().back().bytes;
    return frame::Frame(keep);
}

using DataItems = LinkTest;

// Item, system, axis and selector get different numbers, so two swapped fields in the request
// would show up. ZPK_ADDRESS takes machine, selector, system, axis, while the frame carries
// system, axis, selector at offsets 40, 44 and 48.
TEST_F(DataItems, ReadSendsTheItemAddressAndConvertsTheReply) {
    nc.SetItem(12, 34, 2, 3, ZPK_TYPE_I32, I32Value(0x12345), 5);
    std::int16_t low = 0;
    ASSERT_EQ(ReadData(nullptr, ZPK_ADDRESS(1, 5, 2, 3), 12, 34, &low, ZPK_TYPE_I16), 0);
    // Reading an I32 item as I16 keeps the low 16 bits without an error: 0x12345 becomes 0x2345.
    EXPECT_EQ(low, 0x2345);
    std::vector<std::uint8_t> keep;
    const frame::Frame request = LastRequest(nc, keep);
    EXPECT_EQ(request.Length(), 56);
    EXPECT_EQ(request.Command(), 513);
    EXPECT_EQ(request.I32(32), 12);
    EXPECT_EQ(request.I32(36), 34);
    EXPECT_EQ(request.I32(40), 2);
    EXPECT_EQ(request.I32(44), 3);
    EXPECT_EQ(request.I32(48), 5);
    char text[16];
    ZpkText record{sizeof text, text};
    // The item is an integer, so asking for plain text is refused; the decimal type turns the same
    // 0x12345 into the digits 74565.
    EXPECT_EQ(ReadData(nullptr, ZPK_ADDRESS(1, 5, 2, 3), 12, 34, &record, ZPK_TYPE_TEXT), code::kValueNoConversion);
    EXPECT_EQ(ReadData(nullptr, ZPK_ADDRESS(1, 5, 2, 3), 12, 34, &record, ZPK_TYPE_DECIMAL), 0);
    EXPECT_STREQ(text, "74565");
}

// The settings hold addresses with zero-padded parts, and parts longer than
// three digits are decimal numbers too: each reaches the loopback NC.
TEST_F(DataItems, ZeroPaddedAddressesReachTheirNc) {
    // A leading zero must not switch a part to octal: 0127 read that way would be 87, and the
    // connection would miss the loopback NC.
    nc.SetItem(12, 34, 0, 0, ZPK_TYPE_I32, I32Value(4321));
    unsigned machine = 2;
    for (const char* address : {"127.000.000.001", "0127.0.0.0001"}) {
        // Every address gets a machine number of its own, first 2 and then 3, so the second read
        // cannot succeed through the first one's settings.
        const unsigned word = ZPK_ADDRESS(machine++, 0, 0, 0);
        const ZpkProtocol record = TcpRecord(address, nc.DataPort() - 2);
        ASSERT_EQ(Ioctl(nullptr, word, ZPK_IOCTL_SET_PROTOCOL, const_cast<ZpkProtocol*>(&record)), 0) << address;
        std::int32_t value = 0;
        EXPECT_EQ(ReadData(nullptr, word, 12, 34, &value, ZPK_TYPE_I32), 0) << address;
        EXPECT_EQ(value, 4321) << address;
    }
}

// Checks the write from the NC's side, through the type and bytes its table holds afterwards, and
// then reads the text back through the library.
TEST_F(DataItems, WrittenValuesReachTheNcInFrameForm) {
    const std::int32_t value = -7;
    ASSERT_EQ(WriteData(nullptr, ZPK_ADDRESS(1, 0, 1, 2), 100, 200, &value, ZPK_TYPE_I32), 0);
    const auto item = nc.GetItem(100, 200, 1, 2);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->type, ZPK_TYPE_I32);
    EXPECT_EQ(item->value, I32Value(-7));
    std::vector<std::uint8_t> keep;
    EXPECT_EQ(LastRequest(nc, keep).Length(), 312);

    char program[] = "O1234";
    // When writing, the count is the number of characters without the terminator. The NC then
    // holds a 32-bit length of 5 followed by the five characters.
    const ZpkText text{5, program};
    ASSERT_EQ(WriteData(nullptr, ZPK_ADDRESS(1, 0, 1, 0), 100, 201, &text, ZPK_TYPE_TEXT), 0);
    EXPECT_EQ(nc.GetItem(100, 201, 1, 0)->value, TextValue("O1234"));
    std::string back(16, '\0');
    ZpkText read{16, back.data()};
    ASSERT_EQ(ReadData(nullptr, ZPK_ADDRESS(1, 0, 1, 0), 100, 201, &read, ZPK_TYPE_TEXT), 0);
    EXPECT_STREQ(back.c_str(), "O1234");
}

// Covers a text that is too long, an unknown value type and a program name that is too long. The
// empty request list at the end proves that the refusal happens before anything goes out.
TEST_F(DataItems, RequestsThatCannotBeBuiltAreRefusedBeforeSending) {
    std::string text(255, 'x');
    const ZpkText too_long{255, text.data()};
    EXPECT_EQ(WriteData(nullptr, kMachine1, 1, 1, &too_long, ZPK_TYPE_TEXT), code::kValueTooLong);
    const std::int32_t v = 0;
    EXPECT_EQ(WriteData(nullptr, kMachine1, 1, 1, &v, 6), code::kValueUnknownType);
    std::string name(300, 'P');
    const ZpkProgramName program{300, name.c_str()};
    // A 300-byte name gets the same code as a null record. In the request the name starts at
    // offset 52 and the next checked field is at 310, which leaves 258 bytes between them.
    EXPECT_EQ(SelectExecPrg(nullptr, kMachine1, &program, 16, 0, 0), code::kSelectNullRecord);
    EXPECT_EQ(nc.Requests().size(), 0u);
}

TEST_F(DataItems, SelectProgramSendsNameLengthsAndDevice) {
    const char name[] = "1234";
    // Here the count includes the terminator: four digits plus the zero make 5. The comparison of
    // 5 bytes at offset 52 therefore checks the zero as well.
    const ZpkProgramName program{5, name};
    ASSERT_EQ(SelectExecPrg(nullptr, ZPK_ADDRESS(1, 0, 2, 0), &program, 16, 7, 8), 0);
    std::vector<std::uint8_t> keep;
    const frame::Frame r = LastRequest(nc, keep);
    EXPECT_EQ(r.Command(), 515);
    EXPECT_EQ(r.Length(), 832);
    EXPECT_EQ(r.I32(32), 2);
    EXPECT_EQ(r.I32(36), 7);
    EXPECT_EQ(r.I32(40), 8);
    EXPECT_EQ(r.I32(44), 16);
    EXPECT_EQ(r.I32(48), 5);
    EXPECT_EQ(std::memcmp(r.Bytes(52, 5).data(), "1234", 5), 0);
    EXPECT_EQ(r.I16(310), 5);
    EXPECT_EQ(std::memcmp(r.Bytes(312, 7).data(), "MEMORY", 7), 0);
    EXPECT_EQ(r.I32(824), 30);

    // A path on a PC drive is refused, whereas the M01: path below is accepted, so a colon and
    // backslashes alone do not make a path local.
    const ZpkProgramName local{12, "C:\\TEST.PRG"};
    EXPECT_EQ(SelectExecPrg(nullptr, kMachine1, &local, 16, 0, 0), code::kSelectLocalPath);
    EXPECT_EQ(SelectExecPrg(nullptr, kMachine1, &program, 8, 0, 0), code::kSelectBadSize);
    EXPECT_EQ(SelectExecPrg(nullptr, kMachine1, nullptr, 16, 0, 0), code::kSelectNullRecord);
    const ZpkProgramName nc_path{16, "M01:\\PRG\\USER\\1"};
    EXPECT_EQ(SelectExecPrg(nullptr, kMachine1, &nc_path, 16, 0, 0), 0);
}

TEST_F(DataItems, PlcStartCarriesItsSwitch) {
    ASSERT_EQ(ActivatePLC(nullptr, kMachine1, 1), 0);
    std::vector<std::uint8_t> keep;
    const frame::Frame r = LastRequest(nc, keep);
    EXPECT_EQ(r.Command(), 516);
    EXPECT_EQ(r.Length(), 40);
    EXPECT_EQ(r.I32(36), 1);
}

// The capacity must hold the text and its terminator: EMG STOP has 8 characters, so 9 is just
// enough and 8 is refused.
TEST_F(DataItems, AlarmMessageIsCopiedTerminatedWithinItsCapacity) {
    nc.SetAlarmText("EMG STOP");
    char text[16];
    std::memset(text, '#', sizeof text);
    ZpkText record{9, text};
    ASSERT_EQ(GetCurrentAlarmMsg(nullptr, ZPK_ADDRESS(1, 0, 3, 0), 4, 6, &record, ZPK_TYPE_TEXT), 0);
    EXPECT_STREQ(text, "EMG STOP");
    std::vector<std::uint8_t> keep;
    const frame::Frame r = LastRequest(nc, keep);
    EXPECT_EQ(r.Command(), 517);
    EXPECT_EQ(r.I32(32), 3);
    EXPECT_EQ(r.I32(36), 4);
    EXPECT_EQ(r.I32(40), 6);

    // The refill lets the check on the first character show that a refused call leaves the
    // caller's buffer untouched.
    std::memset(text, '#', sizeof text);
    record.n = 8;
    EXPECT_EQ(GetCurrentAlarmMsg(nullptr, kMachine1, 4, 0, &record, ZPK_TYPE_TEXT), code::kAlarmBadRecord);
    EXPECT_EQ(text[0], '#');

    // The NC reports "no message" as a status, which the export turns into success with an empty
    // text.
    nc.SetAlarmText("", code::kAlarmNoMessage);
    record.n = 16;
    EXPECT_EQ(GetCurrentAlarmMsg(nullptr, kMachine1, 1, 0, &record, ZPK_TYPE_TEXT), 0) << "no message is success";
    EXPECT_STREQ(text, "");

    // Classes 0 and 11 are refused, while 1 and 4 pass in the calls above.
    EXPECT_EQ(GetCurrentAlarmMsg(nullptr, kMachine1, 0, 0, &record, ZPK_TYPE_TEXT), code::kAlarmBadClass);
    EXPECT_EQ(GetCurrentAlarmMsg(nullptr, kMachine1, 11, 0, &record, ZPK_TYPE_TEXT), code::kAlarmBadClass);
    EXPECT_EQ(GetCurrentAlarmMsg(nullptr, kMachine1, 1, 0, &record, 17), code::kAlarmBadType);
    EXPECT_EQ(GetCurrentAlarmMsg(nullptr, kMachine1, 1, 0, nullptr, ZPK_TYPE_TEXT), code::kAlarmBadRecord);
}

// The reply carries the text length as a 16-bit number at offset 32, and the library must not
// trust it. A negative length and one beyond the end of the reply both give the bad-record code.
TEST_F(DataItems, AlarmTextLengthFromTheNcIsChecked) {
    nc.SetResponder(517, [](const frame::Frame&) {
        auto reply = testnc::TestNc::MakeReply(517, 0, 40);
        // The temporary Frame writes straight into reply, so the vector returned on the next line
        // carries the changed length.
        frame::Frame(reply).PutI16(32, -3);
        return reply;
    });
    char text[64];
    // A capacity of 64 would hold 30 characters and a terminator, so the second refusal comes from
    // the 40-byte reply being too short and not from this buffer.
    ZpkText record{64, text};
    EXPECT_EQ(GetCurrentAlarmMsg(nullptr, kMachine1, 1, 0, &record, ZPK_TYPE_TEXT), code::kAlarmBadRecord);
    nc.SetResponder(517, [](const frame::Frame&) {
        auto reply = testnc::TestNc::MakeReply(517, 0, 40);
        frame::Frame(reply).PutI16(32, 30);   // more than the reply carries
        return reply;
    });
    EXPECT_EQ(GetCurrentAlarmMsg(nullptr, kMachine1, 1, 0, &record, ZPK_TYPE_TEXT), code::kAlarmBadRecord);
}

TEST_F(DataItems, ProgramBlockKeepsTheAskedLines) {
    char text[64];
    // The number starts at -1 so that the 0 expected below must have been written by the call.
    ZpkBlock block{-1, sizeof text, text};
    ASSERT_EQ(GetCurrentPrgBlock(nullptr, kMachine1, 2, &block, 258), 0);
    EXPECT_EQ(block.number, 0) << "no block";

    // The three lines take 8, 5 and 5 characters, 18 together. Asking for 2 lines keeps the first
    // 13 characters, line ends included; asking for 5 gives the three there are.
    nc.SetBlock(17, "G01X1.\r\nY2.\r\nZ3.\r\n");
    ASSERT_EQ(GetCurrentPrgBlock(nullptr, kMachine1, 2, &block, 258), 0);
    EXPECT_EQ(block.number, 17);
    EXPECT_STREQ(text, "G01X1.\r\nY2.\r\n");
    ASSERT_EQ(GetCurrentPrgBlock(nullptr, kMachine1, 5, &block, 258), 0);
    EXPECT_STREQ(text, "G01X1.\r\nY2.\r\nZ3.\r\n");
    ASSERT_EQ(GetCurrentPrgBlock(nullptr, kMachine1, 0, &block, 258), 0);
    EXPECT_STREQ(text, "G01X1.\r\nY2.\r\nZ3.\r\n");
    std::vector<std::uint8_t> keep;
    const frame::Frame r = LastRequest(nc, keep);
    EXPECT_EQ(r.Command(), 518);
    // This is the request of the call that asked for 0 lines: it goes out as 10, which is why the
    // whole text came back.
    EXPECT_EQ(r.I32(36), 10);

    block.capacity = 18;   // the full text is 18 characters
    // One line would need just 8 characters, yet the call fails: the capacity is measured against
    // the full text plus terminator, here 19, before lines are cut.
    EXPECT_EQ(GetCurrentPrgBlock(nullptr, kMachine1, 1, &block, 258), code::kBlockBadRecord);
    EXPECT_EQ(GetCurrentPrgBlock(nullptr, kMachine1, 1, &block, 16), code::kBlockBadType);
    EXPECT_EQ(GetCurrentPrgBlock(nullptr, kMachine1, 1, nullptr, 258), code::kBlockBadRecord);
}

TEST_F(DataItems, NegativeNcStatusIsReturnedUnchanged) {
    nc.SetStatus(514, -77);
    nc.SetStatus(516, -78);
    const std::int16_t v = 1;
    EXPECT_EQ(WriteData(nullptr, kMachine1, 1, 2, &v, ZPK_TYPE_I16), -77);
    EXPECT_EQ(ActivatePLC(nullptr, kMachine1, 0), -78);
    std::int16_t out = 0;
    EXPECT_EQ(ReadData(nullptr, kMachine1, 9, 9, &out, ZPK_TYPE_I16), -2) << "the test NC's unknown item";
}

// Each export's codes for a machine that is not configured and one that is not TCP.
struct MachineCodes {
    // Selects the branch in Call and also ends the test's name, so it must be unique and made of
    // characters GoogleTest allows there.
    const char* name;
    int not_found;
    int not_tcp;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MachineCodes; failures then show the name instead of raw bytes.
void PrintTo(const MachineCodes& c, std::ostream* os) { *os << c.name; }
class MachineRefusals : public LinkTest, public ::testing::WithParamInterface<MachineCodes> {
protected:
    // Calls the export named by the parameter with otherwise acceptable arguments, so that the
    // machine is what gets refused. A name without a branch falls through to 0, so a new table row
    // needs a branch here too.
    int Call(unsigned address) {
        const std::string name = GetParam().name;
        std::int16_t value = 0;
        char text[32];
        ZpkText message{32, text};
        ZpkBlock block{0, 32, text};
        const ZpkProgramName program{2, "1"};
        if (name == "read") return ReadData(nullptr, address, 1, 1, &value, ZPK_TYPE_I16);
        if (name == "write") return WriteData(nullptr, address, 1, 1, &value, ZPK_TYPE_I16);
        if (name == "select") return SelectExecPrg(nullptr, address, &program, 16, 0, 0);
        if (name == "plc") return ActivatePLC(nullptr, address, 1);
        if (name == "alarm") return GetCurrentAlarmMsg(nullptr, address, 1, 0, &message, ZPK_TYPE_TEXT);
        if (name == "block") return GetCurrentPrgBlock(nullptr, address, 1, &block, 258);
        if (name == "ioctl") return SetIoctl(address, ZPK_IOCTL_SET_TIMEOUT, 10);
        return 0;
    }
};

// Machine word 0x02000000 is set up as a COM machine and 0x09000000 is left unconfigured. Neither
// call may reach the NC.
TEST_P(MachineRefusals, EachExportNamesTheMissingOrWrongMachine) {
    ZpkProtocol com{};
    com.kind = ZPK_KIND_COM;
    ASSERT_EQ(SetProto(0x02000000u, &com), 0);
    EXPECT_EQ(Call(0x09000000u), GetParam().not_found);
    EXPECT_EQ(Call(0x02000000u), GetParam().not_tcp);
    EXPECT_EQ(nc.Requests().size(), 0u);
}

// Write, alarm and block tell the two cases apart; read, select, plc and ioctl answer both with
// one code.
INSTANTIATE_TEST_SUITE_P(
    Exports, MachineRefusals,
    ::testing::Values(MachineCodes{"read", code::kReadNotFound, code::kReadNotFound},
                      MachineCodes{"write", code::kWriteNotFound, code::kWriteNotTcp},
                      MachineCodes{"select", code::kSelectNotFound, code::kSelectNotFound},
                      MachineCodes{"plc", code::kPlcNotFound, code::kPlcNotFound},
                      MachineCodes{"alarm", code::kAlarmNotFound, code::kAlarmNotTcp},
                      MachineCodes{"block", code::kBlockNotFound, code::kBlockNotTcp},
                      MachineCodes{"ioctl", code::kIoctlNotTcp, code::kIoctlNotTcp}),
    [](const auto& info) { return std::string(info.param.name); });

// The machine is not configured either, so these codes show that the null check comes before the
// machine lookup.
TEST_F(DataItems, NullValuesAreRefusedFirst) {
    EXPECT_EQ(ReadData(nullptr, 0x09000000u, 1, 1, nullptr, 2), code::kReadNullValue);
    EXPECT_EQ(WriteData(nullptr, 0x09000000u, 1, 1, nullptr, 2), code::kWriteNullValue);
}

// The output is cleared even on failure: it goes in as -1 and comes back as 0.
TEST_F(DataItems, ConfirmWithoutMasterFails) {
    int out = -1;
    EXPECT_EQ(DispNcConfirm(0, 0, &out), code::kNoMasterNc);
    EXPECT_EQ(out, 0);
}

// Runs with a settings text that names machine 1 as the master NC, which the plain fixture's tests
// do without.
class MasterNc : public LinkTest {
protected:
    // The text contains the port of the running test NC, so nc must be constructed before this is
    // called.
    std::string Settings() const override {
        return "[Machine01]\r\nDevice=TCP1\r\n[HOSTS]\r\nTCP1=127.0.0.1," + std::to_string(nc.DataPort() - 2) +
               "\r\n[MasterNC]\r\nDeviceNum=Machine1\r\n";
    }
    // Machine 1 already comes from the settings text above, so it is not added a second time.
    bool AddMachine1() const override { return false; }
};

TEST_F(MasterNc, ConfirmComposesTheAddressWordOfTwoItems) {
    nc.SetItem(10218, 136, 0, 0, ZPK_TYPE_I16, I16Value(0x0102));
    int out = -1;
    // With the first item present and the second missing, the NC's -2 is passed on and no
    // half-built address is left in out.
    EXPECT_EQ(DispNcConfirm(0, 0, &out), -2) << "the second item is missing";
    EXPECT_EQ(out, 0);
    nc.SetItem(10218, 137, 0, 0, ZPK_TYPE_I16, I16Value(0x0304));
    ASSERT_EQ(DispNcConfirm(0, 0, &out), 0);
    // The low byte of each item is used and the high byte dropped: 0x0102 gives 02 in the top
    // byte, 0x0304 gives 04 in bits 8 to 15.
    EXPECT_EQ(static_cast<unsigned>(out), 0x02000400u);
    char list[8];
    // The list is 6 characters long, so 7 bytes are needed; the returned length leaves the
    // terminator out.
    EXPECT_EQ(DriveList(nullptr, list, 6), code::kDriveListBuffer) << "no room for the terminator";
    EXPECT_EQ(DriveList(nullptr, list, 7), 6);
    EXPECT_STREQ(list, "M01:\r\n");
}

}  // namespace
