// plugin_libs/position_loop_result/kept_time_constants.cpp
#include "plugin_libs/position_loop_result/kept_time_constants.h"

#include <algorithm>
#include <utility>

#include "plugin_framework/adjust_info.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/parameter_restore.h"
#include "plugin_libs/position_loop_result/wizard_start.h"

namespace placegain {

namespace {

using framework::Kvtif;
// Keeps acceleration time constants from before and after a tuning so that either set can be
// written back to the NC. KeepBefore must run first: it sizes the records per list and axis, marks
// which values were read and starts the after set as a copy. ReadAfter then refreshes the after
// values, and Write sends one set to the selected targets. The read marks come from KeepBefore
// alone and govern both sets.
constexpr int kNcNameRoom = 64;

}  // namespace

CKeptTimeConstants::CKeptTimeConstants(std::vector<framework::TimeConstantList> lists)
    : m_Lists(std::move(lists)), m_Before(m_Lists.size()), m_After(m_Lists.size()), m_Read(m_Lists.size()) {}

void CKeptTimeConstants::KeepBefore(int axisCount) {
    // A negative axis count is taken as 0 and leaves every list empty.
    const int n = std::max(axisCount, 0);
    for (std::size_t k = 0; k < m_Lists.size(); ++k) {
        m_Before[k].RemoveAll();
        m_Before[k].SetSize(n);
        m_Read[k].assign(static_cast<std::size_t>(n), false);
    }
    for (int i = 0; i < n; ++i) {
        int system = 0, axis = 0;
        // An axis without a system and axis number keeps its blank record and its false read mark,
        // so Write passes over it.
        if (!ToSystemAxis(i, system, axis)) continue;
        for (std::size_t k = 0; k < m_Lists.size(); ++k) {
            const framework::TimeConstantList& list = m_Lists[k];
            framework::CNCServoParam& p = m_Before[k][i];
            char name[kNcNameRoom] = {};
            // The name has to be stored before the limits are read, since NcGetLimit looks them up
            // by it.
            if (Kvtif().NcGetAccelerationTargetName(list.stage, list.feed, list.name, name) == 0) p.m_strName = name;
            m_Read[k][static_cast<std::size_t>(i)] =
                Kvtif().NcGetAccelerationParameter(list.stage, system, axis, list.feed, list.name, &p.m_nValue) == 0;
            p.m_nPluginValue = p.m_nValue;
            Kvtif().NcGetLimit(p.m_strName, &p.m_nLower, &p.m_nUpper, &p.m_nAttribute);
        }
    }
    // With this copy, a read that fails in ReadAfter leaves the value from before the tuning in
    // the after set.
    m_After = m_Before;
}

void CKeptTimeConstants::ReadAfter() {
    for (std::size_t k = 0; k < m_Lists.size(); ++k) {
        const framework::TimeConstantList& list = m_Lists[k];
        for (INT_PTR i = 0; i < m_After[k].GetSize(); ++i) {
            int system = 0, axis = 0;
            if (!ToSystemAxis(static_cast<int>(i), system, axis)) continue;
            int value = 0;
            if (Kvtif().NcGetAccelerationParameter(list.stage, system, axis, list.feed, list.name, &value) == 0)
                m_After[k][i].m_nValue = value;
        }
    }
}

bool CKeptTimeConstants::Write(const framework::CAdjustInfoAry& targets, int set) const {
    const std::vector<framework::CNCServoParamAry>& kept = set == 0 ? m_Before : m_After;
    // Each write stands to the left of "&& all", so one failure makes the result false but the
    // remaining writes are still tried.
    bool all = true;
    for (INT_PTR i = 0; i < targets.GetSize(); ++i) {
        if (targets[i].m_nSelected == 0) continue;
        int system = 0, axis = 0;
        if (!ToSystemAxis(static_cast<int>(i), system, axis)) continue;
        for (std::size_t k = 0; k < m_Lists.size(); ++k) {
            if (!WasRead(static_cast<int>(k), static_cast<int>(i)) || i >= kept[k].GetSize()) continue;
            const framework::TimeConstantList& list = m_Lists[k];
            // Written only where the NC holds another value; checked, and told when it does not take.
            all = framework::CheckedWrite(framework::TimeConstant(list.stage, system, axis, list.feed, list.name),
                                          kept[k][i].m_nValue) &&
                  all;
        }
    }
    return all;
}

framework::CNCServoParamAry& CKeptTimeConstants::Records(int after, int list) {
    // A list number out of range is moved to the nearest list: with three lists, 5 gives list 2
    // and -1 gives list 0.
    const auto k = static_cast<std::size_t>(std::clamp(list, 0, std::max(Count() - 1, 0)));
    return after != 0 ? m_After[k] : m_Before[k];
}

bool CKeptTimeConstants::WasRead(int list, int axis) const {
    if (list < 0 || list >= Count()) return false;
    const std::vector<bool>& read = m_Read[static_cast<std::size_t>(list)];
    return axis >= 0 && static_cast<std::size_t>(axis) < read.size() && read[static_cast<std::size_t>(axis)];
}

}  // namespace placegain
