// plugin_libs/lost_motion/tests/multi_variable_optimization_test.cpp
// The downhill-simplex minimiser: its settings, its start simplex, its
// refusals, and whole runs against an independent transcription (the same
// evaluation count and end point) and SciPy's minimum.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "plugin_libs/lost_motion/multi_variable_optimization.h"

namespace {

using backlash::CMultiVariableOptimization;

// Runs the simplex minimiser on small closed-form functions and checks what it returns and where
// it evaluates. The subclass hands Objective to a stored callable and records each point, so a
// test can look at the start simplex or prove that nothing was evaluated. The parameterised runs
// look up their tolerance, limit, start point and expected results by case name in a reference
// file, then compare the evaluation count, the end point and the minimum value.
class FunctionOptimization : public CMultiVariableOptimization {
public:
    explicit FunctionOptimization(std::function<double(const double*)> f, int dimension = 2)
        : m_f(std::move(f)), m_nDimension(dimension) {}
    double Objective(const double* x) override {
        // Copies m_nDimension values from x, so the dimension given to the constructor must not
        // exceed the number of coordinates being minimised.
        points.emplace_back(x, x + m_nDimension);
        return m_f(x);
    }
    int CheckData() override { return dataOk; }

    // CheckData returns this value; a test sets it to 0 to make Minimize refuse the data.
    int dataOk = 1;
    std::vector<std::vector<double>> points;

private:
    std::function<double(const double*)> m_f;
    int m_nDimension;
};

// The minimum is 0 at (1, 1), on the floor of a curved valley where x1 equals x0 squared.
double rosenbrock(const double* x) { return 100.0 * std::pow(x[1] - x[0] * x[0], 2) + std::pow(1.0 - x[0], 2); }
double quadratic(const double* x) { return std::pow(x[0] - 3.0, 2) + std::pow(x[1] + 1.0, 2); }
double zero(const double*) { return 0.0; }
// The minimum is 0 at (1, 2, -0.5); the unequal weights make the bowl steeper along the later
// coordinates.
double bowl3(const double* x) {
    return std::pow(x[0] - 1.0, 2) + 2.0 * std::pow(x[1] - 2.0, 2) + 3.0 * std::pow(x[2] + 0.5, 2);
}

TEST(SimplexSettings, LimitIsCappedAndNonPositiveValuesAreRefused) {
    FunctionOptimization opt(zero);
    EXPECT_EQ(opt.GetMaxEvaluations(), 5000);
    EXPECT_EQ(opt.GetTolerance(), 1e-15);
    // A limit above 5000 is accepted with 1 but stored as 5000, so 12000 reads back as 5000.
    EXPECT_EQ(opt.SetMaxEvaluations(12000), 1);
    EXPECT_EQ(opt.GetMaxEvaluations(), 5000);
    EXPECT_EQ(opt.SetMaxEvaluations(300), 1);
    // Zero and negative limits return 0 and leave the stored 300 untouched.
    EXPECT_EQ(opt.SetMaxEvaluations(0), 0);
    EXPECT_EQ(opt.SetMaxEvaluations(-3), 0);
    EXPECT_EQ(opt.GetMaxEvaluations(), 300);
    EXPECT_EQ(opt.SetTolerance(0.0), 0);
    EXPECT_EQ(opt.SetTolerance(-1e-3), 0);
    EXPECT_EQ(opt.GetTolerance(), 1e-15);
    EXPECT_EQ(opt.SetTolerance(1e-8), 1);
    EXPECT_EQ(opt.GetTolerance(), 1e-8);
}

TEST(SimplexStart, EachVertexMovesOneCoordinateByFivePercentOrAFixedStepNearZero) {
    FunctionOptimization opt(zero, 3);
    // Even with a limit of 1 the whole start simplex is evaluated, which is n + 1 = 4 points for
    // three coordinates.
    ASSERT_EQ(opt.SetMaxEvaluations(1), 1);
    double x[3] = {0.0, 1e-17, -4.0};
    int evaluations = -1;
    double fmin = -1.0;
    ASSERT_EQ(opt.Minimize(x, 3, &evaluations, &fmin), 0);
    ASSERT_GE(opt.points.size(), 4u);
    // The third coordinate moves by five percent, -4 * 1.05 = -4.2. Five percent of 0 or 1e-17
    // would hardly move the vertex, so those two coordinates become 0.00025.
    const std::vector<std::vector<double>> start = {
        {0.0, 1e-17, -4.0}, {0.00025, 1e-17, -4.0}, {0.0, 0.00025, -4.0}, {0.0, 1e-17, -4.2}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_DOUBLE_EQ(opt.points[i][j], start[i][j]) << "vertex " << i << " x" << j;
}

TEST(SimplexRefusals, NoDimensionOrRefusedDataGiveTheBadDataCode) {
    FunctionOptimization opt(quadratic);
    double x[2] = {0.0, 0.0};
    int evaluations = 0;
    double fmin = 0.0;
    EXPECT_EQ(opt.Minimize(x, 0, &evaluations, &fmin), backlash::kOptimizationBadData);
    EXPECT_EQ(opt.Minimize(x, -2, &evaluations, &fmin), backlash::kOptimizationBadData);
    opt.dataOk = 0;
    EXPECT_EQ(opt.Minimize(x, 2, &evaluations, &fmin), backlash::kOptimizationBadData);
    // A refusal has to come before the first evaluation, so no point is recorded.
    EXPECT_TRUE(opt.points.empty());
    EXPECT_EQ(x[0], 0.0);
}

// One line of simplex_reference.txt.
struct Reference {
    std::string name;
    double tol = 0.0;
    int limit = 0;
    std::vector<double> start, end, scipy;
    int evaluations = 0;
    double fmin = 0.0;
};

// Each line holds the name, tolerance, limit, dimension n, n start values, a word, the evaluation
// count, n end values, the minimum, another word and n SciPy values. A file that cannot be opened
// gives an empty map, which the test reports as a missing reference.
std::map<std::string, Reference> load_references() {
    std::map<std::string, Reference> refs;
    std::ifstream in(BACKLASH_ORACLE_DIR "/simplex_reference.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        Reference r;
        int n = 0;
        std::string word;
        s >> r.name >> r.tol >> r.limit >> n;
        r.start.resize(n);
        for (double& v : r.start) s >> v;
        // The word between the groups is read only to step over it.
        s >> word >> r.evaluations;
        r.end.resize(n);
        for (double& v : r.end) s >> v;
        s >> r.fmin >> word;
        r.scipy.resize(n);
        for (double& v : r.scipy) s >> v;
        refs[r.name] = r;
    }
    return refs;
}

struct RunCase {
    std::string name;
    double (*f)(const double*);
    bool checkScipy;
};

class SimplexRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(SimplexRun, MatchesTheTranscriptionStepForStep) {
    const auto refs = load_references();
    ASSERT_TRUE(refs.count(GetParam().name)) << "missing reference " << GetParam().name;
    const Reference& ref = refs.at(GetParam().name);
    const int n = static_cast<int>(ref.start.size());
    FunctionOptimization opt(GetParam().f, n);
    ASSERT_EQ(opt.SetTolerance(ref.tol), 1);
    ASSERT_EQ(opt.SetMaxEvaluations(ref.limit), 1);

    // Minimize takes the start from x and leaves the end point there, so it works on a copy of the
    // reference.
    std::vector<double> x = ref.start;
    int evaluations = -1;
    double fmin = -1.0;
    ASSERT_EQ(opt.Minimize(x.data(), n, &evaluations, &fmin), 0);

    EXPECT_EQ(evaluations, ref.evaluations);
    // A run may pass its limit a little; the bound allows n + 1 evaluations more, so 3 for two
    // variables.
    EXPECT_LE(evaluations, ref.limit + n + 1);
    for (int j = 0; j < n; ++j) {
        // The tolerance is relative above 1 and absolute below: an end value of 3 may differ by
        // 3e-12, one of 0.5 by 1e-12.
        EXPECT_NEAR(x[j], ref.end[j], 1e-12 * std::max(1.0, std::fabs(ref.end[j]))) << "x" << j;
        if (GetParam().checkScipy) {
            EXPECT_NEAR(x[j], ref.scipy[j], 1e-6) << "SciPy's minimum, x" << j;
        }
    }
    EXPECT_NEAR(fmin, ref.fmin, 1e-12 * std::max(1.0, std::fabs(ref.fmin)));
}

// The zero function has the same value everywhere, so it has no single minimum to compare with
// SciPy's.
INSTANTIATE_TEST_SUITE_P(
    Objectives, SimplexRun,
    ::testing::Values(RunCase{"rosenbrock", rosenbrock, true}, RunCase{"quadratic", quadratic, true},
                      RunCase{"zero", zero, false}, RunCase{"bowl3", bowl3, true},
                      RunCase{"rosenbrock_limited", rosenbrock, false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
