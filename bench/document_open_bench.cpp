// bench/document_open_bench.cpp
// Opening a time-mode document as the user does (the open command with no
// plug-in loaded, so through the IO library's place), measured in a process
// of its own so that its peak resident memory is the open's:
//
//   bench_document_open write POINTS PATH [WAVES]
//                          a document of POINTS points in WAVES waves (32: every
//                          slot), each wave sampled from the same start
//   bench_document_open open PATH           one open; prints one JSON line
//
// bench/document_open.py runs it beside numpy.loadtxt on the same rows.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "graph/graph_info.h"
#include "host/model/axis_no_info.h"
#include "host/model/common_data.h"
#include "host/model/document/common_data_link.h"
#include "host/model/document/doc_host.h"
#include "host/model/document/document_hooks.h"
#include "host/model/document/kvt_doc.h"
#include "host/model/document/kvt_file.h"
#include "host/model/draw_setting_mng.h"
#include "host/model/graph_setting_info.h"
#include "host/model/host_hooks.h"
#include "host/model/local_temp_data.h"
#include "platform/message_box.h"

namespace {

// A time document has 32 plot slots; the benchmark fills some or all of them.
constexpr int kSlots = model::kPlotSlots;
// A sampled wave's data type that shows its points as they are.
constexpr LONG kSpeedFeedback = 32;
constexpr LONG kUnit = 5;
constexpr double kSamplingSeconds = 0.00025;

CKVTCommonData& common() { return CKVTCommonData::GetInstatnce(); }

// The IO library in the plug-in's place: it keeps a copy of every graph the
// document hands it, as the real one does.
class IoHost : public document::DocHost {
public:
    bool IsPluginLoaded() override { return loaded; }
    bool LoadIOLibrary() override { return loaded = true; }
    int GetGraphInfoSize() override { return static_cast<int>(graphs.size()); }
    void GetGraphInfo(CGraphInfo& g, int n) override {
        if (n >= 0 && n < GetGraphInfoSize()) g = graphs[static_cast<std::size_t>(n)];
    }
    void SetGraphInfo(CGraphInfo& g, int n) override {
        if (n >= GetGraphInfoSize()) graphs.resize(static_cast<std::size_t>(n) + 1);
        graphs[static_cast<std::size_t>(n)] = g;
    }
    CGraphInfo* GetPluginGraphInfoPtr(int n) override {
        return n >= 0 && n < GetGraphInfoSize() ? &graphs[static_cast<std::size_t>(n)] : nullptr;
    }
    bool AskOpenPath(CString& chosen) override {
        chosen = path;
        return true;
    }

    bool loaded = false;
    CString path;
    std::vector<CGraphInfo> graphs;
};

// The document's hooks with the plug-in's graphs reached as the shell
// reaches them, so that the open converts the slots from the waves.
class OpenHooks : public document::DocumentHostHooks {
public:
    OpenHooks(CKVTDoc* doc, IoHost* host) : DocumentHostHooks(doc), m_pHost(host) {}
    CGraphInfo* GetPluginGraph(int n) override { return m_pHost->GetPluginGraphInfoPtr(n); }
    bool PluginHasPlotData() override {
        for (const CGraphInfo& graph : m_pHost->graphs) {
            if (graph.m_GraphData.IsPlot() != 0) return true;
        }
        return false;
    }
    void PluginRedrawGraphs() override { m_pHost->RedrawGraph(); }
    void PluginSetGraphInfo(CGraphInfo& graph, int n) override { m_pHost->SetGraphInfo(graph, n); }

private:
    IoHost* m_pHost;
};

// Resident and peak resident bytes of this process.
void memory(long long& resident, long long& peak) {
    std::ifstream status("/proc/self/status");
    std::string key;
    long long kib = 0;
    resident = peak = 0;
    while (status >> key) {
        if (key == "VmRSS:" && status >> kib) resident = kib * 1024;
        if (key == "VmHWM:" && status >> kib) peak = kib * 1024;
    }
}

// The peak is counted again from what is resident now.
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

int write_document(long long points, const char* path, int waveCount) {
    if (waveCount < 1 || waveCount > kSlots) return 1;
    if (!common().ChangeGraphMode(1)) return 1;
    common().InitGraphSettingData();
    CSamplingDataList waves;
    for (LONG w = 0; w < waveCount; ++w) {
        CSamplingDataItem item;
        static const char* const kAxes[] = {"X", "Y", "Z"};
        if (!item.Create(w, w, CAxisNoInfo(w % 3 + 1, kUnit, kAxes[w % 3]), kSpeedFeedback)) return 1;
        waves.Add(item);
    }
    CQVDrawSettingMng& settings = CQVDrawSettingMng::GetInstance();
    settings.ClearData();
    settings.Initialize(waves);

    const int each = static_cast<int>(points / waveCount);
    CGraphInfo raw;
    raw.m_GraphData.MakePlotData(waveCount);
    for (int w = 0; w < waveCount; ++w) {
        CPlot& plot = raw.m_GraphData.GetAt(w);
        plot.SetDPointArraySize(each);
        tagDPOINT* p = plot.m_DPointAry.GetData();
        for (int i = 0; i < each; ++i) {
            const double t = kSamplingSeconds * i;
            p[i] = tagDPOINT{t, (w + 1) * std::sin(37.0 * t + w) + 1e-3 * std::cos(0.7 * i)};
        }
    }
    if (!CQVLocalTempData::GetInstance().WriteTempFiles(raw)) return 1;

    CGraphInfo shown;
    shown.m_iGraphKind = 1;
    shown.m_GraphData.MakePlotData(kSlots);
    FILE* out = std::fopen(path, "wb");
    if (out == nullptr) return 1;
    document::DocHost host;
    CKVTDoc doc(&host);
    document::CommonDataFileHost fileHost;
    CKVTFile file(&doc, out, &fileHost);
    CStringArray memo;
    const bool ok =
        file.WriteGraph(shown, 1, 0) == 1 && file.WriteMemoInfo(memo) == 1 && file.WritePlotType(shown) == 1;
    std::fclose(out);
    CQVLocalTempData::GetInstance().DeleteTempDir();
    return ok ? 0 : 1;
}

int open_document(const char* path) {
    platform::message_box::ScopedResponder boxes;
    IoHost host;
    host.path = path;
    CKVTDoc doc(&host);
    OpenHooks hooks(&doc, &host);
    model::set_host_hooks(&hooks);

    long long before = 0;
    long long unused = 0;
    memory(before, unused);
    reset_peak();
    const auto start = std::chrono::steady_clock::now();
    doc.OpenGraphFile(0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    long long after = 0;
    long long peak = 0;
    memory(after, peak);

    // The slots show their waves as they were sampled: the open has stored
    // the waves in their temporary files and converted the slots from them.
    const bool converted = !CQVLocalTempData::GetInstance().GetTempDir().IsEmpty() &&
                           std::filesystem::exists(CQVLocalTempData::GetInstance().GetTempFileName(0).GetString());
    long long held = 0;
    if (doc.GetGraphCount() > 0) {
        const CGraphData& data = doc.GetGraph(0).m_GraphData;
        for (int p = 0; p < data.GetPlotCount(); ++p) held += data.GetDPointArraySize(p);
    }
    std::printf(
        "{\"seconds\": %.6f, \"points\": %lld, \"rss_growth\": %lld, \"peak_growth\": %lld, "
        "\"boxes\": %zu, \"converted\": %d}\n",
        seconds, held, after - before, peak - before, boxes.responder.boxes().size(), converted ? 1 : 0);
    model::set_host_hooks(nullptr);
    CQVLocalTempData::GetInstance().DeleteTempDir();
    return held > 0 && converted ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "write" && (argc == 4 || argc == 5)) {
        return write_document(std::atoll(argv[2]), argv[3], argc == 5 ? std::atoi(argv[4]) : kSlots);
    }
    if (mode == "open" && argc == 3) return open_document(argv[2]);
    std::fprintf(stderr, "usage: %s write POINTS PATH [WAVES] | open PATH\n", argv[0]);
    return 2;
}
