// plugins/probehub/settings.cpp
#include "plugins/probehub/settings.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/profile.h"

namespace probehub {

namespace {

// Keeps the settings and the program of each measurement item in one section of the ini file,
// chosen by the item number. Reading repairs as it goes: a key that is missing or empty gets its
// default, which is also written back, so the file is complete after the first read. A program has
// many lines but an ini value has one, so line ends are replaced by a marker on writing and
// restored on reading. The sampling time has no key of its own and must be computed again after a
// read.
constexpr const char* kItemSections[kItemCount] = {"TimeSeries_Pre", "CircleError_Pre", "SynchronousTap_Pre",
                                                   "AnySample_Pre"};
constexpr char kLineBreak[] = "\r\n";
constexpr char kStoredBreak[] = "!!";
// Handed to the profile read as its default, to tell a missing key from a stored program.
constexpr char kNotFound[] = "NotFound";
// Room for the longest program a record can hold: a hundred turns of a square
// with rounded corners of the longest number texts.
constexpr DWORD kProgramRoom = 1 << 20;

constexpr int kDefaultMachine = kMachineCentre;
constexpr int kDefaultGCode = 2;
// The same -1 that the program builder tests for before it looks up an axis letter.
constexpr int kNoAxis = -1;
constexpr int kDefaultAdjust = 1;  // after interpolation
constexpr int kDefaultFeed = 1;    // cutting feed

bool read_text(const framework::CKvtIniAccessor& ini, const char* section, const char* key, CString& value) {
    CString stored;
    // The value is assigned only when a non-empty text was found, so a caller's variable keeps its
    // content otherwise. The comma expression does the assignment and yields true.
    return ini.GetString(section, key, stored) != 0 && !stored.IsEmpty() && (value = stored, true);
}

void text_or_default(const framework::CKvtIniAccessor& ini, const char* section, const char* key, CString& value,
                     const char* fallback) {
    if (read_text(ini, section, key, value)) return;
    value = fallback;
    // Written back so that the file shows the value in use and the next read finds it.
    ini.WriteString(section, key, fallback);
}

void int_or_default(const framework::CKvtIniAccessor& ini, const char* section, const char* key, int& value,
                    int fallback) {
    CString text;
    if (read_text(ini, section, key, text)) {
        // Any non-empty text is taken, and atoi turns one that is no number into 0; the fallback
        // serves only a missing or empty key.
        value = std::atoi(text);
        return;
    }
    value = fallback;
    ini.WriteInt(section, key, fallback);
}

void flag_or_default(const framework::CKvtIniAccessor& ini, const char* section, const char* key, int& value,
                     int fallback) {
    CString text;
    // Stricter than the plain numbers: a text such as "2" counts as missing and is overwritten
    // with the fallback.
    if (read_text(ini, section, key, text) && (text == "1" || text == "0")) {
        value = text == "1" ? 1 : 0;
        return;
    }
    value = fallback;
    ini.WriteBool(section, key, fallback);
}

CString read_program(const framework::CKvtIniAccessor& ini, const char* section) {
    // On the heap, as a megabyte is too much for a stack frame.
    std::vector<char> buffer(kProgramRoom);
    const DWORD length =
        GetPrivateProfileString(section, "Program", kNotFound, buffer.data(), kProgramRoom, ini.GetFileName());
    const CString value(buffer.data());
    // GetPrivateProfileString returns the room less one when it had to cut the value. Such a
    // program is dropped whole, because a cut one would lack its last blocks.
    if (length >= kProgramRoom - 1 || value == kNotFound) return CString();
    return UnescapeProgram(value);
}

}  // namespace

// A number outside the table falls back to the first section, so the result is never null.
const char* ItemSection(int item) { return item >= 0 && item < kItemCount ? kItemSections[item] : kItemSections[0]; }

CString EscapeProgram(const CString& text) {
    std::string out;
    const std::string_view in = text.view();
    for (std::size_t i = 0; i < in.size(); ++i) {
        // The pair is taken as one line end and its LF skipped, so "M30" with CR LF is stored as
        // "M30!!" and not with two markers.
        if (in[i] == '\r' && i + 1 < in.size() && in[i + 1] == '\n') {
            out += kStoredBreak;
            ++i;
        } else if (in[i] == '\r' || in[i] == '\n') {
            out += kStoredBreak;  // a bare line end would cut the settings line
        } else {
            out += in[i];
        }
    }
    return CString(std::move(out));
}

CString UnescapeProgram(const CString& value) {
    CString out = value;
    // Every marker becomes CR LF, so a line end that was a bare CR or LF before storing comes back
    // as CR LF.
    out.Replace(kStoredBreak, kLineBreak);
    return out;
}

// Fills info from the item's section and may write to the file while doing so. Fields without a
// key here, such as m_strSmpTime and m_strPlane, keep what they held.
void ReadItemSection(const framework::CKvtIniAccessor& ini, int item, CProgramInfo& info) {
    const char* s = ItemSection(item);
    int_or_default(ini, s, "Machine", info.m_nMachine, kDefaultMachine);
    int_or_default(ini, s, "GCode", info.m_nGCode, kDefaultGCode);
    text_or_default(ini, s, "MCode", info.m_strMCode, "30");
    text_or_default(ini, s, "Spin", info.m_strSpin, "100");
    int_or_default(ini, s, "Axis1", info.m_nAxis1, kNoAxis);
    int_or_default(ini, s, "Axis2", info.m_nAxis2, kNoAxis);
    int_or_default(ini, s, "ProgType", info.m_nProgType, kProgReciprocation);
    int_or_default(ini, s, "Feed", info.m_nFeed, kDefaultFeed);
    int_or_default(ini, s, "Adjust", info.m_nAdjust, kDefaultAdjust);
    flag_or_default(ini, s, "Dwell", info.m_nDwell, 1);
    text_or_default(ini, s, "DwellValue", info.m_strDwellValue, "0.5");
    text_or_default(ini, s, "Stroke", info.m_strStroke, "100");
    text_or_default(ini, s, "Velocity", info.m_strVelocity, "1000");
    text_or_default(ini, s, "Radius", info.m_strRadius, "20");
    text_or_default(ini, s, "Repeat", info.m_strRepeat, "1");
    text_or_default(ini, s, "Screw", info.m_strScrew, "1.0");
    text_or_default(ini, s, "Square", info.m_strSquare, "100");
    text_or_default(ini, s, "RPoint", info.m_strRPoint, "0");
    text_or_default(ini, s, "Depth", info.m_strDepth, "-30");
    int_or_default(ini, s, "Clock", info.m_nClock, 0);
    int_or_default(ini, s, "Direction", info.m_nDirection, 0);
    flag_or_default(ini, s, "SendPrg", info.m_nSendPrg, 1);
    // A missing program gives an empty text; SetText also marks it as not modified.
    info.m_Program.SetText(read_program(ini, s));
}

void WriteItemSection(const framework::CKvtIniAccessor& ini, int item, const CProgramInfo& info, int autoScale) {
    const char* s = ItemSection(item);
    // Passed in separately because CProgramInfo has no field for it.
    ini.WriteBool(s, "AutoScale", autoScale);
    ini.WriteInt(s, "Machine", info.m_nMachine);
    ini.WriteInt(s, "GCode", info.m_nGCode);
    ini.WriteString(s, "MCode", info.m_strMCode);
    ini.WriteString(s, "Spin", info.m_strSpin);
    ini.WriteInt(s, "Axis1", info.m_nAxis1);
    ini.WriteInt(s, "Axis2", info.m_nAxis2);
    ini.WriteInt(s, "ProgType", info.m_nProgType);
    ini.WriteInt(s, "Adjust", info.m_nAdjust);
    ini.WriteInt(s, "Feed", info.m_nFeed);
    ini.WriteBool(s, "Dwell", info.m_nDwell);
    ini.WriteString(s, "DwellValue", info.m_strDwellValue);
    ini.WriteString(s, "Stroke", info.m_strStroke);
    // A rapid traverse keeps the last cutting feed rate.
    if (info.m_nFeed == 1) ini.WriteString(s, "Velocity", info.m_strVelocity);
    ini.WriteString(s, "Radius", info.m_strRadius);
    ini.WriteString(s, "Repeat", info.m_strRepeat);
    ini.WriteString(s, "Screw", info.m_strScrew);
    ini.WriteString(s, "Square", info.m_strSquare);
    ini.WriteString(s, "RPoint", info.m_strRPoint);
    ini.WriteString(s, "Depth", info.m_strDepth);
    ini.WriteInt(s, "Clock", info.m_nClock);
    ini.WriteInt(s, "Direction", info.m_nDirection);
    ini.WriteBool(s, "SendPrg", info.m_nSendPrg);
    // Escaped first, since a raw line end would end the value at the first block.
    ini.WriteString(s, "Program", EscapeProgram(info.m_Program.GetText()));
}

// Reads the program alone, so no defaults are written for the section's other keys.
CString ReadStoredProgram(const framework::CKvtIniAccessor& ini, int item) {
    return read_program(ini, ItemSection(item));
}

int ReadMesItem(const framework::CKvtIniAccessor& ini) {
    int item = 0;
    int_or_default(ini, kLauncherSection, "MesItem", item, 0);
    // A stored number outside the table gives item 0, while the file keeps the stored one.
    return item >= 0 && item < kItemCount ? item : 0;
}

}  // namespace probehub
