// drivemath/tests/support.cpp
#include "drivemath/tests/support.h"

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

namespace drivemath_test {
namespace {

// Loads named reference vectors from a text file and compares flat matrices with them. The file is
// read once, at the first lookup, and the map never changes afterwards, so references handed out
// by Ref stay valid. A missing name yields an empty vector, which FlatNear rejects as an
// expectation.
std::map<std::string, Flat> load() {
    std::map<std::string, Flat> refs;
    std::ifstream in(DRIVEMATH_REFERENCE_FILE);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        std::string name;
        fields >> name;
        Flat values;
        std::string v;
        while (fields >> v) {
            // std::stod throws on a token that does not begin with a number, which ends the whole
            // load.
            values.push_back(std::stod(v));
        }
        refs[name] = values;
    }
    return refs;
}

}  // namespace

const Flat& Ref(const std::string& name) {
    static const std::map<std::string, Flat> refs = load();
    static const Flat none;
    const auto it = refs.find(name);
    if (it == refs.end()) {
        ADD_FAILURE() << "no reference vector " << name;
        // ADD_FAILURE does not stop the test, so the caller still needs something to refer to.
        return none;
    }
    return it->second;
}

double RefScalar(const std::string& name) {
    const Flat& v = Ref(name);
    return v.empty() ? 0.0 : v[0];
}

::testing::AssertionResult FlatNear(const double* actual, const Flat& expected, double tol) {
    if (expected.size() < 2) {
        return ::testing::AssertionFailure() << "empty expectation";
    }
    if (actual[0] != expected[0] || actual[1] != expected[1]) {
        return ::testing::AssertionFailure() << "header (" << actual[0] << ", " << actual[1]
                                             << "), expected (" << expected[0] << ", "
                                             << expected[1] << ")";
    }
    for (std::size_t k = 2; k < expected.size(); ++k) {
        const double e = expected[k];
        // The negated comparison makes a NaN fail too. At tol 1e-13 an expected 40 allows 4e-12,
        // an expected 0.01 allows 1e-13.
        if (!(std::fabs(actual[k] - e) <= tol * std::max(1.0, std::fabs(e)))) {
            return ::testing::AssertionFailure() << "element " << k << " is " << actual[k]
                                                 << ", expected " << e;
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult FlatNear(const Flat& actual, const Flat& expected, double tol) {
    // The pointer overload reads as many elements as expected has. A longer result passes, its
    // tail uncompared.
    if (actual.size() < expected.size()) {
        return ::testing::AssertionFailure() << "result too short";
    }
    return FlatNear(actual.data(), expected, tol);
}

}  // namespace drivemath_test
