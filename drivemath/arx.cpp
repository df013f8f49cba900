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

// sum over i < count of a[i] * b[i], in four independent partial sums.
double dot(const double* a, const double* b, std::size_t count) {
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        s0 += a[i] * b[i];
        s1 += a[i + 1] * b[i + 1];
        s2 += a[i + 2] * b[i + 2];
        s3 += a[i + 3] * b[i + 3];
    }
    for (; i < count; ++i) {
        s0 += a[i] * b[i];
    }
    return (s0 + s1) + (s2 + s3);
}

// The regressors are lagged copies of two records, so an entry of R one
// step down a diagonal of a block is its neighbour's sum over a window moved
// back by one sample: the product entering at k = g - 1 is added and the one
// leaving at k = n - 1 taken off, their difference first, so that a record
// that does not change leaves the entry exactly as it was. Only the first row
// and column of each block (and r) are summed over the record; the rest costs
// O(p^2).
void fill_normal_equations(double* r_matrix, double* rhs, const double* yv, const double* uv,
                           int n, int na, int nb, int g) {
    const int p = na + nb;
    const std::size_t count = std::size_t(n - g);
    auto set = [&](int i, int j, double v) {
        r_matrix[std::size_t(j) * p + i] = v;
        r_matrix[std::size_t(i) * p + j] = v;
    };
    auto get = [&](int i, int j) { return r_matrix[std::size_t(j) * p + i]; };
    // Output-output block: R(i, j) = sum y(k-1-i) y(k-1-j).
    for (int j = 0; j < na; ++j) {
        set(0, j, dot(yv + g - 1, yv + g - 1 - j, count));
    }
    for (int i = 0; i + 1 < na; ++i) {
        for (int j = i; j + 1 < na; ++j) {
            set(i + 1, j + 1, get(i, j) + (yv[g - 2 - i] * yv[g - 2 - j] -
                                   yv[n - 2 - i] * yv[n - 2 - j]));
        }
    }
    // Input-input block: R(na+i, na+j) = sum u(k-i) u(k-j).
    for (int j = 0; j < nb; ++j) {
        set(na, na + j, dot(uv + g, uv + g - j, count));
    }
    for (int i = 0; i + 1 < nb; ++i) {
        for (int j = i; j + 1 < nb; ++j) {
            set(na + i + 1, na + j + 1, get(na + i, na + j) + (uv[g - 1 - i] * uv[g - 1 - j] -
                                                     uv[n - 1 - i] * uv[n - 1 - j]));
        }
    }
    // Output-input block: R(i, na+j) = -sum y(k-1-i) u(k-j).
    if (na > 0 && nb > 0) {
        for (int j = 0; j < nb; ++j) {
            set(0, na + j, -dot(yv + g - 1, uv + g - j, count));
        }
        for (int i = 1; i < na; ++i) {
            set(i, na, -dot(yv + g - 1 - i, uv + g, count));
        }
        for (int i = 0; i + 1 < na; ++i) {
            for (int j = 0; j + 1 < nb; ++j) {
                set(i + 1, na + j + 1, get(i, na + j) + (yv[n - 2 - i] * uv[n - 1 - j] -
                                                    yv[g - 2 - i] * uv[g - 1 - j]));
            }
        }
    }
    for (int i = 0; i < na; ++i) {
        rhs[i] = -dot(yv + g - 1 - i, yv + g, count);
    }
    for (int i = 0; i < nb; ++i) {
        rhs[na + i] = dot(uv + g - i, yv + g, count);
    }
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
    // phi(k) = (-y(k-1) .. -y(k-na), u(k) .. u(k-nb+1)), k = g .. n-1.
    std::vector<double> r_matrix(std::size_t(p) * p, 0.0);
    std::vector<double> rhs(std::size_t(p), 0.0);
    fill_normal_equations(r_matrix.data(), rhs.data(), yv, uv, n, na, nb, g);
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
