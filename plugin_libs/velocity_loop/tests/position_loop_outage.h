// plugin_libs/velocity_loop/tests/position_loop_outage.h
// Where a run over the fixed position loop (SpeedGain's tuning, BodeScan's
// measurement and level search) meets the NC going away: at the first write
// of the fixing, between its writes, or at the worker's putting back of it
// after a refused write.
#pragma once
#include "plugin_framework/kvtif.h"
#include "plugin_framework/servo_param.h"
#include "plugin_framework/tests/nc_outage.h"
#include "plugin_libs/freq_response/tests/wrapper_fixture.h"

namespace speedgain_test {

// How the user knows the parameters, read from the NC before the wizard
// (which opens the link itself) starts.
inline framework_testing::ParameterNames NamesBeforeTheWizard(const sim::Nc& nc) {
    framework::Kvtif().SetNotInitialized(0);
    auto names = framework_testing::ParameterNames::FromNc(static_cast<int>(nc.spec().systems[0].axes.size()));
    framework::Kvtif().SetNotInitialized(1);
    return names;
}

// The machines such a run is tried on: the default machine's X, and the
// tandem machine's Y, whose position loop is fixed with its slave V's.
struct LoopMachine {
    const char* name;
    sim::MachineSpec (*spec)();
    const char* file;  // ncsim's machine file under the shipped folder; empty: ncsim's own default
    int target;        // serial axis
    int slave;         // serial axis of the target's tandem partner; -1 for none
};
inline const LoopMachine kDefaultMachine{"DefaultX", [] { return kvtif_testing::machine(); }, "", 0, -1};
inline const LoopMachine kTandemMachine{"TandemY", [] { return freqrsps_test::tandem_machine(); },
                                        "machines/tandem.ini", 1, 3};

// The fault armed for the target's fixing: the target's parameter is
// written first, then its slave's.
inline void ArmPositionLoopOutage(sim::Nc& nc, framework_testing::NcOutage& outage, framework_testing::FaultPoint point,
                                  const framework::CServoParamAry& before,
                                  const LoopMachine& machine = kDefaultMachine) {
    constexpr std::int32_t kRefused = static_cast<std::int32_t>(0x82010006u);
    const int fixedAxes = machine.slave < 0 ? 1 : 2;
    switch (point) {
    // FFC is held at 0: one that stands there already is not written, and PGN1 is the first.
    case framework_testing::FaultPoint::BeforeFirstWrite:
        outage.GoAwayAtWriteOf(before[before.FindByName("FFC")][machine.target] != 0 ? "FFC" : "PGN1");
        break;
    // PGN1 held (the slave's too), the target's PGN2 write meets the line cut.
    case framework_testing::FaultPoint::BetweenWrites: outage.GoAwayAtWriteOf("PGN2"); break;
    // PGN2 refused: the fixing fails, and the worker's putting back of the target's PGN1 meets the cut.
    case framework_testing::FaultPoint::DuringRestore:
        nc.inject(sim::ParameterFault{"PGN2", kRefused, 1, 1, 0});
        outage.GoAwayAtWriteOf("PGN1", fixedAxes + 1);
        break;
    }
}

}  // namespace speedgain_test
