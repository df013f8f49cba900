// The time mode's temporary wave files on arbitrary bytes: a wave file is
// read into its plot or refused with the plot left empty, and a plot never
// holds more points than the file's bytes can carry.
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "fuzz/fuzz_files.h"
#include "graph/plot.h"
#include "host/model/local_temp_data.h"
#include "platform/paths.h"

namespace {

constexpr std::size_t kPointBytes = 16;  // two doubles a point

CQVLocalTempData& store() {
    static CQVLocalTempData& data = []() -> CQVLocalTempData& {
        // The per-user folder of this fuzzing process, before the store first builds its folder.
        ::setenv("AXIOTUNE_DATA_HOME", (fuzzing::scratch_dir() / "data").c_str(), 1);
        return CQVLocalTempData::GetInstance();
    }();
    return data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CQVLocalTempData& temp = store();
    if (temp.GetTempDir().IsEmpty()) std::abort();
    const auto file = platform::fs::from_system_path(temp.GetTempFileName(0).view());
    std::filesystem::create_directories(file.parent_path());  // the store makes it only when it writes
    fuzzing::write_file(file, data, size);
    CPlot plot;
    plot.SetDPointArraySize(3);
    const bool read = temp.ReadTempFile(0, plot);
    const auto points = static_cast<std::size_t>(plot.GetDPointArraySize());
    if (!read && points != 0) std::abort();
    if (points > size / kPointBytes) std::abort();
    return 0;
}
