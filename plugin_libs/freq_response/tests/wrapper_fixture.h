// plugin_libs/freq_response/tests/wrapper_fixture.h
// What the frequency-response engine's tests and its plug-ins' tests share on
// the simulated NC: the tandem machine, every servo parameter to compare a run
// with, and the framework's wrapper with the link open to the fixture's window.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "graph/draw_graph.h"
#include "ncwire/codes.h"
#include "ncwire/nc_item_numbers.h"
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
// ("sharp"), measured with the measurement's M-sequence and gain. The
// columns, named by the fixture's header: the axis's own response (the cross
// spectra with the excitation over four periods of it once settled: crossover,
// margins, resonances; for the machine response the crossing, the inertia and
// the spread of its single bins); record_crossover_hz, the H1 of the records
// as the engine keeps them (their first points from the excitation's start);
// and fit_*, what the engine's identification reports on those records. A
// column a fixture lacks reads 0.
struct FrictionOracle {
    int gain = 0;  // the M-sequence gain the measurement chose
    double crossover = 0, phaseMargin = 0, gainMargin = 0, resonance = 0, antiResonance = 0;
    double recordCrossover = 0, fitCrossover = 0, fitPhaseMargin = 0, fitGainMargin = 0;
    double inertia = 0, inertiaLow = 0, inertiaHigh = 0, fitInertia = 0;  // kg cm2
};

inline FrictionOracle friction_oracle(const std::string& fixture, const std::string& name, const std::string& friction) {
    std::ifstream in(fixture);
    std::string line;
    std::vector<std::string> columns;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        if (line.rfind("#", 0) == 0) {
            columns.clear();
            std::string column;
            fields >> column;  // the comment mark
            while (fields >> column) columns.push_back(column);
            continue;
        }
        std::map<std::string, double> value;
        std::string word;
        for (std::size_t i = 0; i < columns.size() && fields >> word; ++i) {
            if (i == 0 && word != name) break;
            if (i == 1 && word != friction) break;
            if (i >= 2) value[columns[i]] = std::atof(word.c_str());
        }
        if (value.size() + 2 != columns.size()) continue;
        // The fixture's columns and the figures they fill; the machine
        // response names its crossover a crossing.
        using Field = double FrictionOracle::*;
        static const std::pair<const char*, Field> kColumns[] = {
            {"crossover_hz", &FrictionOracle::crossover},
            {"crossing_hz", &FrictionOracle::crossover},
            {"phase_margin_deg", &FrictionOracle::phaseMargin},
            {"gain_margin_db", &FrictionOracle::gainMargin},
            {"resonance_hz", &FrictionOracle::resonance},
            {"anti_resonance_hz", &FrictionOracle::antiResonance},
            {"record_crossover_hz", &FrictionOracle::recordCrossover},
            {"fit_crossover_hz", &FrictionOracle::fitCrossover},
            {"fit_crossing_hz", &FrictionOracle::fitCrossover},
            {"fit_phase_margin_deg", &FrictionOracle::fitPhaseMargin},
            {"fit_gain_margin_db", &FrictionOracle::fitGainMargin},
            {"inertia_kgcm2", &FrictionOracle::inertia},
            {"inertia_low_kgcm2", &FrictionOracle::inertiaLow},
            {"inertia_high_kgcm2", &FrictionOracle::inertiaHigh},
            {"fit_inertia_kgcm2", &FrictionOracle::fitInertia},
        };
        FrictionOracle o;
        o.gain = static_cast<int>(value["gain"]);
        for (const auto& [column, field] : kColumns) {
            if (value.count(column) != 0) o.*field = value[column];
        }
        return o;
    }
    ADD_FAILURE() << "no " << friction << " line of " << name << " in " << fixture;
    return {};
}

// How close a measurement meets the oracle. What the engine reports is its
// identification's fit to the records (an order-20 model per decimation
// stage), not the records' own spectra: on a record the friction bends, the
// fit reads the crossover above them (X: 78.4 Hz against the record's H1 of
// 74.9), the more the smaller the excitation. The oracle applies the same
// identification to its own records of the axis (fit_*), and the measurement
// is held to that: the simulator's current noise and the oracle's are
// independent draws, which move the fit by some 0.3 % and 0.1 deg.
constexpr double kFitCrossoverTolerance = 0.015;  // relative
constexpr double kFitPhaseMarginTolerance = 1.5;  // deg
constexpr double kFitGainMarginTolerance = 0.5;   // dB
// The records themselves are the axis's: their H1 (record_h1.h) meets the H1
// of the oracle's records within this.
constexpr double kRecordCrossoverTolerance = 0.015;  // relative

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
    // From now on every read of the NC's tuning switch times out.
    void make_tuning_switch_unreadable() {
        nc.inject(sim::Fault{sim::Fault::Kind::time_out, nc_item::kTuningSwitch, sim::kTimeOut, -1});
    }

    ServoSnapshot snapshot;
    const framework::CServoParamAry& before = snapshot.values();
};

}  // namespace freqrsps_test
