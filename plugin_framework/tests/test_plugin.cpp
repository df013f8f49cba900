// A plug-in built on the framework for the tests: its sheet's RunModal only
// notes what it found (library loaded, link open) in <data folder>/runmodal.txt.
#include <cstdio>
#include <memory>

#include "platform/paths.h"
#include "platform/string_table.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_framework/strings.h"
#include "plugin_framework/wizard_base_sheet.h"

namespace pftest_plugin {

constexpr platform::strings::Entry kStrings[] = {{1, "位置ﾙｰﾌﾟｹﾞｲﾝ調整"}};

class Sheet : public framework::CWizardBaseSheet {
public:
    using CWizardBaseSheet::CWizardBaseSheet;
    INT_PTR RunModal() override {
        const auto path = platform::fs::user_data_dir() / "runmodal.txt";
        if (FILE* file = std::fopen(path.c_str(), "ab")) {
            std::fprintf(file, "loaded=%d ready=%d header=%d\n", framework::Kvtif().IsLoaded() ? 1 : 0,
                         framework::Kvtif().IsReady() ? 1 : 0, GetHeaderBitmap() != nullptr ? 1 : 0);
            std::fclose(file);
        }
        return IDCANCEL;
    }
};

}  // namespace pftest_plugin

AXIOTUNE_STRING_TABLE("FrameworkTestPlugin", pftest_plugin::kStrings, framework::Strings())

std::unique_ptr<framework::CWizardBaseSheet> framework::CreatePluginSheet(UINT nIDCaption, CDialogLogic* pParentWnd,
                                                                          UINT iSelectPage, CBitmap* hbmWatermark,
                                                                          void* hpalWatermark, CBitmap* hbmHeader) {
    return std::make_unique<pftest_plugin::Sheet>(nIDCaption, pParentWnd, iSelectPage, hbmWatermark, hpalWatermark,
                                                  hbmHeader);
}

int framework::GetPluginTypeCode() { return framework::kPinPlaceGain; }
