// plugins/freqrsps/tests/wrapper_fixture.h
// The plug-in's NC-interface wrapper over the real library on the simulated
// NC, with the link open and the messages going to the fixture's window.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "kvtif/tests/kvtif_fixture.h"
#include "platform/paths.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/servo_param.h"
#include "sim/machine.h"

namespace freqrsps_test {

// The shipped machine whose Y axis (axis 1) drives in tandem with V (axis 3).
inline sim::MachineSpec tandem_machine() {
    sim::MachineSpec spec;
    std::string error;
    EXPECT_TRUE(sim::load_machine(std::string(AXIOTUNE_DIST_DIR) + "/machines/tandem.ini", spec, error)) << error;
    spec.auto_start_delay_ms = kvtif_testing::machine().auto_start_delay_ms;
    return spec;
}

// Every servo parameter of every axis as the NC held it when taken, to
// compare the NC after a run with.
class ServoSnapshot {
public:
    void take() {
        ASSERT_EQ(framework::Kvtif().GetParamNames(m_Names), 0);
        ASSERT_EQ(m_Values.LoadFromNc(m_Names), 1);
    }
    // The names of the parameters that now differ on some axis, each followed by a blank.
    std::string changed() const {
        framework::CServoParamAry now;
        EXPECT_EQ(now.LoadFromNc(m_Names), 1);
        std::string out;
        for (int i = 0; i < m_Values.GetSize() && i < now.GetSize(); ++i) {
            if (m_Values[i] != now[i]) out += std::string(m_Values[i].m_strName.GetString()) + " ";
        }
        return out;
    }
    const framework::CServoParamAry& values() const { return m_Values; }

private:
    CStringArray m_Names;
    framework::CServoParamAry m_Values;
};

class WrapperOnTheNc : public kvtif_testing::KvtifOnSimulatedNc {
protected:
    static constexpr int kPluginType = 5;
    explicit WrapperOnTheNc(sim::MachineSpec spec) : KvtifOnSimulatedNc(std::move(spec)) {}
    void SetUp() override {
        KvtifOnSimulatedNc::SetUp();
        platform::fs::set_program_dir_override(AXIOTUNE_DIST_DIR);
        framework::Kvtif().Load();
        ASSERT_TRUE(framework::Kvtif().IsLoaded());
        framework::Kvtif().SetNotInitialized(framework::Kvtif().KvtNcIfInit());
        ASSERT_TRUE(framework::Kvtif().IsReady());
        framework::Kvtif().WinHandleSet(window);
    }
    void TearDown() override {
        framework::Kvtif().WinHandleSet(nullptr);
        framework::Kvtif().Unload(kPluginType);
        platform::fs::set_program_dir_override({});
        KvtifOnSimulatedNc::TearDown();
    }
    int servo(const char* name, int axis = 0) {
        int value = 0;
        EXPECT_EQ(framework::Kvtif().ServoGetParameter(0, axis, name, &value), 0) << name;
        return value;
    }
};

}  // namespace freqrsps_test
