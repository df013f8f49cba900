// drivemath/lapack.cpp
#include <complex>
#define lapack_complex_float std::complex<float>
#define lapack_complex_double std::complex<double>
#include <lapacke.h>

#include "drivemath/lapack.h"

#include <dlfcn.h>

#include <algorithm>

namespace drivemath::lapack {
namespace {

// Every system this library solves is small: a threaded BLAS spends far longer
// waking its threads than solving, the more so on a busy machine. OpenBLAS is
// asked once, when the library is loaded, to work on the calling thread only;
// a BLAS without threads has no such call and is left as it is.
const bool single_threaded_blas = [] {
    using SetThreads = void (*)(int);
    if (auto set = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "openblas_set_num_threads"))) {
        set(1);
    }
    return true;
}();

}  // namespace

int eigen(int n, std::vector<double>& a, bool vectors, std::vector<double>& wr,
          std::vector<double>& wi, std::vector<double>& vl, std::vector<double>& vr) {
    wr.assign(std::size_t(n), 0.0);
    wi.assign(std::size_t(n), 0.0);
    vl.assign(vectors ? std::size_t(n) * n : 1, 0.0);
    vr.assign(vectors ? std::size_t(n) * n : 1, 0.0);
    const lapack_int work_length = std::max(1, 4 * n);
    std::vector<double> work(static_cast<std::size_t>(work_length));
    const char job = vectors ? 'V' : 'N';
    return LAPACKE_dgeev_work(LAPACK_COL_MAJOR, job, job, n, a.data(), n, wr.data(), wi.data(),
                              vl.data(), vectors ? n : 1, vr.data(), vectors ? n : 1,
                              work.data(), work_length);
}

int solve(int n, int nrhs, std::vector<double>& a, std::vector<double>& b) {
    std::vector<lapack_int> pivots(static_cast<std::size_t>(n));
    return LAPACKE_dgesv_work(LAPACK_COL_MAJOR, n, nrhs, a.data(), n, pivots.data(), b.data(), n);
}

int solve(int n, int nrhs, std::vector<std::complex<double>>& a,
          std::vector<std::complex<double>>& b) {
    std::vector<lapack_int> pivots(static_cast<std::size_t>(n));
    return LAPACKE_zgesv_work(LAPACK_COL_MAJOR, n, nrhs, a.data(), n, pivots.data(), b.data(), n);
}

int lu_factor(int n, std::vector<double>& a, std::vector<int>& pivots) {
    std::vector<lapack_int> p(static_cast<std::size_t>(n));
    const int info = LAPACKE_dgetrf_work(LAPACK_COL_MAJOR, n, n, a.data(), n, p.data());
    pivots.assign(p.begin(), p.end());
    return info;
}

}  // namespace drivemath::lapack
