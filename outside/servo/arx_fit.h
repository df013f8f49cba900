// outside/servo/arx_fit.h
#pragma once
#include <cstdint>

// Least-squares ARX fit, used while DriveMath does not export its own `arx`:
// y(k) + a1 y(k-1) + ... + a_na y(k-na) = b1 u(k) + ... + b_nb u(k-nb+1).
// out: 2 x (g + 1), g = max(na, nb - 1); row 0 (b1 .. b_nb, zeros), row 1
// (1, a1 .. a_na, zeros). Statuses as DriveMath's arx: 4, 8, 200, 5.
namespace servo {

int32_t arx_fit(double* out, const double* y, const double* u, int32_t na, int32_t nb);

}  // namespace servo
