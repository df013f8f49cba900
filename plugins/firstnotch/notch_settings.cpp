// plugins/firstnotch/notch_settings.cpp
#include "plugins/firstnotch/notch_settings.h"

#include "plugin_framework/kvt_ini_accessor.h"

namespace firstnotch {

// Turns one frequency per axis into notch parameter changes held in memory. The settings come from
// the ini file and fall back to the struct's defaults; the assignment then looks in the before
// values for an unused notch and edits only the after values, so the caller still has to write the
// difference to the NC. This name table is indexed by RelatedParam and must keep the order of that
// enum.
const char* const kRelatedNames[kRelatedCount] = {"VGN1", "SSF2", "FHz1", "FHz2", "SSF6", "FHz4", "FHz5"};

namespace {

constexpr const char* kSection = "FirstNotch";
constexpr int kDepthBitsLow = 0xFFF1;   // keeps all but bits 1 to 3 of the word's low 16 bits
constexpr int kDepthBitsHigh = 0xFF1F;  // keeps all but bits 5 to 7
constexpr int kUpperDepthShift = 4;
// Depths are even and at most 14, so a depth covers only bits 1 to 3 of its field, and the field's
// lowest bit keeps its old value.
constexpr int kMaxDepth = 14;

// A notch, its depth word and which of the word's two depth fields is its.
struct Notch {
    RelatedParam frequency;
    RelatedParam word;
    bool upperField;
};
constexpr Notch kNotches[] = {
    {kFHz1, kSSF2, false}, {kFHz2, kSSF2, true}, {kFHz4, kSSF6, false}, {kFHz5, kSSF6, true}};

// The caller passes the default in value; when the key cannot be read it stays there and is also
// what gets stored.
void ReadInt(const framework::CKvtIniAccessor& ini, const char* key, int& value) {
    int stored = 0;
    if (ini.GetInt(kSection, key, stored)) {
        value = stored;
    } else {
        ini.WriteInt(kSection, key, value);
    }
}

// fallbackText must spell the default already held in value, because a failure stores the text but
// leaves value alone: "A" goes with 10.
void ReadDepth(const framework::CKvtIniAccessor& ini, const char* key, const char* fallbackText, int& value) {
    CString text;
    const int depth = ini.GetString(kSection, key, text) ? ParseDepthCode(text) : -1;
    if (depth < 0) {
        ini.WriteString(kSection, key, fallbackText);
        return;
    }
    value = depth;
}

bool ValidDepth(int depth) { return depth >= 0 && depth <= kMaxDepth && depth % 2 == 0; }

}  // namespace

int ParseDepthCode(const CString& text) {
    if (text.GetLength() != 1) return -1;
    const char c = text[0];
    if (c >= '0' && c <= '8' && (c - '0') % 2 == 0) return c - '0';
    if (c == 'A' || c == 'C' || c == 'E') return 10 + (c - 'A');
    return -1;
}

NotchSettings LoadNotchSettings() {
    const framework::CKvtIniAccessor ini;
    NotchSettings settings;
    ReadInt(ini, "NochFilterMin", settings.minimum);
    ReadInt(ini, "NochFilterMax", settings.maximum);
    ReadInt(ini, "NochFilterThresh", settings.threshold);
    ReadDepth(ini, "NochDepthForHigh", "8", settings.depthForHigh);
    ReadDepth(ini, "NochDepthForLow", "A", settings.depthForLow);
    return settings;
}

void AssignNotchFilters(const framework::CServoParamAry& before, framework::CServoParamAry& after,
                        const std::vector<int>& frequencies, const NotchSettings& settings,
                        std::vector<int>& fullAxes) {
    fullAxes.clear();
    const NotchSettings defaults;
    for (std::size_t a = 0; a < frequencies.size(); ++a) {
        const int f = frequencies[a];
        if (f == 0) continue;
        const INT_PTR axis = static_cast<INT_PTR>(a);
        const Notch* free = nullptr;
        for (const Notch& notch : kNotches) {
            // Looks at before, not after, so a repeated assignment lands on the same notch instead
            // of using up the next one.
            if (before[notch.frequency][axis] == 0) {
                free = &notch;
                break;
            }
        }
        if (free == nullptr) {
            fullAxes.push_back(static_cast<int>(a));
            continue;
        }
        const bool low = f >= settings.minimum && f < settings.threshold;
        int depth = low ? settings.depthForLow : settings.depthForHigh;
        if (!ValidDepth(depth)) depth = low ? defaults.depthForLow : defaults.depthForHigh;
        after[free->frequency][axis] = f;
        int& word = after[free->word][axis];
        // With the default settings 300 Hz lies below 400 and takes depth 10; in the upper field
        // that is 0xA0, so a word of 0x0001 becomes 0x00A1.
        word = free->upperField ? (word & kDepthBitsHigh) | (depth << kUpperDepthShift) : (word & kDepthBitsLow) | depth;
    }
}

}  // namespace firstnotch
