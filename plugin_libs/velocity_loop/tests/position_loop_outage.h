// plugin_libs/velocity_loop/tests/position_loop_outage.h
// Where a run over the fixed position loop (SpeedGain's tuning, BodeScan's
// measurement and level search) meets the NC going away: at the first write
// of the fixing, between its writes, or at the worker's putting back of it
// after a refused write.
#pragma once
#include "plugin_framework/kvtif.h"
#include "plugin_framework/servo_param.h"
#include "plugin_framework/tests/nc_outage.h"

namespace speedgain_test {

// How the user knows the parameters, read from the NC before the wizard
// (which opens the link itself) starts.
inline framework_testing::ParameterNames NamesBeforeTheWizard(const sim::Nc& nc) {
    framework::Kvtif().SetNotInitialized(0);
    auto names = framework_testing::ParameterNames::FromNc(static_cast<int>(nc.spec().systems[0].axes.size()));
    framework::Kvtif().SetNotInitialized(1);
    return names;
}

inline void ArmPositionLoopOutage(sim::Nc& nc, framework_testing::NcOutage& outage, framework_testing::FaultPoint point,
                                  const framework::CServoParamAry& before) {
    constexpr std::int32_t kRefused = static_cast<std::int32_t>(0x82010006u);
    switch (point) {
    // FFC is held at 0: one that stands there already is not written, and PGN1 is the first.
    case framework_testing::FaultPoint::BeforeFirstWrite:
        outage.GoAwayAtWriteOf(before[before.FindByName("FFC")][0] != 0 ? "FFC" : "PGN1");
        break;
    // PGN1 held, PGN2's write meets the line cut.
    case framework_testing::FaultPoint::BetweenWrites: outage.GoAwayAtWriteOf("PGN2"); break;
    // PGN2 refused: the fixing fails, and the worker's putting back of PGN1 meets the cut.
    case framework_testing::FaultPoint::DuringRestore:
        nc.inject(sim::ParameterFault{"PGN2", kRefused, 1, 1, 0});
        outage.GoAwayAtWriteOf("PGN1", 2);
        break;
    }
}

}  // namespace speedgain_test
