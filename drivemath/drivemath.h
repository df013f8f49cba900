/* drivemath/drivemath.h
 *
 * libDriveMath: plain numerical functions for servo tuning. C interface.
 *
 * Every function works only on its arguments and keeps no state between calls.
 * It returns a 32-bit status (0 = success) and writes its results into arrays
 * the caller allocates with room for them; no function learns or checks the
 * capacity of an output. On a non-zero status the outputs must not be used.
 *
 * Flat matrix: one array of doubles. Element 0 is the row count r, element 1
 * the column count c (read by truncation toward zero), then the r * c values
 * row by row. A complex matrix stores (-r, -c) and appends its r * c imaginary
 * parts in the same order. A vector (1 x n or n x 1) has its n values at
 * indices 2 .. n + 1 either way. A complex scalar is (-1, -1, re, im).
 *
 * The functions are exported under these names with C linkage and the
 * platform's own C calling convention; argument order and types are those of
 * the published interface (pointers, 32-bit ints, doubles by value). Calling
 * conventions and export ordinals of other platforms have no counterpart here.
 */
#ifndef DRIVEMATH_DRIVEMATH_H
#define DRIVEMATH_DRIVEMATH_H

#include <stdint.h>

#include "drivemath/export.h"

typedef double FlatMatrix;

/* Status codes. */
enum {
    DRIVEMATH_OK = 0,
    DRIVEMATH_OPPOSITE_SIGNS = 1,   /* header counts of opposite signs, or 0 columns */
    DRIVEMATH_NOT_SQUARE = 2,
    DRIVEMATH_NOT_VECTOR = 3,       /* also too few coefficients or samples */
    DRIVEMATH_SIZE = 4,             /* empty matrix, or sizes that do not fit */
    DRIVEMATH_SINGULAR = 5,
    DRIVEMATH_TOO_FEW_COEFFS = 6,
    DRIVEMATH_TOO_FEW_POINTS = 7,   /* also evaluations of different lengths */
    DRIVEMATH_LENGTH = 8,
    DRIVEMATH_COMPLEX = 9,          /* complex where only real is allowed */
    DRIVEMATH_SHAPE_CLASS = 10,
    DRIVEMATH_PARAMETER = 11,       /* a scalar parameter out of its range */
    DRIVEMATH_NO_RESULT = 12,       /* no memory, a division by exactly 0, or a
                                       result that would not be finite */
    DRIVEMATH_FAILED = 13,          /* LAPACK failure, range or structure error */
    DRIVEMATH_AXIS_ORDER = 100,
    DRIVEMATH_AXIS_LOW = 101,
    DRIVEMATH_AXIS_HIGH = 102,
    DRIVEMATH_TOO_MANY = 200
};

/* Core matrix operations. */
DRIVEMATH_API int32_t versiondll(double* out);
DRIVEMATH_API int32_t zeros(FlatMatrix* out, int32_t rows, int32_t cols);
DRIVEMATH_API int32_t eye(FlatMatrix* out, int32_t rows, int32_t cols);
DRIVEMATH_API int32_t copy(FlatMatrix* out, const FlatMatrix* in);
DRIVEMATH_API int32_t transpose(FlatMatrix* out, const FlatMatrix* in);
DRIVEMATH_API int32_t add(FlatMatrix* out, const FlatMatrix* a, const FlatMatrix* b);
DRIVEMATH_API int32_t sub(FlatMatrix* out, const FlatMatrix* a, const FlatMatrix* b);
DRIVEMATH_API int32_t mult(FlatMatrix* out, const FlatMatrix* a, const FlatMatrix* b);
DRIVEMATH_API int32_t divide_tf(const FlatMatrix* in, FlatMatrix* num, FlatMatrix* den);
DRIVEMATH_API int32_t divide_freq(const FlatMatrix* in, FlatMatrix* row0, FlatMatrix* row1,
                                  FlatMatrix* row2);
DRIVEMATH_API int32_t logspace(FlatMatrix* out, double a, double b, int32_t n);

/* Windowed FFT. mode = 10 * window + offset handling (see fft_window.cpp). */
DRIVEMATH_API int32_t fft_win_offset(FlatMatrix* out, const FlatMatrix* x, double offset,
                                     int32_t mode, double dt);
DRIVEMATH_API int32_t fft_win(FlatMatrix* out, const FlatMatrix* x, double mode, double dt);

/* Eigenvalues, roots, inverse. roots() strips the caller's leading zeros in place. */
DRIVEMATH_API int32_t eig(FlatMatrix* out, const FlatMatrix* a);
DRIVEMATH_API int32_t eiglr(FlatMatrix* values, FlatMatrix* left, FlatMatrix* right,
                            const FlatMatrix* a);
DRIVEMATH_API int32_t roots(FlatMatrix* out, FlatMatrix* coefficients);
DRIVEMATH_API int32_t poly(FlatMatrix* out, const FlatMatrix* roots);
DRIVEMATH_API int32_t inv(FlatMatrix* out, const FlatMatrix* a);

/* Polynomials and transfer functions. polyval and rationalval strip the leading
 * zeros of their coefficient rows and rewrite a column vector x as a row, in place. */
DRIVEMATH_API int32_t polyval(FlatMatrix* out, FlatMatrix* coefficients, FlatMatrix* x);
DRIVEMATH_API int32_t rationalval(FlatMatrix* out, FlatMatrix* num, FlatMatrix* den,
                                  FlatMatrix* x);
DRIVEMATH_API int32_t conv(FlatMatrix* out, const FlatMatrix* a, const FlatMatrix* b);
DRIVEMATH_API int32_t dfilter(FlatMatrix* y, const FlatMatrix* b, const FlatMatrix* a,
                              const FlatMatrix* x);
DRIVEMATH_API int32_t tf2ss(FlatMatrix* a, FlatMatrix* b, FlatMatrix* c, FlatMatrix* d,
                            const FlatMatrix* num, const FlatMatrix* den);

/* State space (single input, single output). */
DRIVEMATH_API int32_t ss_c2d(FlatMatrix* ad, FlatMatrix* bd, FlatMatrix* cd, FlatMatrix* dd,
                             const FlatMatrix* a, const FlatMatrix* b, const FlatMatrix* c,
                             const FlatMatrix* d, double t);
DRIVEMATH_API int32_t ss_d2c(FlatMatrix* a, FlatMatrix* b, FlatMatrix* c, FlatMatrix* d,
                             const FlatMatrix* ad, const FlatMatrix* bd, const FlatMatrix* cd,
                             const FlatMatrix* dd, double t);
DRIVEMATH_API int32_t ss_bode(FlatMatrix* out, const FlatMatrix* a, const FlatMatrix* b,
                              const FlatMatrix* c, const FlatMatrix* d, const FlatMatrix* w);
DRIVEMATH_API int32_t ss_dbode(FlatMatrix* out, const FlatMatrix* ad, const FlatMatrix* bd,
                               const FlatMatrix* cd, const FlatMatrix* dd, double t,
                               const FlatMatrix* w);

/* Frequency responses: 3 x K results of gain (dB), phase (degrees), rad/s.
 * bode2 and dbode2 rewrite a column vector w as a row, in place, and strip the
 * leading zeros of num and den in place. */
DRIVEMATH_API int32_t bode(FlatMatrix* out, const FlatMatrix* num, const FlatMatrix* den,
                           double a, double b, int32_t n);
DRIVEMATH_API int32_t bode2(FlatMatrix* out, FlatMatrix* num, FlatMatrix* den, FlatMatrix* w);
DRIVEMATH_API int32_t dbode(FlatMatrix* out, const FlatMatrix* num, const FlatMatrix* den,
                            double a, double b, int32_t n, double t);
DRIVEMATH_API int32_t dbode2(FlatMatrix* out, FlatMatrix* num, FlatMatrix* den, FlatMatrix* w,
                             double t);
DRIVEMATH_API int32_t axis(FlatMatrix* gain_out, FlatMatrix* phase_out, FlatMatrix* freq_out,
                           const FlatMatrix* gain, const FlatMatrix* phase,
                           const FlatMatrix* freq, double lower_hz, double upper_hz,
                           double lowest_hz, double highest_hz);
DRIVEMATH_API int32_t CursorData(const double* data, int32_t first, int32_t last, int32_t bound,
                                 double* maximum, double* minimum, double* rms);
DRIVEMATH_API int32_t FreqRespSerialSynthesis(FlatMatrix* gain_out, FlatMatrix* phase_out,
                                              FlatMatrix* freq_out, const FlatMatrix* g1,
                                              const FlatMatrix* p1, const FlatMatrix* f1,
                                              const FlatMatrix* g2, const FlatMatrix* p2,
                                              const FlatMatrix* f2);
DRIVEMATH_API int32_t FreqRespFBSynthesis(FlatMatrix* gain_out, FlatMatrix* phase_out,
                                          FlatMatrix* freq_out, const FlatMatrix* g1,
                                          const FlatMatrix* p1, const FlatMatrix* f1,
                                          const FlatMatrix* g2, const FlatMatrix* p2,
                                          const FlatMatrix* f2, int32_t sign);

#endif
