// plugins/speedgain/frame.cpp
#include "plugins/speedgain/frame.h"

#include <cstdlib>
#include <cstring>

#include "platform/profile.h"
#include "plugin_framework/kvtif.h"
#include "plugin_libs/freq_response/conv_msig_gain_unit.h"
#include "plugin_framework/strings.h"
#include "plugin_libs/freq_response/engine_log.h"
#include "plugins/speedgain/strings.h"

namespace speedgain {
namespace {

using freqrsps::Utf8;

using framework::Kvtif;
using freqrsps::kLogError;
using freqrsps::kLogInfo;
using freqrsps::LogCall;
using freqrsps::LogEnd;
using freqrsps::LogResult;

// Tuning levels 0 to 2 are the short forms of the standard modes.
constexpr int kLastShortLevel = 2;
// The lowest value the peak frequency and peak height floors may take, whatever the INI file says.
constexpr double kFloorMinimum = 1.0;
// VGN1 values below this read the "(Under40)" set of step parameters.
constexpr int kVgn1UnderFortyBorder = 40;

// The response band limit of each tuning level: its key and default.
struct CrossFrequencyKey {
    const char* key;
    double fallback;
};
// Entry i belongs to tuning level i, so the order must follow the levels, the three short ones
// first. ReadIni walks all kResponseBandLevels entries; a shorter list would leave null keys at
// its end.
constexpr CrossFrequencyKey kCrossFrequencyKeys[kResponseBandLevels] = {
    {"PeripheralAxis1CrossFreq", 60.0}, {"PeripheralAxis2CrossFreq", 80.0}, {"PeripheralAxis3CrossFreq", -1.0},
    {"StandardAxis1CrossFreq", 60.0},   {"StandardAxis2CrossFreq", 80.0},   {"StandardAxis3CrossFreq", -1.0},
    {"AccurateAxis1CrossFreq", 120.0},  {"AccurateAxis2CrossFreq", -1.0},
};

// The reads of the settings reader: every read logged, a missing integer or
// switch written back with its default.
class SettingsReader {
public:
    int Int(const char* section, const char* key, int fallback) const {
        int value = fallback;
        if (m_Ini.GetInt(section, key, value)) return value;
        WriteBack(section, key, fallback);
        return fallback;
    }
    // An integer that may carry one leading minus.
    int SignedInt(const char* section, const char* key, int fallback) const {
        // Read as text so that a sign can be accepted. For "-1" the check sees only "1", while the
        // conversion gets the whole text and returns -1. Only one minus is skipped, so a second
        // one reaches the digit check.
        CString text;
        if (m_Ini.GetString(section, key, text)) {
            const char* digits = text.GetString();
            if (*digits == '-') ++digits;
            if (freqrsps::IsPlainDecimal(digits)) return std::atoi(text);
        }
        WriteBack(section, key, fallback);
        return fallback;
    }
    int Bool(const char* section, const char* key, int fallback) const {
        CString text;
        // Only the exact texts "1" and "0" count. Anything else, such as "2" or "true", is treated
        // as missing and overwritten in the file with the default.
        if (m_Ini.GetString(section, key, text) && (text == "1" || text == "0")) return text == "1" ? 1 : 0;
        WriteBack(section, key, fallback);
        return fallback;
    }
    // Unlike the other reads, a missing number is not written back; the fallback is only used in
    // memory.
    double Double(const char* section, const char* key, double fallback) const {
        double value = fallback;
        return m_Ini.GetDouble(section, key, value) ? value : fallback;
    }

private:
    void WriteBack(const char* section, const char* key, int value) const {
        CString text;
        text.Format("%d", value);
        m_Ini.WriteString(section, key, text);
    }
    freqrsps::CFreqIniAccessor m_Ini;
};

}  // namespace

CPluginFrame::CPluginFrame()
    : framework::CPluginFrame(framework::kPinSpeedGain, framework::PluginBody::Wizard,
                              framework::NcLinkAtStart::LoadOnly) {}

CPluginFrame::~CPluginFrame() = default;

// Reads count bands from numbered keys, minKey and maxKey followed by 0, 1 and so on. The default
// arrays hold two entries, so later bands fall back to 0.0: with a count of 3 and no keys in the
// file, bands 0 and 1 get the defaults and band 2 becomes 0.0 to 0.0.
void CPluginFrame::ReadBands(const char* countKey, const char* minKey, const char* maxKey, int defaultCount,
                             const double* defaultMin, const double* defaultMax,
                             std::vector<FrequencyBand>& bands) const {
    SettingsReader ini;
    int count = ini.Int("SpeedGain", countKey, defaultCount);
    // The limit bounds both the allocation and the number of reads. Only the value in memory is
    // cut; the file keeps its own.
    if (count > kMaxBandCount) {
        LogResult(kLogError, Utf8(u8"[SpeedGain] %s=%d は多すぎます. %d として読み込みます."), countKey, count, kMaxBandCount);
        count = kMaxBandCount;
    }
    // Replaces the whole list, so reading the settings again does not append to the bands of the
    // previous start.
    bands.assign(static_cast<std::size_t>(count), FrequencyBand());
    for (int i = 0; i < count; ++i) {
        CString key;
        key.Format("%s%d", minKey, i);
        bands[static_cast<std::size_t>(i)].dMin = ini.Double("SpeedGain", key, i < 2 ? defaultMin[i] : 0.0);
        key.Format("%s%d", maxKey, i);
        bands[static_cast<std::size_t>(i)].dMax = ini.Double("SpeedGain", key, i < 2 ? defaultMax[i] : 0.0);
    }
}

// An unusable frequency band does not stop the reading: the remaining settings are still loaded
// and defaults written back, and only the result becomes 0. CMainSheet::RunModal then does not
// open the wizard.
int CPluginFrame::ReadIni() {
    LogCall(Utf8(u8"INIファイルから初期値を読み込み"));
    SettingsReader ini;
    Settings& s = m_Settings;
    int result = 1;
    // SaveTargetSelection writes this value back under the same key.
    s.nDepth = ini.Int("SpeedGain_Adjust", "Depth", 4);
    s.nShowGraph = ini.Bool("CommonSetting", "ShowGraph", 1);
    s.nShowWarningDialog = ini.Bool("CommonSetting", "ShowWarningDialog", 0);
    s.dFrequencyBandMin = ini.Double("GraphSetting", "FrequencyBandMin", 10.0);
    s.dFrequencyBandMax = ini.Double("GraphSetting", "FrequencyBandMax", 2250.0);
    // Both comparisons are strict: the default 10 to 2250 passes, while a lower limit of 0 or two
    // equal limits fail.
    if (0.0 < s.dFrequencyBandMin && s.dFrequencyBandMin < s.dFrequencyBandMax) {
        LogResult(kLogInfo, Utf8(u8"周波数応答を演算する周波数帯OK(下限周波数=%5.2f、上限周波数=%5.2f)"), s.dFrequencyBandMin,
                  s.dFrequencyBandMax);
    } else {
        LogResult(kLogError, Utf8(u8"周波数応答を演算する周波数帯が異常です(下限周波数=%5.2f、上限周波数=%5.2f)"),
                  s.dFrequencyBandMin, s.dFrequencyBandMax);
        result = 0;
    }
    s.nSamplingNumber = ini.Int("FrequencyResponse", "SamplingNumber", 2048);
    s.nArx = ini.Int("FrequencyResponse", "Arx", 20);
    s.nDecimation = ini.Bool("FrequencyResponse", "Decimation", 0);
    s.dViaTuningParameter = ini.Double("SpeedGain", "ViaTuningParameter", 0.25);
    static constexpr double kOverlapMin[2] = {120.0, 180.0}, kOverlapMax[2] = {299.0, 299.0};
    // The default count is 1, so without settings only the band 120 to 299 is used. The second
    // default pair applies once the file asks for two bands or more.
    ReadBands("NochBandNum", "NochBandMin", "NochBandMax", 1, kOverlapMin, kOverlapMax, s.aOverlapBands);
    s.dPeakThreshold = ini.Double("FrequencyResponse", "PeakThreshold", -15.0);
    s.dShallowNotchMin = ini.Double("SpeedGain", "ShallowNochFilterMin", 120.0);
    s.dShallowNotchLimit = ini.Double("SpeedGain", "ShallowNochFilterLimit", 60.0);
    s.nNotchTableRange = ini.Int("SpeedGain", "NochFilterTableRange", 4);
    s.dNotchDecideFreqCoe = ini.Double("SpeedGain", "NochDecideFreqCoe", 1.35);
    // The default is negative, so this key and the two band additions below go through the signed
    // read.
    s.nNotchDepthState = ini.SignedInt("SpeedGain", "NochDepthState", -1);
    static constexpr double kDepthMin[2] = {300.0, 900.0}, kDepthMax[2] = {899.0, 2250.0};
    // Here both default pairs are in use, giving the bands 300 to 899 and 900 to 2250.
    ReadBands("NochBandDepthNum", "NochBandDepthMin", "NochBandDepthMax", 2, kDepthMin, kDepthMax, s.aDepthBands);
    s.anBandSetDepthState[0] = ini.SignedInt("SpeedGain", "NochBandSetDepthState0", -1);
    s.anBandSetDepthState[1] = ini.SignedInt("SpeedGain", "NochBandSetDepthState1", 4);
    for (int i = 0; i < kResponseBandLevels; ++i) {
        s.adResponseBandLimit[i] = ini.Double("SpeedGain", kCrossFrequencyKeys[i].key, kCrossFrequencyKeys[i].fallback);
    }
    s.dNotchFilterMin = ini.Double("SpeedGain", "NochFilterMin", 200.0);
    s.dNotchPeakMin = ini.Double("SpeedGain", "NochPeakMin", 5.0);
    LogEnd();
    return result;
}

// The order matters: the NC link comes first, then the axes, then their stored selection, and last
// the parameter names, which the before list is read by. A failed step returns 0 and leaves the
// later ones undone.
int CPluginFrame::LoadTargets() {
    framework::CKVTIF& kvtif = Kvtif();
    // Only a loaded library that is not yet initialised is initialised. The result is stored as
    // the new flag, so a 0 from KvtNcIfInit keeps the next call from doing it again.
    if (kvtif.IsLoaded() && kvtif.GetNotInitialized() != 0) kvtif.SetNotInitialized(kvtif.KvtNcIfInit());
    if (m_Targets.InitAxes() != 1) return 0;
    freqrsps::CFreqIniAccessor ini;
    for (int i = 0; i < m_Targets.GetSize(); ++i) {
        int system = 0, axis = 0, serial = i;
        kvtif.ConvertSerialAxisToSystemAxis(i, &system, &axis);
        // The key uses the serial number obtained by converting to system and axis and back.
        // SaveTargetSelection builds it the same way; if the two differed, the stored selections
        // would land on other axes.
        kvtif.ConvertSystemAxisToSerialAxis(system, axis, &serial);
        CString key;
        key.Format("AxisState%d", serial);
        const int state = ini.GetIntOr("SpeedGain_Axis", key, 0);
        // States 1 and 2 both count as selected. Saving writes only 1 or 0, so a stored 2 becomes
        // 1 at the next save.
        m_Targets[i].m_nSelected = (state == 1 || state == 2) ? 1 : 0;
    }
    // This call reports success with 0, whereas InitAxes and LoadFromNc report it with 1.
    if (kvtif.GetParamNames(m_ParamNames) != 0) return 0;
    LogCall(Utf8(u8"調整前データを取得します"));
    const int result = BeforeList().LoadFromNc(m_ParamNames) == 1 ? 1 : 0;
    LogEnd();
    return result;
}

// Depends on m_ParamNames, so LoadTargets must have run before. Reading by the same names makes
// the after list comparable with the before list.
int CPluginFrame::LoadAfterList() {
    LogCall(Utf8(u8"調整後データを取得します"));
    const int result = AfterList().LoadFromNc(m_ParamNames) == 1 ? 1 : 0;
    LogEnd();
    return result;
}

// Stores a 1 or 0 for each target, including the unselected ones, so that a deselected axis does
// not come back at the next start. The depth setting is saved along with them.
void CPluginFrame::SaveTargetSelection() const {
    freqrsps::CFreqIniAccessor ini;
    for (int i = 0; i < m_Targets.GetSize(); ++i) {
        int system = 0, axis = 0, serial = i;
        Kvtif().ConvertSerialAxisToSystemAxis(i, &system, &axis);
        Kvtif().ConvertSystemAxisToSerialAxis(system, axis, &serial);
        CString key, value;
        key.Format("AxisState%d", serial);
        value.Format("%d", m_Targets[i].m_nSelected == 1 ? 1 : 0);
        ini.WriteString("SpeedGain_Axis", key, value);
    }
    CString depth;
    depth.Format("%d", m_Settings.nDepth);
    ini.WriteString("SpeedGain_Adjust", "Depth", depth);
    // With all three names null, Windows writes no entry but flushes its cached copy of the file.
    WritePrivateProfileString(nullptr, nullptr, nullptr, ini.GetFileName());
}

void CPluginFrame::SetTarget(CTuning& tuning, int system, int axis, const CString& label) const {
    LogCall(Utf8(u8"調整対象を設定します. 系統=%d 軸=%d(CFreqRsps)"), system, axis);
    tuning.m_nSystem = system;
    tuning.m_nAxis = axis;
    tuning.m_strAxisName = label;
    // The tuning objects are reused from target to target, so this is reset along with the axis.
    tuning.m_nSlaveData = 0;
    LogEnd();
}

// The search includes the current target itself, so the caller must step m_nCurrentTarget on after
// an axis is done. With targets 0 and 2 selected: a start at 0 prepares 0, a start at 1 prepares
// 2, and a start at 3 returns 0 in an array of three. When none is left, m_nCurrentTarget stays
// unchanged.
int CPluginFrame::PrepareNextTarget() {
    int index = m_nCurrentTarget < 0 ? 0 : m_nCurrentTarget;
    while (index < m_Targets.GetSize() && m_Targets[index].m_nSelected != 1) ++index;
    if (index >= m_Targets.GetSize()) return 0;
    // Set before the preparation, so after a failure it points at the target that failed.
    m_nCurrentTarget = index;
    int system = 0, axis = 0;
    Kvtif().ConvertSerialAxisToSystemAxis(index, &system, &axis);
    CString label;
    // Takes the label from the standard table where it has an entry for this axis, adding the
    // motor name only if one was found. Otherwise the target's own name serves.
    if (static_cast<std::size_t>(index) < m_StandardTable.m_Elements.size()) {
        const CServoR52Csv::CElm& element = m_StandardTable.m_Elements[static_cast<std::size_t>(index)];
        label = element.strAxisName + " " + (element.nFound == 1 ? element.strMotorName : CString());
    } else {
        label = m_Targets[index].m_strName + " ";
    }
    m_Run.m_nSystem = system;
    m_Run.m_nAxis = axis;
    // Must come before the two setup calls, which read the system and axis from the tuning objects
    // to query the conversion constant.
    SetTarget(m_Run.m_MsigTuning, system, axis, label);
    SetTarget(m_Run.m_VelocityTuning, system, axis, label);
    // The velocity loop is only set up once the M-signal part has succeeded.
    if (SetupMsigTuning(index) != 1 || SetupVelocityLoopTuning(index) != 1) {
        LogResult(kLogError, Utf8(u8"%sの調整準備ができませんでした."), freqrsps::ToUtf8(m_Targets[index].m_strName).c_str());
        return 0;
    }
    // Counted only after full preparation. SetupVelocityLoopTuning has already copied the old
    // value, so the first target of a run sees 0 axes prepared before it.
    ++m_nPreparedCount;
    return 1;
}

int CPluginFrame::SetupMsigTuning(int index) {
    LogCall(Utf8(u8"加振信号設定情報設定"));
    double k = 0.0;
    CMSigGainTuning& msig = m_Run.m_MsigTuning;
    // The query serves as a precondition: an axis whose conversion constant cannot be obtained is
    // not prepared.
    if (freqrsps::GetVelocityConversionConst(msig.m_nSystem, msig.m_nAxis, &k) != 1) {
        LogEnd();
        return 0;
    }
    msig.m_pDrawGraph = &GetDrawGraph();
    msig.m_nShowGraph = m_Settings.nShowGraph;
    msig.m_nShowWarningDialog = m_Settings.nShowWarningDialog;
    int amplitude = kDefaultMinAmplitude;
    ReadMsigLevelValue(MsigLevel(m_Targets[index]), amplitude);
    // A negative amplitude is not taken over; the tuning object then keeps the value it has.
    if (amplitude >= 0) msig.m_nMinAmplitude = amplitude;
    LogEnd();
    return 1;
}

// Copies the settings into the velocity-loop procedure anew for each target, since one object
// serves all of them. A setting added to ReadIni takes effect in the tuning only if it is also
// copied here.
int CPluginFrame::SetupVelocityLoopTuning(int index) {
    CVelocityLoopTuning& v = m_Run.m_VelocityTuning;
    double k = 0.0;
    if (freqrsps::GetVelocityConversionConst(v.m_nSystem, v.m_nAxis, &k) != 1) return 0;
    const Settings& s = m_Settings;
    v.m_pDrawGraph = &GetDrawGraph();
    v.m_nShowGraph = s.nShowGraph;
    v.m_nShowWarningDialog = s.nShowWarningDialog;
    v.m_nPreparedBefore = m_nPreparedCount;
    v.m_FreqRsps.SetFrequencyBand(s.dFrequencyBandMin, s.dFrequencyBandMax);
    v.m_dBandMin = s.dFrequencyBandMin;
    v.m_dBandMax = s.dFrequencyBandMax;
    LogResult(kLogInfo, Utf8(u8"速度[m/s]⇒速度[内部単位]への変換係数を%fに設定します.(CFreqRsps)"), k);
    v.m_FreqRsps.SetVelocityConversionConst(k);
    v.m_aOverlapBands = s.aOverlapBands;
    v.m_dAntiResonanceThreshold = s.dPeakThreshold;
    v.m_dShallowMin = s.dShallowNotchMin;
    v.m_dShallowLimit = s.dShallowNotchLimit;
    v.m_nTableRange = s.nNotchTableRange;
    v.m_dFrequencyCoefficient = s.dNotchDecideFreqCoe;
    v.m_nDepthStep = s.nNotchDepthState;
    v.m_aDepthBands = s.aDepthBands;
    v.m_anBandDepthAddition[0] = s.anBandSetDepthState[0];
    v.m_anBandDepthAddition[1] = s.anBandSetDepthState[1];
    for (int i = 0; i < kResponseBandLevels; ++i) v.m_adResponseBandLimit[i] = s.adResponseBandLimit[i];
    const int level = TuningLevel(m_Targets[index]);
    v.m_nTuningLevel = level;
    // Levels 0 to 2 run in short mode and 3 to 7 in full mode. A level outside 0 to 7 leaves the
    // mode as it was.
    if (level >= 0 && level <= kLastShortLevel) {
        v.m_nShortMode = 1;
    } else if (level > kLastShortLevel && level < kTuningLevelCount) {
        v.m_nShortMode = 0;
    }
    // Takes the larger of the setting and 1.0: the default 200 stays 200, while 0.5 or a negative
    // value becomes 1.0. The height below is treated alike.
    v.m_dPeakFrequencyFloor = s.dNotchFilterMin > kFloorMinimum ? s.dNotchFilterMin : kFloorMinimum;
    v.m_dPeakHeightFloor = s.dNotchPeakMin > kFloorMinimum ? s.dNotchPeakMin : kFloorMinimum;
    // One step above the configured depth: the default depth 4 gives 5.
    v.m_nShallowDepth = s.nDepth + 1;
    if (static_cast<std::size_t>(index) < m_StandardTable.m_Elements.size()) {
        v.m_nBaseVgn1 = m_StandardTable.m_Elements[static_cast<std::size_t>(index)].anValues[kSlotVgn1];
    }
    // Must follow the assignment of the base VGN1 above, because that value decides which
    // parameter set is read.
    const Vgn1TuningParameters steps = GetVgn1TuningParameters(v.m_nBaseVgn1);
    v.m_dIncreaseRate = steps.dIncreaseRate;
    v.m_nIncreaseOffset = steps.nIncreaseOffset;
    v.m_nDecreaseOffset = steps.nDecreaseOffset;
    LogResult(kLogInfo, Utf8(u8"加振時のサンプリング点数を%dに設定します.(CFreqRsps)"), s.nSamplingNumber);
    v.m_FreqRsps.SetSamplingNumber(s.nSamplingNumber);
    return 1;
}

void CPluginFrame::ReadMsigLevelValue(int level, int& value) const {
    LogCall(Utf8(u8"kvt.iniからM系列信号のレベル%dの名称と振幅係数を取得"), level);
    value = kDefaultMinAmplitude;
    freqrsps::ReadMsigLevelAmplitude(level, value);
    LogEnd();
}

// Starts from the standard name and replaces it only for a registered level whose name entry is
// present and not empty. For level 2 the key is "MinAmplitude2.Name". An unregistered level gets
// the standard name without an error in the log; a registered one lacking a name gets it with an
// error.
CString CPluginFrame::ReadMsigLevelName(int level) const {
    LogCall(Utf8(u8"kvt.iniからM系列信号のレベル%dの名称を取得"), level);
    CString name = framework::LoadText(kStandardLevelName);
    freqrsps::CFreqIniAccessor ini;
    if (freqrsps::IsRegisteredMsigLevel(level)) {
        CString key, text;
        key.Format("MinAmplitude%d.Name", level);
        if (!ini.GetString("MsigGain", key, text) || text.IsEmpty()) {
            LogResult(kLogError, Utf8(u8"目標値の名称取得エラー"));
        } else {
            LogResult(kLogInfo, Utf8(u8"名称=%s"), freqrsps::ToUtf8(text).c_str());
            name = text;
        }
    }
    LogEnd();
    return name;
}

// Chooses between two sets of keys and defaults. A VGN1 of 39 reads the keys ending in "(Under40)"
// with default offsets 5 and 4; a VGN1 of 40 reads the plain keys with 25 and 10. The rate
// defaults to 1.0 in both. The file is read at each call, so these values are not part of
// Settings.
Vgn1TuningParameters CPluginFrame::GetVgn1TuningParameters(int vgn1) const {
    freqrsps::CFreqIniAccessor ini;
    const bool under40 = vgn1 < kVgn1UnderFortyBorder;
    const char* suffix = under40 ? "(Under40)" : "";
    Vgn1TuningParameters p;
    p.nIncreaseOffset = under40 ? 5 : 25;
    p.nDecreaseOffset = under40 ? 4 : 10;
    CString key;
    key.Format("Vgn1TuningParameter1%s", suffix);
    ini.GetDouble("SpeedGain", key, p.dIncreaseRate);
    key.Format("Vgn1TuningParameter2%s", suffix);
    ini.GetInt("SpeedGain", key, p.nIncreaseOffset);
    key.Format("Vgn1TuningParameter3%s", suffix);
    ini.GetInt("SpeedGain", key, p.nDecreaseOffset);
    return p;
}

}  // namespace speedgain
