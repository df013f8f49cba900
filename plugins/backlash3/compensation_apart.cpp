// plugins/backlash3/compensation_apart.cpp
#include "plugins/backlash3/compensation_apart.h"

#include <filesystem>
#include <system_error>

#include "kvtif/kvtif.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/parameter_ledger.h"
#include "plugin_framework/strings.h"
#include "plugin_framework/user_folder.h"

namespace backlash3 {

namespace {

// Lists the compensation words that stand apart from their values, words them for the restore's
// box and keeps their values in an ini file. CompensationApart makes the list that the other
// functions take. In the file the section is the axis name or systemText and the key is the shown
// name, so ForgetCompensationApart finds an entry only if these texts come out as they did in
// KeepCompensationApart.
constexpr char kSaveFileName[] = "Backlash3_Save.ini";
// The value a word stands at once its clear was sent.
constexpr int kCleared = 0;

// Where the word lies: the axis's system and axis, or the part system's text alone.
struct WordPlace {
    int system = 0;
    int axis = 0;
    bool ofAxis = false;
};

// A negative serial axis is not sent to the NC at all. If the conversion fails, the word is
// treated like one of the whole NC and appears under systemText.
WordPlace PlaceOf(const CompensationWordApart& word) {
    WordPlace place;
    place.ofAxis = word.serialAxis >= 0 &&
                   framework::Kvtif().ConvertSerialAxisToSystemAxis(word.serialAxis, &place.system, &place.axis) == 0;
    return place;
}

// The section of the save file and the axis column of the box.
CString AxisText(const CompensationWordApart& word, const CString& systemText) {
    const WordPlace place = PlaceOf(word);
    return place.ofAxis ? framework::KnownAxisName(place.system, place.axis) : systemText;
}

// The parameter column of the box: the compensation, then the word.
CString ShownName(const CompensationWordApart& word) {
    return framework::LoadText(framework::IDS_MACHINE_COMPENSATION) + " " + word.name;
}

// With a null key the call lists the section's key names and returns their length. Eight bytes are
// enough, since a cut-off list still gives a length other than 0.
bool SectionEmpty(const CString& file, const CString& section) {
    char keys[8] = {};
    return GetPrivateProfileString(section, nullptr, "", keys, sizeof keys, file) == 0;
}

}  // namespace

std::vector<CompensationWordApart> CompensationApart() {
    std::vector<CompensationWordApart> words;
    for (int index = 0;; ++index) {
        char name[kCompensationNameSize] = {};
        int serialAxis = -1, saved = 0, unconfirmed = 0;
        // The library hands out one word per index; the first answer other than 0 ends the list,
        // whether it means the end or an error.
        if (framework::Kvtif().NcGetMachineCompensationApart(index, name, &serialAxis, &saved, &unconfirmed) != 0)
            break;
        words.push_back({name, serialAxis, saved, unconfirmed != 0});
    }
    return words;
}

std::vector<framework::ParameterLeftOver> CompensationLeftOver(const std::vector<CompensationWordApart>& words,
                                                               const CString& systemText) {
    std::vector<framework::ParameterLeftOver> left;
    for (const CompensationWordApart& word : words) {
        const WordPlace place = PlaceOf(word);
        // One line per word, in the same order. The system text is filled in only where no axis
        // could be named.
        framework::ParameterLeftOver line{framework::NcParameter(place.system, place.axis, ShownName(word).GetString()),
                                          kCleared, word.unconfirmed, word.saved,
                                          place.ofAxis ? CString() : systemText};
        left.push_back(line);
    }
    return left;
}

CString CompensationSaveFilePath() { return framework::GetUserDataFolder() + kSaveFileName; }

bool KeepCompensationApart(const std::vector<CompensationWordApart>& words, const CString& systemText) {
    if (words.empty()) return true;
    const CString file = CompensationSaveFilePath();
    bool kept = true;
    for (const CompensationWordApart& word : words) {
        CString value;
        value.Format("%d", word.saved);
        // One failed write does not stop the rest: as many values as possible are kept, and the
        // result still turns false.
        if (!WritePrivateProfileString(AxisText(word, systemText), ShownName(word), value, file)) kept = false;
    }
    // All three names null asks for cached profile data to be written out to the file.
    WritePrivateProfileString(nullptr, nullptr, nullptr, file);
    return kept;
}

void ForgetCompensationApart(const std::vector<CompensationWordApart>& words, const CString& systemText) {
    const CString file = CompensationSaveFilePath();
    const std::filesystem::path path = platform::fs::from_system_path(file.GetString());
    // The overloads with an error code report trouble here instead of throwing; an existence check
    // that fails counts as no file.
    std::error_code ignored;
    if (words.empty() || !std::filesystem::exists(path, ignored)) return;
    for (const CompensationWordApart& word : words) {
        const CString section = AxisText(word, systemText);
        // A null value deletes the key. The section goes only when its last key has gone, so other
        // words of the same axis stay.
        WritePrivateProfileString(section, ShownName(word), nullptr, file);
        if (SectionEmpty(file, section)) WritePrivateProfileString(section, nullptr, nullptr, file);
    }
    WritePrivateProfileString(nullptr, nullptr, nullptr, file);
    char sections[8] = {};
    // No section name left means no word is left; any remaining section keeps the file.
    if (GetPrivateProfileSectionNames(sections, sizeof sections, file) == 0) std::filesystem::remove(path, ignored);
}

}  // namespace backlash3
