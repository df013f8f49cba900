// host/model/axis_set_info.cpp
#include "host/model/axis_set_info.h"

#include <cmath>
#include <cstring>

#include "commfunc/common_calc.h"
#include "commfunc/file_ctrl.h"
#include "commfunc/string_conv.h"
#include "host/model/common_data.h"
#include "host/model/kvt_lines.h"
#include "host/model/sampling_data_type.h"

using CommFunc::CCommonCalc;
using CommFunc::CStringConv;

namespace {

// Keeps the scale of a graph's axes: the displayed limits, the value of one division, and a second
// "actual" set that auto scaling restores. Setters work out the new limits first, check them, and
// assign members only when the check passes, so a refused value leaves the scale as it was. The
// base class supplies the plain range rules and the file format; the X axis adds limits taken from
// the current sampling settings, and the Y axis ties its limits to a reference position and value.
// ResetAutoScaleInfo prepares the actual set, and AutoScaleExec later copies it to the display.
constexpr int kAllDecimals = 7;  // ConvDoubleToStrCut: the point and six decimals
constexpr int kOneDecimal = 2;
constexpr double kStdPosLimit = 1000.0;
constexpr double kDefaultStdPos = 5.0;
// Ten divisions of this size span 2147483647, the upper bound in CheckInputValRange.
constexpr double kOneDivLimit = 214748364.7;
constexpr double kControlStdVal = -0.1;

}  // namespace

// ---- CQVAxisSetInfo ---------------------------------------------------------

CQVAxisSetInfo::~CQVAxisSetInfo() = default;

void CQVAxisSetInfo::Initialize() {}

CQVAxisSetInfo& CQVAxisSetInfo::operator=(const CQVAxisSetInfo& src) {
    if (this != &src) {
        _Copy(src);
    }
    return *this;
}

// Stores without checking, so the X and Y versions validate the pair before they call it.
bool CQVAxisSetInfo::SetDispMinMax(double maximum, double minimum) {
    m_dOneDivVal = CCommonCalc::CalcOneDivVal(maximum, minimum);
    m_dMaxVal = maximum;
    m_dMinVal = minimum;
    return true;
}

bool CQVAxisSetInfo::SetOneDivVal(double& /*value*/, int /*clamp*/) { return true; }

bool CQVAxisSetInfo::IsAutoScaleSetting() const { return false; }

// Covers the base fields only; a derived class with fields of its own must copy them itself, as
// the Y axis does. The data type is copied as a pointer, so both axes refer to the same object.
void CQVAxisSetInfo::_Copy(const CQVAxisSetInfo& src) {
    m_pSamplDataType = src.m_pSamplDataType;
    m_strName = src.m_strName;
    m_iExpFlag = src.m_iExpFlag;
    m_dOneDivVal = src.m_dOneDivVal;
    m_dMaxVal = src.m_dMaxVal;
    m_dMinVal = src.m_dMinVal;
    m_dActOneDivVal = src.m_dActOneDivVal;
    m_dActMaxVal = src.m_dActMaxVal;
    m_dActMinVal = src.m_dActMinVal;
    m_dDataEnd = src.m_dDataEnd;
    m_iSetMode = src.m_iSetMode;
}

bool CQVAxisSetInfo::CheckOneDivRange(double& /*value*/, int /*clamp*/) const { return true; }

// The pair 0, 0 is accepted before the order test, although equal limits such as 5, 5 are refused.
bool CQVAxisSetInfo::CheckMaxMinVal(double maximum, double minimum) const {
    if (maximum == 0.0 && minimum == 0.0) {
        return true;
    }
    return CheckInputValRange(maximum) && CheckInputValRange(minimum) && maximum > minimum;
}

bool CQVAxisSetInfo::CheckInputValRange(double value) {
    return value >= -2147483648.0 && value <= 2147483647.0;
}

CString CQVAxisSetInfo::GetOneDivValStr() const {
    return CStringConv::ConvDoubleToStrCut(m_dOneDivVal, kAllDecimals);
}
CString CQVAxisSetInfo::GetMaxDispValStr() const {
    return CStringConv::ConvDoubleToStrCut(m_dMaxVal, kAllDecimals);
}
CString CQVAxisSetInfo::GetMinDispValStr() const {
    return CStringConv::ConvDoubleToStrCut(m_dMinVal, kAllDecimals);
}

bool CQVAxisSetInfo::CheckAllEnable() const {
    return m_pSamplDataType == nullptr || m_pSamplDataType->GetGroup() != model::kGroupControl;
}

// The result is a divisor in SetStdPos and GetSpiBtnPos, so a data type must not supply zero here.
double CQVAxisSetInfo::GetOneDivUnit() const {
    return m_pSamplDataType != nullptr ? m_pSamplDataType->GetOneDivUnit() : 0.5;
}

// Only the name is stored; limits and division values are not part of this block. ReadKvtFile
// expects the same order of opening tag, name line and closing tag.
BOOL CQVAxisSetInfo::WriteKvtFile(FILE* file) const {
    CString block;
    block.Format("%s\n%s,\n%s\n", "<AxisXSetInfo>", m_strName.GetString(), "</AxisXSetInfo>");
    return CommFunc::CFileCtrl::ExecWriteFile(file, block);
}

BOOL CQVAxisSetInfo::ReadKvtFile(FILE* file) {
    if (!CStringConv::CheckKvtFileTagStr(file, "<AxisXSetInfo>")) {
        return FALSE;
    }
    if (!model::read_name_line(file, m_strName)) {
        return FALSE;
    }
    // The name has already been read into the member here, so a missing closing tag returns FALSE
    // without restoring the old name.
    return CStringConv::CheckKvtFileTagStr(file, "</AxisXSetInfo>") ? TRUE : FALSE;
}

// ---- CQVAxisXSetInfo --------------------------------------------------------

namespace {

// Fetched anew at each call, so the X limits follow the sampling settings in force at that moment.
const CQVSamplingTimeData& sampling_time() { return CKVTCommonData::GetInstatnce().m_SamplTimeData; }

}  // namespace

CQVAxisXSetInfo::~CQVAxisXSetInfo() = default;

void CQVAxisXSetInfo::Initialize() { m_strName.LoadString(61581); }

// A zero maximum passes whatever the minimum is, since IsAutoScaleSetting reads it as auto scale.
// Otherwise, with a cycle of 1 and a sampling time of 1000, the minimum must lie in 0 to below
// 1000, the width must be at least 1 and the maximum at most 100000.
bool CQVAxisXSetInfo::CheckMaxMinVal(double maximum, double minimum) const {
    if (maximum == 0.0) {
        return true;
    }
    const double cycle = sampling_time().GetSamplCycleTime();
    const double time = sampling_time().GetSamplingTime();
    return CQVAxisSetInfo::CheckMaxMinVal(maximum, minimum) && minimum >= 0.0 && minimum < time &&
           maximum - minimum >= cycle && maximum <= 100.0 * time;
}

bool CQVAxisXSetInfo::CheckOneDivRange(double& value, int /*clamp*/) const {
    if (value == 0.0) {
        return true;
    }
    if (value < 0.0) {
        return false;
    }
    const double cycle = sampling_time().GetSamplCycleTime();
    const double time = sampling_time().GetSamplingTime();
    // With a cycle of 1 and a sampling time of 1000, this admits 0.1 to 10000.
    return cycle / 10.0 <= value && value <= 10.0 * time;
}

bool CQVAxisXSetInfo::SetOneDivVal(double& value, int clamp) {
    if (!CheckOneDivRange(value, clamp)) {
        return false;
    }
    m_dMaxVal = CCommonCalc::CalcMaxValFromOneDiv(m_dMinVal, value);
    m_dOneDivVal = value;
    return true;
}

bool CQVAxisXSetInfo::SetDispMinMax(double maximum, double minimum) {
    if (!CheckMaxMinVal(maximum, minimum)) {
        return false;
    }
    if (m_dActMaxVal < maximum) {
        m_dActMaxVal = maximum;
    }
    CQVAxisSetInfo::SetDispMinMax(maximum, minimum);
    // Once the display reaches or passes the data end, the actual maximum follows it, even
    // downwards: with a data end of 100 and an actual maximum of 400, a new maximum of 200 gives
    // 200. With a data end of 500, it would stay at 400.
    if (!(m_dDataEnd > maximum)) {
        m_dActMaxVal = maximum;
    }
    return true;
}

// A nonzero keepMax holds the right end and recalculates the division value; zero holds the
// division value and moves the right end along with the minimum.
bool CQVAxisXSetInfo::SetDispMinVal(int keepMax, double minimum) {
    if (keepMax != 0) {
        return SetDispMinMax(m_dMaxVal, minimum);
    }
    const double maximum = CCommonCalc::CalcMaxValFromOneDiv(minimum, m_dOneDivVal);
    if (!CheckMaxMinVal(maximum, minimum)) {
        return false;
    }
    m_dMaxVal = maximum;
    m_dMinVal = minimum;
    return true;
}

// Halves the span with the left end fixed: 100 to 500 becomes 100 to 300. It fails, changing
// nothing, when the halved span would be shorter than one sampling cycle.
bool CQVAxisXSetInfo::ExecuteHZoomIn() {
    return SetDispMinMax(m_dMinVal + (m_dMaxVal - m_dMinVal) * 0.5, m_dMinVal);
}

void CQVAxisXSetInfo::ResetAutoScaleInfo(double span) {
    m_dMaxVal = CCommonCalc::CalcValidDigit(span, 2);
    m_dMinVal = 0.0;
    m_dOneDivVal = m_dMaxVal / 10.0;
    m_dActMaxVal = m_dMaxVal;
    m_dDataEnd = m_dMaxVal;
    m_dActMinVal = 0.0;
    m_dActOneDivVal = m_dOneDivVal;
}

// Leaves the displayed range alone. The data end may shrink, but the actual maximum only grows
// here: from 200, an end of 500 raises it to 500, while an end of 100 leaves it at 200.
bool CQVAxisXSetInfo::ResetMaxVal(double span) {
    const double end = CCommonCalc::CalcValidDigit(span, 2);
    if (end < m_dMinVal) {
        return false;
    }
    if (m_dActMaxVal < end) {
        m_dActMaxVal = end;
    }
    m_dDataEnd = end;
    return true;
}

void CQVAxisXSetInfo::AutoScaleExec(int /*flag*/) {
    m_dMaxVal = m_dActMaxVal = m_dDataEnd;
    m_dMinVal = m_dActMinVal;
    m_dOneDivVal = m_dActOneDivVal;
}

bool CQVAxisXSetInfo::IsAutoScaleSetting() const { return m_dOneDivVal == 0.0 || m_dMaxVal == 0.0; }

// ---- CQVAxisYSetInfo --------------------------------------------------------

CQVAxisYSetInfo::~CQVAxisYSetInfo() = default;

CQVAxisYSetInfo& CQVAxisYSetInfo::operator=(const CQVAxisYSetInfo& src) {
    if (this != &src) {
        _Copy(src);
        m_iDroopRetFlag = src.m_iDroopRetFlag;
        m_dReturnWidth = src.m_dReturnWidth;
        m_dStdPos = src.m_dStdPos;
        m_dActStdPos = src.m_dActStdPos;
        m_dStdVal = src.m_dStdVal;
    }
    return *this;
}

bool CQVAxisYSetInfo::CheckOneDivRange(double& value, int clamp) const {
    if (value == 0.0) {
        return true;
    }
    if (value < 0.0) {
        return false;
    }
    if (value > kOneDivLimit) {
        if (clamp != 1) {
            return false;
        }
        // For example, 300000000 becomes 214748364.7 when clamp is 1; with other clamp values it
        // is refused.
        value = kOneDivLimit;  // written back to the caller's variable
    }
    return true;
}

// Holds the reference position and value and derives both limits from them. The caller's value may
// already have been clamped even when the limits are then refused.
bool CQVAxisYSetInfo::SetOneDivVal(double& value, int clamp) {
    if (!CheckOneDivRange(value, clamp)) {
        return false;
    }
    const double maximum = CCommonCalc::CalcMaxValFromStdInfo(value, m_dStdPos, m_dStdVal);
    const double minimum = CCommonCalc::CalcMinValFromStdInfo(value, m_dStdPos, m_dStdVal);
    if (!CQVAxisSetInfo::CheckMaxMinVal(maximum, minimum)) {
        return false;
    }
    m_dMaxVal = maximum;
    m_dMinVal = minimum;
    m_dOneDivVal = value;
    return true;
}

bool CQVAxisYSetInfo::SetStdVal(double value) {
    if (!CheckInputValRange(value)) {
        return false;
    }
    const double maximum = CCommonCalc::CalcMaxValFromStdInfo(m_dOneDivVal, m_dStdPos, value);
    const double minimum = CCommonCalc::CalcMinValFromStdInfo(m_dOneDivVal, m_dStdPos, value);
    if (!CQVAxisSetInfo::CheckMaxMinVal(maximum, minimum)) {
        return false;
    }
    m_dMaxVal = maximum;
    m_dMinVal = minimum;
    m_dStdVal = value;
    return true;
}

// The base call comes first because RecalcStdVal reads the maximum and division value it stores.
// The reference position always returns to the default here.
bool CQVAxisYSetInfo::SetDispMinMax(double maximum, double minimum) {
    if (!CQVAxisSetInfo::CheckMaxMinVal(maximum, minimum)) {
        return false;
    }
    CQVAxisSetInfo::SetDispMinMax(maximum, minimum);
    m_dStdPos = kDefaultStdPos;
    RecalcStdVal();
    return true;
}

bool CQVAxisYSetInfo::InitStdPos() {
    m_dStdPos = kDefaultStdPos;
    RecalcStdVal();
    return true;
}

// The reference value is the one lying m_dStdPos divisions below the maximum: with maximum 14,
// position 5 and 2 per division it is 4.
void CQVAxisYSetInfo::RecalcStdVal() { m_dStdVal = m_dMaxVal - m_dStdPos * m_dOneDivVal; }

bool CQVAxisYSetInfo::CheckStdPosRange(double position) {
    return position >= -kStdPosLimit && position <= kStdPosLimit;
}

// Snaps the position towards zero to a multiple of the unit, then shifts both limits so that the
// reference value stays the same. With unit 0.5, position 5, 2 per division and limits 10 and -10,
// a request for 6.3 snaps to 6, which is 2 steps; the shift is 2 and the limits become 12 and -8.
bool CQVAxisYSetInfo::SetStdPos(double position) {
    if (!CheckStdPosRange(position)) {
        return false;
    }
    const double unit = GetOneDivUnit();
    const double snapped = unit * std::trunc(position / unit);
    const double steps = std::trunc((snapped - m_dStdPos) / unit);
    // Less than one whole step counts as success, and the stored position is kept.
    if (steps == 0.0) {
        return true;
    }
    const double shift = unit * m_dOneDivVal * steps;
    const double maximum = shift + m_dMaxVal;
    const double minimum = shift + m_dMinVal;
    if (!CQVAxisSetInfo::CheckMaxMinVal(maximum, minimum)) {
        return false;
    }
    m_dMaxVal = maximum;
    m_dMinVal = minimum;
    m_dStdPos = snapped;
    return true;
}

bool CQVAxisYSetInfo::UpStdPos() {
    const double next = m_dStdPos + GetOneDivUnit();
    return CheckStdPosRange(next) && SetStdPos(next);
}

bool CQVAxisYSetInfo::DownStdPos() {
    const double next = m_dStdPos - GetOneDivUnit();
    return CheckStdPosRange(next) && SetStdPos(next);
}

// Shifts the position to a count that starts at zero for -1000: with unit 0.5, position 5 gives
// 2000 + 10 = 2010.
int CQVAxisYSetInfo::GetSpiBtnPos() const {
    const double unit = GetOneDivUnit();
    return static_cast<int>(std::trunc(kStdPosLimit / unit) + std::trunc(m_dStdPos / unit));
}

bool CQVAxisYSetInfo::CheckRetValRange(double width) { return width >= 0.0 && width <= 2147483647.0; }

bool CQVAxisYSetInfo::SetReturnWidth(double width) {
    if (!CheckRetValRange(width)) {
        return false;
    }
    m_dReturnWidth = width;
    return true;
}

CString CQVAxisYSetInfo::GetReturnWidthStr() const {
    return CStringConv::ConvDoubleToStrCut(m_dReturnWidth, kAllDecimals);
}
CString CQVAxisYSetInfo::GetStdPosStr() const {
    return CStringConv::ConvDoubleToStrCut(m_dStdPos, kOneDecimal);
}
CString CQVAxisYSetInfo::GetStdValStr() const {
    return CStringConv::ConvDoubleToStrCut(m_dStdVal, kAllDecimals);
}

void CQVAxisYSetInfo::SetDefaultDroopReturn() {
    m_iDroopRetFlag = 1;
    m_dReturnWidth = 50.0;
}

bool CQVAxisYSetInfo::IsChangeDrpRetSet(const CQVAxisYSetInfo& other) const {
    if (m_iDroopRetFlag != other.m_iDroopRetFlag) {
        return true;
    }
    // Widths matter only while the flag is 1; with both flags at 0, widths of 50 and 60 count as
    // no change.
    return m_iDroopRetFlag == 1 && m_dReturnWidth != other.m_dReturnWidth;
}

// Makes the current display the one AutoScaleExec will restore; the actual reference position,
// m_dActStdPos, is not updated.
void CQVAxisYSetInfo::SetActualVal() {
    m_dActMaxVal = m_dMaxVal;
    m_dActMinVal = m_dMinVal;
    m_dActOneDivVal = m_dOneDivVal;
}

void CQVAxisYSetInfo::SetActualMaxMinFromStdPos(double position) {
    m_dActMaxVal = CCommonCalc::CalcMaxValFromStdInfo(m_dOneDivVal, position, m_dStdVal);
    m_dActMinVal = CCommonCalc::CalcMinValFromStdInfo(m_dOneDivVal, position, m_dStdVal);
    m_dActOneDivVal = m_dOneDivVal;
}

// Places zero at the actual reference position in a span of ten divisions: position 5 and 2 per
// division give 10 and -10. The display changes only when AutoScaleExec runs.
bool CQVAxisYSetInfo::ResetAutoScaleInfo(double oneDiv) {
    const double maximum = oneDiv * m_dActStdPos;
    const double minimum = (m_dActStdPos - 10.0) * oneDiv;
    if (!CQVAxisSetInfo::CheckMaxMinVal(maximum, minimum)) {
        return false;
    }
    m_dActMaxVal = maximum;
    m_dActMinVal = minimum;
    m_dActOneDivVal = oneDiv;
    return true;
}

void CQVAxisYSetInfo::AutoScaleExec(int flag) {
    m_dMaxVal = m_dActMaxVal;
    m_dMinVal = m_dActMinVal;
    m_dOneDivVal = m_dActOneDivVal;
    m_dStdPos = m_dActStdPos;
    m_iSetMode = 0;
    // Any flag other than 1 gives a reference value of zero, which matches the limits
    // ResetAutoScaleInfo computes.
    m_dStdVal = flag == 1 ? kControlStdVal : 0.0;
}

// Unlike the X axis, a zero maximum does not count, as it is an ordinary limit for a range such as
// -10 to 0.
bool CQVAxisYSetInfo::IsAutoScaleSetting() const { return m_dOneDivVal == 0.0; }
