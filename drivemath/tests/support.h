// drivemath/tests/support.h
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

// Reference vectors (tests/oracle/drivemath/reference.txt) and comparisons of
// flat matrices.
namespace drivemath_test {

using Flat = std::vector<double>;

// The named reference vector; fails the test when it is missing.
const Flat& Ref(const std::string& name);
double RefScalar(const std::string& name);

// Header equal, every value within tol * max(1, |expected|).
::testing::AssertionResult FlatNear(const double* actual, const Flat& expected, double tol);
::testing::AssertionResult FlatNear(const Flat& actual, const Flat& expected, double tol);

// A buffer of n doubles filled with a value no result has.
inline Flat Buffer(std::size_t n) { return Flat(n, -12345.0); }

}  // namespace drivemath_test
