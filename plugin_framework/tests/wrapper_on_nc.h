// plugin_framework/tests/wrapper_on_nc.h
// A plug-in's wrapper of the NC interface library over the real library on
// the simulated NC, as the plug-in has it once started: loaded from the
// program folder, the link opened as far as the plug-in opens it before its
// first page, and unloaded with the plug-in's type code when the test ends.
#pragma once
#include <gtest/gtest.h>

#include "kvtif/tests/kvtif_fixture.h"
#include "platform/paths.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/plugin_frame.h"

namespace framework_testing {

// How far the link stands open when a test starts.
enum class Link {
    Closed,        // loaded only: the plug-in's dialog opens the link itself
    Open,          // initialised
    OpenToWindow,  // initialised, and the library's messages go to the fixture's window
};

template <int PluginType, Link kLink = Link::OpenToWindow, class Base = kvtif_testing::KvtifOnSimulatedNc>
class WrapperOnNc : public Base {
protected:
    using Base::Base;
    void SetUp() override {
        Base::SetUp();
        platform::fs::set_program_dir_override(AXIOTUNE_DIST_DIR);
        framework::Kvtif().Load();
        ASSERT_TRUE(framework::Kvtif().IsLoaded());
        if constexpr (kLink == Link::Closed) {
            ASSERT_FALSE(framework::Kvtif().IsReady());
        } else {
            framework::Kvtif().SetNotInitialized(framework::Kvtif().KvtNcIfInit());
            ASSERT_TRUE(framework::Kvtif().IsReady());
            if constexpr (kLink == Link::OpenToWindow) framework::Kvtif().WinHandleSet(this->window);
        }
    }
    void TearDown() override {
        if constexpr (kLink == Link::OpenToWindow) framework::Kvtif().WinHandleSet(nullptr);
        framework::Kvtif().Unload(PluginType);
        platform::fs::set_program_dir_override({});
        Base::TearDown();
    }
};

}  // namespace framework_testing
