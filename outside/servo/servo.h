/* outside/servo/servo.h
 *
 * libservo: the matrix and analysis functions the signal-processing object
 * of MatWrap looks up by name. C interface on flat matrices: element 0 the
 * row count, element 1 the column count, then the values row by row (see
 * drivemath/drivemath.h). Each function returns 0 or a status and writes its
 * result into the caller's array only on success; "writes" below says how
 * many doubles, header included, the caller must provide.
 *
 * These functions are DriveMath's, served from libDriveMath.so beside the
 * program with the same arguments and results: logspace, zeros, copy,
 * transpose, add, sub, mult, inv, bode, dbode, arx. eig and roots
 * are DriveMath's too, with the result header written as (2, n): row 0 the
 * real parts, row 1 the imaginary parts, as a real matrix.
 *
 * The others:
 *  fft (out, x, t)        DriveMath's fft_win with a rectangular window: 5 x L,
 *                         L <= cols(x); rows magnitude, 0, rad/s, real, imaginary.
 *                         Writes at most 5 * cols(x) + 2.
 *  ifft (out, x)          inverse of the unscaled transform: x is 1 x n (real)
 *                         or 2 x n (real; imaginary); out 2 x n. Writes 2n + 2.
 *  ztos (out, z, t)       z is 2 x n (real; imaginary) points of the z plane,
 *                         out the 2 x n points s = ln(z) / t. Writes 2n + 2.
 *  correl (out, a, b)     1 x 1 correlation coefficient of the values of a and b
 *                         (equal counts, at least 2). Writes 3.
 *  mulr (out, a, b)       element-wise product of two matrices of one shape.
 *  Msign (out, a)         element-wise sign: -1, 0 or 1.
 *  Mdiff (out, a, k)      k-th difference along each row: rows x (cols - k),
 *                         1 <= k < cols.
 *  getRow (out, a, i, j)      rows i .. j of a (from 0, inclusive).
 *  getColumn (out, a, i, j)   columns i .. j of a.
 *  apndRow (out, a, b, i, j)     a with rows i .. j of b below it (equal columns).
 *  apndColumn (out, a, b, i, j)  a with columns i .. j of b to its right (equal rows).
 *  zfz, pzcl, jcff        not provided here: SERVO_NOT_PROVIDED.
 * The selections and element-wise results write at most rows * cols + 2 of
 * their (combined) inputs.
 */
#ifndef OUTSIDE_SERVO_SERVO_H
#define OUTSIDE_SERVO_SERVO_H

#include <stdint.h>

#ifdef __cplusplus
#define SERVO_API extern "C" __attribute__((visibility("default")))
#else
#define SERVO_API __attribute__((visibility("default")))
#endif

enum {
    SERVO_OK = 0,
    SERVO_SIZE = 4,            /* empty input, or shapes that do not fit */
    SERVO_SHAPE = 10,
    SERVO_PARAMETER = 11,      /* a scalar argument out of its range */
    SERVO_NO_RESULT = 12,      /* no memory, or a result that is not finite */
    SERVO_NO_DRIVEMATH = 97,   /* libDriveMath.so could not be loaded */
    SERVO_NOT_PROVIDED = 99
};

SERVO_API int32_t arx(double* out, const double* y, const double* u, int32_t na, int32_t nb);
SERVO_API int32_t roots(double* out, double* coefficients);
SERVO_API int32_t dbode(double* out, const double* num, const double* den, double a, double b,
                        int32_t n, double t);
SERVO_API int32_t bode(double* out, const double* num, const double* den, double a, double b,
                       int32_t n);
SERVO_API int32_t logspace(double* out, double a, double b, int32_t n);
SERVO_API int32_t eig(double* out, const double* a);
SERVO_API int32_t inv(double* out, const double* a);
SERVO_API int32_t transpose(double* out, const double* a);
SERVO_API int32_t add(double* out, const double* a, const double* b);
SERVO_API int32_t sub(double* out, const double* a, const double* b);
SERVO_API int32_t mult(double* out, const double* a, const double* b);
SERVO_API int32_t zeros(double* out, int32_t rows, int32_t cols);
SERVO_API int32_t ztos(double* out, const double* z, double t);
SERVO_API int32_t zfz(double* out, const double* a, double d, int32_t k);
SERVO_API int32_t pzcl(double* out, double* out2, const double* a, const double* b, double d);
SERVO_API int32_t fft(double* out, const double* x, double t);
SERVO_API int32_t ifft(double* out, const double* x);
SERVO_API int32_t correl(double* out, const double* a, const double* b);
SERVO_API int32_t jcff(double* out, const double* a, const double* b);
SERVO_API int32_t copy(double* out, const double* a);
SERVO_API int32_t apndRow(double* out, const double* a, const double* b, int32_t i, int32_t j);
SERVO_API int32_t apndColumn(double* out, const double* a, const double* b, int32_t i, int32_t j);
SERVO_API int32_t getRow(double* out, const double* a, int32_t i, int32_t j);
SERVO_API int32_t getColumn(double* out, const double* a, int32_t i, int32_t j);
SERVO_API int32_t mulr(double* out, const double* a, const double* b);
SERVO_API int32_t Msign(double* out, const double* a);
SERVO_API int32_t Mdiff(double* out, const double* a, int32_t k);

#endif
