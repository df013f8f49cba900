// plugins/probehub/plugin.cpp
// The plug-in's module: its texts and its frame, which runs the measurement
// launcher on the NC link. Of the plug-in entry points it exports only the
// name, the user level, the start and the last-shown hook; it draws no graphs.
#include <memory>

#include "platform/export.h"
#include "platform/string_table.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_framework/strings.h"
#include "plugins/probehub/mes_prog_make_dlg.h"
#include "plugins/probehub/strings.h"

AXIOTUNE_STRING_TABLE("ProbeHub", probehub::ProbeHubStrings(), framework::Strings())

namespace probehub {
namespace {

class CProbeHubFrame : public framework::CPluginFrame {
public:
    CProbeHubFrame() : CPluginFrame(framework::kPinProbeHub, framework::PluginBody::Dialog) {}

protected:
    void RunDialog() override { RunLauncher(); }
};

}  // namespace
}  // namespace probehub

std::unique_ptr<framework::CPluginFrame> framework::CreatePluginFrame() {
    return std::make_unique<probehub::CProbeHubFrame>();
}

// The host may tell the launcher what it showed last; the launcher keeps nothing of it.
extern "C" AXIOTUNE_EXPORT int SetLastShowIF(int) { return 0; }
