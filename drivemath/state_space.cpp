// drivemath/state_space.cpp
#include "drivemath/state_space.h"

#include <cmath>
#include <utility>
#include <vector>

#include "drivemath/entry.h"
#include "drivemath/frequency_response.h"
#include "drivemath/lapack.h"
#include "drivemath/linalg.h"
#include "drivemath/matrix_ops.h"
#include "drivemath/resonance.h"

namespace drivemath {
namespace {

// The inverse of M from its LU factors: U^-1 L^-1 with the row interchanges
// undone on the columns, in reverse order.
int inverse_by_lu(Matrix& out, const Matrix& m) {
    const int n = m.rows();
    std::vector<double> lu = to_col_major(m.view());
    std::vector<int> pivots;
    if (lapack::lu_factor(n, lu, pivots) != 0) {
        return DRIVEMATH_FAILED;
    }
    Matrix lower(n, n, false), upper(n, n, false);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            // Both factors share one column-major array: U on and above the diagonal, L below it
            // with its diagonal of ones left out.
            const double v = lu[std::size_t(j) * n + i];
            if (i > j) {
                lower.re(i, j) = v;
            } else {
                upper.re(i, j) = v;
            }
        }
        lower.re(i, i) = 1.0;
    }
    Matrix lower_inv, upper_inv;
    if (const int status = inverse(lower_inv, lower.data()); status != DRIVEMATH_OK) {
        return status;
    }
    if (const int status = inverse(upper_inv, upper.data()); status != DRIVEMATH_OK) {
        return status;
    }
    if (const int status = mult_matrices(out, upper_inv.data(), lower_inv.data());
        status != DRIVEMATH_OK) {
        return status;
    }
    // Factoring gave P M = L U, so the inverse is U^-1 L^-1 P, and P on the right swaps columns,
    // last interchange first. Pivots count from 1. For M = [0 1; 1 0] both factors are the
    // identity, and swapping columns 0 and 1 gives M, its own inverse.
    for (int j = n - 1; j >= 0; --j) {
        const int jp = pivots[std::size_t(j)] - 1;
        if (jp != j) {
            for (int i = 0; i < n; ++i) {
                std::swap(out.re(i, j), out.re(i, jp));
            }
        }
    }
    return DRIVEMATH_OK;
}

// Runs the core operations in order and stops at the first failing one.
struct Steps {
    // A failure sticks: later calls skip their operation and return an empty Matrix, so a formula
    // can be chained and status read at the end. Read it earlier when a result goes to a function
    // outside this struct, such as inverse_by_lu.
    int status = DRIVEMATH_OK;
    Matrix mult(const Matrix& a, const Matrix& b) { return run(mult_matrices, a, b); }
    Matrix add(const Matrix& a, const Matrix& b) { return run(add_matrices, a, b); }
    Matrix sub(const Matrix& a, const Matrix& b) { return run(sub_matrices, a, b); }

private:
    template <class Op>
    Matrix run(Op op, const Matrix& a, const Matrix& b) {
        Matrix out;
        if (status == DRIVEMATH_OK) {
            status = op(out, a.data(), b.data());
        }
        return out;
    }
};

struct Copied {
    Matrix a, b, c, d;
    int n = 0;
};

int read_system(Copied& sys, const double* a, const double* b, const double* c, const double* d,
                int square_status) {
    // Must come first: it sets sys.n, and the shape calls below drop their statuses on the
    // strength of this check.
    if (const int status = check_siso_ss(a, b, c, d, sys.n, square_status);
        status != DRIVEMATH_OK) {
        return status;
    }
    Dims da, db, dc, dd;
    int shape = 0;
    get_shape(a, da, shape);
    get_shape(b, db, shape);
    get_shape(c, dc, shape);
    get_shape(d, dd, shape);
    sys.a = Matrix::copy_of(View(a, da));
    sys.b = Matrix::copy_of(View(b, db));
    sys.c = Matrix::copy_of(View(c, dc));
    sys.d = Matrix::copy_of(View(d, dd));
    return DRIVEMATH_OK;
}

// Gain and phase of the response at the given points, as a 3 x K Bode result.
int bode_at(Matrix& out, const double* a, const double* b, const double* c, const double* d,
            const Matrix& points, const View& w) {
    Matrix h;
    if (const int status = ss_freq_resp(h, a, b, c, d, points.data()); status != DRIVEMATH_OK) {
        return status;
    }
    return bode_result(out, h, w);
}

int response_points(const double* w, View& view, bool& is_complex) {
    Dims dw;
    int shape = 0;
    if (const int status = get_shape(w, dw, shape); status != DRIVEMATH_OK) {
        return status;
    }
    // A negative class marks a complex row, so real and complex points both pass here, while
    // ss_freq_resp takes the complex kind alone.
    if (shape != kRowVector && shape != -kRowVector) {
        return DRIVEMATH_SHAPE_CLASS;
    }
    view = View(w, dw);
    is_complex = dw.complex;
    return DRIVEMATH_OK;
}

}  // namespace

// Bilinear conversion, s = (2/T)(z - 1)/(z + 1), built on M = I - AT/2. The factor T goes wholly
// into C, and discrete_to_continuous relies on that split. For A = -1, B = C = 1, D = 0 and T = 2,
// M is 2 and the result is Ad = 0, Bd = 0.5, Cd = 1, Dd = 0.5; the steady gain 0.5 * 1 / (1 - 0) +
// 0.5 is still 1.
int continuous_to_discrete(StateSpace& out, const double* a, const double* b, const double* c,
                           const double* d, double t) {
    Copied sys;
    if (const int status = read_system(sys, a, b, c, d, DRIVEMATH_NOT_SQUARE);
        status != DRIVEMATH_OK) {
        return status;
    }
    Matrix identity;
    if (const int status = eye_matrix(identity, sys.n, sys.n); status != DRIVEMATH_OK) {
        return status;
    }
    Steps s;
    const Matrix half_step = scaled(sys.a, t / 2.0);
    const Matrix m = s.sub(identity, half_step);
    if (s.status != DRIVEMATH_OK) {
        return s.status;
    }
    Matrix m_inv;
    // M is singular when A has the eigenvalue 2/T: for A = 4 and T = 0.5, 1 - 4 * 0.25 is 0 and
    // the conversion fails.
    if (const int status = inverse_by_lu(m_inv, m); status != DRIVEMATH_OK) {
        return status;
    }
    out.a = s.mult(m_inv, s.add(identity, half_step));
    out.b = s.mult(m_inv, sys.b);
    const Matrix c_minv = s.mult(sys.c, m_inv);
    out.c = scaled(c_minv, t);
    // The bilinear rule lets part of the input act within the same sample, so D gains a share even
    // when the continuous system has none.
    out.d = s.add(sys.d, scaled(s.mult(c_minv, sys.b), t / 2.0));
    return s.status;
}

// Undoes continuous_to_discrete, using N = I + Ad. The example there goes back: Ad = 0, Bd = 0.5,
// Cd = 1, Dd = 0.5 and T = 2 give N = 1, A = -1, B = 1, C = 1 and D = 0.5 - 0.5 = 0.
int discrete_to_continuous(StateSpace& out, const double* a, const double* b, const double* c,
                           const double* d, double t) {
    Copied sys;
    if (const int status = read_system(sys, a, b, c, d, DRIVEMATH_NOT_SQUARE);
        status != DRIVEMATH_OK) {
        return status;
    }
    // 2/T has no value without a period.
    if (t == 0.0 || std::isnan(t)) {
        return DRIVEMATH_PARAMETER;
    }
    Matrix identity;
    if (const int status = eye_matrix(identity, sys.n, sys.n); status != DRIVEMATH_OK) {
        return status;
    }
    Steps s;
    const Matrix n = s.add(identity, sys.a);
    if (s.status != DRIVEMATH_OK) {
        return s.status;
    }
    Matrix n_inv;
    // N is singular when Ad has the eigenvalue -1, which the bilinear rule sends to infinity, so
    // there is no continuous counterpart.
    if (const int status = inverse_by_lu(n_inv, n); status != DRIVEMATH_OK) {
        return status;
    }
    out.a = scaled(s.mult(n_inv, s.sub(sys.a, identity)), 2.0 / t);
    out.b = scaled(s.mult(n_inv, sys.b), 2.0);
    const Matrix c_ninv = s.mult(sys.c, n_inv);
    out.c = scaled(c_ninv, 2.0 / t);
    out.d = s.sub(sys.d, s.mult(c_ninv, sys.b));
    return s.status;
}

// Changes to the state Q^-1 x, where Q holds the eigenvectors in real form. A becomes block
// diagonal, with one entry for a real eigenvalue and a 2 x 2 block for a complex pair; B becomes
// Q^-1 B, C becomes C Q and D stays. q_inverse lets the caller convert states too.
int ss_modal(StateSpace& out, Matrix& q_inverse, const double* a, const double* b,
             const double* c, const double* d) {
    Copied sys;
    if (const int status = read_system(sys, a, b, c, d, DRIVEMATH_NOT_SQUARE);
        status != DRIVEMATH_OK) {
        return status;
    }
    Matrix values, left, right;
    if (const int status = eigenvectors(values, left, right, a); status != DRIVEMATH_OK) {
        return status;
    }
    const int n = sys.n;
    Matrix q(n, n, false);
    // Entries outside the blocks are not written below and rely on a new Matrix holding zeros.
    out.a = Matrix(n, n, false);
    for (int i = 0; i < n;) {
        const cplx lambda = values.at(std::int64_t(i));
        if (lambda.imag() == 0.0) {
            out.a.re(i, i) = lambda.real();
            for (int r = 0; r < n; ++r) {
                q.re(r, i) = right.at(r, i).real();
            }
            ++i;
            continue;
        }
        // Both columns of a pair are filled from its first vector, so the exact conjugate must
        // follow directly, as LAPACK's real eigenvalue solver orders them.
        if (i + 1 >= n || values.at(std::int64_t(i + 1)) != std::conj(lambda)) {
            return DRIVEMATH_FAILED;
        }
        const double sigma = lambda.real();
        const double omega = lambda.imag();
        // For an eigenvector r + jm, A r = sigma r - omega m and A m = omega r + sigma m. With r
        // and m as neighbouring columns of Q this fixes the signs: the pair -1 ± 2j becomes [-1 2;
        // -2 -1].
        out.a.re(i, i) = sigma;
        out.a.re(i, i + 1) = omega;
        out.a.re(i + 1, i) = -omega;
        out.a.re(i + 1, i + 1) = sigma;
        for (int r = 0; r < n; ++r) {
            q.re(r, i) = right.at(r, i).real();
            q.re(r, i + 1) = right.at(r, i).imag();
        }
        i += 2;
    }
    Steps s;
    out.c = s.mult(sys.c, q);
    if (s.status != DRIVEMATH_OK) {
        return s.status;
    }
    // Q can be inverted if A has n independent eigenvectors; a repeated eigenvalue may lack them.
    if (const int status = inverse(q_inverse, q.data()); status != DRIVEMATH_OK) {
        return status;
    }
    out.b = s.mult(q_inverse, sys.b);
    out.d = sys.d;
    return s.status;
}

// The input enters system 1, whose output drives system 2. The states of system 2 come first: A =
// [A2, B2 C1; 0, A1], B = [B2 D1; B1], C = [C2, D2 C1]. With A, B, C, D of -1, 1, 1, 0 followed by
// -2, 3, 1, 0 this gives A = [-2 3; 0 -1], B = [0; 1], C = [1 0] and D = 0.
int ss_series(StateSpace& out, const double* a1, const double* b1, const double* c1,
              const double* d1, const double* a2, const double* b2, const double* c2,
              const double* d2) {
    Copied s1, s2;
    if (const int status = read_system(s1, a1, b1, c1, d1, DRIVEMATH_SIZE);
        status != DRIVEMATH_OK) {
        return status;
    }
    if (const int status = read_system(s2, a2, b2, c2, d2, DRIVEMATH_SIZE);
        status != DRIVEMATH_OK) {
        return status;
    }
    const int n1 = s1.n;
    const int n2 = s2.n;
    const int n = n1 + n2;
    const double d1v = s1.d.re(0);
    const double d2v = s2.d.re(0);
    out.a = Matrix(n, n, false);
    out.b = Matrix(n, n > 0 ? 1 : 0, false);
    out.c = Matrix(n > 0 ? 1 : 0, n, false);
    out.d = Matrix(1, 1, false);
    for (int i = 0; i < n2; ++i) {
        for (int j = 0; j < n2; ++j) {
            out.a.re(i, j) = s2.a.re(i, j);
        }
        for (int j = 0; j < n1; ++j) {
            out.a.re(i, n2 + j) = s2.b.re(std::int64_t(i)) * s1.c.re(std::int64_t(j));
        }
        out.b.re(std::int64_t(i)) = d1v * s2.b.re(std::int64_t(i));
        out.c.re(std::int64_t(i)) = s2.c.re(std::int64_t(i));
    }
    // The block left of A1 is not written, since system 1 does not depend on system 2; it relies
    // on the zeros of a new Matrix.
    for (int i = 0; i < n1; ++i) {
        for (int j = 0; j < n1; ++j) {
            out.a.re(n2 + i, n2 + j) = s1.a.re(i, j);
        }
        out.b.re(std::int64_t(n2 + i)) = s1.b.re(std::int64_t(i));
        out.c.re(std::int64_t(n2 + i)) = d2v * s1.c.re(std::int64_t(i));
    }
    out.d.re(0) = d1v * d2v;
    return DRIVEMATH_OK;
}

// Evaluates C (sI - A)^-1 B + D at each point. For A = -1, B = C = 1, D = 0 and s = j this is 1 /
// (1 + j) = 0.5 - 0.5j. The columns (sI - A)^-1 B are gathered in x, so C is multiplied in once
// for all points.
int ss_freq_resp(Matrix& out, const double* a, const double* b, const double* c, const double* d,
                 const double* s) {
    Copied sys;
    if (const int status = read_system(sys, a, b, c, d, DRIVEMATH_SIZE); status != DRIVEMATH_OK) {
        return status;
    }
    Dims ds;
    int shape = 0;
    if (const int status = get_shape(s, ds, shape); status != DRIVEMATH_OK) {
        return status;
    }
    if (shape != -kRowVector) {
        return DRIVEMATH_SHAPE_CLASS;
    }
    const View points(s, ds);
    const int k = ds.cols;
    const int n = sys.n;
    const double dv = sys.d.re(0);
    out = Matrix(1, k, true);
    // Without states there is nothing to invert, and the response is D at every point.
    if (n == 0) {
        for (int i = 0; i < k; ++i) {
            out.set(i, {dv, 0.0});
        }
        return DRIVEMATH_OK;
    }
    Matrix x(n, k, true);
    Matrix resolvent(n, n, true);
    for (int p = 0; p < k; ++p) {
        const cplx sp = points.at(std::int64_t(p));
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                resolvent.set(i, j, (i == j ? sp : cplx(0.0)) - sys.a.re(i, j));
            }
        }
        Matrix r_inv, column;
        // A point on an eigenvalue of A makes this matrix singular. The first failing inverse ends
        // the whole call, not just that point.
        if (const int status = inverse(r_inv, resolvent.data()); status != DRIVEMATH_OK) {
            return status;
        }
        if (const int status = mult_matrices(column, r_inv.data(), sys.b.data());
            status != DRIVEMATH_OK) {
            return status;
        }
        for (int i = 0; i < n; ++i) {
            x.set(i, p, column.at(std::int64_t(i)));
        }
    }
    if (const int status = mult_matrices(out, sys.c.data(), x.data()); status != DRIVEMATH_OK) {
        return status;
    }
    for (int i = 0; i < k; ++i) {
        out.re(std::int64_t(i)) += dv;
    }
    return DRIVEMATH_OK;
}

int ss_bode_result(Matrix& out, const double* a, const double* b, const double* c,
                   const double* d, const double* w) {
    int n = 0;
    if (const int status = check_siso_ss(a, b, c, d, n); status != DRIVEMATH_OK) {
        return status;
    }
    View points;
    bool is_complex = false;
    if (const int status = response_points(w, points, is_complex); status != DRIVEMATH_OK) {
        return status;
    }
    // A real row holds angular frequencies and becomes s = jw; a complex row is taken as the
    // values of s themselves. The caller's row still goes along as the frequencies of the result.
    Matrix s = Matrix::copy_of(points);
    if (!is_complex) {
        s = Matrix(1, points.cols(), true);
        for (int i = 0; i < points.cols(); ++i) {
            s.set(i, {0.0, points.re(std::int64_t(i))});
        }
    }
    return bode_at(out, a, b, c, d, s, points);
}

int ss_dbode_result(Matrix& out, const double* a, const double* b, const double* c,
                    const double* d, double t, const double* w) {
    int n = 0;
    if (const int status = check_siso_ss(a, b, c, d, n); status != DRIVEMATH_OK) {
        return status;
    }
    if (!(t > 0.0)) {
        return DRIVEMATH_PARAMETER;
    }
    View points;
    bool is_complex = false;
    if (const int status = response_points(w, points, is_complex); status != DRIVEMATH_OK) {
        return status;
    }
    Matrix z = Matrix::copy_of(points);
    if (!is_complex) {
        z = Matrix(1, points.cols(), true);
        for (int i = 0; i < points.cols(); ++i) {
            // z = e^(jwT) lies on the unit circle: w = 500 and T = 0.001 give the angle 0.5 and z
            // = 0.878 + 0.479j.
            const double angle = t * points.re(std::int64_t(i));
            z.set(i, {std::cos(angle), std::sin(angle)});
        }
    }
    if (const int status = bode_at(out, a, b, c, d, z, points); status != DRIVEMATH_OK) {
        return status;
    }
    const int k = points.cols();
    // correct_resonance_phase takes three separate rows and changes the phase in place, so out is
    // taken apart here and the phase alone is put back. For T = 0.001 the limit passed is 250 Hz.
    Matrix gain(1, k, false), phase(1, k, false), frequency(1, k, false);
    for (int i = 0; i < k; ++i) {
        gain.re(std::int64_t(i)) = out.re(0, i);
        phase.re(std::int64_t(i)) = out.re(1, i);
        frequency.re(std::int64_t(i)) = out.re(2, i);
    }
    // Half the Nyquist frequency, in Hz.
    if (const int status = correct_resonance_phase(gain.data(), phase.data(), frequency.data(),
                                                   1.0 / (4.0 * t));
        status != DRIVEMATH_OK) {
        return status;
    }
    for (int i = 0; i < k; ++i) {
        out.re(1, i) = phase.re(std::int64_t(i));
    }
    return DRIVEMATH_OK;
}

}  // namespace drivemath

using namespace drivemath;

namespace {

int write_system(const StateSpace& s, double* a, double* b, double* c, double* d) {
    return write_results({{s.a, a}, {s.b, b}, {s.c, c}, {s.d, d}});
}

}  // namespace

int32_t ss_c2d(FlatMatrix* ad, FlatMatrix* bd, FlatMatrix* cd, FlatMatrix* dd, const FlatMatrix* a,
               const FlatMatrix* b, const FlatMatrix* c, const FlatMatrix* d, double t) {
    return guarded([&] {
        // The result is built in s and written out after success, so a failed conversion leaves
        // the caller's output matrices as they were.
        StateSpace s;
        const int status = continuous_to_discrete(s, a, b, c, d, t);
        return status != DRIVEMATH_OK ? status : write_system(s, ad, bd, cd, dd);
    });
}

int32_t ss_d2c(FlatMatrix* a, FlatMatrix* b, FlatMatrix* c, FlatMatrix* d, const FlatMatrix* ad,
               const FlatMatrix* bd, const FlatMatrix* cd, const FlatMatrix* dd, double t) {
    return guarded([&] {
        StateSpace s;
        const int status = discrete_to_continuous(s, ad, bd, cd, dd, t);
        return status != DRIVEMATH_OK ? status : write_system(s, a, b, c, d);
    });
}

int32_t ss_bode(FlatMatrix* out, const FlatMatrix* a, const FlatMatrix* b, const FlatMatrix* c,
                const FlatMatrix* d, const FlatMatrix* w) {
    return export_one(out, [&](Matrix& m) { return ss_bode_result(m, a, b, c, d, w); });
}

int32_t ss_dbode(FlatMatrix* out, const FlatMatrix* ad, const FlatMatrix* bd,
                 const FlatMatrix* cd, const FlatMatrix* dd, double t, const FlatMatrix* w) {
    // This path runs the resonance phase repair and ss_bode does not, so the phases of the two can
    // differ by whole turns.
    return export_one(out, [&](Matrix& m) { return ss_dbode_result(m, ad, bd, cd, dd, t, w); });
}
