// matwrap/matrix_file.cpp
// Text files of comma-separated values, in the row layout (one line per row)
// and the column layout (one line per column). Lines are written with CR LF;
// LF alone is read as well.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

#include "matwrap/matrix.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "platform/paths.h"

namespace matwrap::detail {
namespace {

// Converts matrices to and from comma-separated text. The row layout is read in two passes of
// AnalyzeFile over one open file: the first counts lines and values, ReNew sets the shape, and
// after a rewind the second stores the numbers. The column layout is read in one pass, because the
// caller supplies the shape. Both writers build the whole text in memory before handing it to
// write_text. Success is reported differently: OutputToFile returns 0 for it, OutputDataToFile and
// InputDataFromFile return 1.
constexpr const char* kValueFormat = "%18.15e";
constexpr const char* kLineEnd = "\r\n";

// CR and LF count as white space here, so a blank line, or what follows a trailing comma, shrinks
// to nothing. The cast matters because isspace is undefined for negative char values.
std::string_view trim_left(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    return s;
}

// One line at a time, of any length; the line end is kept.
class LineReader {
public:
    // The file is borrowed: the caller still rewinds and closes it.
    explicit LineReader(FILE* file) : m_file(file) {}
    // getline allocates the buffer with malloc, so it must be released with free.
    ~LineReader() { std::free(m_buffer); }
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The view points into m_buffer, which the next call overwrites or moves, so use a line before
    // fetching another. End of file and a read error both return false.
    bool next(std::string_view& line) {
        const ssize_t n = ::getline(&m_buffer, &m_capacity, m_file);
        if (n < 0) return false;
        line = std::string_view(m_buffer, static_cast<std::size_t>(n));
        return true;
    }

private:
    FILE* m_file;
    char* m_buffer = nullptr;
    std::size_t m_capacity = 0;
};

FILE* open_for_reading(const CString& path) {
    return std::fopen(platform::fs::from_system_path(path.GetString()).c_str(), "r");
}

// The reason for a failure is dropped; callers learn just whether the write succeeded.
bool write_text(const CString& path, const std::string& text) {
    std::error_code error;
    return platform::fs::write_file_atomic(platform::fs::from_system_path(path.GetString()), text, error);
}

void append_value(std::string& line, double value) {
    line += platform::numtext::format(kValueFormat, value);
}

}  // namespace
}  // namespace matwrap::detail

using namespace matwrap::detail;

// Works in two modes. If either dimension is below 1 it counts and reports the shape, so "1,2,3"
// above "4,5" gives 2 x 3. Otherwise it stores into m_ppdVal, which must already hold *rows by
// *cols elements. A return of 0 means the text does not fit, and then the dimensions are left as
// they came in.
int CMatrix::AnalyzeFile(FILE* file, int* rows, int* cols) const {
    const bool counting = *rows < 1 || *cols < 1;
    LineReader reader(file);
    std::string_view line;
    int lineIndex = 0, width = 0;
    while (reader.next(line)) {
        std::string_view rest = trim_left(line);
        int count = 0;
        bool misplaced = false;
        while (!rest.empty()) {
            const std::size_t comma = rest.find(',');
            const std::string_view value = rest.substr(0, comma);
            if (!counting) {
                if (lineIndex < *rows && count < *cols) {
                    m_ppdVal[lineIndex][count] = platform::numtext::strtod(value);
                } else {
                    misplaced = true;
                }
            }
            // Adjacent commas act as one separator: "1,,2" holds two values, and a comma at the
            // line end adds none.
            rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma);
            while (!rest.empty() && rest.front() == ',') rest.remove_prefix(1);
            rest = trim_left(rest);
            ++count;
        }
        if (misplaced) return 0;
        if (lineIndex == 0) {
            width = count;
        } else if (count > width) {
            // The first line fixes the width. A later line may be shorter, in which case its
            // missing cells are not written, but not longer.
            return 0;
        }
        // A blank line still counts as a row.
        ++lineIndex;
    }
    if (counting) {
        *rows = lineIndex;
        *cols = width;
    }
    return 1;
}

int CMatrix::InputFromFile(const CString& path) {
    FILE* file = open_for_reading(path);
    if (file == nullptr) {
        m_nErr = kErrFile;
        return m_nErr;
    }
    int rows = 0, cols = 0;
    int word = 0;
    // A rejected text leaves the old elements in place, because ReNew has not run yet and kErrText
    // is not one of the kErrEmptying bits.
    if (AnalyzeFile(file, &rows, &cols) == 0) {
        word = kErrText;
    } else if (ReNew(rows, cols) == 0) {
        word = kErrAlloc;
    } else if (m_ppdVal != nullptr) {
        // The counting pass stopped at the end of the file, so without this the storing pass would
        // read nothing.
        std::rewind(file);
        AnalyzeFile(file, &rows, &cols);
    }
    std::fclose(file);
    // Cleared first so that bits from before the load do not mix with its result.
    m_nErr = 0;
    return MatErrConfig(word);
}

int CMatrix::OutputToFile(const CString& path) {
    const int check = MatErrChk();
    if (check != 0) return check;
    std::string text;
    for (int i = 0; i < m_nRow; ++i) {
        for (int j = 0; j < m_nCol; ++j) {
            if (j > 0) text += ',';
            append_value(text, m_ppdVal[i][j]);
        }
        text += kLineEnd;
    }
    // A failed write is returned to the caller but not recorded in m_nErr.
    return write_text(path, text) ? 0 : kErrFile;
}

int CMatrix::OutputDataToFile(const CString& path) const {
    std::string text;
    for (int j = 0; j < m_nCol; ++j) {
        for (int i = 0; i < m_nRow; ++i) {
            if (i > 0) text += ',';
            append_value(text, (*this)[i][j]);
        }
        text += kLineEnd;
    }
    return write_text(path, text) ? 1 : 0;
}

// Returns 0 both when the file cannot be opened, which leaves the matrix untouched, and when ReNew
// fails. Surplus lines and values are ignored, and a short file still returns 1.
int CMatrix::InputDataFromFile(const CString& path, int rows, int cols) {
    FILE* file = open_for_reading(path);
    if (file == nullptr) return 0;
    const bool allocated = ReNew(rows, cols) != 0;
    if (allocated && m_ppdVal != nullptr) {
        LineReader reader(file);
        std::string_view line;
        for (int j = 0; j < cols && reader.next(line); ++j) {
            std::size_t pos = 0;
            for (int i = 0; i < rows && pos < line.size(); ++i) {
                std::size_t comma = line.find(',', pos);
                if (comma == std::string_view::npos) comma = line.size();
                std::size_t consumed = 0;
                const double value = platform::numtext::strtod(line.substr(pos, comma - pos), &consumed);
                // Text without a number keeps its place but leaves the cell alone: "1,,3" fills
                // rows 0 and 2 of the column.
                if (consumed > 0) m_ppdVal[i][j] = value;
                pos = comma + 1;
            }
        }
    }
    std::fclose(file);
    return allocated ? 1 : 0;
}
