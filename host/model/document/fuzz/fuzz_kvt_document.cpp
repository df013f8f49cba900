// Document files and CSV plot data on arbitrary bytes: the first byte picks
// the reader (document file in XY or time mode, two- or three-column CSV),
// the rest is the file. Reading never crashes, never reads outside the file,
// and what was read can be written again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "graph/graph_info.h"
#include "host/model/document/kvt_file.h"
#include "platform/message_box.h"

namespace {

class Host : public document::KvtFileHost {
public:
    bool IsTimeMode() const override { return time; }
    void ChangeGraphMode(int mode) override { time = mode == 1; }
    BOOL WriteKvtFile(FILE*) override { return TRUE; }
    BOOL ReadKvtFile(FILE*) override { return TRUE; }
    bool GetTempFileReadGraphData(CGraphInfo&) override { return false; }
    bool GetCursorRange(int&, int&) override { return false; }
    int GetReadPlotNum(int plots) override { return time ? 32 : plots; }
    bool time = false;
};

class Silent : public platform::message_box::Presenter {
public:
    int present(const platform::message_box::Box& box) override {
        return platform::message_box::default_answer(box.style);
    }
};

void write_back(const CGraphInfo& graph, Host& host) {
    char* buffer = nullptr;
    std::size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    if (out == nullptr) {
        return;
    }
    host.time = false;  // the time-mode table comes from sampled waves, not the graph
    CKVTFile file(nullptr, out, &host);
    file.WriteGraph(graph, 1, 0);
    file.WriteGraph(graph, 0, 0);
    std::fclose(out);
    std::free(buffer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Silent silent;
    static const bool installed = (platform::message_box::set_presenter(&silent), true);
    (void)installed;
    if (size == 0) {
        return 0;
    }
    FILE* in = std::tmpfile();
    if (in == nullptr) {
        return 0;
    }
    std::fwrite(data + 1, 1, size - 1, in);
    std::rewind(in);
    Host host;
    host.time = (data[0] & 1) != 0;
    CGraphInfo graph;
    CKVTFile file(nullptr, in, &host);
    switch (data[0] % 4) {
        case 0:
        case 1: {
            CStringArray memo;
            file.ReadGraphFromFile(graph, memo);
            break;
        }
        case 2:
            file.ReadPlotTable(graph.m_GraphData);
            break;
        default:
            graph.m_iGraphType = graph::kGraph3D;
            file.ReadPlotTable3D(graph.m_GraphData);
            break;
    }
    std::fclose(in);
    write_back(graph, host);
    return 0;
}
