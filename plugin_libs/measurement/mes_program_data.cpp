// plugin_libs/measurement/mes_program_data.cpp
#include "plugin_libs/measurement/mes_program_data.h"

namespace measure {

// Loads a program's text from its file, clearing what an earlier load left before the new read.
CMesProgramData::~CMesProgramData() = default;

int CMesProgramData::Load(const char* path) {
    m_sProgram.Empty();
    m_iReserve = 0;
    return framework::ReadProgramText(path, m_sProgram);
}

}  // namespace measure
