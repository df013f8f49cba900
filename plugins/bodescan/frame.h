// plugins/bodescan/frame.h
#pragma once
#include <memory>

#include "platform/string.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_libs/bode_measurement/measurement_setup.h"
#include "plugin_libs/freq_response/adjust_info_ary_freq.h"

// BodeScan's plug-in frame: the graph container, the target table, the
// measurement's set-up with its run block, and the settings read from
// KVT.ini. The wizard's pages and the excitation-level dialog work on it.
namespace bodescan {

// The excitation level used when the target's own cannot be read.
constexpr int kDefaultMinAmplitude = 80;

// The target record's fields that belong to BodeScan.
inline int& MsigLevel(framework::CAdjustInfo& record) { return record.m_nSetting1; }
inline int MsigLevel(const framework::CAdjustInfo& record) { return record.m_nSetting1; }
inline int& FirstOption(framework::CAdjustInfo& record) { return record.m_nInterpolation; }
inline int& SecondOption(framework::CAdjustInfo& record) { return record.m_nSetting3; }
inline bool IsServoOff(const framework::CAdjustInfo& record) { return record.m_anSetting2[0] == 1; }

class CPluginFrame : public framework::CPluginFrame {
public:
    CPluginFrame();
    ~CPluginFrame() override;

    // Reads the settings (missing switches and the point count written back); always 1.
    int ReadSettings() { return m_Setup.ReadSettings(); }
    // Opens the NC link when needed, fills the target table and its
    // selection from SpeedGain's; 0 when the table cannot be filled.
    int LoadTargets();
    // The target of both procedures and the run block.
    void SetTarget(int system, int axis, const char* name, int slaveFlag);
    // The name of the record of the target serial axis.
    CString GetTargetName() const;
    // The excitation-level search of serial axis a; 0 when its velocity
    // conversion constant cannot be read.
    int SetMsigGainInfo(int a, int slaveFlag);
    // The measurement of serial axis a (its master when it is a slave);
    // 1, or 0 when the axis's constants do not allow the excitation.
    int SetFreqRspsInfo(int a);
    // The amplitude of excitation level L, 80 when it cannot be read.
    int ReadLevelCoefficient(int level) const;

    MeasurementSetup m_Setup;
    freqrsps::CAdjustInfoAryFreq m_Targets;

protected:
    std::unique_ptr<framework::CWizardBaseSheet> CreateSheet(UINT nIDCaption, CDialogLogic* pParentWnd,
                                                             UINT iSelectPage, CBitmap* hbmWatermark,
                                                             void* hpalWatermark, CBitmap* hbmHeader) override;
};

// The frame of the loaded plug-in.
CPluginFrame& Frame();

}  // namespace bodescan
