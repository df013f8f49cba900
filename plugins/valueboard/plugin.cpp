// plugins/valueboard/plugin.cpp
// The plug-in's module: its texts and its frame, which shows the parameter
// list dialog.
#include <memory>

#include "platform/string_table.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_framework/strings.h"
#include "plugin_libs/servo_info/strings.h"
#include "plugins/valueboard/param_set_dlg.h"
#include "plugins/valueboard/strings.h"

AXIOTUNE_STRING_TABLE("ValueBoard", valueboard::ValueBoardStrings(), servoinfo::ServoDialogStrings(), framework::Strings())

namespace valueboard {
namespace {

class CValueBoardFrame : public framework::CPluginFrame {
public:
    CValueBoardFrame() : CPluginFrame(framework::kPinValueBoard, framework::PluginBody::Dialog) {}

protected:
    void RunDialog() override {
        CParamSetDlg dialog;
        dialog.DoModal();
    }
};

}  // namespace
}  // namespace valueboard

std::unique_ptr<framework::CPluginFrame> framework::CreatePluginFrame() {
    return std::make_unique<valueboard::CValueBoardFrame>();
}
