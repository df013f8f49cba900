// plugins/ramptune/accele_settings.cpp
// The acceleration tuning's KVT.ini sections: read with their defaults,
// every missing key written back at once, and the per-axis choices saved.
#include "plugin_framework/kvt_ini_accessor.h"
#include "plugin_libs/position_loop_result/settings_reader.h"
#include "plugin_libs/position_loop_result/wizard_start.h"
#include "plugins/ramptune/accele_sheet.h"
#include "plugins/ramptune/target_fields.h"

namespace ramptune {

namespace {

using placegain::AxisKey;

constexpr const char* kProjectSection = "GenerateAcceleration_Project";
constexpr const char* kAxisSection = "GenerateAcceleration_Axis";
constexpr const char* kAdjustSection = "GenerateAcceleration_Adjust";
constexpr const char* kTuningSection = "GenerateAcceleration";
constexpr const char* kDefaultTimeConstCoe = "1.05";
constexpr int kSelected = 1;
// A second stored state that counts as selected. SaveSettings writes only 0 or 1, so a 2 read from
// the file becomes 1 at the next save.
constexpr int kSelectedToo = 2;

// Ties a key's stem to its place in m_anFeedMode and to its default. Loading and saving both run
// through this table, so a key cannot differ between the two.
struct ModeKey {
    const char* name;
    AccelMode mode;
    int fallback;
};
constexpr ModeKey kModeKeys[] = {
    {"AfterFast", kAfterFast, 1}, {"AfterCut", kAfterCut, 0}, {"BeforeFast", kBeforeFast, 0}, {"BeforeCut", kBeforeCut, 0}};

// The number the per-axis keys carry: the entry's serial axis.
int KeyNumber(int entry) {
    // An entry without a serial number uses its own index in the key: entry 3 with a negative
    // serial number reads and writes the keys of number 3.
    const int serial = placegain::SerialNumberOf(entry);
    return serial >= 0 ? serial : entry;
}

}  // namespace

// The targets must have been read before, because the per-axis values are put into existing
// entries of m_aTarget. The loop ends at the smaller of the axis count and the number of targets.
void CGAcceleSheet::LoadSettings() {
    const placegain::SettingsReader s;
    m_ProjectPage.m_strProjectName = s.Text(kProjectSection, "Project", "");
    for (int i = 0; i < AxisCount() && i < static_cast<int>(m_aTarget.GetSize()); ++i) {
        framework::CAdjustInfo& t = m_aTarget[i];
        const int n = KeyNumber(i);
        const int state = s.Int(kAxisSection, AxisKey("AxisState", n), 0);
        t.m_nSelected = state == kSelected || state == kSelectedToo ? 1 : 0;
        const char* a = kAdjustSection;
        t.m_nInterpolation = s.Bool(a, AxisKey("AxisAdjust", n), 0);
        for (const ModeKey& m : kModeKeys) t.m_anFeedMode[m.mode] = s.Int(a, AxisKey(m.name, n), m.fallback);
        Dwell(t) = s.Int(a, AxisKey("Dwell", n), 1);
        AdjustBasis(t) = s.Int(a, AxisKey("AdjustBasis", n), kBasisTimeConstantFixed);
        // The percentages stay text here and in the target. BuildTargetJob turns them into
        // numbers, and the tuning's setters check their range there.
        FixedPercent(t) = s.IntText(a, AxisKey("TimeConst_Fixed", n), kDefaultFixedPercent);
        TargetPercent(t) = s.IntText(a, AxisKey("TimeConst1_Current", n), kDefaultTargetPercent);
        SCurve(t) = s.Int(a, AxisKey("SetTimeConst2_Current", n), 0);
        SCurvePercent(t) = s.IntText(a, AxisKey("TimeConst2_Current", n), kDefaultSCurvePercent);
    }
    AccelSettings& p = m_Settings;
    p.showGraph = s.Bool("CommonSetting", "ShowGraph", 1);
    p.showWarningDialog = s.Bool("CommonSetting", "ShowWarningDialog", 0);
    p.fontHeight = s.Int("GraphSetting", "FontHeight", 18);
    p.droopReturn = s.Bool("GraphSetting", "Droop_Return", 1);
    p.droopReturnWidth = s.Double("GraphSetting", "Droop_Return_Width", 50.0);
    p.timeConst1TuningParameter1 = s.Int(kTuningSection, "TimeConst1TuningParameter1", 10);
    p.timeConst1TuningParameter2 = s.Int(kTuningSection, "TimeConst1TuningParameter2", 5);
    // A return of 0 is taken as a missing key. The default then goes into the file as text and
    // into the settings as a number, so kDefaultTimeConstCoe and the literal below must agree.
    if (s.Ini().GetDouble(kTuningSection, "TimeConstCoe", p.timeConstCoe) == 0) {
        s.Ini().WriteString(kTuningSection, "TimeConstCoe", kDefaultTimeConstCoe);
        p.timeConstCoe = 1.05;
    }
}

// Runs when the target page is left, before the tuning starts. The graph settings and the tuning
// parameters are only read by this wizard, so they are not written here.
void CGAcceleSheet::SaveSettings() {
    const framework::CKvtIniAccessor ini;
    ini.WriteString(kProjectSection, "Project", m_ProjectPage.m_strProjectName);
    // Brings a switch to 0 or 1 before it is stored, so a mode held as 3 is saved as 1. The basis
    // does not pass through it: its value is stored unchanged, and one other than 0 or 1 is
    // refused when the job is built.
    auto flag = [](int v) { return v != 0 ? 1 : 0; };
    for (int i = 0; i < AxisCount() && i < static_cast<int>(m_aTarget.GetSize()); ++i) {
        const framework::CAdjustInfo& t = m_aTarget[i];
        const int n = KeyNumber(i);
        const char* a = kAdjustSection;
        ini.WriteInt(kAxisSection, AxisKey("AxisState", n), flag(t.m_nSelected));
        ini.WriteInt(a, AxisKey("AxisAdjust", n), flag(t.m_nInterpolation));
        for (const ModeKey& m : kModeKeys) ini.WriteInt(a, AxisKey(m.name, n), flag(t.m_anFeedMode[m.mode]));
        ini.WriteInt(a, AxisKey("Dwell", n), flag(Dwell(t)));
        ini.WriteInt(a, AxisKey("AdjustBasis", n), AdjustBasis(t));
        ini.WriteString(a, AxisKey("TimeConst_Fixed", n), FixedPercent(t));
        ini.WriteString(a, AxisKey("TimeConst1_Current", n), TargetPercent(t));
        ini.WriteInt(a, AxisKey("SetTimeConst2_Current", n), flag(SCurve(t)));
        ini.WriteString(a, AxisKey("TimeConst2_Current", n), SCurvePercent(t));
    }
}

}  // namespace ramptune
