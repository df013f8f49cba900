// matwrap/mat_wrap.cpp
// Binding of the servo library and DriveMath, and the forwarders that hand
// matrices to them in the flat form: (rows, cols, values row by row).
#include "matwrap/mat_wrap.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <new>

#include "platform/paths.h"

namespace matwrap::detail {
namespace {

// Runs matrix operations through functions exported by two shared libraries. A forwarder sizes an
// output buffer from its arguments, looks the export up by name and hands both to forward, which
// makes the call on flattened copies of the inputs and turns a zero-status result back into a
// matrix. Init binds an object to the libraries through a process-wide table guarded by a mutex,
// so objects share the loaded modules. A failed operation gives a non-zero status and an empty
// output. Average is computed here and needs neither library.
constexpr const char* kServoFile = "libservo.so";
constexpr const char* kDriveMathFile = "libDriveMath.so";

// The names servo must export, in the order they are checked.
constexpr const char* kServoNames[] = {
    "arx",  "roots", "dbode",  "bode",    "logspace", "eig",      "inv",       "transpose", "add",
    "sub",  "mult",  "zeros",  "ztos",    "zfz",      "pzcl",     "fft",       "ifft",      "correl",
    "jcff", "copy",  "apndRow", "apndColumn", "getRow", "getColumn", "mulr",   "Msign",     "Mdiff"};
constexpr const char* kDriveMathName = "fft_win_offset";

// The libraries stay loaded for the life of the process once one object has
// bound them: a computation makes objects by the dozen, and every fresh load
// of servo brings up LAPACK and its BLAS again, threads and all. One reference
// per library path is kept here; objects and their copies only point at it.
// A library that lacks a required name is never kept.
std::mutex g_keptMutex;
// Use only with g_keptMutex held. Entries are never removed, so a handle taken from the table
// stays valid after the lock is released.
std::map<std::filesystem::path, HMODULE>& kept() {
    static std::map<std::filesystem::path, HMODULE> table;
    return table;
}

// The systems the libraries solve are small, and DriveMath has its BLAS work
// on the calling thread; a threaded OpenBLAS would still start a pool of
// idle threads when it is loaded, unless told before that it has one thread.
// A setting the user made stays.
constexpr const char* kBlasThreads = "OPENBLAS_NUM_THREADS";

// Returns the module already kept for this path, or runs load and keeps what it returns. The lock
// is held during load, so threads asking together load the file once; load must not call back into
// keep_loaded, because the mutex is not recursive. A null result is not recorded, so the next call
// tries again.
template <typename Load>
HMODULE keep_loaded(const char* file, Load load) {
    const std::filesystem::path folder = platform::fs::program_dir();
    if (folder.empty()) return nullptr;
    const std::filesystem::path path = folder / file;
    const std::lock_guard<std::mutex> lock(g_keptMutex);
    if (const auto it = kept().find(path); it != kept().end()) return it->second;
    ::setenv(kBlasThreads, "1", 0);
    HMODULE module = load(path);
    if (module != nullptr) kept().emplace(path, module);
    return module;
}

// A zeroed flat buffer of n doubles; large ones come as fresh zero pages.
class Buffer {
public:
    // Holds at least the two header values, so a count of 0 or less still gives a readable header.
    // The zero fill matters: if a callee writes nothing, the header reads as 0 x 0 rather than as
    // garbage.
    explicit Buffer(std::int64_t n) {
        if (n < 2) n = 2;
        // Keeps the byte count from wrapping; n is at least 2 here, so the unsigned cast preserves
        // its value.
        if (static_cast<std::uint64_t>(n) > SIZE_MAX / sizeof(double)) throw std::bad_alloc();
        m_size = static_cast<std::size_t>(n);
        m_data = static_cast<double*>(std::calloc(m_size, sizeof(double)));
        if (m_data == nullptr) throw std::bad_alloc();
    }
    ~Buffer() { std::free(m_data); }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    double* data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    double* m_data = nullptr;
    std::size_t m_size = 0;
};

// Widens before multiplying: 50000 x 50000 is 2,500,000,000, more than a 32-bit int holds.
// Negative dimensions count as 0.
std::int64_t count_of(const CMatrix& m) {
    return static_cast<std::int64_t>(std::max(m.Row(), 0)) * std::max(m.Col(), 0);
}

// Where long has 64 bits, 3,000,000,000 becomes 2,147,483,647 instead of wrapping to a negative
// index.
int32_t to_int32(long v) {
    return static_cast<int32_t>(std::clamp<long>(v, std::numeric_limits<int32_t>::min(),
                                                 std::numeric_limits<int32_t>::max()));
}

// The range is tested before the cast, because converting NaN or an out-of-range double to int is
// undefined. A fraction is cut off, so 2.7 counts as 2.
bool header_count(double value, int& count) {
    if (!std::isfinite(value) || value < 0.0 || value > std::numeric_limits<int>::max()) return false;
    count = static_cast<int>(value);
    return true;
}

// How a flat result becomes a matrix: `rows` rows (kHeaderRows: as many as
// the header says) of the header's column count, the first `runs` of them
// (kHeaderRows: all) filled from consecutive runs of that many values.
constexpr int kHeaderRows = -1;
// With {1, 1}, a header of 5 x 3 still gives a 1 x 3 matrix. With {kHeaderRows, 4}, a header of 6
// x 3 gives six rows, of which the first four are filled from the buffer.
struct Shape {
    int rows = kHeaderRows;
    int runs = kHeaderRows;
};

// A header that does not fit the buffer the callee was given is refused, so
// nothing is ever read beyond what was written.
int take_result(CMatrix* out, const Buffer& buffer, Shape shape) {
    const double* flat = buffer.data();
    int headerRows = 0, cols = 0;
    if (!header_count(flat[0], headerRows) || !header_count(flat[1], cols)) {
        return CMatWrap::kStatusBadInput;
    }
    const int rows = shape.rows == kHeaderRows ? headerRows : shape.rows;
    // Never fills more rows than the matrix gets: {kHeaderRows, 4} with a header of 2 x 10 copies
    // two runs, 20 values.
    const int runs = std::min(shape.runs == kHeaderRows ? rows : shape.runs, rows);
    // The 2 taken off is the header, and Buffer holds at least that much, so the subtraction
    // cannot wrap. Both factors fit in 31 bits, so neither can their 64-bit product. The test
    // comes before ReNew, so a refused header causes no allocation.
    if (static_cast<std::uint64_t>(runs) * static_cast<std::uint64_t>(cols) > buffer.size() - 2) {
        return CMatWrap::kStatusBadInput;
    }
    if (out->ReNew(rows, cols) == 0) return CMatWrap::kStatusBadInput;
    for (int i = 0; i < runs && cols > 0; ++i) {
        double* row = out->ValPtr(i);
        if (row == nullptr) return CMatWrap::kStatusBadInput;
        // Skips the header and the earlier runs: with 3 columns, row 1 starts at flat[2 + 1 * 3],
        // which is flat[5].
        std::copy_n(flat + 2 + static_cast<std::size_t>(i) * cols, cols, row);
    }
    return 0;
}

// The cast is unchecked, so Signature must match the export's real parameters and return type; a
// mismatch is undefined behaviour at the call.
template <class Signature>
Signature* as(FARPROC address) {
    return reinterpret_cast<Signature*>(address);
}

using Unary = int32_t(double*, const double*);
using Binary = int32_t(double*, const double*, const double*);

}  // namespace

struct Access {
    static void flatten(double* out, const CMatrix& m) { CMatWrap::DownDimension(out, m); }
};

namespace {

// One input in a flat buffer of its own.
class Flat {
public:
    // Two more doubles than the matrix has values, for the header: a 2 x 3 matrix takes 8. The
    // copy leaves the source matrix out of the callee's reach.
    explicit Flat(const CMatrix& m) : m_buffer(count_of(m) + 2) { Access::flatten(m_buffer.data(), m); }
    double* data() const { return m_buffer.data(); }

private:
    Buffer m_buffer;
};

// The common road of a forwarder: a zeroed output of `values` doubles (the
// header included), the call, then the result copied out. Any failure
// leaves out empty.
int forward(CMatrix* out, FARPROC function, std::int64_t values, Shape shape,
            const std::function<int32_t(FARPROC, double*)>& call) {
    // Stays as it is when the lookup gave null, so a missing binding can be told from bad input.
    int status = CMatWrap::kStatusUnbound;
    if (function != nullptr) {
        try {
            const Buffer result(values);
            // The forwarders flatten their inputs inside call, which puts a failed allocation
            // there under the handlers below. As out is written only afterwards, it may be the
            // same object as an input; on failure that input is emptied too.
            status = call(function, result.data());
            // A non-zero status from the callee goes back to the caller unchanged, and its buffer
            // is not read.
            if (status == 0) status = take_result(out, result, shape);
        } catch (const std::bad_alloc&) {
            status = CMatWrap::kStatusBadInput;
        } catch (...) {
            status = CMatWrap::kStatusBadInput;
        }
    }
    // A failed forwarded call empties out rather than leaving what it held:
    // callers take an empty result (an inverse above all) as the failure.
    if (status != 0) out->DataFree();
    return status;
}

// For inputs rejected before the lookup, so an empty matrix gives kStatusBadInput even on an
// object with no libraries bound.
int refuse(CMatrix* out) {
    out->DataFree();
    return CMatWrap::kStatusBadInput;
}

}  // namespace
}  // namespace matwrap::detail

using namespace matwrap::detail;

// --- life cycle ----------------------------------------------------------------

CMatWrap::CMatWrap() : m_hServo(nullptr), m_hDriveMath(nullptr) { Init(); }

// Copying the handles is enough, because an object owns no library reference: End clears pointers
// and the table keeps the modules loaded.
CMatWrap::CMatWrap(const CMatWrap& other) = default;

CMatWrap& CMatWrap::operator=(const CMatWrap& other) = default;

CMatWrap::~CMatWrap() { End(); }

// Binds both libraries or neither. The handles are stored only after both loads succeed, so if
// DriveMath fails the object stays unbound although servo may already be in the table. End runs
// first, so a failed repeat call also leaves the object unbound. Gives 1 on success and 0 on
// failure.
int CMatWrap::Init() {
    End();
    HMODULE servo = LoadServoDll();
    if (servo == nullptr) return 0;
    HMODULE driveMath = LoadDriveMathDll();
    if (driveMath == nullptr) return 0;
    m_hServo = servo;
    m_hDriveMath = driveMath;
    return 1;
}

// Unloads nothing, because other objects may be using the same modules.
void CMatWrap::End() {
    m_hServo = nullptr;
    m_hDriveMath = nullptr;
}

HMODULE CMatWrap::LoadServoDll() const {
    return keep_loaded(kServoFile, [](const std::filesystem::path& path) -> HMODULE {
        HMODULE module = static_cast<HMODULE>(platform::dl::open(path));
        if (module == nullptr) return nullptr;
        for (const char* name : kServoNames) {
            // Checking each required name now means one gap rejects the whole library, rather than
            // surfacing later in a single operation. The module is closed before returning null,
            // as keep_loaded will hold no reference to it.
            if (GetProcAddress(module, name) == nullptr) {
                FreeLibrary(module);
                return nullptr;
            }
        }
        return module;
    });
}

HMODULE CMatWrap::LoadDriveMathDll() const {
    return keep_loaded(kDriveMathFile, [](const std::filesystem::path& path) -> HMODULE {
        HMODULE module = static_cast<HMODULE>(platform::dl::open(path));
        if (module == nullptr) return nullptr;
        // The same rule as for servo, with a single required name.
        if (GetProcAddress(module, kDriveMathName) == nullptr) {
            FreeLibrary(module);
            return nullptr;
        }
        return module;
    });
}

// Null for an unbound object or an unknown name; forward turns either into kStatusUnbound.
FARPROC CMatWrap::GetProcAddressInServoDll(const char* name) const {
    return m_hServo != nullptr ? GetProcAddress(m_hServo, name) : nullptr;
}

FARPROC CMatWrap::GetProcAddressInDriveMathDll(const char* name) const {
    return m_hDriveMath != nullptr ? GetProcAddress(m_hDriveMath, name) : nullptr;
}

// Gives 1 when both dimensions are above zero. The forwarders that take matrices test this before
// calling out.
int CMatWrap::DataCheck(const CMatrix& m) { return (m.Row() > 0 && m.Col() > 0) ? 1 : 0; }

int CMatWrap::DataCheck(const CMatrix& a, const CMatrix& b) const {
    return (DataCheck(a) != 0 && DataCheck(b) != 0) ? 1 : 0;
}

// The caller must provide room for rows * cols + 2 doubles. The 2 x 2 matrix with rows 1 2 and 3 4
// becomes 2, 2, 1, 2, 3, 4.
void CMatWrap::DownDimension(double* out, const CMatrix& m) {
    out[0] = m.Row();
    out[1] = m.Col();
    double* value = out + 2;
    for (int i = 0; i < m.Row(); ++i) {
        const CMatRowVectorConst row = m[i];
        for (int j = 0; j < m.Col(); ++j) *value++ = row[j];
    }
}

void CMatWrap::SetDPoint(tagDPOINT* point, const double& x, const double& y) {
    point->x = x;
    point->y = y;
}

// --- forwarders --------------------------------------------------------------------

namespace matwrap::detail {
namespace {

constexpr Shape kFromHeader{};

// Its 64-bit parameters widen int arguments, so sums and products built on the result, such as 3 *
// larger(n, 0) + 2, are computed in 64 bits.
std::int64_t larger(std::int64_t a, std::int64_t b) { return a > b ? a : b; }

}  // namespace
}  // namespace matwrap::detail

// One row is taken whatever row count the header gives. A negative n sizes the buffer for the
// header alone and is still passed to the export.
int CMatWrap::Logspace(CMatrix* out, const double& a, const double& b, int n) const {
    using Fn = int32_t(double*, double, double, int32_t);
    return forward(out, GetProcAddressInServoDll("logspace"), larger(n, 0) + 2, {1, 1},
                   [&](FARPROC f, double* o) { return as<Fn>(f)(o, a, b, n); });
}

// Room is doubled for either sign: 2 x 3 and -2 x -3 both get 12 values and the header, 14
// doubles. The header that comes back must hold non-negative counts, or take_result refuses it.
int CMatWrap::Zeros(CMatrix* out, int rows, int cols) const {
    using Fn = int32_t(double*, int32_t, int32_t);
    // Negative counts ask for a complex matrix, which has room for both parts.
    const std::int64_t values = 2 * std::abs(static_cast<std::int64_t>(rows)) * std::abs(static_cast<std::int64_t>(cols));
    return forward(out, GetProcAddressInServoDll("zeros"), values + 2, kFromHeader,
                   [&](FARPROC f, double* o) { return as<Fn>(f)(o, rows, cols); });
}

// With na = 2 and nb = 4 the larger order is max(2, 4 - 1) = 3, so each row has 4 values and the
// buffer 2 * 4 + 2 = 10 doubles. Exactly two rows are taken.
int CMatWrap::Arx(CMatrix* out, const CMatrix& a, const CMatrix& b, int na, int nb) const {
    if (DataCheck(a, b) == 0) return refuse(out);
    using Fn = int32_t(double*, const double*, const double*, int32_t, int32_t);
    // Both rows are as long as the larger order (nb counts from lag 0).
    const std::int64_t length = larger(larger(na, static_cast<std::int64_t>(nb) - 1), 0) + 1;
    return forward(out, GetProcAddressInServoDll("arx"), 2 * length + 2, {2, 2}, [&](FARPROC f, double* o) {
        const Flat fa(a), fb(b);
        return as<Fn>(f)(o, fa.data(), fb.data(), na, nb);
    });
}

// Five values in p give room for 2 * 5 + 2 = 12 doubles, and one row is copied out. The export
// takes its input as a non-const pointer, so it gets a copy and p stays as it was.
int CMatWrap::Roots(CMatrix* out, const CMatrix& p) const {
    if (DataCheck(p) == 0) return refuse(out);
    using Fn = int32_t(double*, double*);
    return forward(out, GetProcAddressInServoDll("roots"), 2 * count_of(p) + 2, {1, 1},
                   [&](FARPROC f, double* o) {
                       const Flat fp(p);
                       return as<Fn>(f)(o, fp.data());
                   });
}

// Two rows with as many columns as the longer side of a: 3 x 3 needs 2 * 3 + 2 = 8 doubles. Taking
// the longer side also covers an input that is not square.
int CMatWrap::Eig(CMatrix* out, const CMatrix& a) const {
    if (DataCheck(a) == 0) return refuse(out);
    return forward(out, GetProcAddressInServoDll("eig"), 2 * larger(a.Row(), a.Col()) + 2, {2, 2},
                   [&](FARPROC f, double* o) {
                       const Flat fa(a);
                       return as<Unary>(f)(o, fa.data());
                   });
}

// Three rows of n values, so n = 100 gives 302 doubles. The header supplies the column count; one
// above n makes take_result refuse the result.
int CMatWrap::Dbode(CMatrix* out, const CMatrix& num, const CMatrix& den, const double& wmin,
                    const double& wmax, int n, const double& t) const {
    if (DataCheck(num, den) == 0) return refuse(out);
    using Fn = int32_t(double*, const double*, const double*, double, double, int32_t, double);
    return forward(out, GetProcAddressInServoDll("dbode"), 3 * larger(n, 0) + 2, {3, 3},
                   [&](FARPROC f, double* o) {
                       const Flat fn(num), fd(den);
                       return as<Fn>(f)(o, fn.data(), fd.data(), wmin, wmax, n, t);
                   });
}

// Sized and read like Dbode, but the export's signature has no final double, so the two function
// types must not be swapped.
int CMatWrap::Bode(CMatrix* out, const CMatrix& num, const CMatrix& den, const double& wmin,
                   const double& wmax, int n) const {
    if (DataCheck(num, den) == 0) return refuse(out);
    using Fn = int32_t(double*, const double*, const double*, double, double, int32_t);
    return forward(out, GetProcAddressInServoDll("bode"), 3 * larger(n, 0) + 2, {3, 3},
                   [&](FARPROC f, double* o) {
                       const Flat fn(num), fd(den);
                       return as<Fn>(f)(o, fn.data(), fd.data(), wmin, wmax, n);
                   });
}

namespace matwrap::detail {
namespace {

// A function of one matrix whose result has at most as many values.
int forward_unary(CMatrix* out, FARPROC function, const CMatrix& a) {
    if (a.Row() <= 0 || a.Col() <= 0) return refuse(out);
    // A header announcing more values than a holds is refused, so an export whose result can grow
    // must not be routed through here.
    return forward(out, function, count_of(a) + 2, kFromHeader, [&](FARPROC f, double* o) {
        const Flat fa(a);
        return as<Unary>(f)(o, fa.data());
    });
}

// values is the largest result the caller expects, without the header, which is added below. Too
// small a figure gives the callee a buffer it can overrun, so it must cover the worst case.
int forward_binary(CMatrix* out, FARPROC function, const CMatrix& a, const CMatrix& b,
                   std::int64_t values) {
    if (a.Row() <= 0 || a.Col() <= 0 || b.Row() <= 0 || b.Col() <= 0) return refuse(out);
    return forward(out, function, values + 2, kFromHeader, [&](FARPROC f, double* o) {
        const Flat fa(a), fb(b);
        return as<Binary>(f)(o, fa.data(), fb.data());
    });
}

}  // namespace
}  // namespace matwrap::detail

int CMatWrap::Inv(CMatrix* out, const CMatrix& a) const {
    return forward_unary(out, GetProcAddressInServoDll("inv"), a);
}

int CMatWrap::Transpose(CMatrix* out, const CMatrix& a) const {
    return forward_unary(out, GetProcAddressInServoDll("transpose"), a);
}

int CMatWrap::Copy(CMatrix* out, const CMatrix& a) const {
    return forward_unary(out, GetProcAddressInServoDll("copy"), a);
}

int CMatWrap::Msign(CMatrix* out, const CMatrix& a) const {
    return forward_unary(out, GetProcAddressInServoDll("Msign"), a);
}

int CMatWrap::Add(CMatrix* out, const CMatrix& a, const CMatrix& b) const {
    // A 1 x 1 operand is spread over the other's shape.
    return forward_binary(out, GetProcAddressInServoDll("add"), a, b, larger(count_of(a), count_of(b)));
}

int CMatWrap::Sub(CMatrix* out, const CMatrix& a, const CMatrix& b) const {
    // Sized by the larger operand as in Add: 1 x 1 with 2 x 3 gives room for 6 values.
    return forward_binary(out, GetProcAddressInServoDll("sub"), a, b, larger(count_of(a), count_of(b)));
}

// The product alone would not do: for 1 x 1 by 3 x 4 it is 1 * 4 = 4, while the scaled matrix has
// 12 values. For 2 x 3 by 3 x 4 the candidates are 8, 6 and 12, so 12 is reserved.
int CMatWrap::Mult(CMatrix* out, const CMatrix& a, const CMatrix& b) const {
    // A 1 x 1 factor scales the whole other matrix.
    const std::int64_t product = static_cast<std::int64_t>(a.Row()) * b.Col();
    return forward_binary(out, GetProcAddressInServoDll("mult"), a, b,
                          larger(product, larger(count_of(a), count_of(b))));
}

// Room for a single value, so take_result refuses a header describing more than one.
int CMatWrap::Correl(CMatrix* out, const CMatrix& a, const CMatrix& b) const {
    return forward_binary(out, GetProcAddressInServoDll("correl"), a, b, 1);
}

int CMatWrap::Jcff(CMatrix* out, const CMatrix& a, const CMatrix& b) const {
    return forward_binary(out, GetProcAddressInServoDll("jcff"), a, b, 0);
}

// The room depends on a alone; however large b is, a result with more values than a is refused.
int CMatWrap::Mulr(CMatrix* out, const CMatrix& a, const CMatrix& b) const {
    return forward_binary(out, GetProcAddressInServoDll("mulr"), a, b, count_of(a));
}

int CMatWrap::Ztos(CMatrix* out, const CMatrix& a, const double& t) const {
    if (DataCheck(a) == 0) return refuse(out);
    using Fn = int32_t(double*, const double*, double);
    return forward(out, GetProcAddressInServoDll("ztos"), count_of(a) + 2, kFromHeader,
                   [&](FARPROC f, double* o) {
                       const Flat fa(a);
                       return as<Fn>(f)(o, fa.data(), t);
                   });
}

// Sized by columns alone: six columns give 4 * 6 + 2 = 26 doubles. At most four rows are filled,
// even if the header names more.
int CMatWrap::Zfz(CMatrix* out, const CMatrix& a, const double& d, int k) const {
    if (DataCheck(a) == 0) return refuse(out);
    using Fn = int32_t(double*, const double*, double, int32_t);
    return forward(out, GetProcAddressInServoDll("zfz"), 4 * static_cast<std::int64_t>(a.Col()) + 2,
                   {kHeaderRows, 4}, [&](FARPROC f, double* o) {
                       const Flat fa(a);
                       return as<Fn>(f)(o, fa.data(), d, k);
                   });
}

// forward handles one output, so the second has its own buffer here, captured by the call and read
// afterwards. Inputs of 3 and 5 values give each buffer 4 * 5 + 2 = 22 doubles. The two results
// stand or fall together: any failure empties both.
int CMatWrap::Pzcl(CMatrix* out, CMatrix* out2, const CMatrix& a, const CMatrix& b, const double& d) const {
    if (DataCheck(a, b) == 0) {
        out2->DataFree();
        return refuse(out);
    }
    using Fn = int32_t(double*, double*, const double*, const double*, double);
    // Each result has a row of every input's values at most, four rows deep.
    const std::int64_t values = 4 * larger(count_of(a), count_of(b)) + 2;
    int status = kStatusUnbound;
    try {
        // Allocated outside forward, so its handlers do not cover a failure here; the enclosing
        // try does.
        const Buffer second(values);
        status = forward(out, GetProcAddressInServoDll("pzcl"), values, {kHeaderRows, 4},
                         [&](FARPROC f, double* o) {
                             const Flat fa(a), fb(b);
                             return as<Fn>(f)(o, second.data(), fa.data(), fb.data(), d);
                         });
        // Read only once out has been filled. If this header is refused, out is already set, which
        // is why the block below clears both.
        if (status == 0) status = take_result(out2, second, {kHeaderRows, 4});
    } catch (const std::bad_alloc&) {
        status = kStatusBadInput;
    }
    if (status != 0) {
        out->DataFree();
        out2->DataFree();
    }
    return status;
}

// Up to five rows, each with room for as many values as x holds: 8 samples give 5 * 8 + 2 = 42
// doubles.
int CMatWrap::Fft_old(CMatrix* out, const CMatrix& x, const double& t) const {
    if (DataCheck(x) == 0) return refuse(out);
    using Fn = int32_t(double*, const double*, double);
    return forward(out, GetProcAddressInServoDll("fft"), 5 * count_of(x) + 2, {kHeaderRows, 5},
                   [&](FARPROC f, double* o) {
                       const Flat fx(x);
                       return as<Fn>(f)(o, fx.data(), t);
                   });
}

// Sized by the columns of x and not by its value count: 8 columns give 2 * 8 + 2 = 18 doubles,
// read as at most two rows.
int CMatWrap::Ifft(CMatrix* out, const CMatrix& x) const {
    if (DataCheck(x) == 0) return refuse(out);
    return forward(out, GetProcAddressInServoDll("ifft"), 2 * static_cast<std::int64_t>(x.Col()) + 2,
                   {kHeaderRows, 2}, [&](FARPROC f, double* o) {
                       const Flat fx(x);
                       return as<Unary>(f)(o, fx.data());
                   });
}

namespace matwrap::detail {
namespace {

using Append = int32_t(double*, const double*, const double*, int32_t, int32_t);
using Select = int32_t(double*, const double*, int32_t, int32_t);

}  // namespace
}  // namespace matwrap::detail

// The rows add up and the wider operand sets the width: 2 x 3 with 1 x 4 reserves (2 + 1) * 4 = 12
// values.
int CMatWrap::ApndRow(CMatrix* out, const CMatrix& a, const CMatrix& b, long i, long j) const {
    if (DataCheck(a, b) == 0) return refuse(out);
    const std::int64_t values = (static_cast<std::int64_t>(a.Row()) + b.Row()) * larger(a.Col(), b.Col());
    return forward(out, GetProcAddressInServoDll("apndRow"), values + 2, kFromHeader, [&](FARPROC f, double* o) {
        const Flat fa(a), fb(b);
        return as<Append>(f)(o, fa.data(), fb.data(), to_int32(i), to_int32(j));
    });
}

// The mirror of ApndRow: 2 x 3 with 3 x 4 reserves 3 * (3 + 4) = 21 values.
int CMatWrap::ApndColumn(CMatrix* out, const CMatrix& a, const CMatrix& b, long i, long j) const {
    if (DataCheck(a, b) == 0) return refuse(out);
    const std::int64_t values = larger(a.Row(), b.Row()) * (static_cast<std::int64_t>(a.Col()) + b.Col());
    return forward(out, GetProcAddressInServoDll("apndColumn"), values + 2, kFromHeader,
                   [&](FARPROC f, double* o) {
                       const Flat fa(a), fb(b);
                       return as<Append>(f)(o, fa.data(), fb.data(), to_int32(i), to_int32(j));
                   });
}

// Reserves as much as the whole of a, enough for any selection that does not repeat rows. i and j
// reach the export unchanged apart from the clamp to 32 bits.
int CMatWrap::GetRow(CMatrix* out, const CMatrix& a, long i, long j) const {
    if (DataCheck(a) == 0) return refuse(out);
    return forward(out, GetProcAddressInServoDll("getRow"), count_of(a) + 2, kFromHeader,
                   [&](FARPROC f, double* o) {
                       const Flat fa(a);
                       return as<Select>(f)(o, fa.data(), to_int32(i), to_int32(j));
                   });
}

int CMatWrap::GetColumn(CMatrix* out, const CMatrix& a, long i, long j) const {
    if (DataCheck(a) == 0) return refuse(out);
    return forward(out, GetProcAddressInServoDll("getColumn"), count_of(a) + 2, kFromHeader,
                   [&](FARPROC f, double* o) {
                       const Flat fa(a);
                       return as<Select>(f)(o, fa.data(), to_int32(i), to_int32(j));
                   });
}

// The result may hold at most as many values as a; k is clamped to 32 bits before the call.
int CMatWrap::Mdiff(CMatrix* out, const CMatrix& a, long k) const {
    if (DataCheck(a) == 0) return refuse(out);
    using Fn = int32_t(double*, const double*, int32_t);
    return forward(out, GetProcAddressInServoDll("Mdiff"), count_of(a) + 2, kFromHeader,
                   [&](FARPROC f, double* o) {
                       const Flat fa(a);
                       return as<Fn>(f)(o, fa.data(), to_int32(k));
                   });
}

// The one forwarder bound to DriveMath instead of servo. Room is for twice the values of x, so 8
// samples give 2 * 8 + 2 = 18 doubles.
int CMatWrap::FftWinOffset(CMatrix* out, const CMatrix& x, const double& offset, int mode,
                           const double& dt) const {
    if (DataCheck(x) == 0) return refuse(out);
    using Fn = int32_t(double*, const double*, double, int32_t, double);
    const int status = forward(out, GetProcAddressInDriveMathDll("fft_win_offset"), 2 * count_of(x) + 2,
                               kFromHeader, [&](FARPROC f, double* o) {
                                   const Flat fx(x);
                                   return as<Fn>(f)(o, fx.data(), offset, mode, dt);
                               });
    // The row count comes from the header, so it is checked here: a successful call with other
    // than two rows becomes kStatusBadInput with an empty out.
    if (status == 0 && out->Row() != 2) return refuse(out);
    return status;
}

// Reduces each row of x to one column: the mean in row 0 and the root mean square in row 1. A row
// holding 1 and 7 gives 8 / 2 = 4 and sqrt(50 / 2) = 5. Works on an unbound object as well.
int CMatWrap::Average(CMatrix* out, const CMatrix& x) const {
    const int rows = std::max(x.Row(), 0);
    const int n = x.Col();
    if (rows == 0) {
        // No rows is a success with a 2 x 0 result, unlike the forwarders, which refuse an empty
        // input.
        out->ReNew(2, 0);
        return 0;
    }
    // Built apart from out, so x is still intact while it is read even if both are the same
    // object.
    CMatrix result(2, rows);
    if (result.ValPtr(0) == nullptr) return refuse(out);
    for (int i = 0; i < rows; ++i) {
        const CMatRowVectorConst row = x[i];
        double sum = 0.0, squares = 0.0;
        for (int j = 0; j < n; ++j) {
            sum += row[j];
            squares += row[j] * row[j];
        }
        // Rows without columns give 0 rather than a division by zero.
        result[0][i] = n > 0 ? sum / n : 0.0;
        result[1][i] = n > 0 ? std::sqrt(squares / n) : 0.0;
    }
    *out = std::move(result);
    return 0;
}
