// plugin_libs/freq_response/tests/wrapper_fixture.h
// What the frequency-response engine's tests and its plug-ins' tests share on
// the simulated NC: the tandem machine, every servo parameter to compare a run
// with, and the framework's wrapper with the link open to the fixture's window.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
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

// The KVT.ini that ships, without its link and log sections (the test's come first).
inline std::string shipped_settings() {
    std::ifstream in(std::string(AXIOTUNE_DIST_DIR) + "/KVT.ini", std::ios::binary);
    std::string kept, line;
    bool keep = true;
    while (std::getline(in, line)) {
        if (line.rfind("[", 0) == 0) keep = line.rfind("[KezIoSetting]", 0) != 0 && line.rfind("[LogSetting]", 0) != 0;
        if (keep) kept += line + "\n";
    }
    return kept;
}

// The linear models of the default machine's X, Y and Z axes, from the
// fixture of tests/oracle/axes (axis_models.txt).
struct AxisModel {
    std::string name;
    double loopCrossover = 0, loopPhaseMargin = 0, crossover = 0, phaseMargin = 0, resonance = 0, antiResonance = 0;
    double machineCrossing = 0, totalInertia = 0, inverseCrossing = 0, motorInertia = 0, machineAntiResonance = 0,
           machineResonance = 0;
    double loopGainMargin = 0, gainMargin = 0;  // dB
};

inline AxisModel axis_model(const std::string& fixture, const std::string& name) {
    std::ifstream in(fixture);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        AxisModel m;
        fields >> m.name;
        if (m.name != name) continue;
        fields >> m.loopCrossover >> m.loopPhaseMargin >> m.crossover >> m.phaseMargin >> m.resonance >>
            m.antiResonance >> m.machineCrossing >> m.totalInertia >> m.inverseCrossing >> m.motorInertia >>
            m.machineAntiResonance >> m.machineResonance >> m.loopGainMargin >> m.gainMargin;
        if (fields) return m;
    }
    ADD_FAILURE() << "no model of " << name << " in " << fixture;
    return {};
}

// One line of the time-domain oracle of tests/oracle/friction: the axis
// stepped as its drive runs it, with the machine file's friction ("friction"),
// none ("none"), half of it ("half") or the friction turning over 0.1 um
// ("sharp"), measured with the measurement's M-sequence and gain. Velocity
// loops (velocity_loop.txt, speedgain_tuned.txt) fill the first five figures;
// the machine response (machine_response.txt, whose header names the inertia)
// the crossing, the inertia and the spread of its single bins, the anti-
// resonance and the resonance.
struct FrictionOracle {
    int gain = 0;  // the M-sequence gain the measurement chose
    double crossover = 0, phaseMargin = 0, gainMargin = 0, resonance = 0, antiResonance = 0;
    double inertia = 0, inertiaLow = 0, inertiaHigh = 0;  // kg cm2
};

inline FrictionOracle friction_oracle(const std::string& fixture, const std::string& name, const std::string& friction) {
    std::ifstream in(fixture);
    std::string line;
    bool machine = false;
    while (std::getline(in, line)) {
        if (line.rfind("#", 0) == 0) {
            machine = line.find("inertia_kgcm2") != std::string::npos;
            continue;
        }
        std::istringstream fields(line);
        std::string axis, kind;
        FrictionOracle o;
        fields >> axis >> kind >> o.gain;
        if (axis != name || kind != friction) continue;
        if (machine) {
            fields >> o.crossover >> o.inertia >> o.inertiaLow >> o.inertiaHigh >> o.antiResonance >> o.resonance;
        } else {
            fields >> o.crossover >> o.phaseMargin >> o.gainMargin >> o.resonance >> o.antiResonance;
        }
        if (fields) return o;
    }
    ADD_FAILURE() << "no " << friction << " line of " << name << " in " << fixture;
    return {};
}

// How close a velocity-loop measurement meets the oracle. The phase and gain
// margins are held as the oracle reads them. The crossover: the engine reads
// it from the models it fits to each band's record, and those read it above
// the cross spectra, by 2 % without friction (X: 76.3 Hz against 75.1) and by
// up to 4.5 % with it (X: 78.6 Hz against 75.2), where the friction's
// distortion scatters single bins by some 1 dB about the crossover.
constexpr double kOracleCrossoverTolerance = 0.05;  // relative
constexpr double kOraclePhaseMarginTolerance = 3.0;  // deg
constexpr double kOracleGainMarginTolerance = 2.0;   // dB

// An axis of a fidelity test: its name and serial index.
struct AxisFidelity {
    const char* name;
    int serial;
};

inline std::string axis_fidelity_name(const ::testing::TestParamInfo<AxisFidelity>& info) { return info.param.name; }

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
