// The circular-arc measurement's whole flow on the simulated NC, its worker
// thread drawing the circle into the host's views while the user-interface
// thread resizes and redraws them.
#include <gtest/gtest.h>

// The plug-in's headers before the views' Qt, whose keyword macros they would meet.
#include "plugins/roundness/tests/roundness_fixture.h"
#include "host_views.h"

namespace {

using platform::uikit::Driver;

class MeasurementDrawing : public roundness_test::RoundnessOnSimulatedNc {};

TEST_F(MeasurementDrawing, DrawsIntoTheViewsWhileTheyAreResized) {
    view_drawing::HostViews views(framework::PluginFrame().GetDrawGraph());
    ASSERT_EQ(views.DrawnPixels(), 0);
    ChooseConditions(1);
    driver.on_modal(0, [&](Driver& d) {
        auto* wizard = d.sheet();
        views.RoundsUntil([&] {
            d.pump();
            return wizard == nullptr || wizard->IsEnded() || Sheet().ExecutePage().IsDone() == 1;
        });
        if (wizard != nullptr && !wizard->IsEnded()) {
            EXPECT_TRUE(d.cancel()) << d.failure();
        }
    });
    EXPECT_EQ(Sheet().RunModal(), kWizardShown);
    ASSERT_EQ(Sheet().ExecutePage().IsDone(), 1);
    EXPECT_TRUE(driver.box_texts().empty()) << driver.box_texts().front();
    // The circle reached the view, drawn at its last size.
    EXPECT_GT(views.DrawnPixels(), 1000);
}

}  // namespace
