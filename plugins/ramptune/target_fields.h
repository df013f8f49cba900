// plugins/ramptune/target_fields.h
#pragma once
#include "plugin_framework/adjust_info.h"

namespace ramptune {

// The acceleration modes of a target in the order the target record, the
// grid and the settings keep them.
enum AccelMode { kAfterFast = 0, kAfterCut = 1, kBeforeFast = 2, kBeforeCut = 3, kAccelModeCount = 4 };

// The acceleration tuning's fields of a target record: the four modes are
// its feed modes, the interpolation axis its interpolation flag, SMGST its
// acceleration mode word; the others below.
inline int& Dwell(framework::CAdjustInfo& t) { return t.m_anSetting8[0]; }
inline int Dwell(const framework::CAdjustInfo& t) { return t.m_anSetting8[0]; }
inline int& AdjustBasis(framework::CAdjustInfo& t) { return t.m_anSetting8[1]; }
inline int AdjustBasis(const framework::CAdjustInfo& t) { return t.m_anSetting8[1]; }
inline CString& FixedPercent(framework::CAdjustInfo& t) { return t.m_astrSetting5[0]; }
inline const CString& FixedPercent(const framework::CAdjustInfo& t) { return t.m_astrSetting5[0]; }
inline CString& TargetPercent(framework::CAdjustInfo& t) { return t.m_astrSetting5[1]; }
inline const CString& TargetPercent(const framework::CAdjustInfo& t) { return t.m_astrSetting5[1]; }
inline int& SCurve(framework::CAdjustInfo& t) { return t.m_nSetting6; }
inline int SCurve(const framework::CAdjustInfo& t) { return t.m_nSetting6; }
inline CString& SCurvePercent(framework::CAdjustInfo& t) { return t.m_strSetting7; }
inline const CString& SCurvePercent(const framework::CAdjustInfo& t) { return t.m_strSetting7; }

// The choices a new target starts from.
inline constexpr int kDefaultFixedPercent = 90;
inline constexpr int kDefaultTargetPercent = 80;
inline constexpr int kDefaultSCurvePercent = 30;

}  // namespace ramptune
