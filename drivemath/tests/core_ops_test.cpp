// drivemath/tests/core_ops_test.cpp
#include <gtest/gtest.h>

#include <cmath>

#include "drivemath/drivemath.h"
#include "drivemath/tests/support.h"

using namespace drivemath_test;

// These tests pin down the array layout shared by the basic matrix functions, using small literal
// arrays. An array starts with its row and column counts, followed by the values row by row. Two
// negative counts mark a complex matrix, which stores all real parts first and then all imaginary
// parts, so it needs 2 + 2 * rows * columns elements. Most cases compare whole arrays, so header,
// values and untouched tail are checked together.
TEST(Zeros, WritesTheHeaderEvenWhenItRefusesTheCounts) {
    Flat out = Buffer(8);
    EXPECT_EQ(zeros(out.data(), 0, 3), DRIVEMATH_SIZE);
    EXPECT_EQ(out[0], 0.0);
    EXPECT_EQ(out[1], 3.0);
    EXPECT_EQ(zeros(out.data(), 2, -3), DRIVEMATH_OPPOSITE_SIGNS);
    EXPECT_EQ(out[0], 2.0);
    EXPECT_EQ(out[1], -3.0);
    // The header was written, but no value after it.
    EXPECT_EQ(out[2], -12345.0);
    // Negative counts make a complex matrix: real and imaginary parts cleared.
    Flat c = Buffer(12);
    // A complex 2 x 2 matrix takes 2 + 2 * 4 = 10 elements, so the last two of the twelve must
    // keep their fill.
    EXPECT_EQ(zeros(c.data(), -2, -2), DRIVEMATH_OK);
    EXPECT_EQ(c, (Flat{-2, -2, 0, 0, 0, 0, 0, 0, 0, 0, -12345.0, -12345.0}));
}

TEST(Eye, IsRealWithOnesOnTheDiagonalAndRefusesEmptyShapes) {
    Flat out = Buffer(8);
    EXPECT_EQ(eye(out.data(), 2, 3), DRIVEMATH_OK);
    EXPECT_EQ(out, (Flat{2, 3, 1, 0, 0, 0, 1, 0}));
    Flat untouched = Buffer(4);
    EXPECT_EQ(eye(untouched.data(), 0, 2), DRIVEMATH_SIZE);
    // Mixed signs give the size status here, unlike zeros, and the header is not written either.
    EXPECT_EQ(eye(untouched.data(), 2, -1), DRIVEMATH_SIZE);
    EXPECT_EQ(untouched, Buffer(4));
}

TEST(Copy, ReadsCountsByTruncationAndKeepsImaginaryParts) {
    // The counts truncate to 2 x 1, which matches the two values present. Rounding would make it 3
    // x 2 and read past the end of the array.
    const Flat in{2.9, 1.9, 5, 6};
    Flat out = Buffer(4);
    EXPECT_EQ(copy(out.data(), in.data()), DRIVEMATH_OK);
    EXPECT_EQ(out, (Flat{2, 1, 5, 6}));
    const Flat complex_in{-1, -2, 1, 2, 3, 4};
    Flat complex_out = Buffer(6);
    EXPECT_EQ(copy(complex_out.data(), complex_in.data()), DRIVEMATH_OK);
    EXPECT_EQ(complex_out, complex_in);
}

TEST(Headers, AreCheckedBeforeAnyValueIsRead) {
    struct Case {
        Flat header;
        int status;
    };
    // These arrays hold nothing but a header, so a function that read values before checking would
    // run past them. A zero row count is a size error, while a zero column count is reported as
    // opposite signs; 0.5 truncates to 0 and falls in the first group.
    for (const Case& c : {Case{{0, 3}, DRIVEMATH_SIZE}, Case{{2, -3}, DRIVEMATH_OPPOSITE_SIGNS},
                          Case{{2, 0}, DRIVEMATH_OPPOSITE_SIGNS},
                          Case{{0.5, 3}, DRIVEMATH_SIZE}}) {
        Flat out = Buffer(4);
        EXPECT_EQ(transpose(out.data(), c.header.data()), c.status);
        EXPECT_EQ(out, Buffer(4));
    }
}

TEST(Transpose, KeepsComplexPartsTransposedNotConjugated) {
    const Flat in{-1, -2, 1, 2, 3, 4};
    Flat out = Buffer(6);
    ASSERT_EQ(transpose(out.data(), in.data()), DRIVEMATH_OK);
    // Conjugation would have turned the imaginary parts 3, 4 into -3, -4.
    EXPECT_EQ(out, (Flat{-2, -1, 1, 2, 3, 4}));
    const Flat m{2, 3, 1, 2, 3, 4, 5, 6};
    Flat t = Buffer(8);
    ASSERT_EQ(transpose(t.data(), m.data()), DRIVEMATH_OK);
    EXPECT_EQ(t, (Flat{3, 2, 1, 4, 2, 5, 3, 6}));
}

TEST(AddSub, WorkElementWiseAndSpreadAScalar) {
    const Flat five{1, 1, 5};
    const Flat z{-2, -2, 1, 2, 3, 4, 10, 20, 30, 40};
    Flat out = Buffer(10);
    ASSERT_EQ(add(out.data(), five.data(), z.data()), DRIVEMATH_OK);
    // The real scalar 5 is added to the real parts only; the imaginary parts 10 to 40 pass through
    // unchanged.
    EXPECT_EQ(out, (Flat{-2, -2, 6, 7, 8, 9, 10, 20, 30, 40}));
    ASSERT_EQ(sub(out.data(), z.data(), five.data()), DRIVEMATH_OK);
    EXPECT_EQ(out, (Flat{-2, -2, -4, -3, -2, -1, 10, 20, 30, 40}));
    // A real operand counts as imaginary part 0; the difference negates it.
    const Flat r{2, 2, 1, 1, 1, 1};
    ASSERT_EQ(sub(out.data(), r.data(), z.data()), DRIVEMATH_OK);
    EXPECT_EQ(out, (Flat{-2, -2, 0, -1, -2, -3, -10, -20, -30, -40}));

    const Flat row{1, 3, 1, 2, 3};
    const Flat column{3, 1, 1, 2, 3};
    Flat untouched = Buffer(8);
    // Both operands hold three values, but the shapes must agree; a row and a column are neither
    // matched up nor expanded into a 3 x 3 result.
    EXPECT_EQ(add(untouched.data(), row.data(), column.data()), DRIVEMATH_SIZE);
    EXPECT_EQ(untouched, Buffer(8));
}

TEST(Mult, IsTheMatrixProductAndScalesByAScalar) {
    const Flat a{2, 3, 1, 2, 3, 4, 5, 6};
    const Flat b{3, 1, 1, 0, -1};
    Flat out = Buffer(4);
    ASSERT_EQ(mult(out.data(), a.data(), b.data()), DRIVEMATH_OK);
    // Row 1 gives 1 * 1 + 2 * 0 + 3 * -1 = -2, and row 2 gives 4 - 6 = -2.
    EXPECT_EQ(out, (Flat{2, 1, -2, -2}));

    // A complex scalar times a real 3 x 2 matrix.
    const Flat s{-1, -1, 2, 1};
    const Flat m{3, 2, 1, 2, 3, 4, 5, 6};
    // The result is complex although the matrix is real: 2 + 2 * 6 = 14 elements, with the real
    // parts scaled by 2 and the imaginary parts by 1.
    Flat scaled = Buffer(14);
    ASSERT_EQ(mult(scaled.data(), s.data(), m.data()), DRIVEMATH_OK);
    EXPECT_EQ(scaled, (Flat{-3, -2, 2, 4, 6, 8, 10, 12, 1, 2, 3, 4, 5, 6}));

    // (1 + 2i)(3 - i) = 5 + 5i: complex products through the real and imaginary rule.
    const Flat x{-1, -1, 1, 2};
    const Flat y{-1, -1, 3, -1};
    Flat p = Buffer(4);
    ASSERT_EQ(mult(p.data(), x.data(), y.data()), DRIVEMATH_OK);
    EXPECT_EQ(p, (Flat{-1, -1, 5, 5}));

    const Flat c{2, 2, 1, 2, 3, 4};
    // A 2 x 3 matrix cannot multiply a 2 x 2 one, because the inner counts 3 and 2 differ.
    EXPECT_EQ(mult(out.data(), a.data(), c.data()), DRIVEMATH_SIZE);
}

TEST(Divide, SplitsRowsOfARealMatrixOfTheRightHeight) {
    const Flat tf{2, 3, 1, 2, 3, 4, 5, 6};
    Flat num = Buffer(5), den = Buffer(5);
    // The input comes first here and the outputs after it, the reverse of the other matrix
    // functions in these tests.
    ASSERT_EQ(divide_tf(tf.data(), num.data(), den.data()), DRIVEMATH_OK);
    EXPECT_EQ(num, (Flat{1, 3, 1, 2, 3}));
    EXPECT_EQ(den, (Flat{1, 3, 4, 5, 6}));
    const Flat three{3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The height must be exact: divide_tf takes two rows and divide_freq three, one for each
    // output.
    EXPECT_EQ(divide_tf(three.data(), num.data(), den.data()), DRIVEMATH_SIZE);
    Flat r0 = Buffer(6), r1 = Buffer(6), r2 = Buffer(6);
    ASSERT_EQ(divide_freq(three.data(), r0.data(), r1.data(), r2.data()), DRIVEMATH_OK);
    EXPECT_EQ(r2, (Flat{1, 4, 0, 0, 0, 0}));
    const Flat complex_tf{-2, -1, 1, 2, 3, 4};
    // The height of two is right here, so it is the complex input that is refused.
    EXPECT_EQ(divide_tf(complex_tf.data(), num.data(), den.data()), DRIVEMATH_SIZE);
}

TEST(Logspace, RunsFromTenToTheAToTenToTheB) {
    Flat out = Buffer(5);
    ASSERT_EQ(logspace(out.data(), 0, 2, 3), DRIVEMATH_OK);
    // The exponents 0, 1 and 2 are evenly spaced and both ends are included.
    EXPECT_TRUE(FlatNear(out, {1, 3, 1, 10, 100}, 1e-14));
    // Two end points cannot be met with a single point.
    EXPECT_EQ(logspace(out.data(), 0, 2, 1), DRIVEMATH_TOO_FEW_POINTS);
    // An exponent whose power overflows is refused, not returned as infinity.
    EXPECT_EQ(logspace(out.data(), 0, 400, 3), DRIVEMATH_PARAMETER);
}

TEST(Versiondll, WritesTheVersionNumber) {
    double v = 0;
    // The output is a single plain double with no header in front.
    EXPECT_EQ(versiondll(&v), DRIVEMATH_OK);
    EXPECT_EQ(v, -1.0703);
}
