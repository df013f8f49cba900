// host/model/document/tests/test_data.h
#pragma once
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "graph/graph_info.h"
#include "host/model/document/doc_host.h"

namespace document::testing {

// The bytes of a file of the test data folder; empty when it is missing.
inline std::string read_data_file(const std::string& name) {
    const char* dir = std::getenv("AXIOTUNE_DOCUMENT_TEST_DATA");
    std::ifstream in(std::string(dir != nullptr ? dir : ".") + "/" + name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A plug-in that holds one graph (the time graph).
class OneGraphHost : public DocHost {
public:
    bool IsPluginLoaded() override { return true; }
    int GetGraphInfoSize() override { return 1; }
    void GetGraphInfo(CGraphInfo& g, int) override { g = graph; }
    void SetGraphInfo(CGraphInfo& g, int) override { graph = g; }
    CGraphInfo* GetPluginGraphInfoPtr(int n) override { return n == 0 ? &graph : nullptr; }
    void StartPlugin(UINT, CGlobalInfo&) override {}

    CGraphInfo graph;
};

}  // namespace document::testing
