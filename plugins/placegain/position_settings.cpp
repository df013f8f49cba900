// plugins/placegain/position_settings.cpp
// The position tuning's KVT.ini sections: read with their defaults, every
// missing key written back at once, and the per-axis choices saved.
#include <cstdio>

#include "plugin_framework/kvt_ini_accessor.h"
#include "plugin_framework/kvtif.h"
#include "plugins/placegain/position_sheet.h"
#include "plugin_libs/position_loop_result/settings_reader.h"
#include "plugin_libs/position_loop_result/wizard_start.h"

namespace placegain {

namespace {

// Moves the position tuning's settings between the ini file and the sheet. LoadSettings fills the
// target entries, the limit lists and m_Settings; SaveSettings writes back the project name, the
// per-axis choices and the top-only choice. Both build their per-axis keys from the same axis
// number and the same table of feed modes, so a changed key or number rule has to be changed on
// both sides.
constexpr const char* kProjectSection = "PlaceGain_Project";
constexpr const char* kAxisSection = "PlaceGain_Axis";
constexpr const char* kAdjustSection = "PlaceGain_Adjust";
constexpr int kDefaultTimeConstant2 = 57;
constexpr int kDefaultLimit = 47;
// Indexed by feed: 4.0 for G0 and 3.0 for G1.
constexpr double kDefaultAccLimit[2] = {4.0, 3.0};
// Kept as text because it is written to the file in this form; the number assigned in LoadSettings
// when the key is missing has to stay equal to it.
constexpr const char* kDefaultTolerance = "0.5e-6";

CString Key(const char* name, int n) { return AxisKey(name, n); }
CString Key(const CString& name, int n) { return AxisKey(name.GetString(), n); }

// One row describes a feed mode for both loading and saving. The two member pointers pick the
// fields of the entry, so a single loop serves all four modes without a branch.
struct FeedModeKeys {
    const char* name;
    int mode;  // index in the entry's feed modes
    int tunedByDefault;
    int framework::CAdjustInfo::*sw;
    CString framework::CAdjustInfo::*value;
};

// In the order the keys are read.
constexpr FeedModeKeys kFeedModeKeys[] = {
    {"AfterFast", 0, 1, &framework::CAdjustInfo::m_nAfterFastSw, &framework::CAdjustInfo::m_strAfterFastVal},
    {"AfterCut", 1, 0, &framework::CAdjustInfo::m_nAfterCutSw, &framework::CAdjustInfo::m_strAfterCutVal},
    {"BeforeFast", 2, 0, &framework::CAdjustInfo::m_nBeforeFastSw, &framework::CAdjustInfo::m_strBeforeFastVal},
    {"BeforeCut", 3, 0, &framework::CAdjustInfo::m_nBeforeCutSw, &framework::CAdjustInfo::m_strBeforeCutVal},
};

CString LimitKey(const char* name, int g, int n) {
    CString key;
    // The feed comes before the colon and the axis number after it: "OvershotG" with feed 1 and
    // axis 3 gives "OvershotG1:3".
    key.Format("%s%d:%d", name, g, n);
    return key;
}

}  // namespace

// The targets must be in place and the limit lists sized to the axis count before this is called,
// because the loop assigns to list elements by index. Setup keeps that order.
void CPositionSheet::LoadSettings() {
    const SettingsReader s;
    CString project;
    if (s.Ini().GetString(kProjectSection, "Project", project) == 0) s.Ini().WriteString(kProjectSection, "Project", "");
    m_ProjectPage.m_strProjectName = project;

    for (int i = 0; i < AxisCount() && i < static_cast<int>(m_aTarget.GetSize()); ++i) {
        framework::CAdjustInfo& t = m_aTarget[i];
        // Keys carry the axis's serial number, or its place in the list when that number is
        // negative.
        const int n = SerialNumberOf(i) >= 0 ? SerialNumberOf(i) : i;
        const int state = s.Int(kAxisSection, Key("AxisState", n), 0);
        // States 1 and 2 both select the axis. Saving writes the flag only, so a 2 in the file
        // becomes 1 after the next save.
        t.m_nSelected = state == 1 || state == 2 ? 1 : 0;
        const char* a = kAdjustSection;
        t.m_nInterpolation = s.Int(a, Key("AxisAdjust", n), 0);
        for (const FeedModeKeys& m : kFeedModeKeys) {
            // Three keys belong to each mode, for example AfterFast, AfterFastSet and
            // AfterFastVal, each with the axis number. On a fresh file only AfterFast is tuned by
            // default.
            t.m_anFeedMode[m.mode] = s.Int(a, Key(m.name, n), m.tunedByDefault);
            t.*m.sw = s.Int(a, Key(CString(m.name) + "Set", n), 0);
            t.*m.value = s.IntText(a, Key(CString(m.name) + "Val", n), kDefaultTimeConstant2);
        }
        // Dwell and AdjustBasis are assigned to, so the values land in the entry itself.
        Dwell(t) = s.Int(a, Key("Dwell", n), 0);
        AdjustBasis(t) = s.Int(a, Key("AdjustBasis", n), 0);
        t.m_strLimitVal = s.IntText(a, Key("LimitVal", n), kDefaultLimit);
        for (int g = 0; g < 2; ++g) {
            // The list index g is the feed, 0 for G0 and 1 for G1, the same layout the settings
            // page and the tuning job read.
            m_adDecLimit[g][static_cast<std::size_t>(i)] = s.Double(a, LimitKey("OvershotG", g, n), 0.0);
            m_adAccLimit[g][static_cast<std::size_t>(i)] =
                s.Double(a, LimitKey("OvershotAclG", g, n), kDefaultAccLimit[g]);
        }
    }

    PositionSettings& p = m_Settings;
    p.topOnly = s.Int(kAdjustSection, "TopOnly", 0);
    p.posGainMin = s.Double(kAdjustSection, "PosGainMin", 1.0);
    p.posGainMax = s.Double(kAdjustSection, "PosGainMax", 100.0);
    p.fontHeight = s.Int("GraphSetting", "FontHeight", 18);
    p.showGraph = s.Bool("CommonSetting", "ShowGraph", 1);
    p.showWarningDialog = s.Bool("CommonSetting", "ShowWarningDialog", 0);
    p.msignalAmplitude = s.Int("MsignalAmplitude", "Axis0", 529400);
    p.decimation = s.Int("FrequencyResponse", "Decimation", 0);
    p.arx = s.Int("FrequencyResponse", "Arx", 20);
    p.samplingNumber = s.Int("FrequencyResponse", "SamplingNumber", 2048);
    p.frequencyBandMin = s.Double("GraphSetting", "FrequencyBandMin", 10.0);
    p.frequencyBandMax = s.Double("GraphSetting", "FrequencyBandMax", 2250.0);
    p.droopReturn = s.Bool("GraphSetting", "Droop_Return", 1);
    p.droopReturnWidth = s.Double("GraphSetting", "Droop_Return_Width", 50.0);
    // Read directly instead of through the reader's Double, so that a missing key is written as
    // the text "0.5e-6".
    if (s.Ini().GetDouble("OvershootTuning", "OvershootTolerance", p.overshootTolerance) == 0) {
        s.Ini().WriteString("OvershootTuning", "OvershootTolerance", kDefaultTolerance);
        p.overshootTolerance = 0.0000005;
    }
}

void CPositionSheet::SaveSettings() {
    const framework::CKvtIniAccessor ini;
    ini.WriteString(kProjectSection, "Project", m_ProjectPage.m_strProjectName);
    // Reduces a switch to 0 or 1, so another nonzero value never reaches the file.
    auto flag = [](int v) { return v != 0 ? 1 : 0; };
    // Bounded by both counts, since either the axis count or the target list may be the shorter
    // one.
    for (int i = 0; i < AxisCount() && i < static_cast<int>(m_aTarget.GetSize()); ++i) {
        const framework::CAdjustInfo& t = m_aTarget[i];
        const int n = SerialNumberOf(i) >= 0 ? SerialNumberOf(i) : i;
        const char* a = kAdjustSection;
        ini.WriteInt(kAxisSection, Key("AxisState", n), flag(t.m_nSelected));
        ini.WriteInt(a, Key("AxisAdjust", n), flag(t.m_nInterpolation));
        for (const FeedModeKeys& m : kFeedModeKeys) {
            ini.WriteInt(a, Key(m.name, n), flag(t.m_anFeedMode[m.mode]));
            ini.WriteInt(a, Key(CString(m.name) + "Set", n), flag(t.*m.sw));
            ini.WriteString(a, Key(CString(m.name) + "Val", n), t.*m.value);
        }
        ini.WriteInt(a, Key("Dwell", n), flag(Dwell(t)));
        // Written as the number it is and not through flag, so a basis above 1 would survive
        // saving.
        ini.WriteInt(a, Key("AdjustBasis", n), t.m_anSetting8[1]);
        ini.WriteString(a, Key("LimitVal", n), t.m_strLimitVal);
        for (int g = 0; g < 2; ++g) {
            ini.WriteDouble(a, LimitKey("OvershotG", g, n), m_adDecLimit[g][static_cast<std::size_t>(i)]);
            ini.WriteDouble(a, LimitKey("OvershotAclG", g, n), m_adAccLimit[g][static_cast<std::size_t>(i)]);
        }
    }
    // The only member of m_Settings that is written back here; the rest are read and left alone.
    ini.WriteInt(kAdjustSection, "TopOnly", m_Settings.topOnly);
}

}  // namespace placegain
