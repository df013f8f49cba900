// The target table and the parameter records over the stand-in library.
#include <gtest/gtest.h>

#include "platform/uikit/driver.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_framework/servo_param.h"
#include "fake_link.h"

namespace {

using framework::CAdjustInfoAry;
using framework::CServoParam;
using framework::CServoParamAry;

std::vector<std::string> names_of(const CAdjustInfoAry& targets) {
    std::vector<std::string> names;
    for (INT_PTR i = 0; i < targets.GetSize(); ++i) names.emplace_back(targets[i].m_strName.GetString());
    return names;
}

class Targets : public ::testing::Test {
protected:
    void SetUp() override {
        link.fake.set_text("comm:Controller", "R5QT");
        link.fake.set_text("comm:TCP", "1.2.3.4,683");
        link.fake.set_text("AXISNUM", "3");
        link.fake.set_text("PLCAXISNUM", "1");
        link.fake.set_text("SPAXISNUM", "0");
    }
    pftest::OpenLink link;
    platform::uikit::Driver driver;
};

TEST_F(Targets, NamesTheNcAxesThenThePlcAxesAndSpindles) {
    CAdjustInfoAry targets;
    EXPECT_EQ(targets.LoadFromNc(), 1);
    EXPECT_EQ(names_of(targets), (std::vector<std::string>{"$1-X", "$1-Y", "$1-Z", "PLC1"}));
    EXPECT_EQ(targets.m_nNcAxisCount, 3);
    EXPECT_EQ(targets.m_nPlcAxisCount, 1);
    EXPECT_EQ(targets.m_nSpindleCount, 0);
    EXPECT_EQ(targets[0].m_nInterpolation, 1);
    EXPECT_EQ(targets[0].m_anSetting2[2], -1);
    EXPECT_EQ(targets[0].m_nSetting3, 835);

    link.fake.set_text("SPAXISNUM", "2");
    // Loading again replaces the table rather than adding to it: 3 + 1 + 2 gives six entries, the
    // last at index 5.
    EXPECT_EQ(targets.LoadFromNc(), 1);
    EXPECT_EQ(names_of(targets), (std::vector<std::string>{"$1-X", "$1-Y", "$1-Z", "PLC1", "SP-1", "SP-2"}));
    EXPECT_EQ(targets.FindByName("PLC1"), 3);
    EXPECT_EQ(targets.FindByName("plc1"), -1);
    EXPECT_EQ(targets.FindByName("SP-2"), 5);
}

TEST_F(Targets, LeavesTheTableWhenTheNcCannotBeRead) {
    CAdjustInfoAry targets;
    targets.SetSize(1);
    targets[0].m_strName = "kept";
    link.fake.set_text("AXISNUM", "!fail");
    // This failure shows no box, so the single box checked below belongs to the unknown
    // controller.
    EXPECT_EQ(targets.LoadFromNc(), 0);
    EXPECT_EQ(names_of(targets), (std::vector<std::string>{"kept"}));

    link.fake.set_text("AXISNUM", "3");
    link.fake.set_text("comm:Controller", "other");
    EXPECT_EQ(targets.LoadFromNc(), 0);
    EXPECT_EQ(names_of(targets), (std::vector<std::string>{"kept"}));
    EXPECT_EQ(driver.box_texts(), (std::vector<std::string>{"NCType Not Found"}));

    // An axis name that cannot be read ends the naming there.
    link.fake.set_text("comm:Controller", "R5QT");
    link.fake.set("GetInformation", -1);
    EXPECT_EQ(targets.LoadFromNc(), 0);
    // By now the table has been rebuilt, so the old entry is gone: the three axis names are blank,
    // while PLC1 has its name although the reads failed.
    EXPECT_EQ(names_of(targets), (std::vector<std::string>{"", "", "", "PLC1"}));
}

TEST_F(Targets, ReadsAndWritesAServoParameterOnEveryAxis) {
    CServoParamAry params;
    CStringArray names;
    names.Add("PGN1");
    names.Add("VGN1");
    EXPECT_EQ(params.LoadFromNc(names), 1);
    ASSERT_EQ(params.GetSize(), 2);
    EXPECT_EQ(params[1].m_strName, "VGN1");
    EXPECT_EQ(params[1].m_nNumber, 4);
    // One value per NC axis, so AXISNUM 3 gives three.
    EXPECT_EQ(params[1].GetSize(), 3);
    EXPECT_EQ(params[1][2], 2);  // part system 0, axis 2
    EXPECT_EQ(params[1].m_nLimit2, 100);
    EXPECT_EQ(params[1].m_nAttribute, 2);
    EXPECT_EQ(params.FindByName("VGN1"), 1);
    EXPECT_EQ(params.FindByName("XXX"), -1);

    link.fake.reset();
    EXPECT_EQ(params[0].WriteToNc(), 0);
    // One call for each of the three stored values.
    EXPECT_EQ(link.fake.calls(), "ServoSetParameter;ServoSetParameter;ServoSetParameter;");
    link.fake.set("ServoSetParameter", 3);
    EXPECT_EQ(params[0].WriteToNc(), 3);

    link.fake.set_text("AXISNUM", "0");
    EXPECT_EQ(params.LoadFromNc(names), 0);
    CStringArray none;
    link.fake.set_text("AXISNUM", "3");
    // An empty name list is a success, whereas a machine without axes, just above, is a failure.
    EXPECT_EQ(params.LoadFromNc(none), 1);
}

TEST_F(Targets, ComparesServoParametersByNumberNameAndValuesOnly) {
    CServoParam a;
    a.SetSize(2);
    a.m_strName = "PGN1";
    CServoParam b = a;
    b.m_nAttribute = 3;
    b.m_nLimit1 = 9;
    // Attribute and limits are left out of the comparison; both differ here and the records still
    // count as equal.
    EXPECT_FALSE(a != b);
    b.SetAt(1, 5);
    EXPECT_TRUE(a != b);
    // Copying afresh makes the number the only difference.
    b = a;
    b.m_nNumber = 2;
    EXPECT_TRUE(a != b);
    b = a;
    b.SetSize(3);
    EXPECT_TRUE(a != b);
}

TEST_F(Targets, AnswersMinusOneWithoutALink) {
    // With the link gone, the parameter record answers -1 but the table load answers 0, so callers
    // cannot test both alike.
    framework::Kvtif().Unload(0);
    CServoParam param;
    param.SetSize(1);
    EXPECT_EQ(param.ReadFromNc("PGN1"), -1);
    EXPECT_EQ(param.WriteToNc(), -1);
    CAdjustInfoAry targets;
    EXPECT_EQ(targets.LoadFromNc(), 0);
}

TEST(NcServoParam, TellsHexAndStarFromTheAttribute) {
    framework::CNCServoParam p;
    // Bit 0 means hex and bit 1 star: 3 sets both, and the attribute 2 of VGN1 above is star
    // without hex.
    const struct {
        int attribute;
        bool hex, star;
    } cases[] = {{0, false, false}, {1, true, false}, {2, false, true}, {3, true, true}};
    for (const auto& c : cases) {
        p.m_nAttribute = c.attribute;
        EXPECT_EQ(p.IsHexFormat(), c.hex) << c.attribute;
        EXPECT_EQ(p.IsStarMarked(), c.star) << c.attribute;
    }
}

}  // namespace
