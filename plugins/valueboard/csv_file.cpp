// plugins/valueboard/csv_file.cpp
#include "plugins/valueboard/csv_file.h"

#include <cstdio>

#include "platform/mbcs.h"

namespace valueboard {

// Reads a text file line by line and splits each line into fields at its commas. ReadLine refills
// the one list that GetField and the field count look at, so the fields of a line must be taken
// before the next ReadLine; opening and closing empty the list as well. SplitLine does the
// splitting and needs no open file.
BOOL CCSVFile::Open(LPCTSTR fileName, UINT openFlags, CFileException* error) {
    m_fields.RemoveAll();
    return CStdioFile::Open(fileName, openFlags, error);
}

void CCSVFile::Close() {
    m_fields.RemoveAll();
    CStdioFile::Close();
}

BOOL CCSVFile::ReadLine() {
    m_fields.RemoveAll();
    m_bLineEnded = false;
    CString line;
    if (!ReadString(line)) return FALSE;
    // A line read up to its end leaves the stream before the end of the
    // file; one without a line end runs into it.
    m_bLineEnded = std::feof(m_pStream) == 0;
    SplitLine(line, m_fields);
    return TRUE;
}

BOOL CCSVFile::GetField(int index, CString& text) const {
    if (index < 0 || index >= GetFieldCount()) return FALSE;
    text = m_fields[index];
    return TRUE;
}

void CCSVFile::SplitLine(const CString& line, CStringArray& fields) {
    fields.RemoveAll();
    const int length = line.GetLength();
    if (length == 0) return;
    const char* text = line.GetString();
    int start = 0;
    bool quoted = false;   // the field began with a quote
    bool inQuotes = false;
    // Takes the field from start up to end. For the field "b,""c""" the opening quote is already
    // behind start, the closing one is cut here, and unquoting turns b,""c"" into b,"c".
    auto take = [&](int end) {
        int count = end - start;
        if (quoted && count > 0) --count;  // the closing quote
        CString field = line.Mid(start, count < 0 ? 0 : count);
        UnquoteField(field);
        fields.Add(field);
    };
    for (int i = 0; i < length; ++i) {
        const char c = text[i];
        if (platform::mbcs::is_lead_byte(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (c == '"') {
            if (!quoted && start == i) {
                quoted = true;
                start = i + 1;
            }
            // A doubled quote flips this twice, so a comma after it still counts as inside the
            // quotes.
            inQuotes = !inQuotes;
        } else if (c == ',' && !inQuotes) {
            take(i);
            start = i + 1;
            quoted = false;
        }
    }
    take(length);
}

void CCSVFile::UnquoteField(CString& text) { text.Replace("\"\"", "\""); }

}  // namespace valueboard
