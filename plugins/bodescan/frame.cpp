// plugins/bodescan/frame.cpp
#include "plugins/bodescan/frame.h"

#include "plugin_framework/kvtif.h"
#include "plugin_framework/log_viewer_link.h"
#include "plugins/bodescan/wizard.h"
#include "plugin_libs/freq_response/conv_msig_gain_unit.h"
#include "plugin_libs/freq_response/engine_log.h"

namespace bodescan {
namespace {

using framework::Kvtif;
using freqrsps::kLogInfo;
using freqrsps::LogCall;
using freqrsps::LogEnd;
using freqrsps::LogResult;
using freqrsps::Utf8;

// The target record's selection as SpeedGain keeps it: 1 the axis, 2 the axis with both options.
constexpr int kSelected = 1;
constexpr int kSelectedWithOptions = 2;

}  // namespace

// The set-up gets the address of the base class's graph container, which exists by now because
// bases are constructed before members and this body.
CPluginFrame::CPluginFrame() : framework::CPluginFrame(framework::kPinBodeScan, framework::PluginBody::Wizard) {
    m_Setup.m_pDrawGraph = &GetDrawGraph();
}

CPluginFrame::~CPluginFrame() = default;

// The log viewer is looked up before the start message is sent to it. The caller owns the returned
// sheet, which works on this frame by reference, so the frame must outlive it.
std::unique_ptr<framework::CWizardBaseSheet> CPluginFrame::CreateSheet(UINT nIDCaption, CDialogLogic* pParentWnd,
                                                                       UINT iSelectPage, CBitmap* hbmWatermark,
                                                                       void* hpalWatermark, CBitmap* hbmHeader) {
    framework::LogViewer().Find();
    framework::LogViewer().SendStart();
    return std::make_unique<CMainSheet>(*this, nIDCaption, pParentWnd, iSelectPage, hbmWatermark, hpalWatermark,
                                        hbmHeader);
}

int CPluginFrame::LoadTargets() {
    framework::CKVTIF& kvtif = Kvtif();
    // Initialisation runs only while the loaded library still counts as not initialised. Its
    // result becomes the new flag, so a nonzero result makes the next call try again.
    if (kvtif.IsLoaded() && kvtif.GetNotInitialized() != 0) kvtif.SetNotInitialized(kvtif.KvtNcIfInit());
    if (m_Targets.InitAxes() != 1) return 0;
    freqrsps::CFreqIniAccessor ini;
    for (int n = 0; n < m_Targets.GetSize(); ++n) {
        // The key follows the table index: record 2 reads AxisState2. A missing entry gives 0,
        // which leaves the axis unselected.
        CString key;
        key.Format("AxisState%d", n);
        const int state = ini.GetIntOr("SpeedGain_Axis", key, 0);
        framework::CAdjustInfo& record = m_Targets[n];
        // State 1 selects the axis and sets the first option; state 2 sets the second as well.
        // With other values the axis is deselected and both options keep what InitAxes left in
        // them.
        record.m_nSelected = state == kSelected || state == kSelectedWithOptions ? 1 : 0;
        if (state == kSelected || state == kSelectedWithOptions) FirstOption(record) = 1;
        if (state == kSelectedWithOptions) SecondOption(record) = 1;
    }
    return 1;
}

// The target is held twice, in the set-up and in the level search inside its run block. Change it
// through here so that the two agree.
void CPluginFrame::SetTarget(int system, int axis, const char* name, int slaveFlag) {
    m_Setup.SetTarget(system, axis, name, slaveFlag);
    LogResult(kLogInfo, Utf8(u8"調整対象を設定します. 系統=%d 軸=%d(CFreqRsps)"), system, axis);
    speedgain::CMSigGainTuning& search = m_Setup.m_Run.m_PositionLoop.m_MsigTuning;
    search.m_nSystem = system;
    search.m_nAxis = axis;
    search.m_strAxisName = name;
    search.m_nSlaveData = slaveFlag;
}

// Relies on m_nTargetSerial being set beforehand; an index outside the table gives an empty name.
CString CPluginFrame::GetTargetName() const {
    const int n = m_Setup.m_nTargetSerial;
    return n >= 0 && n < m_Targets.GetSize() ? m_Targets[n].m_strName : CString();
}

int CPluginFrame::ReadLevelCoefficient(int level) const {
    LogCall(Utf8(u8"KVT.iniからM系列信号のレベル%dの名称と振幅係数を取得"), level);
    // Preset so that a read which leaves value untouched returns 80.
    int value = kDefaultMinAmplitude;
    freqrsps::ReadMsigLevelAmplitude(level, value);
    LogEnd();
    return value;
}

// The serial number is stored first because GetTargetName looks the name up through it. When 0 is
// returned, the target has already changed, but the search's graph, switches and minimum amplitude
// still hold their earlier values.
int CPluginFrame::SetMsigGainInfo(int a, int slaveFlag) {
    LogCall(Utf8(u8"加振信号設定情報設定"));
    m_Setup.m_nTargetSerial = a;
    int system = 0, axis = 0;
    Kvtif().ConvertSerialAxisToSystemAxis(a, &system, &axis);
    SetTarget(system, axis, GetTargetName(), slaveFlag);
    double k = 0.0;
    // Only the success of this read matters here; k itself is not used further.
    if (freqrsps::GetVelocityConversionConst(system, axis, &k) != 1) {
        LogEnd();
        return 0;
    }
    speedgain::CMSigGainTuning& search = m_Setup.m_Run.m_PositionLoop.m_MsigTuning;
    search.m_pDrawGraph = &GetDrawGraph();
    search.m_nShowGraph = m_Setup.m_nShowGraph;
    search.m_nShowWarningDialog = m_Setup.m_nShowWarningDialog;
    const int level = a >= 0 && a < m_Targets.GetSize() ? MsigLevel(m_Targets[a]) : 0;
    search.m_nMinAmplitude = ReadLevelCoefficient(level);
    LogEnd();
    return 1;
}

// Only the name is taken from the master; the set-up still receives a itself. With a = 3, flag 1
// and master 2, the name comes from record 2 while 3 is passed on. A target outside the table
// gives an empty name.
int CPluginFrame::SetFreqRspsInfo(int a) {
    int flag = 0, master = -1, slave = -1;
    FindTandemPair(AxisCount(), a, &flag, &master, &slave);
    const int target = flag == 1 ? master : a;
    const CString name = target >= 0 && target < m_Targets.GetSize() ? m_Targets[target].m_strName : CString();
    return m_Setup.SetFreqRspsInfo(a, name);
}

}  // namespace bodescan
