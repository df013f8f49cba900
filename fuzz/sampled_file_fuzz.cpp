// The sampled-result file's line reader, the line unpackers of every drive
// kind and the set decoder on arbitrary bytes: every read must stay inside
// the line and its 64-byte form, whatever the file and the set-up say.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kvtif/sampled_lines.h"

namespace {

using namespace kvtif::sampled;

double identity(int, int, double raw, void*) { return raw; }

// The set-up the file is read under, taken from the input's first bytes.
struct Setup {
    int values = 1;                 // values per line, 1 to 8 (9 is refused)
    int pattern = 0;                // 0 to 8
    int layout = 0;                 // 0 wide, 1 M-sequence samples, 2 measurement, 3 unit
    int targets[kValues] = {};
    int widths[kValues] = {};
    int shared[kValues] = {};
    int kinds[kValues] = {};
    int signals[kValues] = {};
    int items = 1;
    int positions = 0;
};

int take(std::string_view& in) {
    if (in.empty()) return 0;
    const int b = static_cast<unsigned char>(in.front());
    in.remove_prefix(1);
    return b;
}

Setup read_setup(std::string_view& in) {
    static constexpr int kTargets[] = {0, 1, 16, 17, 32, 33, 34, 80, 81, -1};
    static constexpr int kWidths[] = {0, 2, 4, 8, 16, 3};
    Setup s;
    s.values = take(in) % 9 + 1;
    s.pattern = take(in) % 9;
    s.layout = take(in) % 4;
    s.items = take(in) % 10;
    s.positions = take(in) % 12;
    for (int i = 0; i < kValues; ++i) {
        s.targets[i] = kTargets[take(in) % 10];
        s.widths[i] = kWidths[take(in) % 6];
        s.shared[i] = take(in) % 10 - 1;    // -1 to 8
        s.kinds[i] = take(in) % 3;
        s.signals[i] = take(in) % 20;
    }
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    const Setup s = read_setup(in);

    SetPlan plan;
    for (int i = 0; i < s.items; ++i) {
        const bool added = s.layout == 1 ? add_sample_item(plan, i, 0, s.widths[i % kValues] % 8, s.kinds[i % kValues], 0)
                                         : add_wide_item(plan, i, s.widths[i % kValues], 0);
        if (!added) break;
        add_channel(plan, s.targets[i % kValues] % 3, i, (i + 1) % (plan.item_count + 1));
    }
    const int sets = sets_that_fit(plan);
    if (sets < 0 || sets > kValues) std::abort();

    MeasurementLine line{s.positions, s.targets, s.shared, s.kinds, s.signals};
    MemorySource source(in);
    for (int n = 0; n < 64; ++n) {
        std::int64_t values[kValues] = {};
        const int r = read_line(source, s.values, values);
        if (r != kLineRead) {
            if (r != kEndOfData && r != kMalformed) std::abort();
            break;
        }
        unsigned char bytes[kBytes] = {};
        switch (s.layout) {
        case 0:
            if (s.pattern == 0) unpack_kind0(s.values, values, bytes);
            else unpack_kind2_ordinary(s.pattern, s.targets, kValues, s.values, values, bytes);
            break;
        case 1: unpack_kind2_samples(s.values, values, bytes); break;
        case 2: unpack_measurement(line, s.values, values, bytes); break;
        default: unpack_unit(line, s.values, values, bytes); break;
        }
        double channels[kMaxChannels];
        for (int set = 0; set < sets; ++set) decode_set(plan, bytes, set, identity, nullptr, channels);
    }
    return 0;
}
