// outside/servo/servo.cpp
// The functions DriveMath computes, served from DriveMath.
#include "outside/servo/servo.h"

#include "outside/servo/drivemath_link.h"
#include "outside/servo/flat.h"

using servo::call_drivemath;

namespace {

using Unary = int32_t(double*, const double*);
using Binary = int32_t(double*, const double*, const double*);
// Forwards the exported functions to DriveMath through call_drivemath, which looks the name up and
// passes the arguments on unchanged. kMissing is the status returned when the lookup finds
// nothing, and out is then not touched. Most results go back as DriveMath wrote them; eig and
// roots get a new header from as_two_rows, and fft has one row cleared.
constexpr int32_t kMissing = SERVO_NO_DRIVEMATH;

// DriveMath gives eigenvalues and roots as a complex n x 1 column: header
// (-n, -1), the n real parts, then the n imaginary parts. The same values
// read as a real 2 x n matrix are (real parts; imaginary parts).
int32_t as_two_rows(double* out, int32_t status) {
    if (status == SERVO_OK) {
        // Only the header changes, the values stay where they are. The eigenvalues 1 + 3i and 1 -
        // 3i arrive as (-2, -1, 1, 1, 3, -3) and leave as (2, 2, 1, 1, 3, -3).
        const double n = out[0] < 0 ? -out[0] : out[0];
        out[0] = 2;
        out[1] = n;
    }
    return status;
}

}  // namespace

SERVO_API int32_t logspace(double* out, double a, double b, int32_t n) {
    // The looked-up address is cast to the signature given here, so the compiler cannot check it
    // against the export: types and order must match DriveMath's own.
    return call_drivemath<int32_t(double*, double, double, int32_t)>(kMissing, "logspace", out, a, b, n);
}

SERVO_API int32_t zeros(double* out, int32_t rows, int32_t cols) {
    return call_drivemath<int32_t(double*, int32_t, int32_t)>(kMissing, "zeros", out, rows, cols);
}

SERVO_API int32_t copy(double* out, const double* a) { return call_drivemath<Unary>(kMissing, "copy", out, a); }

SERVO_API int32_t transpose(double* out, const double* a) {
    return call_drivemath<Unary>(kMissing, "transpose", out, a);
}

SERVO_API int32_t inv(double* out, const double* a) { return call_drivemath<Unary>(kMissing, "inv", out, a); }

SERVO_API int32_t add(double* out, const double* a, const double* b) {
    return call_drivemath<Binary>(kMissing, "add", out, a, b);
}

SERVO_API int32_t sub(double* out, const double* a, const double* b) {
    return call_drivemath<Binary>(kMissing, "sub", out, a, b);
}

SERVO_API int32_t mult(double* out, const double* a, const double* b) {
    return call_drivemath<Binary>(kMissing, "mult", out, a, b);
}

SERVO_API int32_t bode(double* out, const double* num, const double* den, double a, double b, int32_t n) {
    using Fn = int32_t(double*, const double*, const double*, double, double, int32_t);
    return call_drivemath<Fn>(kMissing, "bode", out, num, den, a, b, n);
}

SERVO_API int32_t dbode(double* out, const double* num, const double* den, double a, double b, int32_t n,
                        double t) {
    using Fn = int32_t(double*, const double*, const double*, double, double, int32_t, double);
    return call_drivemath<Fn>(kMissing, "dbode", out, num, den, a, b, n, t);
}

SERVO_API int32_t eig(double* out, const double* a) {
    return as_two_rows(out, call_drivemath<Unary>(kMissing, "eig", out, a));
}

SERVO_API int32_t roots(double* out, double* coefficients) {
    // The signature is spelled out because coefficients is not const here, unlike the input of
    // Unary.
    return as_two_rows(out, call_drivemath<int32_t(double*, double*)>(kMissing, "roots", out, coefficients));
}

SERVO_API int32_t arx(double* out, const double* y, const double* u, int32_t na, int32_t nb) {
    using Fn = int32_t(double*, const double*, const double*, int32_t, int32_t);
    return call_drivemath<Fn>(kMissing, "arx", out, y, u, na, nb);
}

SERVO_API int32_t fft(double* out, const double* x, double t) {
    // Rectangular window; row 1 is left to the caller by DriveMath, so clear it.
    using Fn = int32_t(double*, const double*, double, double);
    // The window argument 0.0 goes before t, and the export's name differs from ours.
    const int32_t status = call_drivemath<Fn>(kMissing, "fft_win", out, x, 0.0, t);
    if (status == SERVO_OK) {
        // The length is taken from the result, as it may be smaller than the column count of x.
        const auto n = static_cast<std::int64_t>(out[1]);
        // Skips the header and row 0: with n = 4, row 1 is out[6] to out[9].
        for (std::int64_t k = 0; k < n; ++k) out[2 + n + k] = 0.0;
    }
    return status;
}
