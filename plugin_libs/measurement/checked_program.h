// plugin_libs/measurement/checked_program.h
#pragma once
#include "platform/string.h"
#include "plugin_libs/measurement/mes_program_data.h"

namespace measure {

// Reads the measurement program of a run that sends it to the NC: 1 with the
// program in `program` when it is whole. Otherwise the user is told why,
// naming the file (a file cut short by the reader's own message, a file that
// cannot be opened by E003), and the result is 0.
int LoadProgramToSend(const char* path, CMesProgramData& program);
// The measurement program of an item section ("TimeSeries_Pre") read for
// what the sheet takes from it: a program the launcher sends by
// LoadProgramToSend, any other as it is and without a message, however it
// ends (the NC runs a program of its own; only its sampling time is taken).
// 0 only for a program to be sent that cannot be used.
int LoadMeasurementProgram(const char* section, const char* path, CMesProgramData& program);

// The program a run sends, as it was read and checked: its text in a private
// file of the per-user data folder, under the name of the file it came from,
// for the NC interface library to send. A file rewritten after the check thus
// never reaches the NC. The copy goes with the object.
class CCheckedProgramFile {
public:
    CCheckedProgramFile() = default;
    ~CCheckedProgramFile();
    CCheckedProgramFile(const CCheckedProgramFile&) = delete;
    CCheckedProgramFile& operator=(const CCheckedProgramFile&) = delete;

    // Reads and checks the file (LoadProgramToSend) and writes the copy; 1
    // when the copy is there to send, 0 once the user was told why not.
    int Take(const char* path);
    // The copy; empty before a successful Take.
    const CString& Path() const { return m_sPath; }

private:
    CString m_sPath;
};

}  // namespace measure
