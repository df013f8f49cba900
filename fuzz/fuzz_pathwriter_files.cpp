// PathWriter's project file and program files on arbitrary bytes: a project
// file gives its two keys or -1; a program file is read into its text, and a
// text saved and read again reads the same at the second round.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_files.h"
#include "platform/paths.h"
#include "plugin_libs/test_program_model/program_data.h"
#include "plugin_libs/test_program_model/program_files.h"
#include "plugin_libs/test_program_model/strings.h"

AXIOTUNE_STRING_TABLE("PathWriter", pathwriter::PathWriterStrings())

namespace {

std::string system_path(const std::filesystem::path& p) { return platform::fs::to_system_path(p); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte chooses the file the rest is read as.
    if (size < 1) return 0;
    const auto project = fuzzing::scratch_dir() / "project";
    std::filesystem::create_directories(project);
    if (data[0] & 1) {
        fuzzing::write_file(project / "Project.dat", data + 1, size - 1);
        int machine = 0, gcode = 0;
        pathwriter::ReadProjectFile(system_path(project).c_str(), machine, gcode);
        return 0;
    }
    const auto program = fuzzing::input_file("1000.prg", data + 1, size - 1);
    const std::string path = system_path(program);
    pathwriter::CProgramData first;
    if (!first.Load(path.c_str(), "T")) return 0;
    const std::string saved = system_path(fuzzing::scratch_dir() / "saved.prg");
    pathwriter::CProgramData second, third;
    if (!first.Save(saved.c_str()) || !second.Load(saved.c_str(), "T")) std::abort();
    if (!second.Save(saved.c_str()) || !third.Load(saved.c_str(), "T")) std::abort();
    if (second.GetText() != third.GetText()) std::abort();
    return 0;
}
