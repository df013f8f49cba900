// MatWrap's matrix text files on arbitrary bytes: the row layout read with
// the shape it gives itself, and the column layout read with a shape the
// caller gives. A file is read whole or refused; a matrix that was read is
// written and read back with the same shape.
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_files.h"
#include "matwrap/matrix.h"
#include "platform/paths.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first two bytes give the column layout's shape.
    if (size < 2) return 0;
    const int rows = data[0] % 16 + 1, cols = data[1] % 16 + 1;
    const auto file = fuzzing::input_file("matrix.csv", data + 2, size - 2);
    const CString path(platform::fs::to_system_path(file).c_str());

    CMatrix byRows;
    if (byRows.InputFromFile(path) == 0 && byRows.IsValid()) {
        const auto copy = fuzzing::scratch_dir() / "copy.csv";
        const CString copyPath(platform::fs::to_system_path(copy).c_str());
        if (byRows.OutputToFile(copyPath) == 0) {
            CMatrix back;
            if (back.InputFromFile(copyPath) != 0 || back.Row() != byRows.Row() || back.Col() != byRows.Col()) {
                std::abort();
            }
        }
    }
    CMatrix byColumns;
    byColumns.InputDataFromFile(path, rows, cols);
    return 0;
}
