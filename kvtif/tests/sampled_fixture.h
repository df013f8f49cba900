// kvtif/tests/sampled_fixture.h
// The library on the simulated NC with a sampled-result file the test
// writes: the NC's file is put in place, and the counters the fetch
// reads (values per line, values held or recorded) are answered by the test. The test
// program exports its CtrlLink32 item calls so that the library reaches
// them; every other call goes on to the real layer. The item writes of 32-bit
// values are recorded. Include it in one source file of a test program.
#ifndef KVTIF_TESTS_SAMPLED_FIXTURE_H
#define KVTIF_TESTS_SAMPLED_FIXTURE_H

#include <dlfcn.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "kvtif/tests/kvtif_fixture.h"
#include "outside/ctrllink32/ctrllink32.h"

namespace kvtif_testing {

struct NcCounters {
    std::mutex mutex;
    long long values_per_line = -1;   // item 14; -1 leaves it to the NC
    long long values_held = -1;       // item 36
    long long values_recorded = -1;   // item 109
    std::vector<std::tuple<int, int, std::int32_t>> writes;   // (major, minor, value)
};

inline NcCounters& nc_counters() {
    static NcCounters counters;
    return counters;
}

template <typename F> int call_layer(const char* name, auto... args) {
    void* layer = ::dlopen(CTRLLINK32_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    if (!layer) return -1;
    const int r = reinterpret_cast<F>(::dlsym(layer, name))(args...);
    ::dlclose(layer);
    return r;
}

}  // namespace kvtif_testing

extern "C" __attribute__((visibility("default"))) int kezGetData(int zero, uint32_t address, int major, int minor,
                                                                 int axis_bit, void* value, int type) {
    using kvtif_testing::nc_counters;
    {
        std::lock_guard lock(nc_counters().mutex);
        const long long answer = major != 74      ? -1
                                 : minor == 3     ? nc_counters().values_per_line
                                 : minor == 74    ? nc_counters().values_held
                                 : minor == 100   ? nc_counters().values_recorded
                                                  : -1;
        if (answer >= 0) {
            *static_cast<std::int32_t*>(value) = static_cast<std::int32_t>(answer);
            return 0;
        }
    }
    return kvtif_testing::call_layer<decltype(&kezGetData)>("kezGetData", zero, address, major, minor, axis_bit, value,
                                                            type);
}

extern "C" __attribute__((visibility("default"))) int kezSetData(int zero, uint32_t address, int major, int minor,
                                                                 int axis_bit, void* value, int type) {
    using kvtif_testing::nc_counters;
    if (type == 3 && value) {
        std::lock_guard lock(nc_counters().mutex);
        nc_counters().writes.emplace_back(major, minor, *static_cast<std::int32_t*>(value));
    }
    return kvtif_testing::call_layer<decltype(&kezSetData)>("kezSetData", zero, address, major, minor, axis_bit, value,
                                                            type);
}

namespace kvtif_testing {

using FetchFn = int (*)(double**, int*, int*, double*, int*);
using InformationFn = int (*)(int, int, const char*, void*, int);
using ServoParameterFn = int (*)(int, int, const char*, int*);

class SampledFileOnSimulatedNc : public KvtifOnSimulatedNc {
protected:
    explicit SampledFileOnSimulatedNc(sim::MachineSpec spec) : KvtifOnSimulatedNc(std::move(spec)) {}
    void SetUp() override {
        KvtifOnSimulatedNc::SetUp();
        ::setenv("TMPDIR", scratch().c_str(), 1);
        load();
        ASSERT_EQ(init_and_target(), 0);
        clear_writes();
    }
    void TearDown() override {
        {
            std::lock_guard lock(nc_counters().mutex);
            nc_counters().values_per_line = nc_counters().values_held = nc_counters().values_recorded = -1;
        }
        KvtifOnSimulatedNc::TearDown();
    }
    // The NC's file with `lines` lines of `per_line` values each.
    void nc_file(const std::string& text, int per_line, int lines) {
        ASSERT_EQ(nc.put_file("M01:\\LOG\\NCSAMP.CSV", text), 0);
        std::lock_guard lock(nc_counters().mutex);
        nc_counters().values_per_line = per_line;
        nc_counters().values_held = nc_counters().values_recorded = static_cast<long long>(per_line) * lines;
    }
    void clear_writes() {
        std::lock_guard lock(nc_counters().mutex);
        nc_counters().writes.clear();
    }
    // The values written to (major, minor), in order.
    std::vector<std::int32_t> written(int major, int minor) {
        std::lock_guard lock(nc_counters().mutex);
        std::vector<std::int32_t> values;
        for (const auto& [ma, mi, v] : nc_counters().writes)
            if (ma == major && mi == minor) values.push_back(v);
        return values;
    }

    struct Result {
        int code = 0;
        int channels = 0;
        int samples = 0;
        double period = 0;
        std::vector<std::vector<double>> data;
        std::vector<double> column(int channel) const {
            const auto& d = data.at(static_cast<std::size_t>(channel));
            return std::vector<double>(d.begin(), d.begin() + samples);
        }
    };
    // Arrays of `capacity` doubles (-1 to start with) per channel, of which
    // the fetch is told `requested`.
    Result fetch(int channels, int capacity, int slave = 0, int requested = -1) {
        Result r;
        r.data.assign(static_cast<std::size_t>(channels), std::vector<double>(static_cast<std::size_t>(capacity), -1.0));
        std::vector<double*> buffers;
        for (auto& d : r.data) buffers.push_back(d.data());
        r.channels = channels;
        r.samples = requested >= 0 ? requested : capacity;
        r.code = lib->fn<FetchFn>("SamplingGetSampledData")(buffers.data(), &r.channels, &r.samples, &r.period, &slave);
        return r;
    }

    // What the NC reports for axis (0, 0), read through the library's exports.
    int information(const char* name) {
        int value = 1;
        EXPECT_EQ(lib->fn<InformationFn>("GetInformation")(0, 0, name, &value, 2), 0) << name;
        return value;
    }
    double information_double(const char* name) {
        double value = 0;
        EXPECT_EQ(lib->fn<InformationFn>("GetInformation")(0, 0, name, &value, 2), 0) << name;
        return value;
    }
    double servo(const char* name) {
        int value = 0;
        EXPECT_EQ(lib->fn<ServoParameterFn>("ServoGetParameter")(0, 0, name, &value), 0) << name;
        return value;
    }
};

}  // namespace kvtif_testing

#endif
