// plugin_framework/adjust_info.h
#pragma once
#include "platform/containers.h"
#include "platform/string.h"

namespace framework {

// One tuning target: an axis of the NC (NC axes, then PLC axes, then
// spindles) with the user's choices for it. The framework reads the name,
// the selection, the interpolation flag, the acceleration mode and the feed
// modes; the other fields belong to the plug-ins.
class CAdjustInfo {
public:
    CAdjustInfo() = default;
    CAdjustInfo(const CAdjustInfo&) = default;
    CAdjustInfo& operator=(const CAdjustInfo&) = default;
    virtual ~CAdjustInfo();

    // The position tuning's S-curve filter values (TIME_CONST2 per feed
    // mode) and gain limit, each a copy of its text.
    CString GetAfterFastVal() const { return m_strAfterFastVal; }
    CString GetAfterCutVal() const { return m_strAfterCutVal; }
    CString GetBeforeFastVal() const { return m_strBeforeFastVal; }
    CString GetBeforeCutVal() const { return m_strBeforeCutVal; }
    CString GetLimitVal() const { return m_strLimitVal; }

    CString m_strName;  // "$1-X", "PLC1", "SP-1"
    int m_nSetting1 = 0;
    int m_nInterpolation = 1;
    int m_nSelected = 0;
    int m_anSetting2[4] = {1, 1, -1, 3};
    int m_nSetting3 = 835;
    int m_nAccelMode = 0;
    int m_anSetting4[6] = {1, 1, 0, 0, 1, 0};
    CString m_astrSetting5[2];
    int m_nSetting6 = 0;
    CString m_strSetting7;
    // After-interpolation rapid traverse (G0) and cutting feed (G1), then the
    // same before interpolation.
    int m_anFeedMode[4] = {1, 1, 1, 1};
    int m_anSetting8[2] = {1, 0};
    int m_nAfterFastSw = 1;
    CString m_strAfterFastVal;
    int m_nAfterCutSw = 1;
    CString m_strAfterCutVal;
    int m_nBeforeFastSw = 1;
    CString m_strBeforeFastVal;
    int m_nBeforeCutSw = 1;
    CString m_strBeforeCutVal;
    CString m_strLimitVal;
    int m_anSetting9[5] = {1, 1, 1, 1, 1};
    int m_nSetting10 = 0;
    int m_nSetting11 = 0;
    int m_nSetting12 = 0;
    int m_anSetting13[6] = {1, 1, 1, 1, 1, 1};
    int m_nSetting14 = 0;
    int m_anSetting15[2] = {1, 1};
};

// The targets of a plug-in, one per axis of the NC, and the axis counts.
class CAdjustInfoAry : public CArray<CAdjustInfo> {
public:
    // Fills the table from the NC: one default entry per NC axis, PLC axis
    // and spindle, named as the NC shows them. 0 when the NC cannot be read
    // (the table is then unchanged) or an axis name fails.
    int LoadFromNc();
    // The first entry with exactly this name; -1 when none.
    int FindByName(const char* name) const;

    int m_nNcAxisCount = -1;
    int m_nPlcAxisCount = -1;
    int m_nSpindleCount = -1;
};

}  // namespace framework
