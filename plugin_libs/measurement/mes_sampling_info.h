// plugin_libs/measurement/mes_sampling_info.h
#pragma once
#include "platform/string.h"
#include "plugin_libs/measurement/samp_item_info.h"

namespace measure {

constexpr int kMaxChannels = 8;

// The sampling cycle of the measurements: a multiple of the NC's base
// sampling period, from 1 to 255 periods.
constexpr double kBaseSamplingPeriodMs = 1.7777777777777777;
constexpr int kFewestCycles = 1;
constexpr int kMostCycles = 255;

// Start and end triggers as the condition dialogs offer them.
enum TriggerChoice : int {
    kTriggerCycle = 0,           // cycle start, or cycle end
    kTriggerManual = 1,
    kTriggerCommonVariable = 2,
    kTriggerPlcDevice = 3,       // device on, or device off
};

// Forms of processing of the sampled data.
enum FormOfProcessing : int { kFormOneShot = 0, kFormRingBuffer = 2 };

// The sampling conditions of one measurement: filled by the sheet from the
// settings files and rewritten by the condition dialog each time it closes
// with OK.
class CMesSamplingInfo {
public:
    CMesSamplingInfo() = default;
    CMesSamplingInfo(const CMesSamplingInfo&) = default;
    CMesSamplingInfo& operator=(const CMesSamplingInfo&) = default;
    virtual ~CMesSamplingInfo();

    CSampItemInfoAry m_aryItems;
    int m_iTwoTarget[kMaxChannels] = {};   // 1: the channel is the difference of two signals
    int m_iUnitConv[kMaxChannels] = {};    // UnitConversion per channel
    int m_iStartTrigger = kTriggerCycle;
    int m_iEndTrigger = kTriggerCycle;
    int m_iCommonNo = 0;
    CString m_sPlcDevice = "0";
    int m_iReserve[4] = {};
    double m_dPrgSmpTime = 0.0;            // seconds, from the program's "(smptime=" comment
    int m_iSmpCycle = 1;                   // multiple of the NC's base sampling period, 1 to 255
    int m_iSmpTimeSelected = 0;            // 1: the user chose the sampling time
    int m_iSmpBuff = 1;                    // the buffer holds (index + 1) x 1024 samples
    int m_iFormProcess = kFormOneShot;
    int m_iSpindleReverse = 0;
    int m_iAutoRadius = 0;
};

}  // namespace measure
