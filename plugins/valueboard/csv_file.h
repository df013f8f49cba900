// plugins/valueboard/csv_file.h
#pragma once
#include "platform/archive.h"
#include "platform/containers.h"
#include "platform/string.h"

namespace valueboard {

// A text file read as CSV lines: each ReadLine splits the next line into
// fields (quoted fields may hold commas and doubled quotes; double-byte
// characters are never split).
class CCSVFile : public CStdioFile {
public:
    BOOL Open(LPCTSTR fileName, UINT openFlags, CFileException* error = nullptr) override;
    using CFile::Open;
    void Close() override;

    // FALSE at the end of the file (the fields then empty).
    BOOL ReadLine();
    // Whether the line last read had its line end: a file cut short ends in
    // a line without one.
    bool LineEnded() const { return m_bLineEnded; }
    BOOL GetField(int index, CString& text) const;
    int GetFieldCount() const { return static_cast<int>(m_fields.GetSize()); }

    // The fields of one line, as ReadLine splits it.
    static void SplitLine(const CString& line, CStringArray& fields);
    // Every pair of double quotes becomes one.
    static void UnquoteField(CString& text);

private:
    CStringArray m_fields;
    bool m_bLineEnded = false;
};

}  // namespace valueboard
