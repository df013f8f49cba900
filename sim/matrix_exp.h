// sim/matrix_exp.h
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

// The exponential of a small square matrix (row-major, N x N), for the exact
// discretisation of linear mechanics over one step: scaling until the largest
// entry is small, a Taylor series of twelve terms, and squaring back.
namespace sim {

template <std::size_t N>
using SquareMatrix = std::array<double, N * N>;

template <std::size_t N>
SquareMatrix<N> multiply(const SquareMatrix<N>& a, const SquareMatrix<N>& b) {
    SquareMatrix<N> c{};
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t k = 0; k < N; ++k) {
            const double v = a[i * N + k];
            if (v == 0) continue;
            for (std::size_t j = 0; j < N; ++j) c[i * N + j] += v * b[k * N + j];
        }
    return c;
}

template <std::size_t N>
SquareMatrix<N> expm(SquareMatrix<N> m) {
    constexpr double kSmallNorm = 0.05;  // where twelve Taylor terms are exact to double precision
    constexpr int kTerms = 12;
    double norm = 0;
    for (double v : m) norm = std::max(norm, std::fabs(v));
    int squarings = 0;
    while (norm > kSmallNorm) {
        norm /= 2;
        ++squarings;
    }
    const double scale = std::ldexp(1.0, -squarings);
    for (double& v : m) v *= scale;
    SquareMatrix<N> result{}, term{};
    for (std::size_t i = 0; i < N; ++i) result[i * (N + 1)] = term[i * (N + 1)] = 1.0;
    for (int n = 1; n <= kTerms; ++n) {
        term = multiply<N>(term, m);
        for (double& v : term) v /= n;
        for (std::size_t i = 0; i < N * N; ++i) result[i] += term[i];
    }
    for (int s = 0; s < squarings; ++s) result = multiply<N>(result, result);
    return result;
}

}  // namespace sim
