// The position-loop tuning on the simulated NC, run on a worker thread as
// its execution page runs it, drawing its result graphs and text into the
// host's views while the user-interface thread resizes and redraws them.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// The plug-in's headers before the views' Qt, whose keyword macros they would meet.
#include "plugins/placegain/tests/sim_fixture.h"
#include "host_views.h"
#include "platform/message_box.h"

namespace {

class TuningDrawing : public pgtest::TuningOnSimulatedNc {};

TEST_F(TuningDrawing, DrawsIntoTheViewsWhileTheyAreResized) {
    CDrawGraph graphs;
    view_drawing::HostViews views(graphs);
    ASSERT_EQ(views.DrawnPixels(), 0);
    platform::message_box::ScopedResponder boxes;
    placegain::GainRecord result;
    placegain::COvershootTuning tuning;
    Configure(tuning, 0, 0, 4.0);
    tuning.SetResultRecord(&result);
    tuning.SetDrawGraph(&graphs);
    tuning.SetShowGraph(1);
    tuning.SetFontHeight(12);
    std::atomic<bool> ended{false};
    int answer = -1;
    std::thread worker([&] {
        answer = tuning.Run();
        ended = true;
    });
    views.RoundsUntil([&] { return ended.load(); });
    worker.join();
    EXPECT_EQ(answer, 0);
    EXPECT_TRUE(boxes.responder.boxes().empty());
    ASSERT_GT(graphs.GetGraphInfoSize(), 0);
    EXPECT_GT(views.DrawnPixels(), 1000);
}

}  // namespace
