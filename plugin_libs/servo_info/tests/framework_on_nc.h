// plugin_libs/servo_info/tests/framework_on_nc.h
// The plug-in framework's wrapper over the real library on the simulated NC
// with the link open, and what the setting plug-ins' tests compare: every
// servo parameter of every axis, and the writes the library was asked for.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>

#include "platform/uikit/dialog_logic.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/tests/wrapper_on_nc.h"

namespace servoinfo_test {

// Every servo parameter of every axis, by (serial axis, name).
using Snapshot = std::map<std::pair<int, std::string>, int>;

template <int PluginType>
class FrameworkOnNc : public framework_testing::WrapperOnNc<PluginType, framework_testing::Link::Open> {
protected:
    using Wrapper = framework_testing::WrapperOnNc<PluginType, framework_testing::Link::Open>;
    using Wrapper::Wrapper;

    static int servo(int serialAxis, const char* name) {
        int system = 0;
        int axis = 0;
        framework::Kvtif().ConvertSerialAxisToSystemAxis(serialAxis, &system, &axis);
        int value = -1;
        EXPECT_EQ(framework::Kvtif().ServoGetParameter(system, axis, name, &value), 0) << name;
        return value;
    }
    Snapshot snapshot() const {
        Snapshot all;
        int count = 0;
        framework::Kvtif().ServoGetNumber(0, 0, &count);
        const int axes = static_cast<int>(this->nc.spec().systems[0].axes.size());
        for (int n = 1; n <= count; ++n) {
            char name[32] = {};
            if (framework::Kvtif().ParameterNumToName(0, 0, 0, n, name) != 0 || name[0] == '\0') continue;
            for (int a = 0; a < axes; ++a) all[{a, name}] = servo(a, name);
        }
        return all;
    }
    // How many servo parameter writes the library was asked for so far.
    int writes() const {
        const std::string log = this->trace();
        int n = 0;
        for (std::size_t at = 0; (at = log.find("ServoSetParameter(", at)) != std::string::npos; ++at) ++n;
        return n;
    }
};

}  // namespace servoinfo_test

namespace servoinfo_test {

// Every control of a dialog declared with an id of its own (the dialog's
// control state is keyed by id: a second control of an id is never shown).
inline bool HasUniqueControlIds(const CDialogLogic& dialog) {
    std::set<UINT> ids;
    for (const auto& spec : dialog.GetControlSpecs()) {
        if (!ids.insert(spec.id).second) return false;
    }
    return true;
}

}  // namespace servoinfo_test
