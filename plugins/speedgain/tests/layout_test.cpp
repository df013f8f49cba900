// SpeedGain's pages as the Qt views lay them out, offscreen.
#include <gtest/gtest.h>

#include "plugins/speedgain/frame.h"
#include "plugins/speedgain/wizard.h"

// After the pages: Qt's keyword macros would rename their members.
#include <QGroupBox>

#include "platform/codec.h"
#include "platform/qt/uikit/control_panel.h"
#include "platform/testing/qt_application.h"

namespace {

[[maybe_unused]] ::testing::Environment* const g_qt =
    ::testing::AddGlobalTestEnvironment(new platform::testing::QtApplication);

// The result page's group frames the before/after table and its buttons
// rather than standing empty above them.
TEST(SpeedGainLayout, TheResultGroupFramesTheTable) {
    ASSERT_NE(QApplication::instance(), nullptr);
    speedgain::CPluginFrame frame;
    speedgain::CMainSheet sheet(frame, 1, nullptr, 0, nullptr, nullptr, nullptr);
    // The page's declaration laid out on a plain dialog, as the wizard's
    // window sizes its pages.
    CDialogLogic page(speedgain::IDD_RESULT);
    for (const auto& spec : sheet.m_Page04.GetControlSpecs()) page.AddControl(spec);
    ASSERT_TRUE(page.Create());
    {
        platform::qt::uikit::ControlPanel panel(page);
        const auto* group = qobject_cast<const QGroupBox*>(panel.widget(speedgain::IDC_GRID)->parentWidget());
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->title(), QString::fromUtf8("変更前/変更後"));
        EXPECT_EQ(panel.widget(speedgain::IDC_APPLY)->parentWidget(), group);
    }
    page.Destroy();
}

}  // namespace
