// plugin_libs/freq_response/tests/tandem_model.h
// The tandem machine's pair as its model gives it (tests/oracle/tandem,
// pair_model.txt): what BodeScan and FrameBode measure on the pair, and the
// same figures of its master as an unconnected axis.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "plugin_libs/freq_response/tests/wrapper_fixture.h"

namespace freqrsps_test {

struct PairBodeScan {
    double crossover = 0, phaseMargin = 0, gainMargin = 0, resonance = 0, antiResonance = 0;
    double loopCrossover = 0, loopPhaseMargin = 0, loopGainMargin = 0;
};

struct PairFrameBode {
    double crossing = 0, inverseCrossing = 0, rigidInertia = 0, antiResonance = 0, resonance = 0;  // Hz, kg cm2
};

// The fields after "<model> <measurement>" of pair_model.txt; false when the line is missing.
inline bool pair_model_line(const std::string& model, const std::string& measurement, std::istringstream& fields) {
    std::ifstream in(std::string(TANDEM_MODEL));
    std::string line, name, kind;
    while (std::getline(in, line)) {
        fields.clear();
        fields.str(line);
        if (fields >> name >> kind && name == model && kind == measurement) return true;
    }
    ADD_FAILURE() << "no " << measurement << " line of " << model << " in " << TANDEM_MODEL;
    return false;
}

inline PairBodeScan pair_bodescan(const std::string& model) {
    std::istringstream fields;
    PairBodeScan m;
    if (pair_model_line(model, "bodescan", fields)) {
        fields >> m.crossover >> m.phaseMargin >> m.gainMargin >> m.resonance >> m.antiResonance >> m.loopCrossover >>
            m.loopPhaseMargin >> m.loopGainMargin;
    }
    return m;
}

inline PairFrameBode pair_framebode(const std::string& model) {
    std::istringstream fields;
    PairFrameBode m;
    if (pair_model_line(model, "framebode", fields)) {
        fields >> m.crossing >> m.inverseCrossing >> m.rigidInertia >> m.antiResonance >> m.resonance;
    }
    return m;
}

// The tandem machine as the pair's model has it: without the Coulomb
// friction, which the linear model leaves out (the axes' friction is judged
// on the default machine's X, Y and Z).
inline sim::MachineSpec linear_tandem_machine() {
    sim::MachineSpec spec = tandem_machine();
    for (sim::AxisSpec& a : spec.systems.at(0).axes) a.plant.coulomb = 0;
    return spec;
}

// A choice of the pair's master or slave in a wizard's axis list, and the
// model's view of it: the engine excites both and samples the master, or the
// slave's channels of the same recording when the slave was chosen.
struct PairChoice {
    const char* name;
    int serial;
    const char* model;  // "master" or "slave" in pair_model.txt
};

inline std::string pair_choice_name(const ::testing::TestParamInfo<PairChoice>& info) { return info.param.name; }

}  // namespace freqrsps_test
