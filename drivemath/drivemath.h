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

/* ARX identification: out = 2 x (g + 1), numerator over denominator,
 * g = max(na, nb - 1). */
DRIVEMATH_API int32_t arx(FlatMatrix* out, const FlatMatrix* y, const FlatMatrix* u, int32_t na,
                          int32_t nb);

/* Loop models, stability margins and discrete amplifier filters. */
DRIVEMATH_API int32_t margin2(FlatMatrix* gain_margin, FlatMatrix* phase_margin,
                              const FlatMatrix* gain, const FlatMatrix* phase,
                              const FlatMatrix* frequency);
DRIVEMATH_API int32_t voloop(FlatMatrix* gain, FlatMatrix* phase, FlatMatrix* frequency,
                             const FlatMatrix* g, const FlatMatrix* p, const FlatMatrix* f,
                             double k1, double ti, double k2, double t);
DRIVEMATH_API int32_t vcloop(FlatMatrix* gain, FlatMatrix* phase, FlatMatrix* frequency,
                             const FlatMatrix* g, const FlatMatrix* p, const FlatMatrix* f,
                             double k1, double ti, double k2, double t);
DRIVEMATH_API int32_t filNH(FlatMatrix* num, FlatMatrix* den, double fc, int32_t width,
                            int32_t depth, double t);
DRIVEMATH_API int32_t filLPF(FlatMatrix* num, FlatMatrix* den, double fc, double b, double c,
                             double t, int32_t mode);

/* Automatic tuning: loop gains of a tuning level and the gain-map cost. */
DRIVEMATH_API int32_t atu_gain(FlatMatrix* out, double level, double b, double c);
DRIVEMATH_API int32_t atu_gain_amp(FlatMatrix* out, double level, double ratio);
DRIVEMATH_API int32_t gain_search(FlatMatrix* sum_out, FlatMatrix* smoothed_out,
                                  const FlatMatrix* s1, const FlatMatrix* s2,
                                  const FlatMatrix* s3, const FlatMatrix* s4,
                                  const FlatMatrix* mask, const FlatMatrix* weights,
                                  double limit);

/* The main resonance pair of a gain curve within a band (Hz); results in rad/s. */
DRIVEMATH_API int32_t ReAnalyzData(double* resonance, double* anti_resonance,
                                   const FlatMatrix* gain, const FlatMatrix* frequency,
                                   double lower_hz, double upper_hz);

/* Frequency responses from records at several sampling rates. Results are
 * 3 x n: gain (dB), phase (degrees), frequency (rad/s). Positions are flat
 * indices (element index + 2). */
DRIVEMATH_API int32_t QzMx_FR(FlatMatrix* gain, FlatMatrix* phase, const FlatMatrix* grid,
                              const FlatMatrix* input, const FlatMatrix* output,
                              const int32_t* orders, int32_t* upper, int32_t n, double t,
                              int32_t type);
DRIVEMATH_API int32_t QzMx_FR_iloop(FlatMatrix* gain, FlatMatrix* phase, const FlatMatrix* grid,
                                    const FlatMatrix* input, const FlatMatrix* output,
                                    const int32_t* orders, int32_t* upper, int32_t n, double t,
                                    int32_t type);
DRIVEMATH_API int32_t QzMx_FRS(FlatMatrix* result, double* resonance, double* anti_resonance,
                               const FlatMatrix* x1, const FlatMatrix* x2, const FlatMatrix* x3,
                               const FlatMatrix* y1, const FlatMatrix* y2, const FlatMatrix* y3,
                               int32_t d);
DRIVEMATH_API int32_t QzMx_FRS_iloop(FlatMatrix* result, double* crossover_frequency,
                                     double* phase_plus_180, const FlatMatrix* x1,
                                     const FlatMatrix* x2, const FlatMatrix* x3,
                                     const FlatMatrix* y1, const FlatMatrix* y2,
                                     const FlatMatrix* y3, double t, int32_t mode, int32_t g);
DRIVEMATH_API int32_t Wq4_Qvl_FRS_iloop(FlatMatrix* result, double* crossover_frequency,
                                        double* phase_plus_180, const FlatMatrix* x1,
                                        const FlatMatrix* x2, const FlatMatrix* x3,
                                        const FlatMatrix* y1, const FlatMatrix* y2,
                                        const FlatMatrix* y3, double t, int32_t mode,
                                        int32_t count);
/* The current loop's response from records at T, 2T and 4T. */
DRIVEMATH_API int32_t Kx7_IloopAnalyzer(FlatMatrix* result, double* crossover_frequency,
                                        double* phase_plus_180, const FlatMatrix* x1,
                                        const FlatMatrix* x2, const FlatMatrix* x3,
                                        const FlatMatrix* y1, const FlatMatrix* y2,
                                        const FlatMatrix* y3, double t, int32_t mode,
                                        int32_t f);

/* Second-order filter design. */
DRIVEMATH_API int32_t filt_param(double r, double wc, double* record);
DRIVEMATH_API int32_t RaduOptParam1(double a, double b, double c, double* first, double* second);
DRIVEMATH_API int32_t RaduOptParam(const double* gain, const double* phase,
                                   const double* frequency, int32_t count, double wa, double kv,
                                   double tc, double kp, double slope, double* factor,
                                   double* filter_frequency, double wf);

/* Time-domain simulation of a servo axis running a speed profile; the output
 * arrays are plain (no header) with room for the thinned sample count + 1. */
DRIVEMATH_API int32_t rmfc1_kx7(double* o1, double* o2, double* o3, const FlatMatrix* profile,
                                double* o5, double* o6, double* o7, double* o8, double* o9,
                                double* o10, double* o11, double p, const double* motor,
                                const double* mechanism, const double* gains,
                                const double* filter, double e, double pulses,
                                double* time_record);
DRIVEMATH_API int32_t rmfc2_kx7(double* o1, double* o2, double* o3, const FlatMatrix* profile,
                                double* o5, double* o6, double* o7, double* o8, double* o9,
                                double* o10, double* o11, double p, const double* motor,
                                const double* inertia, const double* gains,
                                const double* filter, double e, const FlatMatrix* a,
                                const FlatMatrix* b, const FlatMatrix* c, const FlatMatrix* d,
                                double pulses, double* time_record);

/* A discrete state-space model of an axis from its response (rows of length n)
 * and one 1 x 1024 record pair; scale and gain limit beside it. */
DRIVEMATH_API int32_t QzMx_F2DSS(FlatMatrix* a, FlatMatrix* b, FlatMatrix* c, FlatMatrix* d,
                                 double* scale, double* gain_limit, const FlatMatrix* u,
                                 const FlatMatrix* y, double t, const FlatMatrix* gain,
                                 const FlatMatrix* phase, const FlatMatrix* frequency,
                                 int32_t n);

#endif
