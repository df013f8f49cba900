// drivemath/arx.cpp
#include "drivemath/arx.h"

#include <algorithm>
#include <vector>

#include "drivemath/entry.h"
#include "drivemath/lapack.h"

namespace drivemath {
namespace {

constexpr int kMaxOrder = 150;

// A record as a sequence: a real row or column with at least one value.
int record_length(const double* m, int& length) {
    const int rows = read_count(m[0]);
    const int cols = read_count(m[1]);
    if (rows <= 0 || cols <= 0 || (rows != 1 && cols != 1)) {
        return DRIVEMATH_SIZE;
    }
    length = rows == 1 ? cols : rows;
    return DRIVEMATH_OK;
}

}  // namespace

int arx_model(Matrix& out, const double* y, const double* u, int na, int nb) {
    int ny = 0, nu = 0;
    if (const int status = record_length(y, ny); status != DRIVEMATH_OK) {
        return status;
    }
    if (const int status = record_length(u, nu); status != DRIVEMATH_OK) {
        return status;
    }
    if (ny != nu) {
        return DRIVEMATH_LENGTH;
    }
    if (na > kMaxOrder || nb > kMaxOrder) {
        return DRIVEMATH_TOO_MANY;
    }
    // A negative order has no regressors to build.
    if (na < 0 || nb < 0) {
        return DRIVEMATH_PARAMETER;
    }
    const int g = std::max(na, nb - 1);
    const int n = ny;
    if (n < g) {
        return DRIVEMATH_LENGTH;
    }
    const double* yv = y + 2;
    const double* uv = u + 2;
    const int p = na + nb;
    // Normal equations R theta = r over the regressors
    // phi(k) = (-y(k-1) .. -y(k-na), u(k) .. u(k-nb+1)), upper triangle first.
    std::vector<double> r_matrix(std::size_t(p) * p, 0.0);
    std::vector<double> rhs(std::size_t(p), 0.0);
    std::vector<double> phi(std::size_t(p), 0.0);
    for (int k = g; k < n; ++k) {
        for (int i = 0; i < na; ++i) {
            phi[std::size_t(i)] = -yv[k - 1 - i];
        }
        for (int i = 0; i < nb; ++i) {
            phi[std::size_t(na + i)] = uv[k - i];
        }
        const double target = yv[k];
        for (int i = 0; i < p; ++i) {
            const double pi = phi[std::size_t(i)];
            double* column = r_matrix.data() + std::size_t(i) * p;
            for (int j = 0; j <= i; ++j) {
                column[j] += pi * phi[std::size_t(j)];
            }
            rhs[std::size_t(i)] += pi * target;
        }
    }
    for (int i = 0; i < p; ++i) {
        for (int j = 0; j < i; ++j) {
            r_matrix[std::size_t(j) * p + i] = r_matrix[std::size_t(i) * p + j];
        }
    }
    if (p > 0 && lapack::solve(p, 1, r_matrix, rhs) != 0) {
        return DRIVEMATH_SINGULAR;
    }
    out = Matrix(2, g + 1, false);
    for (int i = 0; i < nb; ++i) {
        out.re(0, i) = rhs[std::size_t(na + i)];
    }
    out.re(1, 0) = 1.0;
    for (int i = 0; i < na; ++i) {
        out.re(1, i + 1) = rhs[std::size_t(i)];
    }
    return DRIVEMATH_OK;
}

}  // namespace drivemath

using namespace drivemath;

int32_t arx(FlatMatrix* out, const FlatMatrix* y, const FlatMatrix* u, int32_t na, int32_t nb) {
    return export_one(out, [&](Matrix& m) { return arx_model(m, y, u, na, nb); });
}
