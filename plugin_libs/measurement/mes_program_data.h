// plugin_libs/measurement/mes_program_data.h
#pragma once
#include "platform/string.h"
#include "plugin_framework/program_files.h"

namespace measure {

// A measurement program as read from its file; the "(smptime=" parser of the
// framework reads its sampling time.
class CMesProgramData : public framework::CGetSmpTime {
public:
    virtual ~CMesProgramData();

    // Reads the program: every line that is not empty and does not begin with
    // "%", each ended by CR LF. 0 when the file cannot be read.
    int Load(const char* path);

    CString m_sProgram;
    int m_iReserve = 0;
};

}  // namespace measure
