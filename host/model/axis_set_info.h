// host/model/axis_set_info.h
#pragma once
#include <cstdio>

#include "host/model/export.h"
#include "platform/object.h"
#include "platform/string.h"
#include "platform/types.h"

class CSamplingDataType;

// Scaling of one time-graph axis: a displayed range of exactly ten divisions,
// the full (auto-scale) range and the setting mode. Graph constructs, copies
// (through the virtual assignment) and destroys these objects, so the member
// order is part of the exported class.
class AXIOTUNE_API CQVAxisSetInfo : public CObject {
public:
    CQVAxisSetInfo() = default;
    CQVAxisSetInfo(const CQVAxisSetInfo&) = default;
    ~CQVAxisSetInfo() override;

    virtual void Initialize();
    virtual CQVAxisSetInfo& operator=(const CQVAxisSetInfo& src);
    virtual bool SetDispMinMax(double maximum, double minimum);
    virtual bool SetOneDivVal(double& value, int clamp) = 0;
    virtual bool IsAutoScaleSetting() const = 0;
    virtual void AutoScaleExec(int flag) = 0;
    virtual void _Copy(const CQVAxisSetInfo& src);
    virtual bool CheckOneDivRange(double& value, int clamp) const;
    virtual bool CheckMaxMinVal(double maximum, double minimum) const;

    CString GetOneDivValStr() const;
    CString GetMaxDispValStr() const;
    CString GetMinDispValStr() const;
    // False for control signals, whose axis is fixed.
    bool CheckAllEnable() const;
    double GetOneDivUnit() const;
    void SetSamplDataType(const CSamplingDataType* type) { m_pSamplDataType = type; }
    const CSamplingDataType* GetSamplDataType() const { return m_pSamplDataType; }

    // The axis block of the document file: only the name is kept.
    BOOL WriteKvtFile(FILE* file) const;
    BOOL ReadKvtFile(FILE* file);

    const CSamplingDataType* m_pSamplDataType = nullptr;
    CString m_strName;
    int m_iExpFlag = 0;
    double m_dOneDivVal = 0.0;
    double m_dMaxVal = 0.0;
    double m_dMinVal = 0.0;
    double m_dActOneDivVal = 0.0;
    double m_dActMaxVal = 0.0;
    double m_dActMinVal = 0.0;
    double m_dDataEnd = 0.0;
    int m_iSetMode = 0;  // 0 by one-division value (Y: and standard line), 1 by maximum

protected:
    static bool CheckInputValRange(double value);
};

// The time axis, shared by all pages; its limits are checked against the
// sampling time of the common data.
class AXIOTUNE_API CQVAxisXSetInfo : public CQVAxisSetInfo {
public:
    CQVAxisXSetInfo() { m_iSetMode = 1; }
    CQVAxisXSetInfo(const CQVAxisXSetInfo&) = default;
    CQVAxisXSetInfo& operator=(const CQVAxisXSetInfo& src) {
        CQVAxisSetInfo::operator=(src);
        return *this;
    }
    using CQVAxisSetInfo::operator=;
    ~CQVAxisXSetInfo() override;

    void Initialize() override;
    bool SetDispMinMax(double maximum, double minimum) override;
    bool SetOneDivVal(double& value, int clamp) override;
    bool IsAutoScaleSetting() const override;
    void AutoScaleExec(int flag) override;
    bool CheckOneDivRange(double& value, int clamp) const override;
    bool CheckMaxMinVal(double maximum, double minimum) const override;

    // keepMax != 0 keeps the maximum; else the width is kept.
    bool SetDispMinVal(int keepMax, double minimum);
    bool ExecuteHZoomIn();
    void ResetAutoScaleInfo(double span);
    bool ResetMaxVal(double span);
};

// The Y axis of one plot slot: the displayed range hangs from a standard
// line `m_dStdPos` divisions below the top edge, carrying `m_dStdVal`.
class AXIOTUNE_API CQVAxisYSetInfo : public CQVAxisSetInfo {
public:
    CQVAxisYSetInfo() = default;
    CQVAxisYSetInfo(const CQVAxisYSetInfo&) = default;
    using CQVAxisSetInfo::operator=;
    ~CQVAxisYSetInfo() override;

    bool SetDispMinMax(double maximum, double minimum) override;
    bool SetOneDivVal(double& value, int clamp) override;
    bool IsAutoScaleSetting() const override;
    void AutoScaleExec(int flag) override;
    bool CheckOneDivRange(double& value, int clamp) const override;
    virtual CQVAxisYSetInfo& operator=(const CQVAxisYSetInfo& src);

    int GetDroopRetFlag() const { return m_iDroopRetFlag; }
    void SetDroopRetFlag(int flag) { m_iDroopRetFlag = flag; }
    double GetReturnWidth() const { return m_dReturnWidth; }
    bool SetReturnWidth(double width);
    CString GetReturnWidthStr() const;
    CString GetStdPosStr() const;
    CString GetStdValStr() const;
    bool SetStdVal(double value);
    bool SetStdPos(double position);
    bool InitStdPos();
    bool UpStdPos();
    bool DownStdPos();
    int GetSpiBtnPos() const;
    bool IsChangeDrpRetSet(const CQVAxisYSetInfo& other) const;
    void SetActualMaxMinFromStdPos(double position);
    void SetActualVal();
    void SetDefaultDroopReturn();
    bool ResetAutoScaleInfo(double oneDiv);

    int m_iDroopRetFlag = 0;
    double m_dReturnWidth = 0.0;
    double m_dStdPos = 0.0;
    double m_dActStdPos = 0.0;
    double m_dStdVal = 0.0;

private:
    void RecalcStdVal();
    static bool CheckStdPosRange(double position);
    static bool CheckRetValRange(double width);
};
