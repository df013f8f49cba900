// The NC interface library's parameter definition files, servo.csv and
// nc.csv, on arbitrary bytes: a file is read into rows or refused, and every
// lookup over the rows stays inside the caller's name buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_files.h"
#include "kvtif/parameter_files.h"
#include "kvtif/state.h"

namespace {

constexpr char kGuard = 0x5A;
constexpr int kGuardBytes = 16;

void look_up_servo_rows() {
    const auto& rows = kvtif::parameter_tables().servo;
    for (const auto& row : rows) {
        int number = 0, lower = 0, upper = 0, attribute = 0;
        for (int type = 0; type < kvtif::kServoTypes; ++type) {
            FindServoParameterNumber(type, row.name.c_str(), &number);
            char name[kvtif::kParameterNameSize + kGuardBytes];
            std::memset(name, kGuard, sizeof name);
            if (FindServoParameterName(type, row.number[type], name) == 0 && std::strlen(name) >= kvtif::kParameterNameSize) {
                std::abort();
            }
            for (int i = kvtif::kParameterNameSize; i < kvtif::kParameterNameSize + kGuardBytes; ++i) {
                if (name[i] != kGuard) std::abort();
            }
        }
        GetServoParameterLimit(row.name.c_str(), &lower, &upper, &attribute);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte chooses the file the rest is read as.
    if (size < 1) return 0;
    const bool servo = data[0] & 1;
    const auto file = fuzzing::input_file(servo ? "servo.csv" : "nc.csv", data + 1, size - 1);
    (servo ? kvtif::paths().servo_csv : kvtif::paths().nc_csv) = file.string();
    if (servo) {
        ReadServoParameterFile();
        if (GetServoParameterCount() < 0) std::abort();
        look_up_servo_rows();
    } else {
        ReadNcParameterFile();
        for (const auto& row : kvtif::parameter_tables().nc) {
            int lower = 0, upper = 0, attribute = 0;
            GetNcParameterLimit(row.name.c_str(), &lower, &upper, &attribute);
        }
    }
    FreeData();
    return 0;
}
