// host/model/document/tests/test_data.h
#pragma once
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace document::testing {

// The bytes of a file of the test data folder; empty when it is missing.
inline std::string read_data_file(const std::string& name) {
    const char* dir = std::getenv("AXIOTUNE_DOCUMENT_TEST_DATA");
    std::ifstream in(std::string(dir != nullptr ? dir : ".") + "/" + name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace document::testing
