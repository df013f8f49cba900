// plugins/backlash3/circle_program.cpp
#include "plugins/backlash3/circle_program.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "plugin_framework/kvtif.h"
#include "plugin_framework/program_files.h"

namespace backlash3 {

namespace {

// Turns the text of a circle program into numbers, and lists the basic planes that the NC's part
// systems offer. CProgramData::Load gives every kept line the CR LF end that CProgramInfo::Parse
// splits on. Separately, BuildPlaneList asks the NC for the state and basic axes of its part
// systems and hands them to AppendSystemPlanes, which matches them with the target names.
constexpr std::size_t kSmpTimeValueAt = 9;  // after "(smptime="
constexpr std::size_t kArcWordsAt = 2;      // after "G2", "G3"
constexpr int kItemRoom = 32;
constexpr int kNcTextType = 16;

bool starts_with(std::string_view line, std::string_view prefix) { return line.substr(0, prefix.size()) == prefix; }

bool numeric(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-'; }

// "(smptime=2.5)" collects "2.5" up to the bracket. With no digit after the equals sign atof gets
// an empty text and the result is 0, not the default.
double sampling_time(std::string_view line) {
    std::string digits;
    for (std::size_t i = kSmpTimeValueAt; i < line.size(); ++i) {
        const char c = line[i];
        if (std::isdigit(static_cast<unsigned char>(c)) == 0 && c != '.') break;  // ")" or anything else
        digits += c;
    }
    return std::atof(digits.c_str());
}

// The radius (after I, J or K) and the feed (after F) words of an arc line.
void arc_words(std::string_view line, std::string& radius, std::string& feed) {
    // The letter before a number decides where its characters go. "G2X0I-10.F1000" gives radius
    // "-10." and feed "1000"; the 0 after X is dropped. In "G02" the scan starts at the 2, whose
    // left neighbour is 0, so nothing is collected.
    enum class Collect { None, Radius, Feed } collect = Collect::None;
    for (std::size_t i = kArcWordsAt; i < line.size(); ++i) {
        const char c = line[i];
        if (!numeric(c)) {
            collect = Collect::None;
            continue;
        }
        const char before = line[i - 1];
        if (before == 'I' || before == 'J' || before == 'K') collect = Collect::Radius;
        if (before == 'F') collect = Collect::Feed;
        if (collect == Collect::Radius) radius += c;
        if (collect == Collect::Feed) feed += c;
    }
}

// On failure value keeps what it held; it is assigned only after the NC has answered with 0.
bool read_system_text(int system, const char* name, CString& value) {
    char text[kItemRoom] = {};
    if (framework::Kvtif().NcGetParameter(system, 0, name, text, kNcTextType) != 0) return false;
    text[kItemRoom - 1] = '\0';
    value = text;
    return true;
}

}  // namespace

int CProgramData::Load(const char* path) {
    std::ifstream in(framework::ResolveProgramPath(path));
    if (!in) return 0;
    std::string text;
    for (std::string line; std::getline(in, line);) {
        // A file with CR LF ends may leave the CR on the line; it goes here so that the pair added
        // below is not doubled.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (starts_with(line, "%")) continue;
        text += line;
        text += "\r\n";
    }
    m_strText = text.c_str();
    return 1;
}

// Arcs are appended to what the vectors already hold, so ClearCircles must come first when an
// object is used for another program. Sampling time and plane keep their earlier values if the
// text does not name them.
int CProgramInfo::Parse(const CString& text) {
    const std::string_view all = text.view();
    std::size_t from = 0;
    while (from < all.size()) {
        std::size_t end = all.find("\r\n", from);
        if (end == std::string_view::npos) end = all.size();
        const std::string_view line = all.substr(from, end - from);
        // On a last line without CR LF this goes two past the size, which ends the loop.
        from = end + 2;
        if (starts_with(line, "(smptime=") || starts_with(line, "(SMPTIME=")) {
            m_dSamplingTime = sampling_time(line);
        } else if (starts_with(line, "G17")) {
            m_nPlaneAxis[0] = 0;
            m_nPlaneAxis[1] = 1;
        } else if (starts_with(line, "G18")) {
            m_nPlaneAxis[0] = 0;
            m_nPlaneAxis[1] = 2;
        } else if (starts_with(line, "G19")) {
            m_nPlaneAxis[0] = 1;
            m_nPlaneAxis[1] = 2;
        } else if (starts_with(line, "G03") || starts_with(line, "G3") || starts_with(line, "G02") ||
                   starts_with(line, "G2")) {
            std::string radius, feed;
            arc_words(line, radius, feed);
            // Both vectors grow together, so one index means one arc line in each; a missing word
            // is stored as 0.
            m_Radii.push_back(std::atof(radius.c_str()));
            m_Feeds.push_back(std::atof(feed.c_str()));
        }
    }
    return 1;
}

void AppendSystemPlanes(int system, const CString base[3], const CStringArray& targetNames, CStringArray& planes) {
    // Two empty names are equal as well, so at most one of the three can be empty below.
    if (base[0] == base[1] || base[1] == base[2] || base[2] == base[0]) return;
    CString number;
    number.Format("%d", system + 1);
    bool present[3] = {false, false, false};
    for (int d = 0; d < 3; ++d) {
        if (base[d].IsEmpty()) continue;
        for (INT_PTR t = 0; t < targetNames.GetSize() && !present[d]; ++t)
            present[d] = targetNames[t].Find(base[d]) >= 0 && targetNames[t].Find(number) >= 0;
    }
    static const char* const kPlaneNames[3] = {"IJ", "JK", "KI"};
    for (int d = 0; d < 3; ++d) {
        // The remainder closes the ring: d = 2 pairs K with I. With bases X, Y, Z and targets
        // "$1-X" and "$1-Y", system 0 yields "$1-IJ" alone.
        if (!present[d] || !present[(d + 1) % 3]) continue;
        CString plane;
        plane.Format("$%d-%s", system + 1, kPlaneNames[d]);
        planes.Add(plane);
    }
}

void BuildPlaneList(const CStringArray& targetNames, CStringArray& planes) {
    planes.RemoveAll();
    char text[kItemRoom] = {};
    if (framework::Kvtif().NcGetInformation("SYSNUM", text, 0) != 0) return;
    const int systems = std::atoi(text);
    for (int s = 0; s < systems; ++s) {
        CString on;
        if (!read_system_text(s, "SYS_ON", on)) return;
        if (std::atoi(on) != 1) continue;
        CString base[3];
        // An unreadable basic axis costs only this part system its planes; the loop goes on with
        // the next.
        if (!read_system_text(s, "BASE_I", base[0]) || !read_system_text(s, "BASE_J", base[1]) ||
            !read_system_text(s, "BASE_K", base[2]))
            continue;
        AppendSystemPlanes(s, base, targetNames, planes);
    }
}

}  // namespace backlash3
