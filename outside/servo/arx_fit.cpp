// outside/servo/arx_fit.cpp
#include "outside/servo/arx_fit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "outside/servo/flat.h"

namespace servo {
namespace {

// Fits the ARX coefficients by summing the normal equations over the samples and solving them.
// arx_fit checks the vectors and orders, adds up R and r, and has solve() replace r with the
// coefficients. Nothing is written to out before the solution is known to be finite, so a failing
// call leaves it untouched.
constexpr int32_t kMaxOrder = 150;

// A row or column vector's length, or 0 when the flat matrix is no vector.
int vector_length(const double* m) {
    const int rows = static_cast<int>(m[0]);
    const int cols = static_cast<int>(m[1]);
    if (rows <= 0 || cols <= 0) return 0;
    if (rows != 1 && cols != 1) return 0;
    return rows == 1 ? cols : rows;
}

// Solves R x = r in place by elimination with partial pivoting; false when
// a pivot is exactly 0.
bool solve(std::vector<double>& R, std::vector<double>& r, int n) {
    for (int c = 0; c < n; ++c) {
        int pivot = c;
        for (int i = c + 1; i < n; ++i) {
            if (std::fabs(R[i * n + c]) > std::fabs(R[pivot * n + c])) pivot = i;
        }
        if (R[pivot * n + c] == 0.0) return false;
        if (pivot != c) {
            for (int j = 0; j < n; ++j) std::swap(R[c * n + j], R[pivot * n + j]);
            std::swap(r[c], r[pivot]);
        }
        for (int i = c + 1; i < n; ++i) {
            const double f = R[i * n + c] / R[c * n + c];
            if (f == 0.0) continue;
            for (int j = c; j < n; ++j) R[i * n + j] -= f * R[c * n + j];
            r[i] -= f * r[c];
        }
    }
    // Back substitution from the last row up: the entries of r after c already hold solved values.
    for (int c = n - 1; c >= 0; --c) {
        double s = r[c];
        for (int j = c + 1; j < n; ++j) s -= R[c * n + j] * r[j];
        r[c] = s / R[c * n + c];
    }
    return true;
}

}  // namespace

int32_t arx_fit(double* out, const double* y, const double* u, int32_t na, int32_t nb) {
    const int ny = vector_length(y);
    const int nu = vector_length(u);
    if (ny == 0 || nu == 0) return SERVO_SIZE;
    if (ny != nu) return SERVO_LENGTH;
    if (na > kMaxOrder || nb > kMaxOrder) return SERVO_TOO_MANY;
    if (na < 0 || nb < 0) return SERVO_PARAMETER;
    // The first g samples serve only as history. With na = 2 and nb = 4, g is 3, since b4 needs
    // u(k-3).
    const int g = std::max(na, nb - 1);
    const int n = ny;
    // When n equals g the loop below adds nothing, R stays zero and solve() fails, which gives
    // SERVO_SINGULAR.
    if (n < g) return SERVO_LENGTH;
    const double* ys = values(y);
    const double* us = values(u);
    const int p = na + nb;
    std::vector<double> R(static_cast<std::size_t>(p) * p, 0.0), r(static_cast<std::size_t>(p), 0.0);
    std::vector<double> phi(static_cast<std::size_t>(p));
    for (int k = g; k < n; ++k) {
        // The minus sign moves the a terms to the right-hand side, so the solved values are a1 ..
        // a_na with the sign the output needs.
        for (int i = 0; i < na; ++i) phi[i] = -ys[k - 1 - i];
        for (int i = 0; i < nb; ++i) phi[na + i] = us[k - i];
        for (int i = 0; i < p; ++i) {
            r[i] += phi[i] * ys[k];
            // R is symmetric, so only the upper triangle is summed and the lower one is mirrored
            // afterwards.
            for (int j = i; j < p; ++j) R[i * p + j] += phi[i] * phi[j];
        }
    }
    for (int i = 0; i < p; ++i) {
        for (int j = 0; j < i; ++j) R[i * p + j] = R[j * p + i];
    }
    if (p == 0 || !solve(R, r, p)) return SERVO_SINGULAR;
    for (double v : r) {
        // A tiny pivot that is not exactly 0 passes solve() but can still overflow the result.
        if (!std::isfinite(v)) return SERVO_NO_RESULT;
    }
    const int width = g + 1;
    double* row0 = begin_result(out, 2, width);
    double* row1 = row0 + width;
    std::fill(row0, row0 + 2 * width, 0.0);
    // The unknowns are ordered a first, then b. With na = 1 and nb = 2, r is (a1, b1, b2) and the
    // rows become (b1, b2) and (1, a1).
    for (int i = 0; i < nb; ++i) row0[i] = r[na + i];
    row1[0] = 1.0;
    for (int i = 0; i < na; ++i) row1[1 + i] = r[i];
    return SERVO_OK;
}

}  // namespace servo
