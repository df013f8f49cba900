// drivemath/fft.h
#pragma once
#include <complex>
#include <cstddef>
#include <memory>
#include <vector>

// The library's discrete Fourier transform, O(n log n) for every length:
// mixed radix for lengths whose prime factors are small, the chirp-z form
// (over a power of two) otherwise. Tables are cached per length.
namespace drivemath::fft {

// X(k) = sum over i of x(i) exp(-2 pi j i k / n), unscaled, in place.
void forward(std::complex<double>* data, std::size_t n);
// The same from in to out, which must not overlap.
void forward(const std::complex<double>* in, std::complex<double>* out, std::size_t n);
// Long transforms start from their input transposed into blocks:
// blocks[q * b + i] = in[i * (n / b) + q] for the b this gives, 0 when the
// length takes its input as it is. A caller that makes its input can write
// it so and save the transposition.
std::size_t block_length(std::size_t n);
void forward_from_blocks(const std::complex<double>* blocks, std::complex<double>* out,
                         std::size_t n);
// exp(-2 pi j k / n) for k = 0 .. n/4, the last one computed.
std::shared_ptr<const std::vector<std::complex<double>>> quarter_turn_roots(std::size_t n);
// The same with exp(+2 pi j i k / n), unscaled.
void inverse(std::complex<double>* data, std::size_t n);

}  // namespace drivemath::fft

namespace drivemath {

// In-place transform of separate real and imaginary parts: n > 0 forward,
// scaled by 1/n; n < 0 inverse, unscaled, over the largest power of two not
// above -n; n = 0 is status 8.
int fft_core(double* re, double* im, int n);

}  // namespace drivemath
