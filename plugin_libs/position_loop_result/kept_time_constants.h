// plugin_libs/position_loop_result/kept_time_constants.h
#pragma once
#include <vector>

#include "plugin_framework/position_loop/param_diff_page.h"
#include "plugin_framework/servo_param.h"

namespace framework {
class CAdjustInfoAry;
}

namespace placegain {

// Acceleration time constants of every NC axis as a tuning wizard keeps them:
// per list (stage, feed kind, time constant) and axis the NC-side name, the
// value before the tuning with whether it was read, the value after, and the
// parameter's limits. A value whose read failed is never written back.
class CKeptTimeConstants {
public:
    explicit CKeptTimeConstants(std::vector<framework::TimeConstantList> lists);

    const std::vector<framework::TimeConstantList>& Lists() const { return m_Lists; }
    int Count() const { return static_cast<int>(m_Lists.size()); }

    // Reads name, value and limits of every list on axes 0 .. axisCount - 1
    // into the before and the after records.
    void KeepBefore(int axisCount);
    // Reads the values the NC holds now into the after records (a failed
    // read keeps the record as it was).
    void ReadAfter();
    // Writes, on every selected target, the kept values (before: set 0,
    // after: set 1) that were read where the NC now holds another, each
    // write checked (framework::CheckedWrite); true when all stand.
    bool Write(const framework::CAdjustInfoAry& targets, int set) const;

    framework::CNCServoParamAry& Records(int after, int list);
    bool WasRead(int list, int axis) const;

private:
    std::vector<framework::TimeConstantList> m_Lists;
    std::vector<framework::CNCServoParamAry> m_Before;
    std::vector<framework::CNCServoParamAry> m_After;
    std::vector<std::vector<bool>> m_Read;
};

}  // namespace placegain
