// plugin_framework/plugin_frame.cpp
#include "plugin_framework/plugin_frame.h"

#include "platform/gdi.h"
#include "platform/window.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/log_viewer_link.h"
#include "plugin_framework/messages.h"
#include "plugin_framework/wizard_base_sheet.h"

namespace framework {

namespace {

// The wizard-97 header image's size.
constexpr int kHeaderSide = 49;

// The module's objects, made while the module is loaded in the order the
// plug-in relies on: the wrapper is static data, then the messages, the
// viewer's window and the frame.
struct ModuleObjects {
    ModuleObjects() {
        Messages();
        LogViewer().Find();
    }
    CPluginFrame frame;
};

ModuleObjects g_Module;

}  // namespace

CPluginFrame& PluginFrame() { return g_Module.frame; }

CPluginFrame::~CPluginFrame() = default;

void CPluginFrame::RunWizard() {
    CBitmap header;
    header.CreateCompatibleBitmap(nullptr, kHeaderSide, kHeaderSide);
    std::unique_ptr<CWizardBaseSheet> sheet =
        CreatePluginSheet(IDS_PLUGIN_NAME, nullptr, 0, nullptr, nullptr, &header);
    if (sheet != nullptr) sheet->RunModal();
    sheet.reset();  // the sheet goes before its header image
}

void CPluginFrame::Start() {
    CKVTIF& kvtif = Kvtif();
    kvtif.Load();
    if (kvtif.IsLoaded() && kvtif.GetNotInitialized() != 0) kvtif.SetNotInitialized(kvtif.KvtNcIfInit());
    RunWizard();
    kvtif.Unload(GetPluginTypeCode());
}

}  // namespace framework
