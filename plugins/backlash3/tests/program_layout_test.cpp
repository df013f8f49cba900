// The lost-motion program pages and their editors as the Qt views lay them
// out: each fits a 1600 x 1000 screen with room for the wizard's header and
// buttons, whichever wizard's programs it shows.
#include <gtest/gtest.h>

#include "plugin_framework/adjust_info.h"
#include "plugin_libs/lost_motion_pages/lostmotion_program_page.h"
#include "plugin_libs/lost_motion_pages/lostmotion_variant.h"
#include "plugins/backlash3/lostmotion3_pages.h"

// After the pages: Qt's keyword macros would rename their members.
#include <QSize>

#include "platform/qt/uikit/control_panel.h"
#include "platform/testing/qt_application.h"

namespace {

[[maybe_unused]] ::testing::Environment* const g_qt =
    ::testing::AddGlobalTestEnvironment(new platform::testing::QtApplication);

constexpr int kScreenHeight = 1000;
// The sheet's title lines, its button row and the window's frame around a page.
constexpr int kSheetChrome = 150;

class NoSheet : public backlash::CLostMotionProgramHooks {
public:
    framework::CAdjustInfoAry& GetTargetTable() override { return m_targets; }
    int GetMachineType() const override { return 0; }
    int IsDwellSelected(const framework::CAdjustInfo&) const override { return 0; }
    void SetProgramSamplingTime(int, double) override {}
    CString GetProjectName() const override { return {}; }

private:
    framework::CAdjustInfoAry m_targets;
};

int laid_out_height(CDialogLogic& dialog) {
    EXPECT_TRUE(dialog.Create());
    platform::qt::uikit::ControlPanel panel(dialog);
    return panel.sizeHint().height();
}

TEST(ProgramLayout, EveryLostMotionProgramPageAndEditorFitsTheScreen) {
    ASSERT_NE(QApplication::instance(), nullptr);
    const struct {
        const char* wizard;
        const backlash::LostMotionVariant& variant;
    } cases[] = {{"Backlash", backlash::BacklashVariant()}, {"Backlash3", backlash3::Backlash3Variant()}};
    for (const auto& c : cases) {
        NoSheet hooks;
        backlash::CLostMotionProgramPage page(hooks, c.variant);
        EXPECT_LE(laid_out_height(page) + kSheetChrome, kScreenHeight) << c.wizard << " program page";
        framework::CTestRunWatch testRun;
        backlash::CLostMotionEditProgramDlg editor(c.variant, backlash::LostMotionPrograms{}, "", 0, hooks, testRun);
        EXPECT_LE(laid_out_height(editor) + kSheetChrome, kScreenHeight) << c.wizard << " program editor";
    }
}

}  // namespace
