// host/model/sampling_time_data.cpp
#include "host/model/sampling_time_data.h"

#include "commfunc/common_calc.h"
#include "commfunc/file_ctrl.h"
#include "commfunc/string_conv.h"

// Holds the sampling of a measurement and stores it as a small tagged text block.
// SetSamplingTimeValue derives the cycle and the total time from three integers, and ReadKvtFile
// goes through it as well, so the file needs only those integers.
CQVSamplingTimeData::~CQVSamplingTimeData() = default;

void CQVSamplingTimeData::SetSamplingTimeValue(LONG points, short m, short n) {
    m_lPointNum = points;
    m_sCycleM = m;
    m_sCycleN = n;
    // The exponent n goes first here, the reverse of this method's own parameter order.
    m_dSamplCycle = CommFunc::CCommonCalc::CalcSamplingCycle(n, m);
    // The first point lies at time 0, so 1001 points span 1000 cycles.
    m_dSamplTime = m_dSamplCycle * static_cast<double>(points - 1);
}

CString CQVSamplingTimeData::GetSamplingCycleStr() const {
    CString pattern;
    pattern.LoadString(61539);
    CString text;
    // The cycle is held in seconds and shown in milliseconds.
    text.Format(pattern, CommFunc::CStringConv::ConvDoubleToStrCut(m_dSamplCycle * 1000.0, 2).GetString());
    return text;
}

CString CQVSamplingTimeData::GetSamplingTimeStr() const {
    CString pattern;
    pattern.LoadString(61540);
    CString text;
    text.Format(pattern, CommFunc::CStringConv::ConvDoubleToStrCut(m_dSamplTime, 5).GetString());
    return text;
}

void CQVSamplingTimeData::ClearData() {
    m_lPointNum = 0;
    m_sCycleM = 0;
    m_sCycleN = 0;
    m_dSamplCycle = 0.0;
    m_dSamplTime = 0.0;
}

BOOL CQVSamplingTimeData::WriteKvtFile(FILE* file) const {
    CString block;
    block.Format("<TimeData>\n%d,%d,%d\n</TimeData>\n", static_cast<int>(m_lPointNum),
                 static_cast<int>(m_sCycleM), static_cast<int>(m_sCycleN));
    return CommFunc::CFileCtrl::ExecWriteFile(file, block);
}

BOOL CQVSamplingTimeData::ReadKvtFile(FILE* file) {
    if (!CommFunc::CStringConv::CheckKvtFileTagStr(file, "<TimeData>")) {
        // Without the opening tag the object keeps its former values.
        return FALSE;
    }
    int points = 0;
    int m = 0;
    int n = 0;
    const int fields = std::fscanf(file, "%d,%d,%d\n", &points, &m, &n);
    static_cast<void>(fields);  // missing numbers stay 0
    SetSamplingTimeValue(points, static_cast<short>(m), static_cast<short>(n));
    // The values have been taken over by now, so FALSE for a missing closing tag does not mean an
    // unchanged object.
    return CommFunc::CStringConv::CheckKvtFileTagStr(file, "</TimeData>") ? TRUE : FALSE;
}
