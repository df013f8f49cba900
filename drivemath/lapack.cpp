// drivemath/lapack.cpp
#include <complex>
#define lapack_complex_float std::complex<float>
#define lapack_complex_double std::complex<double>
#include <lapacke.h>

#include "drivemath/lapack.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace drivemath::lapack {
namespace {

// Every system this library solves is small: a threaded BLAS spends far longer
// waking its threads than solving, the more so on a busy machine, and a
// threaded OpenBLAS starts its pool of threads, which spin idle for a while,
// as soon as it is loaded unless its environment already says one thread. A
// process that links this library would load it before any code of ours ran,
// so the library loads LAPACK itself, when it is loaded, after setting that
// (a setting the user made stays). An OpenBLAS some other library brought in
// before is asked to work on the calling thread only; a BLAS without threads
// has no such call and is left as it is.
constexpr const char* kBlasThreads = "OPENBLAS_NUM_THREADS";
constexpr int kNotLoaded = -1;  // the info of a routine whose library did not load

struct Routines {
    decltype(&LAPACKE_dgeev_work) dgeev = nullptr;
    decltype(&LAPACKE_dgesv_work) dgesv = nullptr;
    decltype(&LAPACKE_zgesv_work) zgesv = nullptr;
    decltype(&LAPACKE_dgetrf_work) dgetrf = nullptr;
};

template <typename Fn>
void bind(void* library, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(dlsym(library, name));
}

Routines load() {
    ::setenv(kBlasThreads, "1", 0);
    Routines routines;
    void* library = dlopen(DRIVEMATH_LAPACKE_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = dlerror();
        std::fprintf(stderr, "libDriveMath: cannot load %s: %s\n", DRIVEMATH_LAPACKE_SONAME,
                     reason != nullptr ? reason : "unknown loader error");
        return routines;
    }
    using SetThreads = void (*)(int);
    if (auto set = reinterpret_cast<SetThreads>(dlsym(library, "openblas_set_num_threads"))) set(1);
    bind(library, "LAPACKE_dgeev_work", routines.dgeev);
    bind(library, "LAPACKE_dgesv_work", routines.dgesv);
    bind(library, "LAPACKE_zgesv_work", routines.zgesv);
    bind(library, "LAPACKE_dgetrf_work", routines.dgetrf);
    return routines;  // kept loaded for the life of the process
}

const Routines& routines() {
    static const Routines loaded = load();
    return loaded;
}

// Loaded with the library, so that no computation loads anything.
[[maybe_unused]] const Routines& loaded_with_the_library = routines();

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
    if (routines().dgeev == nullptr) return kNotLoaded;
    return routines().dgeev(LAPACK_COL_MAJOR, job, job, n, a.data(), n, wr.data(), wi.data(), vl.data(),
                            vectors ? n : 1, vr.data(), vectors ? n : 1, work.data(), work_length);
}

int solve(int n, int nrhs, std::vector<double>& a, std::vector<double>& b) {
    std::vector<lapack_int> pivots(static_cast<std::size_t>(n));
    if (routines().dgesv == nullptr) return kNotLoaded;
    return routines().dgesv(LAPACK_COL_MAJOR, n, nrhs, a.data(), n, pivots.data(), b.data(), n);
}

int solve(int n, int nrhs, std::vector<std::complex<double>>& a,
          std::vector<std::complex<double>>& b) {
    std::vector<lapack_int> pivots(static_cast<std::size_t>(n));
    if (routines().zgesv == nullptr) return kNotLoaded;
    return routines().zgesv(LAPACK_COL_MAJOR, n, nrhs, a.data(), n, pivots.data(), b.data(), n);
}

int lu_factor(int n, std::vector<double>& a, std::vector<int>& pivots) {
    std::vector<lapack_int> p(static_cast<std::size_t>(n));
    if (routines().dgetrf == nullptr) return kNotLoaded;
    const int info = routines().dgetrf(LAPACK_COL_MAJOR, n, n, a.data(), n, p.data());
    pivots.assign(p.begin(), p.end());
    return info;
}

}  // namespace drivemath::lapack
