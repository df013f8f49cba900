// The route dialog as the Qt views lay it out, offscreen.
#include <gtest/gtest.h>

#include "plugins/linkconfig/port_set_dlg.h"

// After the dialog: Qt's keyword macros would rename its members.
#include <QGroupBox>

#include "platform/qt/uikit/control_panel.h"
#include "platform/testing/qt_application.h"

namespace {

[[maybe_unused]] ::testing::Environment* const g_qt =
    ::testing::AddGlobalTestEnvironment(new platform::testing::QtApplication);

// The route group frames its two routes, and only them.
TEST(LinkConfigLayout, TheRouteGroupFramesTheTwoRoutes) {
    ASSERT_NE(QApplication::instance(), nullptr);
    linkconfig::CPortSetDlg dialog;
    ASSERT_TRUE(dialog.Create());
    {
        platform::qt::uikit::ControlPanel panel(dialog);
        const auto* group = qobject_cast<const QGroupBox*>(panel.widget(linkconfig::IDC_ROUTE_ETHERNET)->parentWidget());
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(panel.widget(linkconfig::IDC_ROUTE_SERIAL)->parentWidget(), group);
        for (UINT outside : {linkconfig::IDC_DETAILS, linkconfig::IDC_TEST, linkconfig::IDC_VERSION}) {
            EXPECT_EQ(panel.widget(outside)->parentWidget(), &panel) << outside;
        }
    }
    dialog.Destroy();
}

}  // namespace
