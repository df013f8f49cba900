// The servo layer's own functions, called as MatWrap calls them: looked up
// by name in the library loaded from the program folder.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "outside/servo/servo.h"
#include "platform/dynamic_library.h"
#include "platform/paths.h"

namespace {

// Exercises the servo library through its exported C-style functions, with no link-time dependency
// on them. The suite opens the library once and keeps the handle in a static member; each test
// resolves a name to a typed function pointer through it and checks both the status code and the
// output array. Matrices travel as flat double arrays with two header values, the dimensions,
// ahead of the elements.
class Servo : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        platform::fs::set_program_dir_override(AXIOTUNE_DIST_DIR);
        library_ = platform::dl::open(std::string(AXIOTUNE_DIST_DIR) + "/libservo.so");
    }
    static void TearDownTestSuite() {
        if (library_ != nullptr) platform::dl::close(library_);
        platform::fs::set_program_dir_override("");
    }
    // The cast is unchecked: Signature must match the exported function exactly, since neither
    // compiler nor loader compares them.
    template <class Signature>
    static Signature* get(const char* name) {
        return reinterpret_cast<Signature*>(GetProcAddress(static_cast<HMODULE>(library_), name));
    }
    static inline void* library_ = nullptr;
};

using Unary = int32_t(double*, const double*);
using Select = int32_t(double*, const double*, int32_t, int32_t);

TEST_F(Servo, ZToSMapsEachPointThroughTheLogarithm) {
    ASSERT_NE(library_, nullptr) << platform::dl::last_error();
    // The logarithm gives back s only while |Im(s) * t| stays below pi; here 300 * 0.002 = 0.6.
    const double t = 0.002;
    const std::complex<double> s1(-50, 300), s2(-10, 0);
    const std::complex<double> z1 = std::exp(s1 * t), z2 = std::exp(s2 * t);
    // Row 0 holds the real parts (indices 2 and 3), row 1 the imaginary parts (4 and 5).
    const std::vector<double> z = {2, 2, z1.real(), z2.real(), z1.imag(), z2.imag()};
    std::vector<double> out(6);
    ASSERT_EQ(get<int32_t(double*, const double*, double)>("ztos")(out.data(), z.data(), t), SERVO_OK);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[1], 2);
    EXPECT_NEAR(out[2], -50, 1e-9);
    EXPECT_NEAR(out[3], -10, 1e-9);
    EXPECT_NEAR(out[4], 300, 1e-9);
    EXPECT_NEAR(out[5], 0, 1e-9);
    EXPECT_EQ(get<int32_t(double*, const double*, double)>("ztos")(out.data(), z.data(), 0.0), SERVO_PARAMETER);
}

TEST_F(Servo, InverseTransformOfAnyLengthIsTheDefinition) {
    // The unscaled transform of (1, 2, 0, -1, 3, 0.5) is the sum of x(n) e^(-2 pi j n k / 6).
    const std::vector<double> x = {1, 2, 0, -1, 3, 0.5};
    // 2 rows by 6 columns: 2 header values and 12 elements make 14, with real parts from index 2
    // and imaginary parts from index 8.
    std::vector<double> spectrum = {2, 6};
    spectrum.resize(14);
    for (int k = 0; k < 6; ++k) {
        std::complex<double> sum = 0.0;
        for (int n = 0; n < 6; ++n) sum += x[n] * std::polar(1.0, -2 * std::numbers::pi * n * k / 6);
        spectrum[2 + k] = sum.real();
        spectrum[8 + k] = sum.imag();
    }
    std::vector<double> out(14);
    // The forward sum is unscaled, so getting x back requires the inverse to divide by 6.
    ASSERT_EQ(get<Unary>("ifft")(out.data(), spectrum.data()), SERVO_OK);
    for (int n = 0; n < 6; ++n) {
        EXPECT_NEAR(out[2 + n], x[n], 1e-12);
        EXPECT_NEAR(out[8 + n], 0.0, 1e-12);
    }
}

TEST_F(Servo, SelectionsRefuseRangesOutsideTheMatrix) {
    const std::vector<double> a = {2, 2, 1, 2, 3, 4};
    std::vector<double> out(6);
    struct Case {
        const char* name;
        int32_t i, j;
    };
    // The pairs run past index 1, start below zero or run backwards.
    for (const Case c : {Case{"getRow", 1, 2}, Case{"getRow", -1, 0}, Case{"getColumn", 1, 0},
                         Case{"getColumn", 0, 2}}) {
        EXPECT_EQ(get<Select>(c.name)(out.data(), a.data(), c.i, c.j), SERVO_PARAMETER) << c.name;
    }
    const std::vector<double> complexMatrix = {-1, -2, 1, 2, 3, 4};
    EXPECT_EQ(get<Unary>("Msign")(out.data(), complexMatrix.data()), SERVO_SHAPE);
    EXPECT_EQ(get<int32_t(double*, const double*, int32_t)>("Mdiff")(out.data(), a.data(), 2), SERVO_PARAMETER);
    // The name must still resolve, although the function only reports that it is not provided.
    EXPECT_EQ(get<int32_t(double*, const double*, const double*)>("jcff")(out.data(), a.data(), a.data()),
              SERVO_NOT_PROVIDED);
}

}  // namespace
