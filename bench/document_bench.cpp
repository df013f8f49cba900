// bench/document_bench.cpp
// The plot table of a document file, 32 plots of 100,000 points (about
// 130 MB of text): written to and read back from a temporary file, which
// stays in the page cache, so the figures are those of the text conversion.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "graph/graph_info.h"
#include "host/model/document/kvt_file.h"

namespace {

// Times the text conversion of one plot table in both directions, CKVTFile against bare to_chars
// and from_chars loops. table() builds the data once; each benchmark opens a scratch file, rewinds
// it at the start of every iteration and closes it at the end. Both read benchmarks fill their
// file through WritePlotTable before timing starts, so they parse the same text. Rates come from
// the file's length, taken with ftell after a flush, times the iterations.
constexpr int kPlots = 32;
constexpr int kPoints = 100000;

// Needed for reading alone; the writers pass a null host. GetReadPlotNum returns the count it is
// given, so no plot is dropped here, and DocumentTableRead checks the last one.
class TableHost : public document::KvtFileHost {
public:
    bool IsTimeMode() const override { return false; }
    void ChangeGraphMode(int) override {}
    BOOL WriteKvtFile(FILE*) override { return TRUE; }
    BOOL ReadKvtFile(FILE*) override { return TRUE; }
    bool GetTempFileReadGraphData(CGraphInfo&) override { return false; }
    bool GetCursorRange(int&, int&) override { return false; }
    int GetReadPlotNum(int plots) override { return plots; }
};

// Sampled waves: a time axis and values with all their digits.
const CGraphInfo& table() {
    // The lambda runs on the first call alone, and every caller makes that call outside its timed
    // loop. The graph is never deleted, so the reference stays good until exit.
    static CGraphInfo* graph = [] {
        auto* g = new CGraphInfo;
        g->m_GraphData.MakePlotData(kPlots);
        for (int p = 0; p < kPlots; ++p) {
            g->m_GraphData.SetDPointArraySize(p, 0, kPoints);
            for (int i = 0; i < kPoints; ++i) {
                const double t = 0.00025 * i;
                g->m_GraphData.AddDPointArray(
                    p, tagDPOINT{t, (p + 1) * std::sin(37.0 * t + p) + 1e-3 * std::cos(0.7 * i)});
            }
        }
        return g;
    }();
    return *graph;
}

FILE* scratch() {
    FILE* file = std::tmpfile();
    if (file == nullptr) std::perror("tmpfile");
    return file;
}

void DocumentTableWrite(benchmark::State& state) {
    const CGraphInfo& graph = table();
    FILE* file = scratch();
    long bytes = 0;
    for (auto _ : state) {
        std::rewind(file);
        // Rewinding moves only the position. Cutting the length to 0 as well makes each iteration
        // grow the file from empty, instead of overwriting the previous text.
        if (::ftruncate(::fileno(file), 0) != 0) state.SkipWithError("truncate");
        CKVTFile writer(nullptr, file, nullptr);
        if (writer.WritePlotTable(graph, 0) == 0) state.SkipWithError("write failed");
        std::fflush(file);
        bytes = std::ftell(file);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    std::fclose(file);
}

void DocumentTableRead(benchmark::State& state) {
    FILE* file = scratch();
    CKVTFile(nullptr, file, nullptr).WritePlotTable(table(), 0);
    std::fflush(file);
    const long bytes = std::ftell(file);
    TableHost host;
    for (auto _ : state) {
        std::rewind(file);
        // Declared inside the loop, so each read starts from a new table, and building and
        // destroying it are timed too.
        CGraphData data;
        if (CKVTFile(nullptr, file, &host).ReadPlotTable(data) == 0 ||
            data.GetDPointArraySize(kPlots - 1) != kPoints) {
            state.SkipWithError("read failed");
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    std::fclose(file);
}

// The peers: the same values through plain to_chars and from_chars loops,
// with the same file traffic (one write of the text, one read of it).
void ToCharsLoop(benchmark::State& state) {
    const CGraphData& data = table().m_GraphData;
    FILE* file = scratch();
    long bytes = 0;
    // Kept across iterations, so that the storage grown in the first pass can be used again after
    // clear().
    std::string text;
    for (auto _ : state) {
        std::rewind(file);
        if (::ftruncate(::fileno(file), 0) != 0) state.SkipWithError("truncate");
        text.clear();
        // The longest output, such as -1.234567890123e-308, takes 20 characters, so to_chars has
        // room for any finite value.
        char number[32];
        for (int i = 0; i < kPoints; ++i) {
            for (int p = 0; p < kPlots; ++p) {
                const tagDPOINT& pt = data.GetAt(p).m_DPointAry.GetData()[i];
                for (const double v : {pt.x, pt.y}) {
                    const auto end = std::to_chars(number, number + sizeof number, v,
                                                   std::chars_format::scientific, 12).ptr;
                    text.append(number, static_cast<std::size_t>(end - number));
                    text += ',';
                }
            }
            // The comma after the row's 64th number becomes the row end.
            text.back() = '\n';
        }
        std::fwrite(text.data(), 1, text.size(), file);
        std::fflush(file);
        bytes = std::ftell(file);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    std::fclose(file);
}

void FromCharsLoop(benchmark::State& state) {
    FILE* file = scratch();
    CKVTFile(nullptr, file, nullptr).WritePlotTable(table(), 0);
    std::fflush(file);
    const long bytes = std::ftell(file);
    std::string text(static_cast<std::size_t>(bytes), '\0');
    std::vector<double> values(std::size_t{2} * kPlots * kPoints);
    for (auto _ : state) {
        std::rewind(file);
        if (std::fread(text.data(), 1, text.size(), file) != text.size()) state.SkipWithError("read");
        const char* at = text.data();
        const char* const end = at + text.size();
        std::size_t n = 0;
        while (at < end && n < values.size()) {
            const auto result = std::from_chars(at, end, values[n++]);
            // from_chars stops at the character after the number, a comma or a CR. For 1.5,2 CR LF
            // the step lands first on the 2, then on the LF, which the next line skips.
            at = result.ptr + 1;
            if (at < end && *at == '\n') ++at;  // the CR LF of a row end
        }
        if (n != values.size()) state.SkipWithError("short");
        benchmark::DoNotOptimize(values.data());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    std::fclose(file);
}

BENCHMARK(DocumentTableWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DocumentTableRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ToCharsLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FromCharsLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
// Stands outside the unnamed namespace, since the main it defines needs external linkage.
BENCHMARK_MAIN();
