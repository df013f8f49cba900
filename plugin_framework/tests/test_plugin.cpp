// Plug-ins built on the framework for the tests. Their body only notes what
// it found (library loaded, link open, a header image drawn) in
// <data folder>/runmodal.txt. Built three ways: a wizard plug-in with every
// entry point; with DIALOG_PLUGIN a dialog plug-in that starts without the NC
// link and asks for a program file in the UI kit's file dialog (noting the
// answer); with FOUR_ENTRY_POINTS a dialog plug-in without the graph entry
// points that adds one export of its own.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>

#include "platform/export.h"
#include "platform/gdi.h"
#include "platform/paths.h"
#include "platform/string_table.h"
#include "platform/uikit/file_dialog.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_framework/strings.h"
#include "plugin_framework/wizard_base_sheet.h"

namespace pftest_plugin {

constexpr platform::strings::Entry kStrings[] = {{1, u8"位置ﾙｰﾌﾟｹﾞｲﾝ調整"}};

void note_run(bool header) {
    const auto path = platform::fs::user_data_dir() / "runmodal.txt";
    if (FILE* file = std::fopen(path.c_str(), "ab")) {
        std::fprintf(file, "loaded=%d ready=%d header=%d\n", framework::Kvtif().IsLoaded() ? 1 : 0,
                     framework::Kvtif().IsReady() ? 1 : 0, header ? 1 : 0);
        std::fclose(file);
    }
}

// A header image with a picture in it: more than a few colours (a blank
// bitmap has one).
bool header_drawn(const CBitmap* header) {
    if (header == nullptr || header->pixels() == nullptr) return false;
    const auto& data = header->pixels()->data;
    std::set<std::uint32_t> colours(data.begin(), data.end());
    return colours.size() > 8;
}

class Sheet : public framework::CWizardBaseSheet {
public:
    using CWizardBaseSheet::CWizardBaseSheet;
    INT_PTR RunModal() override {
        note_run(header_drawn(GetHeaderBitmap()));
        return IDCANCEL;
    }
};

#if defined(DIALOG_PLUGIN) || defined(FOUR_ENTRY_POINTS)
class Frame : public framework::CPluginFrame {
public:
    Frame()
        : CPluginFrame(framework::kPinLinkConfig, framework::PluginBody::Dialog,
                       framework::NcLinkAtStart::LoadOnly) {}

protected:
    void RunDialog() override {
        note_run(false);
#ifdef DIALOG_PLUGIN
        CFileDialog dialog(TRUE, "eia", nullptr, platform::uikit::kOfnHideReadOnly, "Program(*.eia)|*.eia||");
        const INT_PTR result = dialog.DoModal();
        const auto path = platform::fs::user_data_dir() / "runmodal.txt";
        if (FILE* file = std::fopen(path.c_str(), "ab")) {
            std::fprintf(file, "dialog=%d file=%s\n", static_cast<int>(result), dialog.GetPathName().GetString());
            std::fclose(file);
        }
#endif
    }
};
#else
class Frame : public framework::CWizardPluginFrame<Sheet> {
public:
    Frame() : CWizardPluginFrame(framework::kPinPlaceGain) {}
};
#endif

}  // namespace pftest_plugin

AXIOTUNE_STRING_TABLE("FrameworkTestPlugin", pftest_plugin::kStrings, framework::Strings())

std::unique_ptr<framework::CPluginFrame> framework::CreatePluginFrame() {
    return std::make_unique<pftest_plugin::Frame>();
}

#ifdef FOUR_ENTRY_POINTS
// The plug-in's own export beside the framework's three: the host never calls it.
extern "C" AXIOTUNE_EXPORT void SetLastShowIF(int) {}
#endif
