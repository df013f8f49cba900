// host/model/document/kvt_file_read.cpp
// Reading a graph from a document file or from CSV plot data.
#include "host/model/document/kvt_file.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <type_traits>

#include "commfunc/string_conv.h"
#include "host/model/document/doc_strings.h"
#include "host/model/document/kvt_file_format.h"
#include "host/model/graph_setting_info.h"
#include "platform/mbcs.h"
#include "platform/number_text.h"
#include "platform/paths.h"

namespace {

using document::split_tokens;
using document::file_format::kTimeFileVersion;
using document::file_format::kTimeVersionTag;

constexpr int kPointGrowth = 10240;

std::string_view token(const std::vector<std::string_view>& tokens, std::size_t i) {
    return i < tokens.size() ? tokens[i] : std::string_view{};
}

// The first token of a line, up to "," (or the whole line without its end).
std::string_view first_token(std::string_view line) {
    const std::size_t end = line.find_first_of(",\n");
    return end == std::string_view::npos ? line : line.substr(0, end);
}

int to_int(std::string_view text) { return platform::numtext::atoi(text); }
double to_double(std::string_view text) { return platform::numtext::atof(text); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view trim_space(std::string_view text) {
    while (!text.empty() && platform::mbcs::is_space(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && platform::mbcs::is_space(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

// A table field that holds no finite number as a writer gives it: "inf",
// "-nan", or the "1.#INF00000000e+000" of files written on Windows.
bool is_non_finite_form(std::string_view text) {
    text = trim_space(text);
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        text.remove_prefix(1);
    }
    const auto is = [&](std::string_view word) {
        return text.size() == word.size() &&
               std::equal(word.begin(), word.end(), text.begin(), [](char a, char b) { return a == (b | 0x20); });
    };
    if (is("inf") || is("infinity") || is("nan")) {
        return true;
    }
    return text.size() > 3 && is_digit(text[0]) && text.substr(1, 2) == ".#" &&
           std::all_of(text.begin() + 3, text.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-';
           });
}

// A table value: a decimal number, the whole field apart from blanks around
// it, or a field of no finite number as a writer gives it; each read as the
// C reader reads it, as the table always was. Nothing for a field that holds
// no number ("abc", "1.5x"): read as 0 it would be a point nobody wrote.
std::optional<double> table_value(std::string_view text) {
    std::size_t consumed = 0;
    const double value = platform::numtext::strtod(text, &consumed);
    if ((consumed != 0 && trim_space(text.substr(consumed)).empty()) || is_non_finite_form(text)) {
        return value;
    }
    return std::nullopt;
}

// Sixteen bytes of a text looked at together, a lane each; a comparison
// makes a lane all ones where it holds.
using ByteLanes = unsigned char __attribute__((vector_size(16)));
constexpr std::size_t kLanes = sizeof(ByteLanes);

ByteLanes load_lanes(const char* text) {
    ByteLanes lanes;
    std::memcpy(&lanes, text, sizeof lanes);
    return lanes;
}

// Whether every lane is all ones.
bool all_lanes(ByteLanes lanes) {
    std::uint64_t halves[2];
    std::memcpy(halves, &lanes, sizeof halves);
    return (halves[0] & halves[1]) == ~std::uint64_t{0};
}

// Eight digits read as one 64-bit word, the first digit in its lowest byte.
bool holds_eight_digits(std::uint64_t block) {
    // A byte below '0' borrows in the subtraction, one above '9' carries
    // into its top bit in the addition.
    return (((block + 0x4646464646464646ULL) | (block - 0x3030303030303030ULL)) & 0x8080808080808080ULL) == 0;
}

std::uint32_t eight_digits_value(std::uint64_t block) {
    // Pairs of digits, then pairs of pairs, then the two halves, each step
    // joining neighbours by one multiplication.
    block -= 0x3030303030303030ULL;
    block = (block * 10 + (block >> 8)) & 0x00FF00FF00FF00FFULL;
    block = (block * 100 + (block >> 16)) & 0x0000FFFF0000FFFFULL;
    return static_cast<std::uint32_t>(block * 10000 + (block >> 32));
}

// A number in the form the table writer gives it ("%.12e": a digit, a point,
// digits, an exponent with its sign), up to 15 digits with a power of ten no
// larger than 10^22, followed by its separator: the digits are one whole
// number that a double holds exactly, and one multiplication or division by
// an exact power of ten rounds once, so the value is the correctly rounded
// one that from_chars gives. False leaves the number to from_chars.
constexpr int kExactDigits = 15;
constexpr int kExactPower = 22;
constexpr int kLongestExponent = 3;

// The digits `whole` times 10^scale (within kExactPower), rounded once.
double scaled_exactly(std::uint64_t whole, int scale, bool negative) {
    static constexpr double kPowers[kExactPower + 1] = {
        1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const double digits = static_cast<double>(whole);
    const double magnitude = scale >= 0 ? digits * kPowers[scale] : digits / kPowers[-scale];
    return negative ? -magnitude : magnitude;
}

std::uint64_t load_word(const char* p) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// Four digits read as one 32-bit word, the first digit in its lowest byte.
std::uint32_t four_digits_value(std::uint32_t block) {
    block -= 0x30303030U;
    block = (block * 10 + (block >> 8)) & 0x00FF00FFU;
    return (block * 100 + (block >> 16)) & 0xFFFFU;
}

// Whether every test holds, each one made before any is looked at: the
// writer's form is a dozen tests a number, and one well predicted branch
// costs less than a dozen.
template <class... Tests>
bool all_true(Tests... tests) {
    return (static_cast<unsigned>(tests) & ...) != 0;
}

// The writer's own form whole with its separator, "d.dddddddddddde+ddd,"
// (the kWriterFormLength bytes of the number, then "," or a line feed), a
// minus sign before it or not: the common case of a table value, its first
// sixteen bytes tested at once as lanes of a vector and the exponent's
// digits with the separator as one word. False leaves the value to the
// general reading.
constexpr std::ptrdiff_t kWriterFormLength = 19;
constexpr int kWriterDecimals = 12;
constexpr std::uint64_t kFirstDigitScale = 1000000000000;  // 10^kWriterDecimals
constexpr std::uint64_t kLastDecimalsScale = 10000;        // the decimals after the first eight

// The lanes of the form's first sixteen bytes, "d.dddddddddddde" and the
// exponent's sign: where digits stand, the point, the e (either case) and
// the sign.
constexpr unsigned char kOn = 0xFF;
constexpr ByteLanes kDigitLanes = {kOn, 0, kOn, kOn, kOn, kOn, kOn, kOn, kOn, kOn, kOn, kOn, kOn, kOn, 0, 0};
constexpr ByteLanes kPointLane = {0, kOn, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr ByteLanes kLetterLane = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kOn, 0};
constexpr ByteLanes kSignLane = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kOn};
constexpr int kSignAt = 15;

bool read_writer_value(const char*& text, const char* end, double& value) {
    const bool negative = text != end && *text == '-';
    const char* const p = text + (negative ? 1 : 0);
    if (end - p <= kWriterFormLength) {
        return false;
    }
    // The first sixteen bytes a lane each, all tested at once.
    const ByteLanes lanes = load_lanes(p);
    const ByteLanes digit = reinterpret_cast<ByteLanes>(static_cast<ByteLanes>(lanes - '0') <= 9);
    const ByteLanes point = reinterpret_cast<ByteLanes>(lanes == '.');
    const ByteLanes letter = reinterpret_cast<ByteLanes>((lanes | 0x20) == 'e');
    const ByteLanes sign = reinterpret_cast<ByteLanes>((lanes == '+') | (lanes == '-'));
    const ByteLanes form = (digit & kDigitLanes) | (point & kPointLane) | (letter & kLetterLane) | (sign & kSignLane);
    // The exponent's three digits and the separator after them.
    std::uint32_t tail = 0;
    std::memcpy(&tail, p + kLanes, sizeof tail);
    constexpr int kByte = 8;
    const unsigned char separator = static_cast<unsigned char>(tail >> (3 * kByte));
    constexpr std::uint32_t kSeparatorByte = 0xFF000000U;
    const std::uint64_t exponentDigits = (tail & ~kSeparatorByte) | 0x3030303030000000ULL;
    if (!all_true(all_lanes(form), holds_eight_digits(exponentDigits), separator == ',' || separator == '\n')) {
        return false;
    }
    const int power = (p[16] - '0') * 100 + (p[17] - '0') * 10 + (p[18] - '0');
    const int scale = (p[kSignAt] == '-' ? -power : power) - kWriterDecimals;
    if (scale < -kExactPower || scale > kExactPower) {
        return false;
    }
    // The first digit, decimals 1 to 8 and decimals 9 to 12.
    std::uint32_t lastDecimals = 0;
    std::memcpy(&lastDecimals, p + 10, sizeof lastDecimals);
    const std::uint64_t whole = static_cast<std::uint64_t>(p[0] - '0') * kFirstDigitScale +
                                std::uint64_t{eight_digits_value(load_word(p + 2))} * kLastDecimalsScale +
                                four_digits_value(lastDecimals);
    value = scaled_exactly(whole, scale, negative);
    text = p + kWriterFormLength + 1;
    return true;
}

// Any number of the form of "%.<n>e" with up to kExactDigits digits.
bool read_exponent_form(const char*& text, const char* end, double& value) {
    const char* p = text;
    const bool negative = p != end && *p == '-';
    if (negative) ++p;
    if (end - p < 3 || !is_digit(p[0]) || p[1] != '.') return false;
    std::uint64_t whole = static_cast<std::uint64_t>(p[0] - '0');
    p += 2;
    int decimals = 0;
    for (; p != end && is_digit(*p); ++p) {
        if (++decimals >= kExactDigits) return false;
        whole = whole * 10 + static_cast<std::uint64_t>(*p - '0');
    }
    if (decimals == 0 || end - p < 2 || (*p != 'e' && *p != 'E') || (p[1] != '+' && p[1] != '-')) {
        return false;
    }
    const bool downwards = p[1] == '-';
    p += 2;
    int power = 0;
    int length = 0;
    for (; p != end && is_digit(*p); ++p) {
        if (++length > kLongestExponent) return false;
        power = power * 10 + (*p - '0');
    }
    if (length == 0) return false;
    const int scale = (downwards ? -power : power) - decimals;
    if (p == end || (*p != ',' && *p != '\n')) return false;
    if (scale < -kExactPower || scale > kExactPower) return false;
    value = scaled_exactly(whole, scale, negative);
    text = p + 1;
    return true;
}

// A number of a table row that is not of the writer's own form (the row's
// reading tries that first): from_chars reads `text` from its start up to a
// separator; false for anything the lax reading would take differently.
bool read_plain_value(const char*& text, const char* end, double& value) {
    if (text == end) {
        return false;
    }
    if (read_exponent_form(text, end, value)) {
        return true;
    }
    const char lead = *text == '-' && text + 1 < end ? text[1] : *text;
    if (!((lead >= '0' && lead <= '9') || lead == '.')) {
        return false;
    }
    const auto [stop, error] = std::from_chars(text, end, value);
    if (error != std::errc{} || stop == end || (*stop != ',' && *stop != '\n') ||
        !(value == 0.0 || std::isnormal(value))) {
        return false;
    }
    text = stop + 1;
    return true;
}

// The commas from `text` on, up to the first other byte.
std::size_t comma_run(const char* text, const char* end) {
    constexpr std::uint64_t kCommas = 0x2C2C2C2C2C2C2C2CULL;
    const char* p = text;
    while (end - p >= static_cast<std::ptrdiff_t>(sizeof kCommas)) {
        std::uint64_t word = 0;
        std::memcpy(&word, p, sizeof word);
        if (word != kCommas) {
            break;
        }
        p += sizeof kCommas;
    }
    while (p != end && *p == ',') {
        ++p;
    }
    return static_cast<std::size_t>(p - text);
}

// An empty field of a table row: no plain number reads as NaN.
constexpr double kEmptyField = std::numeric_limits<double>::quiet_NaN();

// A row of `count` fields, each a plain number or empty and each ended by
// its separator, and no separator after them, into `values`: the tokens
// split_tokens would give, read in one pass, an empty one as kEmptyField;
// `full` is cleared when one was empty. False sends the row the general way.
bool read_plain_row(std::string_view row, double* values, std::size_t count, bool& full) {
    const char* text = row.data();
    const char* const end = text + row.size();
    double* value = values;
    double* const last = value + count;
    while (value != last) {
        if (read_writer_value(text, end, *value)) {
            ++value;
        } else if (text != end && (*text == ',' || *text == '\n')) {
            // A run of empty fields (the slots a measurement left empty) in
            // one step.
            const std::size_t run = std::min(comma_run(text, end), static_cast<std::size_t>(last - value));
            const std::size_t taken = run != 0 ? run : 1;  // a line feed alone
            std::fill_n(value, taken, kEmptyField);
            full = false;
            value += taken;
            text += taken;
        } else if (!read_plain_value(text, end, *value)) {
            return false;
        } else {
            ++value;
        }
    }
    const std::string_view rest(text, static_cast<std::size_t>(end - text));
    return rest.find_first_of(",\n") == std::string_view::npos;
}

// The values of the rows a table read holds before their points are
// written: some tens of rows of a time document, within the fastest cache.
constexpr std::size_t kBlockValues = 4096;

// A point's fields of a row read by read_plain_row are all there.
bool holds_point(const double* fields, int width) {
    for (int i = 0; i < width; ++i) {
        if (std::isnan(fields[i])) {
            return false;
        }
    }
    return true;
}

// The points of one plot written in place: the array is allocated when the
// plot's first point comes, to the points counted ahead for it, each point
// goes into the next element, and End cuts the array to the points written.
// A plot without points takes no memory; a table longer than counted (a
// stream that could not be counted) grows the array as appending would.
template <class Array, class Point>
class PointFill {
public:
    void Begin(Array& array, long expected) {
        m_array = &array;
        m_expected = expected;
        m_points = nullptr;
        m_room = 0;
        m_count = 0;
    }
    void Add(const Point& point) {
        if (m_count == m_room) {
            m_room = m_count == 0 ? std::max<INT_PTR>(m_expected, 1) : m_count + 1;
            m_array->SetSize(m_room);
            m_points = m_array->GetData();
        }
        m_points[m_count++] = point;
    }
    // The points of `rows` rows whose fields are all there, the first at
    // `fields` and each next one `stride` values on: within the room counted
    // ahead in one run, else one at a time.
    void AddRows(const double* fields, std::size_t stride, std::size_t rows) {
        if (rows != 0 && m_count == m_room) {
            // The first point allocates the array to its count.
            Add(point_of(fields));
            fields += stride;
            --rows;
        }
        if (m_room - m_count < static_cast<INT_PTR>(rows)) {
            for (std::size_t r = 0; r < rows; ++r, fields += stride) {
                Add(point_of(fields));
            }
            return;
        }
        Point* out = m_points + m_count;
        for (std::size_t r = 0; r < rows; ++r, fields += stride) {
            out[r] = point_of(fields);
        }
        m_count += static_cast<INT_PTR>(rows);
    }
    static Point point_of(const double* v) {
        if constexpr (std::is_same_v<Point, tagDPOINT3>) {
            return Point{v[0], v[1], v[2]};
        } else {
            return Point{v[0], v[1]};
        }
    }
    void End() {
        if (m_array->GetSize() != m_count) {
            m_array->SetSize(m_count);
        }
    }

private:
    Array* m_array = nullptr;
    Point* m_points = nullptr;
    INT_PTR m_expected = 0;
    INT_PTR m_room = 0;
    INT_PTR m_count = 0;
};

// The commas of a text, and the places where a comma follows a comma (an
// empty field between them).
struct CommaCount {
    std::size_t commas = 0;
    std::size_t pairs = 0;
};

// Counted sixteen bytes at a time, each lane of a vector counting the commas
// at its place: a row of a full table is over a kilobyte long, and every
// twentieth byte of it is a comma.
// A lane counts up to this many steps before its count would wrap.
constexpr std::size_t kLaneSteps = 255;

std::size_t sum_lanes(ByteLanes lanes) {
    std::size_t sum = 0;
    for (std::size_t i = 0; i < kLanes; ++i) {
        sum += lanes[i];
    }
    return sum;
}

CommaCount count_commas(std::string_view text) {
    ByteLanes comma;
    for (std::size_t i = 0; i < kLanes; ++i) {
        comma[i] = ',';
    }
    CommaCount count;
    const char* p = text.data();
    const char* const end = p + text.size();
    // Each step looks at the byte after its sixteen, for a pair across the
    // step's end: the last byte is left to the tail.
    std::size_t steps = text.size() > kLanes ? (text.size() - 1) / kLanes : 0;
    while (steps != 0) {
        const std::size_t run = std::min(steps, kLaneSteps);
        ByteLanes commas = {};
        ByteLanes pairs = {};
        for (std::size_t step = 0; step < run; ++step, p += kLanes) {
            // A lane that matches is all ones: subtracting it adds one.
            const ByteLanes here = reinterpret_cast<ByteLanes>(load_lanes(p) == comma);
            const ByteLanes next = reinterpret_cast<ByteLanes>(load_lanes(p + 1) == comma);
            commas -= here;
            pairs -= here & next;
        }
        count.commas += sum_lanes(commas);
        count.pairs += sum_lanes(pairs);
        steps -= run;
    }
    for (; p != end; ++p) {
        if (*p == ',') {
            ++count.commas;
            count.pairs += static_cast<std::size_t>(p + 1 != end && p[1] == ',');
        }
    }
    return count;
}

// Counts, over the bytes of a table from its first row on, the points each
// plot takes as the table reader takes them: a row counts while it holds
// the first row's number of separators ("," and line feed, a final line
// feed with the CRs before it being one; what follows a last separator is
// dropped), and a plot has a point in a row whose `width` fields of its
// columns are all non-empty. The first row that holds another number ends the table.
class TablePoints {
public:
    TablePoints(std::size_t separators, int width, int plots)
        : m_nSeparators(separators),
          m_nWidth(static_cast<std::size_t>(width)),
          m_counts(static_cast<std::size_t>(plots), 0),
          m_leadingRows(static_cast<std::size_t>(plots) + 1, 0) {}

    // False once a row has ended the table.
    bool Feed(std::string_view bytes) {
        while (!bytes.empty() && !m_bEnded) {
            const std::size_t feed = bytes.find('\n');
            if (feed == std::string_view::npos) {
                m_pending.append(bytes);  // a row that goes on in the next block
                break;
            }
            if (m_pending.empty()) {
                Row(bytes.substr(0, feed + 1));
            } else {
                m_pending.append(bytes.substr(0, feed + 1));
                Row(m_pending);
                m_pending.clear();
            }
            bytes.remove_prefix(feed + 1);
        }
        return !m_bEnded;
    }
    // The end of the file: a last row without its line end.
    void Finish() {
        if (!m_bEnded && !m_pending.empty()) {
            Row(m_pending);
        }
    }
    long Count(int plot) const {
        long count = m_counts[static_cast<std::size_t>(plot)];
        for (std::size_t leading = static_cast<std::size_t>(plot) + 1; leading < m_leadingRows.size(); ++leading) {
            count += m_leadingRows[leading];
        }
        return count;
    }

private:
    // One row with its line end, or the file's last without it.
    void Row(std::string_view line) {
        const bool fed = !line.empty() && line.back() == '\n';
        if (fed) {
            line.remove_suffix(1);
            while (!line.empty() && line.back() == '\r') {
                line.remove_suffix(1);
            }
        }
        // One pass over the row counts its separators and its empty fields.
        const CommaCount count = count_commas(line);
        if (count.commas + (fed ? 1 : 0) != m_nSeparators) {
            m_bEnded = true;
            return;
        }
        // The fields are the text before each separator; without a line end
        // the text after the last comma is no field.
        if (!fed) {
            line = line.substr(0, line.rfind(',') + 1);
        }
        // Empty fields at the row's end (the slots a measurement left empty)
        // are passed by in one step: only the fields before them are walked.
        const std::string_view filled = line.substr(0, filled_length(line));
        // The commas after the filled fields follow each other; the filled
        // fields end in a byte that is no comma.
        const std::size_t trailing = line.size() - filled.size();
        const std::size_t trailingPairs = trailing > 0 ? trailing - 1 : 0;
        if (!filled.empty() && filled.front() != ',' && count.pairs == trailingPairs) {
            // No empty field among them (a full row): a point for every plot
            // whose fields they hold whole.
            const std::size_t fields = count.commas - trailing + 1;
            ++m_leadingRows[std::min(fields / m_nWidth, m_counts.size())];
            return;
        }
        std::size_t plot = 0;
        std::size_t inPoint = 0;
        bool full = true;
        for (std::size_t at = 0; at < filled.size() && plot < m_counts.size();) {
            const std::size_t comma = filled.find(',', at);
            const std::size_t fieldEnd = comma == std::string_view::npos ? filled.size() : comma;
            full = full && fieldEnd > at;
            if (++inPoint == m_nWidth) {
                if (full) {
                    ++m_counts[plot];
                }
                ++plot;
                inPoint = 0;
                full = true;
            }
            if (comma == std::string_view::npos) {
                break;
            }
            at = comma + 1;
        }
    }
    // The row's length without the commas that end it.
    static std::size_t filled_length(std::string_view line) {
        constexpr std::uint64_t kCommas = 0x2C2C2C2C2C2C2C2CULL;
        std::size_t length = line.size();
        while (length >= sizeof kCommas) {
            std::uint64_t word = 0;
            std::memcpy(&word, line.data() + length - sizeof kCommas, sizeof word);
            if (word != kCommas) {
                break;
            }
            length -= sizeof kCommas;
        }
        while (length > 0 && line[length - 1] == ',') {
            --length;
        }
        return length;
    }

    std::size_t m_nSeparators;
    std::size_t m_nWidth;
    std::vector<long> m_counts;
    // Rows whose points are those of their first n plots, by n: a full row
    // is counted once, not once for each of its plots.
    std::vector<long> m_leadingRows;
    std::string m_pending;  // the start of a row that a block ended inside
    bool m_bEnded = false;
};

std::size_t count_separators(std::string_view line) {
    return static_cast<std::size_t>(std::count_if(
        line.begin(), line.end(), [](char c) { return c == ',' || c == '\n'; }));
}

}  // namespace

int CKVTFile::IsTimeModeFile(const CString& path) {
    FILE* file = platform::fs::open_system_file(path.view(), "rb");
    if (file == nullptr) {
        return 0;
    }
    document::skip_byte_order_mark(file);
    std::string line;
    document::read_text_line(file, line);
    std::fclose(file);
    return first_token(line) == kTimeVersionTag ? 1 : 0;
}

int CKVTFile::ReadTable(CGraphData& data, int width) {
    document::skip_byte_order_mark(m_pFile);
    const long tableAt = m_pFile != nullptr ? std::ftell(m_pFile) : -1;
    m_nTableBegin = tableAt;
    m_nTableEnd = -1;
    m_refused = RefusedValue{};
    m_nStrayRow = 0;
    // Rows are read in place: each view lasts until the next line is read.
    std::string_view row;
    if (!document::read_text_line_view(m_pFile, row)) {
        return 0;
    }
    const std::size_t separators = count_separators(row);
    m_nTableFields = separators;
    const int plots = static_cast<int>(separators / static_cast<std::size_t>(width));
    if (plots == 0) {
        return 0;
    }
    int made = plots;
    if (width == 2) {
        if (m_pHost == nullptr) {
            return 0;
        }
        made = m_pHost->GetReadPlotNum(plots);
        if (made < 0) {
            return 0;
        }
    }
    data.MakePlotData(made);
    if (m_bCheckOnly) {
        // The row that ends the table is consumed, as the reading does.
        for (long rowNumber = 2; document::read_text_line_view(m_pFile, row); ++rowNumber) {
            if (const std::size_t fields = count_separators(row); fields != separators) {
                NoteTableEndRow(row, rowNumber, fields);
                break;
            }
        }
        return 1;
    }
    const int used = std::min(plots, made);
    // With each plot's points counted ahead its array is allocated once, to
    // its own points: a slot the table leaves empty takes nothing, and no
    // array is grown and copied as the rows come.
    TablePoints ahead(separators, width, used);
    if (tableAt >= 0) {
        if (ScanAhead(tableAt, [&](std::string_view bytes) { return ahead.Feed(bytes); })) {
            ahead.Finish();
        }
    }
    std::vector<PointFill<CDPointArray, tagDPOINT>> fills(width == 2 ? static_cast<std::size_t>(used) : 0);
    std::vector<PointFill<CD3PointArray, tagDPOINT3>> fills3(width == 2 ? 0 : static_cast<std::size_t>(used));
    for (int j = 0; j < used; ++j) {
        if (width == 2) {
            fills[static_cast<std::size_t>(j)].Begin(data.GetAt(j).m_DPointAry, ahead.Count(j));
        } else {
            fills3[static_cast<std::size_t>(j)].Begin(data.GetAt(j).m_D3PointAry, ahead.Count(j));
        }
    }
    const auto add = [&](int j, const double* v) {
        if (width == 2) {
            fills[static_cast<std::size_t>(j)].Add(tagDPOINT{v[0], v[1]});
        } else {
            fills3[static_cast<std::size_t>(j)].Add(tagDPOINT3{v[0], v[1], v[2]});
        }
    };
    std::vector<std::string_view> tokens;
    // Rows read the quick way wait in a block, whose points then go plot by
    // plot: each array is written a run of points at a time rather than one
    // point in turn with every other plot's, whose arrays all begin at the
    // same place of a page and so crowd the same few cache lines.
    const std::size_t blockRows = std::max<std::size_t>(1, kBlockValues / separators);
    std::vector<double> block(blockRows * separators);
    std::size_t held = 0;
    bool heldFull = true;  // no field of the rows held is empty
    const auto write_block = [&] {
        for (int j = 0; j < used; ++j) {
            const double* v = block.data() + static_cast<std::size_t>(j) * static_cast<std::size_t>(width);
            if (heldFull) {
                if (width == 2) {
                    fills[static_cast<std::size_t>(j)].AddRows(v, separators, held);
                } else {
                    fills3[static_cast<std::size_t>(j)].AddRows(v, separators, held);
                }
                continue;
            }
            for (std::size_t r = 0; r < held; ++r, v += separators) {
                if (holds_point(v, width)) {
                    add(j, v);
                }
            }
        }
        held = 0;
        heldFull = true;
    };
    document::BlockLines lines(m_pFile);
    const auto next_row = [&] {
        return lines.usable() ? lines.Next(row) : document::read_text_line_view(m_pFile, row);
    };
    long rowNumber = 0;  // from 1, the table's first row
    do {
        ++rowNumber;
        if (read_plain_row(row, block.data() + held * separators, separators, heldFull)) {
            if (++held == blockRows) {
                write_block();
            }
            continue;
        }
        // The points of a row read the general way follow those before it.
        write_block();
        split_tokens(row, tokens);
        if (tokens.size() != separators) {
            NoteTableEndRow(row, rowNumber, tokens.size());
            break;
        }
        for (int j = 0; j < used; ++j) {
            const std::string_view* fields = tokens.data() + static_cast<std::size_t>(j) * static_cast<std::size_t>(width);
            // A point with an empty field is no point: what stands beside
            // that field (the blank another program left in a shorter
            // plot's empty pair) is no value and is not looked at.
            if (std::any_of(fields, fields + width, [](std::string_view field) { return field.empty(); })) {
                continue;
            }
            double v[3] = {};
            for (int k = 0; k < width; ++k) {
                const std::optional<double> value = table_value(fields[k]);
                if (!value) {
                    m_refused = RefusedValue{LinesBefore(tableAt) + rowNumber, std::string(fields[k])};
                    return 0;
                }
                v[k] = *value;
            }
            add(j, v);
        }
    } while (next_row());
    write_block();
    lines.Finish();
    m_nTableEnd = tableAt >= 0 ? std::ftell(m_pFile) : -1;
    for (auto& fill : fills) {
        fill.End();
    }
    for (auto& fill : fills3) {
        fill.End();
    }
    for (int p = 0; p < made; ++p) {
        data.SetDPointArraySize(p, data.GetDPointArraySize(p), kPointGrowth);
        data.FreeExtraDPointArray(p);
    }
    return 1;
}

void CKVTFile::NoteTableEndRow(std::string_view row, long rowNumber, std::size_t fields) {
    // A row without its line end is where the file was cut, which the
    // reading of what follows finds; blanks and a CR another program left
    // around the tag change nothing.
    if (row.empty() || row.back() != '\n' || trim_space(first_token(row)) == document::file_format::kPlotEndTag) {
        return;
    }
    m_nStrayRow = rowNumber;
    m_nStrayFields = fields;
}

int CKVTFile::ReadPlotTable(CGraphData& data) { return ReadTable(data, 2); }
int CKVTFile::ReadPlotTable3D(CGraphData& data) { return ReadTable(data, 3); }

bool CKVTFile::ReadLogPen(LOGPEN& pen) {
    std::string line;
    if (!ReadLine(line)) {
        return false;
    }
    const auto t = split_tokens(line);
    if (t.empty()) {
        return false;
    }
    pen.lopnColor = static_cast<COLORREF>(platform::numtext::atol(token(t, 0)));
    pen.lopnWidth.x = to_int(token(t, 1));
    pen.lopnWidth.y = to_int(token(t, 2));
    pen.lopnStyle = static_cast<UINT>(to_int(token(t, 3)));
    return true;
}

void CKVTFile::ReadFourValues(tagLINEDT& l) {
    std::string line;
    ReadLine(line);
    const auto t = split_tokens(line);
    l = tagLINEDT{to_double(token(t, 0)), to_double(token(t, 1)), to_double(token(t, 2)),
                  to_double(token(t, 3))};
}

void CKVTFile::ReadCircleBlock(CGraphInfo& graph) {
    tagCIRCLE_ES& c = graph.m_stCircleData;
    std::string line;
    auto next = [&]() {
        ReadLine(line);
        return split_tokens(line);
    };
    auto t = next();
    c.m_ptCenterPos = tagDPOINT{to_double(token(t, 0)), to_double(token(t, 1))};
    c.m_dRefRadius = to_double(token(next(), 0));
    c.m_dMagVal = to_double(token(next(), 0));
    c.m_dCircleScale = to_double(token(next(), 0));
    c.m_dFeed = to_double(token(next(), 0));
    c.m_bAutoCenterPos = to_int(token(next(), 0));
    graph.m_SubLabel.ReadFile(m_pFile);

    t = next();
    if (token(t, 0) != "[CIRCLEMEM]") {
        document::show_doc_message(document::kIdsReadCircleMemError);
    } else if (to_int(token(t, 1)) != 0) {
        tagCIRCLEMEM& m = graph.m_stCircleMem;
        tagLINEDT axis{};
        tagLINEDT top{};
        tagLINEDT bottom{};
        ReadFourValues(axis);
        ReadFourValues(top);
        ReadFourValues(bottom);
        long announced = to_int(token(next(), 0));
        // Every tick line takes at least one byte of what is left.
        announced = std::clamp(announced, 0L, Remaining());
        graph.MakeCircleMem(static_cast<int>((announced + 1) / 2));
        m.stAxisLine = axis;
        m.stTop = top;
        m.stBottom = bottom;
        // An even count announces one line more than was made for it: that
        // line is read past, never stored.
        for (long i = 0; i < announced; ++i) {
            tagLINEDT tick{};
            ReadFourValues(tick);
            if (i < m.MidNum && m.pstMidLine != nullptr) {
                m.pstMidLine[i] = tick;
            }
        }
    }
    t = next();
    if (token(t, 0) == "[MesValRad]") {
        c.m_bShowMeasuredRadius = to_int(token(t, 1));
    }
    tagCIRCLE_ES& k = graph.m_stCircleKeep;
    k.m_ptCenterPos = c.m_ptCenterPos;
    k.m_dRefRadius = c.m_dRefRadius;
    k.m_dMagVal = c.m_dMagVal;
    k.m_dCircleScale = c.m_dCircleScale;
    k.m_dFeed = c.m_dFeed;
    k.m_bAutoCenterPos = c.m_bAutoCenterPos;
}

void CKVTFile::ReadPlotAttributes(CGraphData& data) {
    std::string line;
    ReadLine(line);
    auto t = split_tokens(line);
    if (token(t, 0) != "[GraphData]") {
        document::show_doc_message(document::kIdsReadGraphDataError);
    }
    // Each plot takes four lines; a count beyond what the file holds stops
    // at its end, and lines for plots the table did not make are read past.
    const long announced = std::clamp<long>(to_int(token(t, 1)), 0L, Remaining() / 4);
    for (long p = 0; p < announced; ++p) {
        const bool exists = p < data.GetPlotCount();
        LOGPEN pen{};
        if (exists) {
            data.GetLogPen(static_cast<int>(p), &pen);
        }
        const bool penRead = ReadLogPen(pen);
        std::string a;
        std::string b;
        std::string c;
        ReadLine(a);
        ReadLine(b);
        ReadLine(c);
        if (!exists) {
            continue;
        }
        const int i = static_cast<int>(p);
        if (penRead) {
            data.SetLogPen(i, pen);
        }
        if (const auto ta = split_tokens(a); !ta.empty()) {
            data.SetPlotLine(i, to_int(ta[0]));
        }
        if (const auto tb = split_tokens(b); !tb.empty()) {
            data.SetFiguType(i, to_int(tb[0]));
        }
        if (const auto tc = split_tokens(c); !tc.empty()) {
            data.SetFigureCol(i, static_cast<COLORREF>(platform::numtext::atol(tc[0])));
        }
    }
    ReadLine(line);  // "[Plot]"
}

namespace {

// The file's "%f" keeps six decimals of every position and of the range.
constexpr double kWrittenResolution = 1e-6;
constexpr double kRelativeResolution = 1e-9;

// The number of even intervals of [minimum, maximum] whose ends (or, for
// grid lines, whose inner ends alone) the positions are, as the axis's even
// label and grid generators place them; 0 when they are not evenly spaced
// so, or too few or too close to tell.
int even_intervals(const std::vector<double>& positions, double minimum, double maximum, bool withEnds) {
    const std::size_t count = positions.size();
    if (count < (withEnds ? 2U : 1U) || count > static_cast<std::size_t>(INT_MAX) - 1) {
        return 0;
    }
    const int intervals = static_cast<int>(withEnds ? count - 1 : count + 1);
    const double span = maximum - minimum;
    const double tolerance = kWrittenResolution + std::fabs(span) * kRelativeResolution;
    const double step = span / intervals;
    if (!(std::fabs(step) > 4 * tolerance)) {
        return 0;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const double at = minimum + static_cast<double>(withEnds ? i : i + 1) * step;
        if (!(std::fabs(positions[i] - at) <= tolerance)) {
            return 0;
        }
    }
    return intervals;
}

}  // namespace

void CKVTFile::ReadAxis(CAxisInfo& axis) {
    std::string line;
    ReadLine(line);
    const auto tag = split_tokens(line);
    if (token(tag, 0) != "[AxisInfo]") {
        document::show_doc_message(document::kIdsReadAxisInfoError);
        return;
    }
    axis.SetExponent(to_int(token(tag, 1)) != 0 ? 1 : 0);
    ReadLine(line);
    auto t = split_tokens(line);
    axis.SetMinValue(to_double(token(t, 0)));
    axis.SetMaxValue(to_double(token(t, 1)));
    axis.ReadLabel(m_pFile);

    ReadLine(line);
    const int labels = to_int(token(split_tokens(line), 0));
    for (int i = 0; i < labels; ++i) {
        CLabel label;
        if (label.ReadFile(m_pFile) == 0) {
            break;
        }
        axis.AddLabelArray(label);
    }
    ReadLine(line);
    const int grids = to_int(token(split_tokens(line), 0));
    for (int i = 0; i < grids; ++i) {
        if (!ReadLine(line)) {
            break;
        }
        CGridPoint grid(to_double(token(split_tokens(line), 0)));
        LOGPEN pen = grid.GetLogPen();
        ReadLogPen(pen);
        grid.SetLogPen(pen);
        axis.AddGridArray(grid);
    }
    // The file holds the labels and grid lines the axis was drawn with, not
    // the counts of intervals they were made from, and every drawing makes
    // them again from those counts: the counts are taken back from evenly
    // spaced ones, so that a graph opens with its labels where it was saved
    // with them (a gain axis labelled every 12.5 dB, not every 20).
    std::vector<double> positions;
    for (int i = 0; i < axis.GetLabelArraySize(); ++i) {
        positions.push_back(axis.GetLabelArrayAt(i).GetPos());
    }
    if (const int intervals = even_intervals(positions, axis.GetMinValue(), axis.GetMaxValue(), true)) {
        axis.SetLabelNum(intervals);
    }
    positions.clear();
    for (int i = 0; i < axis.GetGridArraySize(); ++i) {
        positions.push_back(axis.GetGridArrayAt(i).GetPos());
    }
    if (const int intervals = even_intervals(positions, axis.GetMinValue(), axis.GetMaxValue(), false)) {
        axis.SetGridNum(intervals);
    }
}

namespace {

// Every line the writer gives ends with its line feed: one without it is
// where the file was cut, or the file's last line, which may have lost its
// end alone.
bool ends_whole(std::string_view line) { return !line.empty() && line.back() == '\n'; }

// The value after a block's tag: the text from the tag's "," to the next
// separator, or to the end of a last line that has no line end.
std::string_view tag_value(std::string_view line) {
    const std::size_t comma = line.find(',');
    if (comma == std::string_view::npos) {
        return {};
    }
    const std::string_view rest = line.substr(comma + 1);
    return rest.substr(0, rest.find_first_of(",\n"));
}

// A tag's whole number is there: a digit after its blanks and sign. The
// file's last line counts then; a cut before the digit leaves none.
bool holds_number(std::string_view value) {
    std::size_t at = value.find_first_not_of(" \t");
    if (at != std::string_view::npos && (value[at] == '-' || value[at] == '+')) {
        ++at;
    }
    return at < value.size() && is_digit(value[at]);
}

}  // namespace

bool CKVTFile::ReadMemo(CStringArray& memo) {
    std::string line;
    // A file may end before its memo, and a line that is no memo tag is
    // read past: the memo is optional.
    if (!ReadLine(line) || first_token(line) != "[MemoInfo]") {
        return true;
    }
    const std::string_view count = tag_value(line);
    if (!ends_whole(line) && !holds_number(count)) {
        return false;
    }
    const int lines = to_int(count);
    // The graph kind's line follows the memo in every file the program
    // writes: a memo line without its end was cut.
    for (int i = 0; i < lines; ++i) {
        if (!ReadLine(line) || !ends_whole(line)) {
            return false;
        }
        line.pop_back();
        memo.Add(CString(line));
    }
    return true;
}

bool CKVTFile::ReadPlotType(CGraphInfo& graph) {
    std::string line;
    if (!ReadLine(line) || first_token(line) != "[PlotType]") {
        return true;
    }
    const std::string_view kind = tag_value(line);
    if (!ends_whole(line) && !holds_number(kind)) {
        return false;
    }
    graph.m_iGraphKind = to_int(kind);
    return true;
}

int CKVTFile::ReadGraphFromFile(CGraphInfo& graph, CStringArray& memo) {
    m_refusedRow = RefusedRow{};
    document::skip_byte_order_mark(m_pFile);
    std::string line;
    if (!ReadLine(line)) {
        document::show_doc_message(document::kIdsReadGraphInfoError);
        return 0;
    }
    if (first_token(line) == kTimeVersionTag) {
        if (m_pHost != nullptr) {
            m_pHost->ChangeGraphMode(1);
        }
        LONG version = 0;
        const auto t = split_tokens(line);
        if (!CommFunc::CStringConv::ConvStrToLong(CString(token(t, 1)), version) ||
            version > kTimeFileVersion || !ReadLine(line)) {
            document::show_doc_message(document::kIdsReadGraphInfoError);
            return 0;
        }
    } else if (m_pHost != nullptr) {
        m_pHost->ChangeGraphMode(0);
    }
    const auto header = split_tokens(line);
    if (token(header, 0) != "[GraphInfo]") {
        document::show_doc_message(document::kIdsReadGraphInfoError);
        return 0;
    }
    const int type = to_int(token(header, 1));
    graph.m_iGraphType = type;
    ReadLine(line);  // region number: the position the file is opened into decides
    graph.m_Title.ReadFile(m_pFile);
    if (type == graph::kGraphCircle) {
        ReadCircleBlock(graph);
    }
    ReadLine(line);  // "[PlotStart]"
    const int table = type == graph::kGraph3D ? ReadPlotTable3D(graph.m_GraphData)
                                              : ReadPlotTable(graph.m_GraphData);
    // The table of a document ends at its tag: a row of another width
    // before it would leave the rest of the table to be read as the lines
    // after it, and the graph made of part of the file.
    if (table != 0 && m_nStrayRow != 0) {
        m_refusedRow = RefusedRow{LinesBefore(m_nTableBegin) + m_nStrayRow, m_nStrayFields, m_nTableFields};
        return 0;
    }
    if (table != 0) {
        ReadPlotAttributes(graph.m_GraphData);
        ReadAxis(graph.m_AxisX);
        ReadAxis(graph.m_AxisY);
        if (graph.m_AxisY.GetMinValue() == 0.0 && graph.m_AxisY.GetMaxValue() == 0.0) {
            graph.m_AxisY.SetMinValue(-10.0);
            graph.m_AxisY.SetMaxValue(10.0);
        }
    }
    if (table != 0 || type == graph::kGraphCircle) {
        if (type == graph::kGraph3D) {
            ReadAxis(graph.m_AxisZ);
            ReadLine(line);
            const auto t = split_tokens(line);
            const tagDPOINT3 camera{to_double(token(t, 0)), to_double(token(t, 1)),
                                    to_double(token(t, 2))};
            graph.m_CameraPos = camera;
            graph.m_CameraKeep = camera;
        } else if (type == graph::kGraphCircle) {
            ReadLine(line);
            const auto t = split_tokens(line);
            if (token(t, 0) == "[GraphInfo]") {
                graph.m_stCircleData.m_dWindowAngle = to_double(token(t, 1));
            }
            const int plots = graph.m_GraphData.GetPlotCount();
            graph.m_stCircleData.m_MeasuredRadius.SetSize(plots);
            graph.m_stCircleKeep.m_MeasuredRadius.SetSize(plots);
            for (int p = 0; p < plots; ++p) {
                tagDPOINT upper{};
                tagDPOINT lower{};
                // A plot without points has no rectangle and no radius.
                double radius = 0.0;
                if (graph.m_GraphData.GetPlotRect(p, &upper, &lower) != 0) {
                    radius = ((upper.x - lower.x) / 2 + (upper.y - lower.y) / 2) / 2;
                }
                graph.m_stCircleData.m_MeasuredRadius.SetAt(p, radius);
                graph.m_stCircleKeep.m_MeasuredRadius.SetAt(p, radius);
            }
        } else if (type == graph::kGraphStandard) {
            ReadLine(line);
            const auto t = split_tokens(line);
            if (token(t, 0) == "[GraphInfo]") {
                graph.m_iFftCycle = to_int(token(t, 1));
            }
        }
    }
    // Everything up to here is written whole into every document: a file
    // that ends before it (a copy cut short, a disk that filled) holds only
    // part of its graph and is not taken for the whole. The memo and the
    // graph kind after it may be missing, but once begun must be whole; the
    // time-mode blocks are their reader's to judge.
    if (table != 0 && std::feof(m_pFile) != 0) {
        return 0;
    }
    if (table != 0 && m_pHost != nullptr && m_pHost->IsTimeMode()) {
        m_pHost->ReadKvtFile(m_pFile);  // its result does not decide the read
    }
    // A memo or graph kind cut short would open as if the file were whole,
    // with lines of the user's memo lost or the kind read as 0.
    if (table != 0 && (!ReadMemo(memo) || !ReadPlotType(graph))) {
        return 0;
    }
    return table;
}