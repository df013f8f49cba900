// host/model/sampling_time_data.h
#pragma once
#include <cstdio>

#include "host/model/export.h"
#include "platform/object.h"
#include "platform/string.h"
#include "platform/types.h"

// The sampling of a measurement: point count, the cycle as m x 2^n ticks of
// 125/9 microseconds, and the cycle and total time derived from them.
class AXIOTUNE_API CQVSamplingTimeData : public CObject {
public:
    CQVSamplingTimeData() = default;
    CQVSamplingTimeData(const CQVSamplingTimeData&) = default;
    CQVSamplingTimeData& operator=(const CQVSamplingTimeData&) = default;
    ~CQVSamplingTimeData() override;

    void SetSamplingTimeValue(LONG points, short m, short n);
    double GetSamplCycleTime() const { return m_dSamplCycle; }
    double GetSamplingTime() const { return m_dSamplTime; }
    CString GetSamplingCycleStr() const;  // "0.2ms"
    CString GetSamplingTimeStr() const;   // "0.2222s"
    void ClearData();

    BOOL WriteKvtFile(FILE* file) const;
    BOOL ReadKvtFile(FILE* file);

    LONG m_lPointNum = 0;
    short m_sCycleM = 0;
    short m_sCycleN = 0;
    double m_dSamplCycle = 0.0;  // seconds
    double m_dSamplTime = 0.0;   // seconds, time of the last point
};
