// host/shell/tests/shell_fixture.h
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/shell/document_link.h"
#include "host/shell/plugin.h"
#include "platform/string.h"

class QApplication;

namespace shell_test {

// The process's QApplication (offscreen), with the platform's Qt bindings
// and Graph's host services installed.
QApplication& app();

std::filesystem::path data_dir();
std::filesystem::path scratch_dir();
// The folder the test plug-ins were built into.
std::filesystem::path built_plugin(const std::string& file);

void write_file(const std::filesystem::path& path, const std::string& bytes);
std::string read_file(const std::filesystem::path& path);
// Runs counted by a test plug-in ("<name>.runs" in the per-user folder).
int runs_of(const std::string& plugin);

// Runs the event loop until the condition holds or the time is up.
bool run_until(const std::function<bool()>& condition, int milliseconds = 5000);

// A program folder of its own for one test: "pin/" laid out from the built
// test plug-ins, shipped settings files, and the override of the program
// folder for the rest of the test.
class ProgramFolder {
public:
    ProgramFolder();
    ~ProgramFolder();
    const std::filesystem::path& path() const { return m_path; }
    // Copies a built plug-in to a path below the program folder.
    void add_plugin(const std::string& built, const std::string& relative);
    void add_file(const std::string& relative, const std::string& bytes);

private:
    std::filesystem::path m_path;
};

// The document's part of the plug-in runs, as the document does it: free the
// kept plug-in, start the new one kept, take its view state and graphs; the
// measurement hand-off with its cancel and restart.
class FakeDocument : public shell::DocumentLink {
public:
    explicit FakeDocument(CPlugin& plugin) : m_Plugin(plugin) {}
    bool OnCommand(UINT id) override;
    void StartMeasurement(const CString& path) override;
    void SetMeasurementCancelled() override { m_bCancelled = true; }
    void DropMeasurementRestart() override;
    void SetCursorHide() override { ++m_iCursorHides; }
    UINT GetLastToolCommandId() override { return m_uLastTool; }
    bool IsGraphPickPromptRunning() override { return m_bPrompt; }
    void DecideGraphPickPrompt() override { m_bPrompt = false; m_Prompt.push_back("decided"); }
    void CancelGraphPickPrompt() override { m_bPrompt = false; m_Prompt.push_back("cancelled"); }
    void ClearPreselectedGraph() override { ++m_iPreselectClears; }

    CPlugin& m_Plugin;
    std::vector<UINT> m_Commands;
    std::vector<int> m_GraphPlots;  // plot count of every graph taken
    UINT m_uLastTool = 0;
    bool m_bCancelled = false;
    bool m_bRestart = false;
    bool m_bPrompt = false;
    std::vector<std::string> m_Prompt;
    int m_iCursorHides = 0;
    int m_iPreselectClears = 0;

private:
    void TakeResults();
};

}  // namespace shell_test
