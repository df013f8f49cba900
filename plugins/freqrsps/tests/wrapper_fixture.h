// plugins/freqrsps/tests/wrapper_fixture.h
// What the frequency-response engine's tests and its plug-ins' tests share on
// the simulated NC: the tandem machine, every servo parameter to compare a run
// with, and the framework's wrapper with the link open to the fixture's window.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "graph/draw_graph.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/servo_param.h"
#include "plugin_framework/tests/wrapper_on_nc.h"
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

// The result text a run leaves beside its graphs, its lines ended by "\n".
inline std::string result_lines(const CDrawGraph& graphs) {
    CTextInfo text;
    graphs.GetTextInfo(&text);
    CString all;
    text.GetOutputTextAll(all);
    std::string lines = all.GetString();
    for (std::size_t at; (at = lines.find("\r\n")) != std::string::npos;) lines.replace(at, 2, "\n");
    return lines;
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

// The engine's clients on the wrapper, unloaded as the velocity-loop tuning unloads it.
class WrapperOnTheNc : public framework_testing::WrapperOnNc<framework::kPinSpeedGain> {
protected:
    using WrapperOnNc::WrapperOnNc;
    int servo(const char* name, int axis = 0) {
        int value = 0;
        EXPECT_EQ(framework::Kvtif().ServoGetParameter(0, axis, name, &value), 0) << name;
        return value;
    }
};

// A wizard on the engine: every servo parameter taken with the link open, then
// the link closed again, as the wizard opens it itself on its start page.
class WizardOnTheNc : public WrapperOnTheNc {
protected:
    using WrapperOnTheNc::WrapperOnTheNc;
    void SetUp() override {
        WrapperOnTheNc::SetUp();
        snapshot.take();
        framework::Kvtif().WinHandleSet(nullptr);
        framework::Kvtif().SetNotInitialized(1);
    }
    // Every servo parameter of every axis against the list taken before the run; the names that differ.
    std::string changed_parameters() const { return snapshot.changed(); }

    ServoSnapshot snapshot;
    const framework::CServoParamAry& before = snapshot.values();
};

}  // namespace freqrsps_test
