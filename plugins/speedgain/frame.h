// plugins/speedgain/frame.h
#pragma once
#include <vector>

#include "platform/containers.h"
#include "platform/string.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_framework/servo_param.h"
#include "plugin_libs/freq_response/adjust_info_ary_freq.h"
#include "plugins/speedgain/servo_r52_csv.h"
#include "plugin_libs/velocity_loop/tuning_run.h"

// SpeedGain's plug-in frame: the graph container, the targets, the servo
// parameters of every axis before and after the run, the standard table,
// the run block with both procedures, and every setting read from KVT.ini.
// The settings are read once per start of the wizard and copied into the
// procedures before each target is tuned.
namespace speedgain {

// A band count or depth-band count above this is taken as this.
constexpr int kMaxBandCount = 64;
constexpr int kResponseBandLevels = 8;
constexpr int kTuningLevelCount = 8;
// The M-signal amplitude used when the level's own cannot be read.
constexpr int kDefaultMinAmplitude = 80;

// The settings of [SpeedGain_Adjust], [CommonSetting], [GraphSetting],
// [FrequencyResponse] and [SpeedGain] as the frame holds them.
struct Settings {
    int nDepth = 4;
    int nShowGraph = 1;
    int nShowWarningDialog = 0;
    double dFrequencyBandMin = 10.0;
    double dFrequencyBandMax = 2000.0;
    int nSamplingNumber = 2048;
    int nArx = 20;
    int nDecimation = 0;
    double dViaTuningParameter = 0.25;
    std::vector<FrequencyBand> aOverlapBands;
    double dPeakThreshold = -15.0;
    double dShallowNotchMin = 120.0;
    double dShallowNotchLimit = 60.0;
    int nNotchTableRange = 0;
    double dNotchDecideFreqCoe = 0.0;
    int nNotchDepthState = 0;
    std::vector<FrequencyBand> aDepthBands;
    int anBandSetDepthState[2] = {};
    double adResponseBandLimit[kResponseBandLevels] = {};
    double dNotchFilterMin = 0.0;
    double dNotchPeakMin = 0.0;
};

// What the VGN1 steps of the velocity-loop tuning are made of.
struct Vgn1TuningParameters {
    double dIncreaseRate = 1.0;
    int nIncreaseOffset = 0;
    int nDecreaseOffset = 0;
};

// The target record's fields that belong to SpeedGain.
inline int& MsigLevel(framework::CAdjustInfo& record) { return record.m_nSetting1; }
inline int MsigLevel(const framework::CAdjustInfo& record) { return record.m_nSetting1; }
inline int& TuningLevel(framework::CAdjustInfo& record) { return record.m_nSetting6; }
inline int TuningLevel(const framework::CAdjustInfo& record) { return record.m_nSetting6; }
// Excluded from tuning: the no-servo flag and the unsupported-drive flag.
inline bool IsExcluded(const framework::CAdjustInfo& record) {
    return record.m_anSetting2[0] == 1 || record.m_nInterpolation == 1;
}

class CPluginFrame : public framework::CPluginFrame {
public:
    CPluginFrame();
    ~CPluginFrame() override;

    // Reads every setting (missing integers and switches written back with
    // their defaults); 0 when the frequency band is unusable.
    int ReadIni();
    // Opens the NC link when needed, reads the targets, their selection and
    // the before list; 1 when all of it was read.
    int LoadTargets();
    void SaveTargetSelection() const;
    // Prepares the first selected target from the current one up; 0 when
    // none is left or its preparation failed.
    int PrepareNextTarget();
    int SetupMsigTuning(int index);
    int SetupVelocityLoopTuning(int index);
    // The [MsigGain] amplitude of a level; 80 when it cannot be read.
    void ReadMsigLevelValue(int level, int& value) const;
    Vgn1TuningParameters GetVgn1TuningParameters(int vgn1) const;

    // The name of an M-signal level as the axis page shows it.
    CString ReadMsigLevelName(int level) const;

    const Settings& GetSettings() const { return m_Settings; }
    CDrawGraph& GetGraph() { return GetDrawGraph(); }

    int m_nCurrentTarget = -1;
    TuningRun m_Run;
    framework::CServoParamAry m_EditedList;
    freqrsps::CAdjustInfoAryFreq m_Targets;
    framework::CServoParamAry m_ParamLists[2];  // before, after
    CStringArray m_ParamNames;
    int m_nPreparedCount = 0;
    CServoR52Csv m_StandardTable;

    framework::CServoParamAry& BeforeList() { return m_ParamLists[0]; }
    framework::CServoParamAry& AfterList() { return m_ParamLists[1]; }
    // Reads the after list from the NC for the parameter names; 1 on success.
    int LoadAfterList();

private:
    void ReadBands(const char* countKey, const char* minKey, const char* maxKey, int defaultCount,
                   const double* defaultMin, const double* defaultMax, std::vector<FrequencyBand>& bands) const;
    void SetTarget(CTuning& tuning, int system, int axis, const CString& label) const;

    Settings m_Settings;
};

// The frame of the loaded plug-in.
CPluginFrame& Frame();

}  // namespace speedgain
