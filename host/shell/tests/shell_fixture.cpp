// host/shell/tests/shell_fixture.cpp
#include "shell_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "graph/global_info.h"
#include "graph/graph_info.h"
#include "host/shell/kvt_app.h"
#include "host/shell/main_frame.h"
#include "host/shell/text_view.h"
#include "host/shell/shell_host_services.h"
#include "platform/paths.h"
#include "platform/qt/bindings.h"
#include "platform/window.h"

namespace shell_test {

// Gives the tests one Qt application per process, file helpers, a program folder that starts
// empty, and a document that records what the shell asks of it. A tool command or a measurement
// start frees the kept plug-in, starts the next one and collects its plot counts, with
// graph::global_info() shared between them. A cancelled measurement sets a flag and a timer
// instead, and the next tool command then takes the run-once path.
QApplication& app() {
    static QApplication* instance = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // Static, since QApplication refers to argc and argv for as long as it lives, and this one
        // is never deleted.
        static int argc = 1;
        static char name[] = "shell_test";
        static char* argv[] = {name, nullptr};
        auto* created = new QApplication(argc, argv);
        platform::qt::install_qt_bindings();
        shell::register_shell_host_services();
        return created;
    }();
    return *instance;
}

std::filesystem::path data_dir() { return platform::fs::user_data_dir(); }
std::filesystem::path scratch_dir() { return std::getenv("AXIOTUNE_SCRATCH_DIR"); }
std::filesystem::path built_plugin(const std::string& file) { return std::filesystem::path(SHELL_TEST_PINS) / file; }

void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A file that cannot be opened gives an empty string, so runs_of returns 0 for a plug-in that has
// written no runs file.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int runs_of(const std::string& plugin) {
    const std::string text = read_file(data_dir() / (plugin + ".runs"));
    int count = 0;
    for (char c : text) count += c == '\n' ? 1 : 0;
    return count;
}

// The condition is tested before the clock, so one that already holds returns true without
// handling any event. One that is always false makes this a plain wait.
bool run_until(const std::function<bool()>& condition, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

ProgramFolder::ProgramFolder() : m_path(scratch_dir() / "program") {
    // Each test starts from an empty program folder and per-user folder, also
    // when several run in one process.
    std::filesystem::remove_all(m_path);
    for (const auto& entry : std::filesystem::directory_iterator(data_dir())) std::filesystem::remove_all(entry);
    std::filesystem::create_directories(m_path / "pin");
    platform::fs::set_program_dir_override(m_path);
}

// The files stay on disk after the test until the next ProgramFolder removes them.
ProgramFolder::~ProgramFolder() { platform::fs::set_program_dir_override({}); }

void ProgramFolder::add_plugin(const std::string& built, const std::string& relative) {
    const auto target = m_path / relative;
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy_file(built_plugin(built), target, std::filesystem::copy_options::overwrite_existing);
}

void ProgramFolder::add_file(const std::string& relative, const std::string& bytes) {
    write_file(m_path / relative, bytes);
}

bool FakeDocument::OnCommand(UINT id) {
    m_Commands.push_back(id);
    if (id < kIdToolsNone || id > 33771) return false;
    if (m_bRestart) {
        // Cleared before the run, so that a restart requested during it is not wiped out
        // afterwards.
        m_bRestart = false;
        m_Plugin.RunPluginOnce(id);
        return true;
    }
    m_uLastTool = id;
    m_Plugin.FreePlugin();
    m_GraphPlots.clear();
    m_Plugin.StartPlugin(id, &graph::global_info());
    TakeResults();
    return true;
}

void FakeDocument::StartMeasurement(const CString& path) {
    m_Plugin.FreePlugin();
    m_GraphPlots.clear();
    // Reset before the start, because a value left from an earlier run would read as a cancel of
    // this one.
    m_bCancelled = false;
    m_Plugin.StartPluginByPath(path, &graph::global_info());
    if (m_bCancelled) {
        m_Plugin.FreePlugin();
        m_bRestart = true;
        SetTimer(CKVTApp::Get()->GetMainFrame()->GetSafeHwnd(), 3, 500);
        return;
    }
    TakeResults();
}

void FakeDocument::DropMeasurementRestart() {
    if (!m_bRestart) return;
    m_bRestart = false;
    // Must name the same window and timer id as StartMeasurement, or the 500 ms timer would keep
    // running.
    KillTimer(CKVTApp::Get()->GetMainFrame()->GetSafeHwnd(), 3);
}

// Appends to m_GraphPlots, so callers clear it first; two graphs with one plot each give {1, 1}.
void FakeDocument::TakeResults() {
    m_Plugin.GetGlobalInfo(&graph::global_info());
    for (int n = 0; n < m_Plugin.GetGraphInfoSize(); ++n) {
        CGraphInfo graph;
        m_Plugin.GetGraphInfo(&graph, n);
        m_GraphPlots.push_back(graph.m_GraphData.GetPlotCount());
    }
    m_Plugin.RedrawGraph();
    if (CTextView* text = CKVTApp::Get() != nullptr ? CKVTApp::Get()->m_pTextView : nullptr) text->OnDraw();
}

}  // namespace shell_test
