// plugins/probehub/nc_test_run.cpp
#include "plugins/probehub/nc_test_run.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/uikit/wait_cursor.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/nc_info.h"
#include "plugin_framework/program_files.h"
#include "plugin_framework/strings.h"
#include "plugin_framework/user_folder.h"
#include "plugins/probehub/axis_checks.h"
#include "plugins/probehub/program_data.h"
#include "plugins/probehub/strings.h"

namespace probehub {

namespace {

// Checks a program against the NC's G-code settings and tries it out there. Both entry points
// write the text to test.eia, turn the serial axis into a part system and axis, and call
// CheckProgramConsistency. CheckSendConsistency stops at the verdict and leaves the file, while
// TestProgramOnNc goes on to the transfer and then removes it. They share that one path, so each
// write replaces the previous program.
constexpr int kMdiReady = 259;
constexpr int kNoProgramArea = -6;
constexpr int kParamTypeText = 16;
constexpr int kTextRoom = 256;
constexpr int kMdiTransfer = 1;

int read_nc_number(int system, int axis, const char* name) {
    char text[kTextRoom] = {};
    if (framework::Kvtif().NcGetParameter(system, axis, name, text, kParamTypeText) != 0) return -1;
    // The number is cut to 16 bits, so "65535" becomes -1, the same value as a failed read. Text
    // without a leading number gives 0.
    return static_cast<short>(std::atoi(text));
}

int read_setting(const framework::CKvtIniAccessor& ini, const char* section, const char* key) {
    int value = -1;
    if (ini.GetInt(section, key, value) == 0) return -1;
    return value;
}

void stop_box(UINT id) { AfxMessageBox(framework::LoadText(id), MB_ICONSTOP); }

}  // namespace

bool CheckProgramConsistency(const framework::CKvtIniAccessor& ini, const char* section, int system, int axis) {
    const int machine = read_setting(ini, section, "Machine");
    const int gcode = read_setting(ini, section, "GCode");
    int controller = -1;
    framework::GetNcControllerType(controller);
    // For any controller type but 0 the parameters are read at system 0, axis 0, whatever axis was
    // passed in. The same happens if the type stays at its preset -1.
    if (controller != 0) system = axis = 0;
    return IsProgramConsistent(machine, gcode, read_nc_number(system, axis, "CMDTYP"),
                               read_nc_number(system, axis, "ABSINC"));
}

CString WriteTestProgram(const CString& text) {
    const CString folder = framework::GetUserDataFolder() + "Program";
    // The name is appended without a separator, so the user data folder has to end in one.
    framework::CreateDirectoryTree(folder);
    const CString path = folder + "\\test.eia";
    CProgramData program;
    program.SetText(text);
    // Save returns nonzero on success. The result of creating the folder is not looked at; a
    // folder that is lacking shows up here as a failed write.
    if (program.Save(path) != 0) return path;
    stop_box(IDS_ERR_WRITE_FILE);
    return CString();
}

int CheckSendConsistency(const CString& text, int serialAxis, const framework::CKvtIniAccessor& ini,
                         const char* section) {
    // The write has shown its own box by now; the caller gets the same 1 as for a program that
    // does not fit.
    if (WriteTestProgram(text).IsEmpty()) return 1;
    int system = 0, axis = 0;
    framework::Kvtif().ConvertSerialAxisToSystemAxis(serialAxis, &system, &axis);
    return CheckProgramConsistency(ini, section, system, axis) ? 0 : 1;
}

void TestProgramOnNc(const CString& text, int serialAxis, const framework::CKvtIniAccessor& ini, const char* section,
                     framework::CTestRunWatch& watch) {
    if (AfxMessageBox(framework::LoadText(IDS_ASK_TRANSFER), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    if (text.IsEmpty()) {
        stop_box(IDS_NO_PROGRAM);
        return;
    }
    CWaitCursor wait;
    const CString path = WriteTestProgram(text);
    // Nothing more to say to the operator: WriteTestProgram has already shown its box.
    if (path.IsEmpty()) return;
    framework::CKVTIF& kvtif = framework::Kvtif();
    int system = 0, axis = 0;
    kvtif.ConvertSerialAxisToSystemAxis(serialAxis, &system, &axis);
    if (!CheckProgramConsistency(ini, section, system, axis)) {
        stop_box(IDS_PROGRAM_INCONSISTENT);
    } else {
        int state = 0;
        kvtif.CheckTuningExecReady(system, 0, &state);
        if (state == kMdiReady) {
            // The load call takes just a path and a mode, so the target system and axis have to be
            // set before it.
            kvtif.NonSamplingSetTarget(&system, &axis);
            const int result = kvtif.NcLoadProgram(path, kMdiTransfer);
            if (result == 0) watch.Follow(system);
            // A full program area brings two boxes, this one with the cause and then the general
            // one that the test stopped.
            if (result == kNoProgramArea) stop_box(framework::IDS_NO_PROGRAM_AREA);
            if (result != 0) stop_box(framework::IDS_TEST_STOPPED);
        } else {
            CString message;
            // Part systems count from 0 here and from 1 for the operator: system 0 is shown as 1.
            message.Format(framework::LoadText(framework::IDS_SET_MDI_MODE).GetString(), system + 1);
            AfxMessageBox(message, MB_ICONSTOP);
        }
    }
    std::error_code error;
    // Runs after a refusal as well as after a transfer. With the error_code a failed removal is
    // ignored instead of thrown.
    std::filesystem::remove(framework::ResolveProgramPath(path), error);
}

}  // namespace probehub
