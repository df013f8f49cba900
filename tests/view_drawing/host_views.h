// tests/view_drawing/host_views.h
// The host's graph and text views, real widgets on the offscreen platform,
// named in the shared view state as the host names them and served by the
// host's Graph services; and the user-interface thread's part while a
// plug-in's worker draws into them: the window resized over and over, the
// graphs drawn anew into the new bitmaps as the host does after a refit, the
// repaints delivered, and the commands' states asked for as the host's idle
// updates ask.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "graph/draw_graph.h"
#include "graph/drawing_lock.h"
#include "host/model/document/doc_host.h"
#include "host/model/document/kvt_doc.h"
#include "host/shell/graph_view.h"
#include "host/shell/shell_host_services.h"
#include "host/shell/tests/drawn_pixels.h"
#include "host/shell/text_view.h"
#include "platform/gdi.h"
#include "platform/qt/painter_surface.h"

namespace view_drawing {

inline QApplication& app() {
    static QApplication* instance = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "view_drawing_test";
        static char* argv[] = {name, nullptr};
        auto* created = new QApplication(argc, argv);
        // Drawing through QPainter as the program draws; messages stay with
        // the test's own pump, which runs the plug-in's dialogs.
        platform::gdi::set_device_factory(new platform::qt::QtDeviceFactory);
        shell::register_shell_host_services();
        return created;
    }();
    return *instance;
}

// The plug-in as the document reaches it: its graph container.
class PluginGraphs : public document::DocHost {
public:
    explicit PluginGraphs(CDrawGraph& graphs) : m_Graphs(graphs) {}
    bool IsPluginLoaded() override { return true; }
    int GetGraphInfoSize() override { return m_Graphs.GetGraphInfoSize(); }
    CGraphInfo* GetPluginGraphInfoPtr(int n) override { return m_Graphs.GetGraphInfoPtr(n); }
    void RedrawGraph() override { m_Graphs.RedrawGraph(); }
    void RedrawText() override { m_Graphs.RedrawText(); }

private:
    CDrawGraph& m_Graphs;
};

class HostViews {
public:
    explicit HostViews(CDrawGraph& graphs) : m_Plugin(graphs) {
        m_Graph.resize(kWidth, kHeight);
        m_Text.resize(kWidth / 2, kHeight);
        m_Graph.show();
        m_Text.show();
        QApplication::processEvents();
    }

    // One turn of the user-interface thread during a run.
    void Round() {
        ++m_iRounds;
        const int w = kWidth / 2 + (m_iRounds * 37) % kWidth;
        const int h = kHeight / 2 + (m_iRounds * 53) % kHeight;
        // A resize makes the view's bitmaps anew at once.
        m_Graph.resize(w, h);
        m_Text.resize(h / 2, w / 2);
        m_Doc.SyncGraphsWithPlugin(false);
        m_Doc.GetCommandState(kSaveAs);
        QApplication::processEvents();
    }

    // Rounds until `done`, and at least kManyRounds of them (the window is
    // still resized once the drawing is done); at most two minutes.
    template <class Done>
    void RoundsUntil(Done done) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        bool ended = false;
        while ((!ended || m_iRounds < kManyRounds) && std::chrono::steady_clock::now() < giveUp) {
            ended = ended || done();
            Round();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    int Rounds() const { return m_iRounds; }

    // The graph bitmap's drawn pixels, once the view has taken its last size
    // and every repaint is delivered.
    int DrawnPixels() {
        QApplication::processEvents();
        graph::DrawingLock lock;
        return shell_test::drawn_pixels(m_Graph);
    }

private:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;
    static constexpr UINT kSaveAs = 57604;
    static constexpr int kManyRounds = 60;

    QApplication& m_App = app();  // before any widget
    CGraphView m_Graph;
    CTextView m_Text;
    PluginGraphs m_Plugin;
    CKVTDoc m_Doc{&m_Plugin};
    int m_iRounds = 0;
};

}  // namespace view_drawing
