// drivemath/fft.cpp
#include "drivemath/fft.h"
#include "drivemath/last_result.h"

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
// Sequences of this many values (64 KiB) are transformed within the cache.
constexpr std::size_t kBlockValues = 4096;
// Tables kept between calls, most recently used first.
constexpr std::size_t kCacheBytes = std::size_t(96) << 20;

// One level of the decimation in time: `radix` transforms of length m are
// combined into one of length radix * m. Its twiddles, exp(-2 pi j q k /
// (radix m)) for k < m and q = 1 .. radix - 1, lie in the order the
// butterflies read them (k outer, q inner), so every level walks its table
// once from start to end.
struct Stage {
    std::size_t radix = 0;
    std::size_t m = 0;
    std::size_t twiddle = 0;  // offset of the level's table
    std::size_t roots = 0;    // radices above 5: offset of exp(-2 pi j k / radix), k < radix
};

struct Plan {
    std::size_t n = 0;
    std::vector<Stage> stages;  // outermost level first
    // The first level whose sequences fit a block of kBlockValues; the levels
    // above it run on a transposed input (0: none).
    std::size_t inner_level = 0;
    std::vector<cplx> twiddles;
    std::vector<cplx> roots;    // the roots of unity of the radices above 5
    // Chirp-z form: convolution of length m through a power-of-two plan.
    std::shared_ptr<const Plan> inner;
    std::vector<cplx> chirp;   // exp(-pi j k^2 / n)
    std::vector<cplx> kernel;  // transform of the conjugate chirp, divided by m

    std::size_t bytes() const {
        return sizeof(cplx) * (twiddles.size() + roots.size() + chirp.size() + kernel.size()) +
               (inner ? inner->bytes() : 0);
    }
};

std::shared_ptr<const Plan> plan_for(std::size_t n);
void run(const Plan& plan, const cplx* in, cplx* out);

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

// exp(-2 pi j k / n), from the angle reduced to the first octant so that
// every entry is as exact as the sine and cosine of a small angle.
cplx unit_root(std::size_t k, std::size_t n) {
    k %= n;
    // Quarter turns by exact index arithmetic when n allows.
    if (n % 4 == 0) {
        const std::size_t quarter = n / 4;
        const std::size_t turns = k / quarter;
        const std::size_t rest = k % quarter;
        const double angle = -2.0 * std::numbers::pi * double(rest) / double(n);
        const cplx base{std::cos(angle), std::sin(angle)};
        switch (turns) {
        case 0: return base;
        case 1: return {base.imag(), -base.real()};
        case 2: return -base;
        default: return {-base.imag(), base.real()};
        }
    }
    const double angle = -2.0 * std::numbers::pi * double(k) / double(n);
    return {std::cos(angle), std::sin(angle)};
}

// Thread-local work space of at least n values, kept between calls: large
// transforms would otherwise fault in fresh pages on every call.
cplx* scratch(std::size_t n, int which) {
    thread_local std::vector<cplx> buffers[3];
    std::vector<cplx>& buffer = buffers[which];
    if (buffer.size() < n) {
        buffer.resize(n);
    }
    return buffer.data();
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
        std::vector<cplx> kernel(m, cplx(0.0));
        kernel[0] = std::conj(plan->chirp[0]);
        for (std::size_t k = 1; k < n; ++k) {
            kernel[k] = kernel[m - k] = std::conj(plan->chirp[k]);
        }
        plan->kernel.resize(m);
        run(*plan->inner, kernel.data(), plan->kernel.data());
        for (cplx& v : plan->kernel) {
            v /= double(m);
        }
        return plan;
    }
    std::size_t remaining = n;
    for (std::size_t radix : factors) {
        remaining /= radix;
        Stage stage{radix, remaining, plan->twiddles.size(), plan->roots.size()};
        for (std::size_t k = 0; k < remaining; ++k) {
            for (std::size_t q = 1; q < radix; ++q) {
                plan->twiddles.push_back(unit_root(q * k, radix * remaining));
            }
        }
        if (radix > 5) {
            for (std::size_t k = 0; k < radix; ++k) {
                plan->roots.push_back(unit_root(k, radix));
            }
        }
        plan->stages.push_back(stage);
    }
    while (plan->inner_level < plan->stages.size() &&
           plan->stages[plan->inner_level].radix * plan->stages[plan->inner_level].m >
               kBlockValues) {
        ++plan->inner_level;
    }
    if (plan->inner_level == plan->stages.size()) {
        plan->inner_level = 0;
    }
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

// The butterflies, the transform's hot loops, are also compiled for AVX2
// processors and chosen when the program starts.
// Not under ThreadSanitizer: the chooser runs while the library is loaded,
// before the sanitizer is set up, and its instrumented code would crash it.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define KERNEL_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define KERNEL_CLONES
#endif

// Complex products spelled out: no recovery of infinities is needed for
// unit-root factors, and the compiler schedules the plain arithmetic best.
inline cplx mul(cplx a, cplx b) {
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}
// -j a
inline cplx rot(cplx a) { return {a.imag(), -a.real()}; }

inline void dft2(cplx& a0, cplx& a1) {
    const cplx t = a1;
    a1 = a0 - t;
    a0 += t;
}

inline void dft3(cplx& a0, cplx& a1, cplx& a2) {
    const double sin60 = -std::sqrt(3.0) / 2.0;
    const cplx s3 = a1 + a2;
    const cplx s0 = (a1 - a2) * sin60;
    const cplx mid = a0 - s3 * 0.5;
    a0 += s3;
    a1 = {mid.real() - s0.imag(), mid.imag() + s0.real()};
    a2 = {mid.real() + s0.imag(), mid.imag() - s0.real()};
}

inline void dft4(cplx& a0, cplx& a1, cplx& a2, cplx& a3) {
    const cplx s0 = a0 + a2;
    const cplx s1 = a0 - a2;
    const cplx s2 = a1 + a3;
    const cplx s3 = rot(a1 - a3);
    a0 = s0 + s2;
    a2 = s0 - s2;
    a1 = s1 + s3;
    a3 = s1 - s3;
}

inline void dft5(cplx& a0, cplx& a1, cplx& a2, cplx& a3, cplx& a4) {
    // cos and sin of 2 pi / 5 and 4 pi / 5.
    constexpr double c1 = 0.30901699437494742410;
    constexpr double c2 = -0.80901699437494742410;
    constexpr double s1 = 0.95105651629515357212;
    constexpr double s2 = 0.58778525229247312917;
    const cplx s7 = a1 + a4;
    const cplx s10 = a1 - a4;
    const cplx s8 = a2 + a3;
    const cplx s9 = a2 - a3;
    const cplx s0 = a0;
    a0 = s0 + s7 + s8;
    const cplx p1 = s0 + s7 * c1 + s8 * c2;
    const cplx q1 = rot(s10 * s1 + s9 * s2);
    const cplx p2 = s0 + s7 * c2 + s8 * c1;
    const cplx q2 = rot(s10 * s2 - s9 * s1);
    a1 = p1 + q1;
    a4 = p1 - q1;
    a2 = p2 + q2;
    a3 = p2 - q2;
}

// Any radix r: the direct transform of the r values in a, roots[k] being
// exp(-2 pi j k / r).
void dft_any(cplx* a, std::size_t r, const cplx* roots) {
    cplx work[kLargestRadix];
    for (std::size_t q1 = 0; q1 < r; ++q1) {
        cplx sum = a[0];
        std::size_t index = 0;
        for (std::size_t q = 1; q < r; ++q) {
            index += q1;
            if (index >= r) {
                index -= r;
            }
            sum += mul(a[q], roots[index]);
        }
        work[q1] = sum;
    }
    std::copy(work, work + r, a);
}

// Sub-transforms of length 1: the values are gathered from the input at the
// level's stride and transformed straight into place.
KERNEL_CLONES void leaf(const Plan& p, const Stage& s, cplx* out, const cplx* in,
                        std::size_t stride) {
    switch (s.radix) {
    case 2: {
        cplx a0 = in[0], a1 = in[stride];
        dft2(a0, a1);
        out[0] = a0;
        out[1] = a1;
        return;
    }
    case 3: {
        cplx a0 = in[0], a1 = in[stride], a2 = in[2 * stride];
        dft3(a0, a1, a2);
        out[0] = a0;
        out[1] = a1;
        out[2] = a2;
        return;
    }
    case 4: {
        cplx a0 = in[0], a1 = in[stride], a2 = in[2 * stride], a3 = in[3 * stride];
        dft4(a0, a1, a2, a3);
        out[0] = a0;
        out[1] = a1;
        out[2] = a2;
        out[3] = a3;
        return;
    }
    case 5: {
        cplx a0 = in[0], a1 = in[stride], a2 = in[2 * stride], a3 = in[3 * stride],
             a4 = in[4 * stride];
        dft5(a0, a1, a2, a3, a4);
        out[0] = a0;
        out[1] = a1;
        out[2] = a2;
        out[3] = a3;
        out[4] = a4;
        return;
    }
    default: {
        for (std::size_t q = 0; q < s.radix; ++q) {
            out[q] = in[q * stride];
        }
        dft_any(out, s.radix, p.roots.data() + s.roots);
        return;
    }
    }
}

// Combines the radix consecutive blocks of length m in out.
KERNEL_CLONES void combine(const Plan& p, const Stage& s, cplx* out) {
    const std::size_t m = s.m;
    const cplx* w = p.twiddles.data() + s.twiddle;
    switch (s.radix) {
    case 2:
        for (std::size_t k = 0; k < m; ++k, w += 1) {
            cplx a0 = out[k], a1 = mul(out[k + m], w[0]);
            dft2(a0, a1);
            out[k] = a0;
            out[k + m] = a1;
        }
        return;
    case 3:
        for (std::size_t k = 0; k < m; ++k, w += 2) {
            cplx a0 = out[k], a1 = mul(out[k + m], w[0]), a2 = mul(out[k + 2 * m], w[1]);
            dft3(a0, a1, a2);
            out[k] = a0;
            out[k + m] = a1;
            out[k + 2 * m] = a2;
        }
        return;
    case 4:
        for (std::size_t k = 0; k < m; ++k, w += 3) {
            cplx a0 = out[k], a1 = mul(out[k + m], w[0]), a2 = mul(out[k + 2 * m], w[1]),
                 a3 = mul(out[k + 3 * m], w[2]);
            dft4(a0, a1, a2, a3);
            out[k] = a0;
            out[k + m] = a1;
            out[k + 2 * m] = a2;
            out[k + 3 * m] = a3;
        }
        return;
    case 5:
        for (std::size_t k = 0; k < m; ++k, w += 4) {
            cplx a0 = out[k], a1 = mul(out[k + m], w[0]), a2 = mul(out[k + 2 * m], w[1]),
                 a3 = mul(out[k + 3 * m], w[2]), a4 = mul(out[k + 4 * m], w[3]);
            dft5(a0, a1, a2, a3, a4);
            out[k] = a0;
            out[k + m] = a1;
            out[k + 2 * m] = a2;
            out[k + 3 * m] = a3;
            out[k + 4 * m] = a4;
        }
        return;
    default: {
        const std::size_t r = s.radix;
        cplx a[kLargestRadix];
        for (std::size_t k = 0; k < m; ++k, w += r - 1) {
            a[0] = out[k];
            for (std::size_t q = 1; q < r; ++q) {
                a[q] = mul(out[k + q * m], w[q - 1]);
            }
            dft_any(a, r, p.roots.data() + s.roots);
            for (std::size_t q = 0; q < r; ++q) {
                out[k + q * m] = a[q];
            }
        }
        return;
    }
    }
}

// Decimation in time, depth first: the radix sub-sequences of in (every
// radix-th value from offset q) are transformed into consecutive blocks of
// out, then combined, so that the inner levels work on blocks that stay in
// the cache.
void work(const Plan& p, cplx* out, const cplx* in, std::size_t stride, std::size_t level) {
    const Stage& s = p.stages[level];
    if (s.m == 1) {
        leaf(p, s, out, in, stride);
        return;
    }
    for (std::size_t q = 0; q < s.radix; ++q) {
        work(p, out + q * s.m, in + q * stride, stride * s.radix, level + 1);
    }
    combine(p, s, out);
}

// The outer levels of a long transform. Their gathers at large strides
// would touch a cache line for every value they take, so the input is first
// transposed into the P sub-sequences that level `inner` starts from (every
// P-th value), each contiguous, and the levels from there on work within one
// short block. q is the offset of the current sequence in the input and
// `weight` its stride.
void outer(const Plan& p, cplx* out, const cplx* blocks, std::size_t block, std::size_t level,
           std::size_t inner, std::size_t q, std::size_t weight) {
    if (level == inner) {
        work(p, out, blocks + q * block, 1, level);
        return;
    }
    const Stage& s = p.stages[level];
    for (std::size_t r = 0; r < s.radix; ++r) {
        outer(p, out + r * s.m, blocks, block, level + 1, inner, q + r * weight, weight * s.radix);
    }
    combine(p, s, out);
}

// blocks[q * rows + i] = in[i * columns + q], in tiles that use whole cache lines.
void transpose(const cplx* in, cplx* blocks, std::size_t rows, std::size_t columns) {
    constexpr std::size_t kTile = 16;
    for (std::size_t i0 = 0; i0 < rows; i0 += kTile) {
        const std::size_t i1 = std::min(rows, i0 + kTile);
        for (std::size_t q0 = 0; q0 < columns; q0 += kTile) {
            const std::size_t q1 = std::min(columns, q0 + kTile);
            for (std::size_t q = q0; q < q1; ++q) {
                for (std::size_t i = i0; i < i1; ++i) {
                    blocks[q * rows + i] = in[i * columns + q];
                }
            }
        }
    }
}

// out = transform of in; the two do not overlap.
void run(const Plan& plan, const cplx* in, cplx* out) {
    const std::size_t n = plan.n;
    if (n <= 1) {
        if (n == 1) {
            out[0] = in[0];
        }
        return;
    }
    if (plan.inner) {
        const std::size_t m = plan.inner->n;
        cplx* a = scratch(m, 0);
        cplx* b = scratch(m, 1);
        for (std::size_t k = 0; k < n; ++k) {
            a[k] = mul(in[k], plan.chirp[k]);
        }
        std::fill(a + n, a + m, cplx(0.0));
        run(*plan.inner, a, b);
        for (std::size_t k = 0; k < m; ++k) {
            b[k] = std::conj(mul(b[k], plan.kernel[k]));
        }
        run(*plan.inner, b, a);  // conjugated forward = inverse
        for (std::size_t k = 0; k < n; ++k) {
            out[k] = mul(std::conj(a[k]), plan.chirp[k]);
        }
        return;
    }
    if (plan.inner_level == 0) {
        work(plan, out, in, 1, 0);
        return;
    }
    const Stage& first = plan.stages[plan.inner_level];
    const std::size_t block = first.radix * first.m;
    cplx* blocks = scratch(n, 2);
    transpose(in, blocks, block, n / block);
    outer(plan, out, blocks, block, 0, plan.inner_level, 0, 1);
}

}  // namespace

void forward(std::complex<double>* data, std::size_t n) {
    if (n <= 1) {
        return;
    }
    const auto plan = plan_for(n);
    // The chirp-z form reads its input before it writes; the others need a copy.
    if (plan->inner) {
        run(*plan, data, data);
        return;
    }
    std::vector<cplx> input(data, data + n);
    run(*plan, input.data(), data);
}

std::size_t block_length(std::size_t n) {
    if (n <= 1) {
        return 0;
    }
    const auto plan = plan_for(n);
    if (plan->inner || plan->inner_level == 0) {
        return 0;
    }
    const Stage& first = plan->stages[plan->inner_level];
    return first.radix * first.m;
}

void forward_from_blocks(const std::complex<double>* blocks, std::complex<double>* out,
                         std::size_t n) {
    const auto plan = plan_for(n);
    const std::size_t block = block_length(n);
    outer(*plan, out, blocks, block, 0, plan->inner_level, 0, 1);
}

std::shared_ptr<const std::vector<std::complex<double>>> quarter_turn_roots(std::size_t n) {
    static LastResult<std::size_t, std::vector<cplx>> last;
    return last.Get(n, [&] {
        auto roots = std::make_shared<std::vector<cplx>>(n / 4 + 1);
        for (std::size_t k = 0; k <= n / 4; ++k) {
            (*roots)[k] = unit_root(k, n);
        }
        return roots;
    });
}

void forward(const std::complex<double>* in, std::complex<double>* out, std::size_t n) {
    if (n == 0) {
        return;
    }
    run(*plan_for(n), in, out);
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
