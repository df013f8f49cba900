// plugin_libs/measurement/checked_program.cpp
#include "plugin_libs/measurement/checked_program.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/message_box.h"
#include "platform/paths.h"
#include "plugin_framework/program_files.h"
#include "plugin_framework/strings.h"
#include "plugin_framework/user_folder.h"
#include "plugin_libs/measurement/mes_run_program.h"

namespace measure {

namespace {

// Below the per-user data folder, beside the launcher's own program folder.
constexpr char kCheckedFolder[] = "Program_Measure/Checked";

}  // namespace

int LoadProgramToSend(const char* path, CMesProgramData& program) {
    // The reader speaks of a file cut short, not of one it cannot open.
    if (!std::ifstream(framework::ResolveProgramPath(path), std::ios::binary)) {
        program.m_sProgram.Empty();
        // The file as it is named on this system, not as a setting stores it.
        const std::string shown = platform::fs::to_system_path(framework::ResolveProgramPath(path));
        AfxMessageBox(framework::LoadText(framework::IDS_FILE_READ_FAILED) + "\n" + shown.c_str(), MB_ICONERROR);
        return 0;
    }
    return program.Load(path);
}

int LoadMeasurementProgram(const char* section, const char* path, CMesProgramData& program) {
    if (LauncherSendsProgram(section)) return LoadProgramToSend(path, program);
    // Read for its "(smptime=" line only, however it ends and without a box:
    // the NC runs a program of the operator's.
    program.m_sProgram.Empty();
    framework::ReadProgramLines(path, program.m_sProgram);
    return 1;
}

CCheckedProgramFile::~CCheckedProgramFile() {
    if (m_sPath.IsEmpty()) return;
    std::error_code error;
    std::filesystem::remove(platform::fs::from_system_path(m_sPath.GetString()), error);
}

int CCheckedProgramFile::Take(const char* path) {
    CMesProgramData program;
    if (LoadProgramToSend(path, program) == 0) return 0;
    const std::filesystem::path copy =
        platform::fs::from_system_path((framework::GetUserDataFolder() + kCheckedFolder).GetString()) /
        framework::ResolveProgramPath(path).filename();
    const CString copyPath(platform::fs::to_system_path(copy).c_str());
    // The framework writes the program as it reads it: its lines, then "%".
    if (framework::SaveProgramText(program.m_sProgram, copyPath) == 0) return 0;
    m_sPath = copyPath;
    return 1;
}

}  // namespace measure
