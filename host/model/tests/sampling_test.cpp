// host/model/tests/sampling_test.cpp
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "host/model/axis_unit_type.h"
#include "host/model/sampling_data_item.h"
#include "host/model/sampling_data_type.h"
#include "platform/codec.h"

namespace {

// Tests axis units, the sampling data types and the items that combine them, including the text
// line an item writes to a document. Display names are CP932 while the literals here are UTF-8, so
// cp932 converts an expected name before it is compared. make_item gives an item from a type id
// and a unit; write_line and read_line pass items through a temporary file for the round trip
// tests.
std::string cp932(const char* utf8) { return platform::codec::to_cp932(utf8); }

CSamplingDataItem make_item(LONG type, LONG unit = 5, const char* name = "X") {
    CSamplingDataItem item;
    item.Create(0, 0, CAxisNoInfo(1, unit, name), type);
    return item;
}

// speed picks the conversion to call, the one for speed or the one for acceleration; after is the
// unit text expected then.
struct UnitCase {
    LONG unit;
    bool speed;
    const char* after;
};

class UnitConversion : public ::testing::TestWithParam<UnitCase> {};

TEST_P(UnitConversion, ReplacesTheUnitByItsDerivedUnitOrKeepsIt) {
    const UnitCase& c = GetParam();
    CAxisNoInfo axis(1, c.unit, "X");
    const bool converted = c.speed ? axis.ConvertUnitOnSpd() : axis.ConvertUnitOnAccel();
    EXPECT_EQ(std::string(axis.GetUnitStr()), c.after);
    // The call must return true exactly when the unit text changed: unit 14 has no acceleration
    // unit, stays "mdeg" and returns false.
    EXPECT_EQ(converted, std::string(c.after) != std::string(GetAxisUnitType(c.unit)->GetUnitStr()));
}

INSTANTIATE_TEST_SUITE_P(Table, UnitConversion,
                         ::testing::Values(UnitCase{5, true, "mm/min"}, UnitCase{1, true, "mm/min"},
                                           UnitCase{1, false, "mm/s2"}, UnitCase{11, true, "mm/min"},
                                           UnitCase{7, false, "deg/s2"}, UnitCase{3, true, "r/min"},
                                           UnitCase{14, false, "mdeg"}));

TEST(AxisNoInfo, UnitIdsOutsideTheTableGiveNoUnitAndUnitsCompareByIdentity) {
    CAxisNoInfo none(1, 15, "X");
    EXPECT_EQ(none.GetUnit(), 0);
    EXPECT_TRUE(none.GetUnitStr().IsEmpty());
    EXPECT_FALSE(none.ConvertUnitOnSpd());
    EXPECT_EQ(GetAxisUnitType(0), nullptr);
    // Both calls must return the same pointer, which lets units be compared by address.
    EXPECT_EQ(GetAxisUnitType(5), GetAxisUnitType(5));
    EXPECT_EQ(CAxisNoInfo(1, 5, "X"), CAxisNoInfo(1, 5, "X"));
    EXPECT_NE(CAxisNoInfo(1, 5, "X"), CAxisNoInfo(1, 5, "x"));
}

TEST(SamplingDataItem, ControlSignalsDeriveTheirNumberFromTheId) {
    const CSamplingDataItem in = make_item(65);
    EXPECT_EQ(in.GetCtrlNo(), 2);
    EXPECT_TRUE(in.IsCtrlInOutType());
    EXPECT_EQ(in.GetSamplingDataTypeID(), 65);
    EXPECT_EQ(std::string(in.GetDispName()), "X " + cp932("制御入力2"));
    EXPECT_EQ(make_item(74).GetCtrlNo(), 3);
    // Ids 65 and 69 share one type object, so the type alone cannot tell such signals apart; the
    // item has to keep more than the type.
    EXPECT_EQ(make_item(65).GetSamplingDataType(), make_item(69).GetSamplingDataType());

    // An id without a type makes Create fail and leaves the item in its default state, without the
    // numbers 3 and 4 passed in.
    for (LONG id : {70, 71, 2, 78, -1}) {
        CSamplingDataItem item;
        EXPECT_FALSE(item.Create(3, 4, CAxisNoInfo(1, 5, "X"), id)) << id;
        EXPECT_EQ(item.GetSamplingDataTypeID(), -1);
        EXPECT_EQ(item.GetChannelNo(), 0);
        EXPECT_TRUE(item.GetDispName().IsEmpty());
    }
}

TEST(SamplingDataItem, SpeedNamesCarryTheAxisUnit) {
    EXPECT_EQ(std::string(make_item(16, 1).GetDispName()), "X " + cp932("速度ﾌｨｰﾄﾞﾊﾞｯｸ(mm/min)"));
    // With unit 0 there is no unit text, and the parentheses stay empty.
    EXPECT_EQ(std::string(make_item(17, 0).GetDispName()), "X " + cp932("速度指令()"));
}

TEST(SamplingDataItem, EqualityCoversControlNumberAndKind) {
    EXPECT_EQ(make_item(32), make_item(32));
    EXPECT_NE(make_item(64), make_item(65));
    EXPECT_NE(make_item(32), make_item(33));
    EXPECT_EQ(std::string(make_item(32).GetDefConvTypeName()), cp932("加工しない"));
    EXPECT_EQ(std::string(make_item(72).GetDefConvTypeName()), "bitC");
}

TEST(SamplingDataType, AutoScaleValue) {
    LONG ctrl = 0;
    const CSamplingDataType* pos = CreateSamplingDataType(32, ctrl);
    // A wave that is zero throughout still gets a usable scale of 10.
    EXPECT_DOUBLE_EQ(pos->GetAutoScaleVal({0, 0}, {0, 0}), 10.0);
    // The negative end counts by its size: -1.5 gives 1.6.
    EXPECT_DOUBLE_EQ(pos->GetAutoScaleVal({0, 0.0}, {0, -1.5}), 1.6);
    const CSamplingDataType* ctl = CreateSamplingDataType(72, ctrl);
    // The control signal type ignores the data; 500 and -3 still give 1.2.
    EXPECT_DOUBLE_EQ(ctl->GetAutoScaleVal({0, 500}, {0, -3}), 1.2);
    EXPECT_DOUBLE_EQ(ctl->GetOneDivUnit(), 1.0);
    EXPECT_DOUBLE_EQ(pos->GetOneDivUnit(), 0.5);
}

std::string write_line(const CSamplingDataItem& item) {
    FILE* file = std::tmpfile();
    EXPECT_TRUE(item.WriteKvtFile(file));
    // Going from writing to reading on one stream needs a reposition in between.
    std::rewind(file);
    char buffer[256] = {};
    const std::size_t n = std::fread(buffer, 1, sizeof(buffer) - 1, file);
    std::fclose(file);
    return std::string(buffer, n);
}

CSamplingDataItem read_line(const std::string& text, BOOL& result) {
    FILE* file = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), file);
    std::rewind(file);
    CSamplingDataItem item;
    result = item.ReadKvtFile(0, file);
    std::fclose(file);
    return item;
}

TEST(SamplingDataItem, DocumentLineRoundTrip) {
    CSamplingDataItem item;
    item.Create(2, 1, CAxisNoInfo(3, 5, "Z"), 74);
    // The sixth field is the control number, 3 for type 74, and the name is padded to two
    // characters.
    EXPECT_EQ(write_line(item), "2,74,1,3,5,3,Z ,\r\n");
    BOOL ok = FALSE;
    EXPECT_EQ(read_line(write_line(item), ok), item);
    EXPECT_TRUE(ok);

    CSamplingDataItem unnamed;
    unnamed.Create(0, 0, CAxisNoInfo(1, 0, ""), 32);
    // An empty name is written as two spaces and must read back as empty.
    EXPECT_EQ(write_line(unnamed), "0,32,0,1,0,0,  ,\r\n");
    EXPECT_EQ(read_line(write_line(unnamed), ok), unnamed);
}

TEST(SamplingDataItem, DocumentLineReaderDerivesControlNumberAndStopsAtTheEnd) {
    BOOL ok = FALSE;
    // The line claims control number 5, but the reader derives it from type 32 and gets 0.
    EXPECT_EQ(read_line("0,32,0,1,5,5,X ,\n", ok).GetCtrlNo(), 0);
    EXPECT_TRUE(ok);
    // An unknown type still counts as a line read, though the item ends up without a type; only
    // the empty input below returns FALSE.
    const CSamplingDataItem unknown = read_line("0,99,0,1,5,0,X ,\n", ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(unknown.GetSamplingDataTypeID(), -1);
    read_line("", ok);
    EXPECT_FALSE(ok);
}

}  // namespace
