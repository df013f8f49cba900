// The progress page as the Qt views lay it out: the cycle-start prompt,
// the longest status it shows, fits the page it opens with.
#include <gtest/gtest.h>

#include "plugin_framework/strings.h"
#include "plugins/framebode/frame_bode_sheet.h"

// After the pages: Qt's keyword macros would rename their members.
#include <QLabel>

#include "platform/codec.h"
#include "platform/qt/uikit/control_panel.h"
#include "platform/testing/qt_application.h"

namespace {

[[maybe_unused]] ::testing::Environment* const g_qt =
    ::testing::AddGlobalTestEnvironment(new platform::testing::QtApplication);

TEST(FrameBodeLayout, TheProgressPageHoldsTheCycleStartPromptWithItsNote) {
    ASSERT_NE(QApplication::instance(), nullptr);
    framebode::CFrameBodeSheet sheet(0, nullptr, 0, nullptr, nullptr, nullptr);
    framebode::CExecuteStatusPage& page = sheet.m_ExecutePage;
    ASSERT_TRUE(page.Create());
    platform::qt::uikit::ControlPanel panel(page);
    panel.resize(panel.sizeHint());
    const QString prompt = QString::fromStdString(
        platform::codec::to_utf8(framework::LoadText(framework::IDS_MEASUREMENT_WAIT_START).GetString()));
    QLabel alone(prompt);
    EXPECT_GE(panel.sizeHint().width(), alone.sizeHint().width()) << "the note would be cut at the right edge";
}

}  // namespace
