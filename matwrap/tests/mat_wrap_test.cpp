// The signal-processing object: binding of the libraries, and the forwarders.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/dynamic_library.h"
#include "signal_support.h"

namespace {

using namespace matwrap_test;

// Checks the wrapper object against real shared libraries and against an incomplete one. The
// Binding tests choose a program directory, create objects and then ask the process which
// libraries it holds; the Forwarders tests add a bound object and compare numeric results. The
// program directory and the loaded libraries are process-wide state. Since the real libraries stay
// loaded once bound, the refusal test needs a process in which no earlier test has bound them.
bool loaded(const std::string& path) {
    // RTLD_NOLOAD yields a handle just for a library that is already present. That handle counts
    // as a reference, so it is closed at once to leave the count unchanged.
    void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h != nullptr) ::dlclose(h);
    return h != nullptr;
}

const std::string kServo = std::string(AXIOTUNE_DIST_DIR) + "/libservo.so";
const std::string kDriveMath = std::string(AXIOTUNE_DIST_DIR) + "/libDriveMath.so";

class Binding : public ::testing::Test {
protected:
    void SetUp() override { use_program_dir(AXIOTUNE_DIST_DIR); }
    void TearDown() override { use_program_dir(""); }
};

TEST_F(Binding, ServoLackingANameIsRefusedAndDriveMathNeverLoaded) {
    // Replaces the directory chosen by SetUp, and must come before the object is created.
    use_program_dir(MATWRAP_FAKE_SERVO_DIR);
    {
        Wrap wrap;
        EXPECT_EQ(wrap.Init(), 0);
        // Starts with one row, so the Row() check below proves that the failed call emptied it.
        CMatrix out("1 2");
        EXPECT_EQ(wrap.Inv(&out, CMatrix("2")), CMatWrap::kStatusUnbound);
        EXPECT_EQ(out.Row(), 0);
        // Checked while the object is still alive: the refused library is dropped at once, not
        // when the object is destroyed.
        EXPECT_FALSE(loaded(std::string(MATWRAP_FAKE_SERVO_DIR) + "/libservo.so"));
    }
    EXPECT_FALSE(loaded(kDriveMath));
}

// Copies share the binding; an ended object is unbound, but the libraries
// stay loaded for the next object, which binds the same modules again
// without loading anything.
TEST_F(Binding, CopiesShareTheLibrariesAndTheyStayLoadedForTheNextObject) {
    {
        Wrap first;
        ASSERT_TRUE(loaded(kServo));
        Wrap second(first);
        Wrap third;
        third = first;
        first.End();
        first.End();  // a second End does nothing
        CMatrix out(0, 0);
        EXPECT_EQ(second.Inv(&out, CMatrix("4")), 0);
        EXPECT_EQ(values(out), std::vector<double>{0.25});
        EXPECT_EQ(first.Inv(&out, CMatrix("4")), CMatWrap::kStatusUnbound);
        second.End();
        // The assigned copy still works after both other objects have ended.
        EXPECT_EQ(third.Inv(&out, CMatrix("2")), 0);
    }
    EXPECT_TRUE(loaded(kServo));
    EXPECT_TRUE(loaded(kDriveMath));
    // This extra reference spans the next object's lifetime. It is given back before the last
    // check, so that check cannot pass because of the test's own handle.
    void* servo = ::dlopen(kServo.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(servo, nullptr);
    {
        Wrap next;
        CMatrix out(0, 0);
        EXPECT_EQ(next.Inv(&out, CMatrix("8")), 0);
        EXPECT_EQ(values(out), std::vector<double>{0.125});
    }
    ::dlclose(servo);
    EXPECT_TRUE(loaded(kServo)) << "the process keeps its own reference";
}


// A computation makes an object per step: after the first, none loads a
// library again.
TEST_F(Binding, ObjectsMadeOneAfterAnotherLoadNothingAfterTheFirst) {
    { Wrap first; }
    // The baseline is taken once the first object is gone, so the loop also shows that the
    // libraries survive moments when no object exists.
    const unsigned long long before = platform::dl::objects_loaded();
    for (int i = 0; i < 13; ++i) {
        Wrap wrap;
        CMatrix out(0, 0);
        ASSERT_EQ(wrap.Inv(&out, CMatrix("2")), 0);
    }
    EXPECT_EQ(platform::dl::objects_loaded(), before);
}

class Forwarders : public Binding {
protected:
    // The wrap member is constructed before SetUp runs, hence before the directory is set. Init
    // therefore has to be called here, after the base class has chosen the directory.
    void SetUp() override {
        Binding::SetUp();
        ASSERT_EQ(wrap.Init(), 1);
    }
    Wrap wrap;
};

TEST_F(Forwarders, EmptyInputsAndFailingStatusesLeaveTheResultEmpty) {
    CMatrix out;
    EXPECT_EQ(wrap.Inv(&out, CMatrix(0, 0)), CMatWrap::kStatusBadInput);
    EXPECT_EQ(out.Row(), 0);
    out = CMatrix("1 2");
    // The determinant is 1*4 - 2*2 = 0.
    EXPECT_NE(wrap.Inv(&out, CMatrix("1 2; 2 4")), 0);  // singular
    EXPECT_EQ(out.Row(), 0);
    out = CMatrix("1 2");
    EXPECT_NE(wrap.Add(&out, CMatrix("1 2 3"), CMatrix("1; 2; 3")), 0);
    EXPECT_EQ(out.Row(), 0);
}

TEST_F(Forwarders, ResultsTakeTheShapeTheLibraryReports) {
    CMatrix out(0, 0);
    ASSERT_EQ(wrap.Mult(&out, CMatrix("2"), CMatrix("1 2; 3 4; 5 6")), 0);  // a scalar factor
    EXPECT_EQ(out.Row(), 3);
    EXPECT_EQ(values(out), (std::vector<double>{2, 4, 6, 8, 10, 12}));
    ASSERT_EQ(wrap.Transpose(&out, CMatrix("1 2 3; 4 5 6")), 0);
    EXPECT_EQ(values(out), (std::vector<double>{1, 4, 2, 5, 3, 6}));
    // The scalar is spread over the other operand: 10-1, 10-2, 10-3.
    ASSERT_EQ(wrap.Sub(&out, CMatrix("10"), CMatrix("1 2 3")), 0);
    EXPECT_EQ(values(out), (std::vector<double>{9, 8, 7}));
    // The limits are exponents of ten: three points from 0 to 2 give 1, 10 and 100.
    ASSERT_EQ(wrap.Logspace(&out, 0.0, 2.0, 3), 0);
    ASSERT_EQ(out.Col(), 3);
    EXPECT_NEAR(out[0][2], 100.0, 1e-9);
    ASSERT_EQ(wrap.Zeros(&out, 2, 3), 0);
    EXPECT_EQ(values(out), std::vector<double>(6, 0.0));

    // The default matrix holds 2 x 25000 values: more than a fixed buffer of 50000.
    CMatrix big;
    // Marks the very last element, so a copy that stopped early would miss it.
    big[1][24999] = 7.0;
    ASSERT_EQ(wrap.Copy(&out, big), 0);
    EXPECT_EQ(out.Row(), 2);
    EXPECT_EQ(out.Col(), 25000);
    EXPECT_EQ(out[1][24999], 7.0);
    ASSERT_EQ(wrap.Msign(&out, big), 0);
    EXPECT_EQ(out[1][24999], 1.0);
    EXPECT_EQ(out[0][0], 0.0);
}

TEST_F(Forwarders, EigenvaluesAndRootsComeAsRealAndImaginaryParts) {
    CMatrix out(0, 0);
    // The eigenvalues are +i and -i: row 0 holds the real parts, row 1 the imaginary ones. Max and
    // min are compared because the order of the pair is not relied on.
    ASSERT_EQ(wrap.Eig(&out, CMatrix("0 1; -1 0")), 0);
    ASSERT_EQ(out.Row(), 2);
    ASSERT_EQ(out.Col(), 2);
    EXPECT_NEAR(out[0][0], 0.0, 1e-12);
    EXPECT_NEAR(std::max(out[1][0], out[1][1]), 1.0, 1e-12);
    EXPECT_NEAR(std::min(out[1][0], out[1][1]), -1.0, 1e-12);
    // x^2 - 3x + 2 has the real roots 1 and 2, and the result then has a single row.
    ASSERT_EQ(wrap.Roots(&out, CMatrix("1 -3 2")), 0);
    ASSERT_EQ(out.Row(), 1);
    ASSERT_EQ(out.Col(), 2);
    EXPECT_NEAR(std::max(out[0][0], out[0][1]), 2.0, 1e-12);
    EXPECT_NEAR(std::min(out[0][0], out[0][1]), 1.0, 1e-12);
}

TEST_F(Forwarders, ArxOfANoiseFreeRecordGivesItsModel) {
    // y(k) = 0.5 y(k-1) + u(k) + 0.3 u(k-2): na = 1, nb = 3 is longer than 2 na + 4 allows.
    std::vector<double> u(200), y(200);
    // A fixed seed makes the record the same on each run; the unsigned arithmetic wraps by design
    // of the language.
    unsigned state = 12345;
    for (std::size_t k = 0; k < u.size(); ++k) {
        state = state * 1103515245u + 12345u;
        u[k] = ((state >> 16) & 1) ? 1.0 : -1.0;
        // Terms from before the start of the record count as zero.
        y[k] = u[k] + (k >= 1 ? 0.5 * y[k - 1] : 0.0) + (k >= 2 ? 0.3 * u[k - 2] : 0.0);
    }
    CMatrix out(0, 0);
    ASSERT_EQ(wrap.Arx(&out, row(y), row(u), 1, 3), 0);
    ASSERT_EQ(out.Row(), 2);
    ASSERT_EQ(out.Col(), 3);
    // Row 0 holds the input coefficients 1, 0, 0.3. Row 1 holds the output side, y(k) - 0.5
    // y(k-1), as 1, -0.5 and a zero that pads it to the same width.
    const std::vector<double> expected = {1, 0, 0.3, 1, -0.5, 0};
    const std::vector<double> actual = values(out);
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-9) << i;
}

TEST_F(Forwarders, SelectionsAndElementWiseResults) {
    const CMatrix a("1 2 3; 4 5 6; 7 8 9");
    CMatrix out(0, 0);
    // The bounds are zero-based and inclusive: 1 to 2 selects the second and third rows.
    ASSERT_EQ(wrap.GetRow(&out, a, 1, 2), 0);
    EXPECT_EQ(values(out), (std::vector<double>{4, 5, 6, 7, 8, 9}));
    ASSERT_EQ(wrap.GetColumn(&out, a, 2, 2), 0);
    EXPECT_EQ(values(out), (std::vector<double>{3, 6, 9}));
    ASSERT_EQ(wrap.ApndRow(&out, CMatrix("0 0 0"), a, 0, 0), 0);
    EXPECT_EQ(values(out), (std::vector<double>{0, 0, 0, 1, 2, 3}));
    ASSERT_EQ(wrap.ApndColumn(&out, CMatrix("0; 0; 0"), a, 1, 2), 0);
    EXPECT_EQ(values(out), (std::vector<double>{0, 2, 3, 0, 5, 6, 0, 8, 9}));
    // Row 3 does not exist in a matrix of three rows.
    EXPECT_NE(wrap.GetRow(&out, a, 2, 3), 0);
    // Differences taken twice: 1 4 9 16 gives 3 5 7, then 2 2.
    ASSERT_EQ(wrap.Mdiff(&out, CMatrix("1 4 9 16"), 2), 0);
    EXPECT_EQ(values(out), (std::vector<double>{2, 2}));
    ASSERT_EQ(wrap.Mulr(&out, CMatrix("1 2; 3 4"), CMatrix("2 2; 0 -1")), 0);
    EXPECT_EQ(values(out), (std::vector<double>{2, 4, 0, -4}));
    // The 8.5 breaks exact proportionality, which keeps the coefficient just below 1.
    ASSERT_EQ(wrap.Correl(&out, CMatrix("1 2 3 4"), CMatrix("2 4 6 8.5")), 0);
    EXPECT_GT(out[0][0], 0.99);
    EXPECT_LT(out[0][0], 1.0);
    ASSERT_EQ(wrap.Average(&out, CMatrix("1 1 1 1; 1 -1 1 -1")), 0);
    EXPECT_EQ(values(out), (std::vector<double>{1, 0, 1, 1}));
    // Unlike Inv, this call accepts an empty input and reports success with a 2 x 0 result.
    ASSERT_EQ(wrap.Average(&out, CMatrix(0, 0)), 0);
    EXPECT_EQ(out.Row(), 2);
    EXPECT_EQ(out.Col(), 0);
}

TEST_F(Forwarders, InverseTransformUndoesTheTransform) {
    const CMatrix x("0.5 -1 2 0.25 3 -0.75 1 0");
    CMatrix spectrum(0, 0), back(0, 0);
    ASSERT_EQ(wrap.Fft_old(&spectrum, x, 0.001), 0);
    ASSERT_EQ(spectrum.Row(), 5);
    // Rows 3 and 4 are the transform of the mean-free record.
    ASSERT_EQ(wrap.Ifft(&back, spectrum(3, 4, 0, -1)), 0);
    // The samples add up to 5, so the mean is 0.625 and the first value expected back is 0.5 -
    // 0.625 = -0.125.
    double mean = 0.0;
    for (int i = 0; i < 8; ++i) mean += x[0][i] / 8;
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(back[0][i], x[0][i] - mean, 1e-12);
        // Row 1 is the imaginary part, which must vanish because the record was real.
        EXPECT_NEAR(back[1][i], 0.0, 1e-12);
    }
}

}  // namespace
