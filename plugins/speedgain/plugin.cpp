// plugins/speedgain/plugin.cpp
// The plug-in's module: its texts and its frame, whose body is the wizard.
#include <memory>

#include "platform/string_table.h"
#include "plugin_framework/log_viewer_link.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_framework/strings.h"
#include "plugins/speedgain/frame.h"
#include "plugins/speedgain/strings.h"
#include "plugins/speedgain/wizard.h"

namespace speedgain {
namespace {

// The frame of the loaded plug-in: it tells the log viewer that a start
// begins, then makes the wizard on the frame's data.
class CSpeedGainModuleFrame : public CPluginFrame {
protected:
    std::unique_ptr<framework::CWizardBaseSheet> CreateSheet(UINT nIDCaption, CDialogLogic* pParentWnd,
                                                             UINT iSelectPage, CBitmap* hbmWatermark,
                                                             void* hpalWatermark, CBitmap* hbmHeader) override {
        framework::LogViewer().Find();
        framework::LogViewer().SendStart();
        return std::make_unique<CMainSheet>(*this, nIDCaption, pParentWnd, iSelectPage, hbmWatermark, hpalWatermark,
                                            hbmHeader);
    }
};

}  // namespace

CPluginFrame& Frame() { return static_cast<CPluginFrame&>(framework::PluginFrame()); }

}  // namespace speedgain

AXIOTUNE_STRING_TABLE("SpeedGain", speedgain::SpeedGainStrings(), framework::Strings())

std::unique_ptr<framework::CPluginFrame> framework::CreatePluginFrame() {
    return std::make_unique<speedgain::CSpeedGainModuleFrame>();
}
