// plugin_libs/test_program_model/program_info_ary.cpp
#include "plugin_libs/test_program_model/program_info_ary.h"

#include "platform/number_text.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "plugin_libs/test_program_model/program_catalogue.h"

namespace pathwriter {

namespace {

// Builds the program sets of one tuning kind with their starting values and saves the selected
// ones. Build reads the circle settings and stores the kind first, because Seed takes both from
// the members, then fills each set and loads its files. Circle kinds are laid out by plane label,
// the other kinds by axis label. The position in that list ties a set to its folder, so
// SaveSelected needs the labels in the order Build used.
constexpr const char* kMissing = "NotFound";
// Rapid strokes [mm]. The position tuning tells an acceleration overshoot
// only from a speed plateau of 0.3 s or more: at a rapid feed of 40 m/min and
// the shipped PGN1 of 33, 300 mm stays just under it, 350 mm some 0.37 s
// above. Within a soft limit of 400 mm from a start at 0.
constexpr const char* kPositionRapidStroke = "350";
constexpr const char* kRapidStroke = "300";

CString settings_file() {
    return CString(platform::fs::to_system_path(platform::fs::user_data_dir() / "KVT.ini"));
}

// The key's number; a missing key gets its default, written back so that
// the file holds every key after the first run.
double read_setting(const CString& file, const char* section, const char* key, double fallback) {
    char buffer[256] = {};
    GetPrivateProfileString(section, key, kMissing, buffer, sizeof buffer, file);
    // Asking for a text as the default tells an absent key from a stored 0, which is a valid value
    // and is returned as it is.
    if (CString(buffer) != kMissing) return platform::numtext::atof(buffer);
    CString text;
    text.Format("%f", fallback);
    WritePrivateProfileString(section, key, text, file);
    return fallback;
}

CString whole_number(double value) {
    CString text;
    // Rounds to no decimals, so 3000.0 becomes "3000" and 12.6 becomes "13"; a fraction in the
    // settings file does not reach the set.
    text.Format("%0.0f", value);
    return text;
}

}  // namespace

void CProgramInfoAry::ReadCircleSettings() {
    const CString file = settings_file();
    m_dRadius1Type2 = read_setting(file, "Backlash2_Adjust", "Radius1", 100.0);
    m_dRadius2Type2 = read_setting(file, "Backlash2_Adjust", "Radius2", 100.0);
    m_dFeed1Type2 = read_setting(file, "Backlash2_Adjust", "FeedRate1", 3000.0);
    m_dFeed2Type2 = read_setting(file, "Backlash2_Adjust", "FeedRate2", 5000.0);
    m_dRadius1Type3 = read_setting(file, "Backlash3_Adjust", "Radius1", 100.0);
    m_dRadius2Type3 = read_setting(file, "Backlash3_Adjust", "Radius2", 100.0);
    m_dFeed1Type3 = read_setting(file, "Backlash3_Adjust", "FeedRate1", 3000.0);
    m_dFeed2Type3 = read_setting(file, "Backlash3_Adjust", "FeedRate2", 5000.0);
}

// Sets only the fields that matter to the kind; the others keep the defaults of CProgramInfo. Lost
// motion, for example, gets a dwell here but keeps its stroke of "100" and its empty soft limits.
void CProgramInfoAry::Seed(CProgramInfo& set, int index, const CStringArray& planeLabels) const {
    const char* kNoLimit = "****";
    switch (m_nTuningKind) {
        case kKindPositionRapid:
        case kKindTimeConstantRapid:
            set.m_strStroke = m_nTuningKind == kKindPositionRapid ? kPositionRapidStroke : kRapidStroke;
            set.m_strDwell = "0.5";
            set.m_strSoftLimitMinus = set.m_strSoftLimitPlus = kNoLimit;
            break;
        case kKindPositionCutting:
        case kKindTimeConstantCutting:
            set.m_strStroke = "100";
            set.m_strDwell = "0.5";
            set.m_strSoftLimitMinus = set.m_strSoftLimitPlus = kNoLimit;
            break;
        case kKindLostMotion:
            set.m_strDwell = "0.5";
            break;
        case kKindFeedForward:
        case kKindInertiaRatio:
            set.m_strStroke = "100";
            set.m_strDwell = "1";
            set.m_strSamplingTime1 = "5";
            set.m_strSoftLimitMinus = set.m_strSoftLimitPlus = kNoLimit;
            break;
        default: {
            if (!IsCircleKind(m_nTuningKind)) break;
            const double feeds[] = {m_dFeed1Type2, m_dFeed2Type2, m_dFeed1Type3, m_dFeed2Type3};
            const double radii[] = {m_dRadius1Type2, m_dRadius2Type2, m_dRadius1Type3, m_dRadius2Type3};
            // Turns the circle kinds 7 to 10 into 0 to 3, the order of both arrays above. Kind 9
            // gives 2, the first Type3 feed and radius. The IsCircleKind test must stay ahead of
            // this, as another kind would index outside the arrays.
            const int circle = m_nTuningKind - kKindLostMotion2First;
            set.m_strFeed = whole_number(feeds[circle]);
            set.m_strRadius = whole_number(radii[circle]);
            set.m_strPlaneLabel = planeLabels[index];
            break;
        }
    }
}

void CProgramInfoAry::Build(int tuningKind, int machineType, const char* projectFolder,
                            const CStringArray& axisLabels, const CStringArray& planeLabels) {
    ReadCircleSettings();
    m_nTuningKind = tuningKind;
    // Emptying the array first makes SetSize create new sets. Sets left from an earlier Build
    // would keep old values in the fields Seed does not touch.
    RemoveAll();
    const CStringArray& labels = IsCircleKind(tuningKind) ? planeLabels : axisLabels;
    SetSize(labels.GetSize());
    for (INT_PTR i = 0; i < labels.GetSize(); ++i) {
        CProgramInfo& set = ElementAt(i);
        set.m_nTuningKind = tuningKind;
        Seed(set, static_cast<int>(i), planeLabels);
        // The result is not needed here, as Load also keeps it in m_nCreated; a set with absent
        // files stays in the array.
        set.Load(projectFolder, tuningKind, machineType, labels[i]);
        // Sized by the axes for circle kinds too, because the reference move places every axis and
        // not just those of the plane.
        set.m_aryAxisInfo.SetSize(axisLabels.GetSize());
    }
}

BOOL CProgramInfoAry::SaveSelected(const char* projectFolder, int machineType, const CStringArray& labels) {
    BOOL ok = TRUE;
    for (INT_PTR i = 0; i < GetSize(); ++i) {
        CProgramInfo& set = ElementAt(i);
        if (set.m_nSelected != 1) continue;
        // The index test comes first, so a selected set without a label counts as a failure and
        // labels is not read past its end.
        if (i >= labels.GetSize() || !set.Save(machineType, projectFolder, labels[i])) ok = FALSE;
    }
    return ok;
}

}  // namespace pathwriter
