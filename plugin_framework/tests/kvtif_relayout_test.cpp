// The wrapper over the real library on the simulated NC when the link is set
// up again under an open plug-in: a serial axis the plug-in already took
// keeps naming the axis it named, or is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "kvtif/tests/kvtif_fixture.h"
#include "ncwire/nc_item_numbers.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/log_viewer_link.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_framework/tests/viewer_capture.h"
#include "plugin_framework/tests/wrapper_on_nc.h"

namespace {

using framework::Kvtif;

// On the default machine: X, Y, Z of part system 1, then the spindle.
constexpr int kSerialZ = 2;
constexpr std::pair<int, int> kZ{0, 2};
constexpr std::pair<int, int> kSpindle{2, 0};
constexpr int kWritten = 1234;

class WrapperAcrossSetUps
    : public framework_testing::WrapperOnNc<framework::kPinFirstNotch, framework_testing::Link::Open> {
protected:
    void SetUp() override {
        WrapperOnNc::SetUp();
        framework::LogViewer().Find();
        char name[32] = {};
        ASSERT_EQ(Kvtif().ParameterNumToName(0, 0, 0, 1, name), 0);
        parameter = name;
    }
    void TearDown() override {
        WrapperOnNc::TearDown();
        viewer.reset();
        framework::LogViewer().Find();
    }

    // The operator's exclusion of an axis of part system 1 on the NC.
    void SetExcluded(int axis, bool excluded) { kvtif_testing::set_axis_excluded(nc, axis, excluded); }
    std::pair<int, int> Convert(int serial, int* result) {
        int system = -7, axis = -7;
        *result = Kvtif().ConvertSerialAxisToSystemAxis(serial, &system, &axis);
        return {system, axis};
    }
    int Value(std::pair<int, int> at) {
        int value = -7;
        EXPECT_EQ(Kvtif().ServoGetParameter(at.first, at.second, parameter.c_str(), &value), 0);
        return value;
    }
    // What a plug-in's column of a serial axis does on a write: the
    // conversion, then the write where it went through.
    int WriteBySerial(int serial, int value) {
        int system = 0, axis = 0;
        const int r = Kvtif().ConvertSerialAxisToSystemAxis(serial, &system, &axis);
        if (r != 0) return r;
        return Kvtif().ServoSetParameter(system, axis, parameter.c_str(), value);
    }
    bool TraceSaysTheAxesChanged() const {
        const auto lines = viewer->lines();
        return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("axes changed") != std::string::npos &&
                   line.find("start the plug-in again") != std::string::npos;
        });
    }

    std::unique_ptr<pftest::ViewerCapture> viewer = std::make_unique<pftest::ViewerCapture>();
    std::string parameter;
};

TEST_F(WrapperAcrossSetUps, AnAxisExcludedOnTheNcMeanwhileRefusesTheNumberTheSpindleTookOver) {
    int r = -7;
    ASSERT_EQ(Convert(kSerialZ, &r), kZ);
    ASSERT_EQ(r, 0);
    const int spindleBefore = Value(kSpindle);
    ASSERT_NE(spindleBefore, kWritten);

    SetExcluded(kZ.second, true);
    ASSERT_EQ(Kvtif().Reopen(true), 0);
    ASSERT_TRUE(Kvtif().IsReady());

    Convert(kSerialZ, &r);
    EXPECT_EQ(r, framework::kKvtifNotUsable) << "serial 2 now names the spindle on the NC";
    EXPECT_EQ(WriteBySerial(kSerialZ, kWritten), framework::kKvtifNotUsable);
    EXPECT_EQ(Value(kSpindle), spindleBefore) << "the write meant for Z reached the spindle";
    EXPECT_TRUE(TraceSaysTheAxesChanged());
    // The axes before Z kept their numbers and still convert.
    EXPECT_EQ(Convert(0, &r), std::make_pair(0, 0));
    EXPECT_EQ(r, 0);

    // Z back on the NC: the plug-in still has to be started again.
    SetExcluded(kZ.second, false);
    ASSERT_EQ(Kvtif().Reopen(true), 0);
    Convert(kSerialZ, &r);
    EXPECT_EQ(r, framework::kKvtifNotUsable);
}

TEST_F(WrapperAcrossSetUps, AnUnchangedLayoutConvertsAndWritesAsBefore) {
    int r = -7;
    for (int serial = 0; serial <= kSerialZ + 1; ++serial) {
        Convert(serial, &r);
        ASSERT_EQ(r, 0) << serial;
    }
    ASSERT_EQ(Kvtif().Reopen(true), 0);
    EXPECT_EQ(Convert(kSerialZ, &r), kZ);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(Convert(kSerialZ + 1, &r), kSpindle);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(WriteBySerial(kSerialZ, kWritten), 0);
    EXPECT_EQ(Value(kZ), kWritten);
    EXPECT_FALSE(TraceSaysTheAxesChanged());
}

}  // namespace
