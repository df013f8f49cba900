// host/model/kvt_lines.cpp
#include "host/model/kvt_lines.h"

namespace model {

namespace {

// Reads one name line from an open file and strips its ending.
constexpr int kLineBytes = 260;

}  // namespace

bool read_name_line(FILE* file, CString& name) {
    char line[kLineBytes] = {};
    if (std::fgets(line, kLineBytes, file) == nullptr) {
        return false;
    }
    CString text(line);
    text.Remove('\r');
    text.Remove('\n');
    // "Axis,\r\n" is "Axis," by now and becomes "Axis"; an empty line stays empty.
    if (!text.IsEmpty()) {
        text.Delete(text.GetLength() - 1);
    }
    name = text;
    return true;
}

}  // namespace model
