// graph/label.cpp
#include "graph/label.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "graph/host_services.h"
#include "graph/int_cast.h"
#include "commfunc/file_ctrl.h"
#include "platform/mbcs.h"
#include "platform/number_text.h"

namespace {

// Builds label fonts, formats label text and stores labels as four comma-separated text lines.
// WriteFile puts out text, colour, position and font in that order, and ReadFile takes them back
// by position through read_line, split_fields and field, so both must change together. A new label
// gets its font from make_point_font with the face named by the host services, which therefore
// have to be registered before the label is built for their face to be used.
constexpr int kScreenDpi = 96;
constexpr std::size_t kLineBuffer = 1024;

// One line as a 1024-byte buffer read would see it, without its line end;
// the rest of a longer line is skipped so that it never reads as the next
// line. False at the end of the file.
bool read_line(FILE* file, std::string& line) {
    line.clear();
    int c = 0;
    // Tells an empty line, which is still a line, from the end of the file, where nothing was
    // read.
    bool any = false;
    while ((c = std::fgetc(file)) != EOF) {
        any = true;
        if (c == '\n') {
            break;
        }
        // One place stays reserved as for a terminator, so at most 1023 characters are kept while
        // the loop reads on to the line end.
        if (line.size() < kLineBuffer - 1) {
            line.push_back(static_cast<char>(c));
        }
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return any;
}

// The views point into the caller's line and die when it is changed, so fields must be used before
// the next read_line. Empty fields are kept: "a,,b" gives three, and an empty line gives one.
std::vector<std::string_view> split_fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = line.find(',', start);
        if (comma == std::string_view::npos) {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, comma - start));
        start = comma + 1;
    }
}

// A line with too few fields yields empty text here instead of an access past the end.
std::string_view field(const std::vector<std::string_view>& fields, std::size_t i) {
    return i < fields.size() ? fields[i] : std::string_view{};
}


}  // namespace

// The size is in tenths of a point: 90 gives 96 * 90 / 720 = 12, hence a font height of -12.
CLabel::CLabel() { Init(90); }

CLabel::~CLabel() = default;

// Resets font, position, colour and point but leaves the text as it is.
void CLabel::Init(int size) {
    m_LogFont = graph::make_point_font(size, graph::host_services().GetLabelFont());
    m_dPos = 0.0;
    m_Color = 0;
    m_Point = POINT{};
}

void CLabel::FmtText(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    m_strText.FormatV(fmt, args);
    va_end(args);
}

void CLabel::FmtText(UINT id, ...) {
    CString format;
    // When the string resource can't be loaded, the previous text stays.
    if (!format.LoadString(id)) {
        return;
    }
    va_list args;
    va_start(args, id);
    m_strText.FormatV(format, args);
    va_end(args);
}

// Works on a copy, so the screen font is unchanged. Only the height is scaled: at scale 2 a height
// of -12 becomes 2 * 1.5 * -12 = -36, and fractions are cut toward zero.
LOGFONT CLabel::GetPrintLogFont(const double& scale) const {
    LOGFONT font = m_LogFont;
    font.lfHeight = graph::truncate_to_int(scale * 1.5 * m_LogFont.lfHeight);
    return font;
}

void CLabel::LabelCheck() {
    const int n = m_strText.GetLength();
    // Matches only an ending of 'e', a sign and three more characters, as in "1.5e+003"; "1e+05"
    // is left alone. The length test comes first because it guards the indexes after it.
    if (n < 5 || m_strText[n - 5] != 'e' || (m_strText[n - 4] != '+' && m_strText[n - 4] != '-')) {
        return;
    }
    // The hundreds digit of a three-digit exponent: a real exponent of 100 or
    // more must keep all of its digits.
    const char hundreds = m_strText[n - 3];
    if (hundreds >= '1' && hundreds <= '9') {
        return;
    }
    const int v = platform::numtext::atoi(m_strText.Right(2).view());
    // A zero exponent adds nothing, so "1.5e+000" becomes "1.5".
    if (v == 0) {
        m_strText.Truncate(n - 5);
        return;
    }
    CString digits;
    digits.Format("%d", v);
    m_strText = m_strText.Left(n - 2) + digits;
}

// Each line ends in a bracketed name that ReadFile ignores. The first failed write ends the call
// with 0, leaving the lines before it in the file.
int CLabel::WriteFile(FILE* file) const {
    using CommFunc::CFileCtrl;
    CString line;
    line.Format("%s,(LabelName)\n", m_strText.GetString());
    if (!CFileCtrl::ExecWriteFile(file, line)) {
        return 0;
    }
    line.Format("%d,(LabelColor)\n", static_cast<int>(m_Color));
    if (!CFileCtrl::ExecWriteFile(file, line)) {
        return 0;
    }
    line.Format("%f,(LabelPos)\n", m_dPos);
    if (!CFileCtrl::ExecWriteFile(file, line)) {
        return 0;
    }
    const LOGFONT& f = m_LogFont;
    // The order of these fourteen fields is the file format; ReadFile counts through them in the
    // same order.
    line.Format("%s,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,(LOGFONT_Data)\n", f.lfFaceName,
                f.lfCharSet, f.lfClipPrecision, static_cast<int>(f.lfEscapement),
                static_cast<int>(f.lfHeight), f.lfItalic, static_cast<int>(f.lfOrientation),
                f.lfOutPrecision, f.lfPitchAndFamily, f.lfQuality, f.lfStrikeOut, f.lfUnderline,
                static_cast<int>(f.lfWeight), static_cast<int>(f.lfWidth));
    return CFileCtrl::ExecWriteFile(file, line) ? 1 : 0;
}

// Text, colour and position are assigned as their lines are read, so a 0 can leave the label
// partly replaced. The font is built aside and assigned last, so it changes only on success.
int CLabel::ReadFile(FILE* file) {
    std::string line;
    if (file == nullptr || !read_line(file, line)) {
        return 0;
    }
    m_strText = CString(field(split_fields(line), 0));

    if (!read_line(file, line)) {
        return 0;
    }
    m_Color = static_cast<COLORREF>(platform::numtext::atol(field(split_fields(line), 0)));

    if (!read_line(file, line)) {
        return 0;
    }
    m_dPos = platform::numtext::atof(field(split_fields(line), 0));

    if (!read_line(file, line)) {
        return 0;
    }
    const auto fields = split_fields(line);
    // The zeroed structure supplies the terminator after the face name, which is why the name is
    // cut to LF_FACESIZE - 1 bytes.
    LOGFONT font{};
    const std::string_view face = platform::mbcs::cut(field(fields, 0), LF_FACESIZE - 1);
    std::memcpy(font.lfFaceName, face.data(), face.size());
    BYTE* const bytes[] = {&font.lfCharSet, &font.lfClipPrecision};
    // Field 0 was the face name; this one index runs on through both loops and the single reads,
    // up to field 13 for the width.
    std::size_t i = 1;
    for (BYTE* b : bytes) {
        *b = static_cast<BYTE>(platform::numtext::atol(field(fields, i++)));
    }
    font.lfEscapement = platform::numtext::atol(field(fields, i++));
    font.lfHeight = platform::numtext::atol(field(fields, i++));
    font.lfItalic = static_cast<BYTE>(platform::numtext::atol(field(fields, i++)));
    font.lfOrientation = platform::numtext::atol(field(fields, i++));
    BYTE* const moreBytes[] = {&font.lfOutPrecision, &font.lfPitchAndFamily, &font.lfQuality,
                               &font.lfStrikeOut, &font.lfUnderline};
    for (BYTE* b : moreBytes) {
        *b = static_cast<BYTE>(platform::numtext::atol(field(fields, i++)));
    }
    font.lfWeight = platform::numtext::atol(field(fields, i++));
    font.lfWidth = platform::numtext::atol(field(fields, i++));
    m_LogFont = font;
    return 1;
}

namespace graph {

LOGFONT make_point_font(int size, const CString& face) {
    LOGFONT font{};
    font.lfCharSet = DEFAULT_CHARSET;
    // MulDiv(96, size, 720), rounded half away from zero; the height of a
    // point font is always negative (character height).
    const long long scaled = static_cast<long long>(kScreenDpi) * size;
    // Adding 360, half the divisor, rounds to nearest: size 100 gives (9600 + 360) / 720 = 13, so
    // the height is -13. The wide type keeps 96 * size from overflowing an int.
    const long long magnitude = (std::llabs(scaled) + 360) / 720;
    font.lfHeight = static_cast<LONG>(-magnitude);
    const std::string_view name = platform::mbcs::cut(face.view(), LF_FACESIZE - 1);
    std::memcpy(font.lfFaceName, name.data(), name.size());
    return font;
}

}  // namespace graph
