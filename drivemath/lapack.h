// drivemath/lapack.h
#pragma once
#include <complex>
#include <vector>

// The LAPACK routines the library relies on, column-major, leading dimension n.
// Each returns LAPACK's info (0 = success).
namespace drivemath::lapack {

// dgeev; a is overwritten. With vectors, vl and vr receive n x n packed real vectors.
int eigen(int n, std::vector<double>& a, bool vectors, std::vector<double>& wr,
          std::vector<double>& wi, std::vector<double>& vl, std::vector<double>& vr);
// dgesv / zgesv: b (n x nrhs) receives the solution.
int solve(int n, int nrhs, std::vector<double>& a, std::vector<double>& b);
int solve(int n, int nrhs, std::vector<std::complex<double>>& a,
          std::vector<std::complex<double>>& b);
// dgetrf: a receives L and U; pivots are LAPACK's 1-based row interchanges.
int lu_factor(int n, std::vector<double>& a, std::vector<int>& pivots);

}  // namespace drivemath::lapack
