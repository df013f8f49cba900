// plugins/linkconfig/plugin.cpp
// The plug-in's module: its texts and its frame, which shows the route
// dialog with the library loaded and the link still closed.
#include <memory>

#include "platform/string_table.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_framework/strings.h"
#include "plugins/linkconfig/port_set_dlg.h"
#include "plugins/linkconfig/strings.h"

AXIOTUNE_STRING_TABLE("LinkConfig", linkconfig::LinkConfigStrings(), framework::Strings())

namespace linkconfig {
namespace {

class CLinkConfigFrame : public framework::CPluginFrame {
public:
    CLinkConfigFrame()
        : CPluginFrame(framework::kPinLinkConfig, framework::PluginBody::Dialog, framework::NcLinkAtStart::LoadOnly) {}

protected:
    void RunDialog() override {
        CPortSetDlg dialog;
        dialog.DoModal();
    }
};

}  // namespace
}  // namespace linkconfig

std::unique_ptr<framework::CPluginFrame> framework::CreatePluginFrame() {
    return std::make_unique<linkconfig::CLinkConfigFrame>();
}
