// drivemath/fft.cpp
#include "drivemath/fft.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <numbers>
#include <utility>
#include <vector>

#include "drivemath/drivemath.h"

namespace drivemath::fft {
namespace {

using cplx = std::complex<double>;

// Prime factors up to this size get a radix stage of their own; a length with
// a larger one is transformed through a power of two instead.
constexpr std::size_t kLargestRadix = 61;
// Tables kept between calls, most recently used first.
constexpr std::size_t kCacheBytes = std::size_t(96) << 20;

struct Plan {
    std::size_t n = 0;
    std::vector<std::pair<std::size_t, std::size_t>> stages;  // (radix, remaining length)
    std::vector<cplx> twiddles;                               // exp(-2 pi j k / n)
    // Chirp-z form: convolution of length m through a power-of-two plan.
    std::shared_ptr<const Plan> inner;
    std::vector<cplx> chirp;   // exp(-pi j k^2 / n)
    std::vector<cplx> kernel;  // transform of the conjugate chirp, divided by m

    std::size_t bytes() const {
        return sizeof(cplx) * (twiddles.size() + chirp.size() + kernel.size()) +
               (inner ? inner->bytes() : 0);
    }
};

std::shared_ptr<const Plan> plan_for(std::size_t n);
void run(const Plan& plan, cplx* data);

std::vector<std::size_t> factorise(std::size_t n) {
    std::vector<std::size_t> f;
    while (n % 4 == 0) {
        f.push_back(4);
        n /= 4;
    }
    while (n % 2 == 0) {
        f.push_back(2);
        n /= 2;
    }
    for (std::size_t p = 3; p * p <= n; p += 2) {
        while (n % p == 0) {
            f.push_back(p);
            n /= p;
        }
    }
    if (n > 1) {
        f.push_back(n);
    }
    return f;
}

std::vector<cplx> unit_roots(std::size_t n) {
    std::vector<cplx> w(n);
    for (std::size_t k = 0; k < n; ++k) {
        const double angle = -2.0 * std::numbers::pi * double(k) / double(n);
        w[k] = {std::cos(angle), std::sin(angle)};
    }
    return w;
}

std::shared_ptr<const Plan> make_plan(std::size_t n) {
    auto plan = std::make_shared<Plan>();
    plan->n = n;
    const std::vector<std::size_t> factors = factorise(n);
    if (!factors.empty() && *std::max_element(factors.begin(), factors.end()) > kLargestRadix) {
        std::size_t m = 1;
        while (m < 2 * n - 1) {
            m <<= 1;
        }
        plan->inner = plan_for(m);
        plan->chirp.resize(n);
        const std::uint64_t period = 2 * std::uint64_t(n);
        for (std::size_t k = 0; k < n; ++k) {
            // k^2 reduced modulo 2n keeps the angle small and exact.
            const std::uint64_t q = (std::uint64_t(k) * k) % period;
            const double angle = -std::numbers::pi * double(q) / double(n);
            plan->chirp[k] = {std::cos(angle), std::sin(angle)};
        }
        plan->kernel.assign(m, cplx(0.0));
        plan->kernel[0] = std::conj(plan->chirp[0]);
        for (std::size_t k = 1; k < n; ++k) {
            plan->kernel[k] = plan->kernel[m - k] = std::conj(plan->chirp[k]);
        }
        run(*plan->inner, plan->kernel.data());
        for (cplx& v : plan->kernel) {
            v /= double(m);
        }
        return plan;
    }
    std::size_t remaining = n;
    for (std::size_t radix : factors) {
        remaining /= radix;
        plan->stages.emplace_back(radix, remaining);
    }
    plan->twiddles = unit_roots(n);
    return plan;
}

std::shared_ptr<const Plan> plan_for(std::size_t n) {
    static std::mutex mutex;
    static std::list<std::shared_ptr<const Plan>> cache;
    {
        std::lock_guard lock(mutex);
        for (auto it = cache.begin(); it != cache.end(); ++it) {
            if ((*it)->n == n) {
                cache.splice(cache.begin(), cache, it);
                return cache.front();
            }
        }
    }
    std::shared_ptr<const Plan> plan = make_plan(n);
    std::lock_guard lock(mutex);
    cache.push_front(plan);
    std::size_t bytes = 0;
    for (auto it = cache.begin(); it != cache.end();) {
        bytes += (*it)->bytes();
        if (it != cache.begin() && bytes > kCacheBytes) {
            it = cache.erase(it);
        } else {
            ++it;
        }
    }
    return plan;
}

void butterfly2(const Plan& p, cplx* f, std::size_t stride, std::size_t m) {
    for (std::size_t k = 0; k < m; ++k) {
        const cplx t = f[k + m] * p.twiddles[k * stride];
        f[k + m] = f[k] - t;
        f[k] += t;
    }
}

void butterfly3(const Plan& p, cplx* f, std::size_t stride, std::size_t m) {
    const double sin60 = -std::sqrt(3.0) / 2.0;
    for (std::size_t k = 0; k < m; ++k) {
        const cplx s1 = f[k + m] * p.twiddles[k * stride];
        const cplx s2 = f[k + 2 * m] * p.twiddles[2 * k * stride];
        const cplx s3 = s1 + s2;
        const cplx s0 = (s1 - s2) * sin60;
        const cplx mid = f[k] - s3 * 0.5;
        f[k] += s3;
        f[k + m] = {mid.real() - s0.imag(), mid.imag() + s0.real()};
        f[k + 2 * m] = {mid.real() + s0.imag(), mid.imag() - s0.real()};
    }
}

void butterfly4(const Plan& p, cplx* f, std::size_t stride, std::size_t m) {
    for (std::size_t k = 0; k < m; ++k) {
        const cplx s0 = f[k + m] * p.twiddles[k * stride];
        const cplx s1 = f[k + 2 * m] * p.twiddles[2 * k * stride];
        const cplx s2 = f[k + 3 * m] * p.twiddles[3 * k * stride];
        const cplx s5 = f[k] - s1;
        const cplx s6 = f[k] + s1;
        const cplx s3 = s0 + s2;
        const cplx s4 = s0 - s2;
        f[k] = s6 + s3;
        f[k + 2 * m] = s6 - s3;
        f[k + m] = {s5.real() + s4.imag(), s5.imag() - s4.real()};
        f[k + 3 * m] = {s5.real() - s4.imag(), s5.imag() + s4.real()};
    }
}

void butterfly5(const Plan& p, cplx* f, std::size_t stride, std::size_t m) {
    const cplx ya = p.twiddles[stride * m];
    const cplx yb = p.twiddles[2 * stride * m];
    for (std::size_t u = 0; u < m; ++u) {
        const cplx s0 = f[u];
        const cplx s1 = f[u + m] * p.twiddles[u * stride];
        const cplx s2 = f[u + 2 * m] * p.twiddles[2 * u * stride];
        const cplx s3 = f[u + 3 * m] * p.twiddles[3 * u * stride];
        const cplx s4 = f[u + 4 * m] * p.twiddles[4 * u * stride];
        const cplx s7 = s1 + s4;
        const cplx s10 = s1 - s4;
        const cplx s8 = s2 + s3;
        const cplx s9 = s2 - s3;
        f[u] = s0 + s7 + s8;
        const cplx s5 = s0 + cplx(s7.real() * ya.real() + s8.real() * yb.real(),
                                  s7.imag() * ya.real() + s8.imag() * yb.real());
        const cplx s6(s10.imag() * ya.imag() + s9.imag() * yb.imag(),
                      -s10.real() * ya.imag() - s9.real() * yb.imag());
        f[u + m] = s5 - s6;
        f[u + 4 * m] = s5 + s6;
        const cplx s11 = s0 + cplx(s7.real() * yb.real() + s8.real() * ya.real(),
                                   s7.imag() * yb.real() + s8.imag() * ya.real());
        const cplx s12(-s10.imag() * yb.imag() + s9.imag() * ya.imag(),
                       s10.real() * yb.imag() - s9.real() * ya.imag());
        f[u + 2 * m] = s11 + s12;
        f[u + 3 * m] = s11 - s12;
    }
}

// Any radix: the stage's twiddles and the radix's own transform in one table walk.
void butterfly_any(const Plan& p, cplx* f, std::size_t stride, std::size_t m, std::size_t radix) {
    std::vector<cplx> scratch(radix);
    for (std::size_t u = 0; u < m; ++u) {
        for (std::size_t q = 0; q < radix; ++q) {
            scratch[q] = f[u + q * m];
        }
        for (std::size_t q1 = 0; q1 < radix; ++q1) {
            const std::size_t k = u + q1 * m;
            cplx sum = scratch[0];
            std::size_t index = 0;
            for (std::size_t q = 1; q < radix; ++q) {
                index += stride * k;
                if (index >= p.n) {
                    index %= p.n;
                }
                sum += scratch[q] * p.twiddles[index];
            }
            f[k] = sum;
        }
    }
}

// Decimation in time, one level per stage: the radix sub-sequences are
// transformed into consecutive blocks of out, then combined.
void work(const Plan& p, cplx* out, const cplx* in, std::size_t stride, std::size_t stage) {
    const auto [radix, m] = p.stages[stage];
    if (m == 1) {
        for (std::size_t q = 0; q < radix; ++q) {
            out[q] = in[q * stride];
        }
    } else {
        for (std::size_t q = 0; q < radix; ++q) {
            work(p, out + q * m, in + q * stride, stride * radix, stage + 1);
        }
    }
    switch (radix) {
    case 2: butterfly2(p, out, stride, m); break;
    case 3: butterfly3(p, out, stride, m); break;
    case 4: butterfly4(p, out, stride, m); break;
    case 5: butterfly5(p, out, stride, m); break;
    default: butterfly_any(p, out, stride, m, radix); break;
    }
}

void run(const Plan& plan, cplx* data) {
    const std::size_t n = plan.n;
    if (n <= 1) {
        return;
    }
    if (plan.inner) {
        const std::size_t m = plan.inner->n;
        std::vector<cplx> a(m, cplx(0.0));
        for (std::size_t k = 0; k < n; ++k) {
            a[k] = data[k] * plan.chirp[k];
        }
        run(*plan.inner, a.data());
        for (std::size_t k = 0; k < m; ++k) {
            a[k] = std::conj(a[k] * plan.kernel[k]);
        }
        run(*plan.inner, a.data());  // conjugated forward = inverse
        for (std::size_t k = 0; k < n; ++k) {
            data[k] = std::conj(a[k]) * plan.chirp[k];
        }
        return;
    }
    std::vector<cplx> input(data, data + n);
    work(plan, data, input.data(), 1, 0);
}

}  // namespace

void forward(std::complex<double>* data, std::size_t n) {
    if (n <= 1) {
        return;
    }
    run(*plan_for(n), data);
}

void inverse(std::complex<double>* data, std::size_t n) {
    for (std::size_t k = 0; k < n; ++k) {
        data[k] = std::conj(data[k]);
    }
    forward(data, n);
    for (std::size_t k = 0; k < n; ++k) {
        data[k] = std::conj(data[k]);
    }
}

}  // namespace drivemath::fft

namespace drivemath {

int fft_core(double* re, double* im, int n) {
    if (n == 0) {
        return DRIVEMATH_LENGTH;
    }
    std::size_t length = std::size_t(n > 0 ? std::int64_t(n) : -std::int64_t(n));
    if (n < 0) {
        std::size_t power = 1;
        while (power * 2 <= length) {
            power *= 2;
        }
        length = power;
    }
    std::vector<std::complex<double>> data(length);
    for (std::size_t k = 0; k < length; ++k) {
        data[k] = {re[k], im[k]};
    }
    if (n > 0) {
        fft::forward(data.data(), length);
    } else {
        fft::inverse(data.data(), length);
    }
    const double scale = n > 0 ? 1.0 / double(length) : 1.0;
    for (std::size_t k = 0; k < length; ++k) {
        re[k] = data[k].real() * scale;
        im[k] = data[k].imag() * scale;
    }
    return DRIVEMATH_OK;
}

}  // namespace drivemath
