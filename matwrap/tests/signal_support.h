// Shared by the signal-processing tests: the object bound to the libraries
// of the build's program folder, with its protected life cycle reachable.
#pragma once
#include <vector>

#include <gtest/gtest.h>

#include "matwrap/mat_wrap.h"
#include "platform/paths.h"

namespace matwrap_test {

class Wrap : public CMatWrap {
public:
    using CMatWrap::DataCheck;
    using CMatWrap::End;
    using CMatWrap::Init;
};

inline void use_program_dir(const char* dir) { platform::fs::set_program_dir_override(dir); }

// A test whose object is bound to the libraries of the build's dist folder.
class BoundTest : public ::testing::Test {
protected:
    void TearDown() override { use_program_dir(""); }
    CMatWrap wrap_ = [] {
        use_program_dir(AXIOTUNE_DIST_DIR);
        return CMatWrap();
    }();
};

inline CMatrix row(const std::vector<double>& v) {
    CMatrix m(1, static_cast<int>(v.size()));
    for (int i = 0; i < m.Col(); ++i) m[0][i] = v[static_cast<std::size_t>(i)];
    return m;
}

inline CMatrix rows(const std::vector<std::vector<double>>& v) {
    CMatrix m(static_cast<int>(v.size()), static_cast<int>(v.front().size()));
    for (int r = 0; r < m.Row(); ++r) {
        for (int c = 0; c < m.Col(); ++c) m[r][c] = v[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
    }
    return m;
}

inline std::vector<double> values(const CMatrix& m) {
    std::vector<double> v;
    for (int i = 0; i < m.Row(); ++i) {
        for (int j = 0; j < m.Col(); ++j) v.push_back(m[i][j]);
    }
    return v;
}

}  // namespace matwrap_test
