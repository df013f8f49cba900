// plugins/anysample/any_sample_sheet.h
#pragma once
#include "plugin_libs/measurement/measurement_sheet.h"

namespace anysample {

// The AnySample plug-in's flow (the measurement sheet's) that samples the
// trajectory of two axes: every axis of the table is offered, the graph range
// is kept after a completed measurement. Whatever the end, the host is told
// that the measurement program is done with.
class CAnySampleSheet : public measure::CMeasurementSheet {
public:
    CAnySampleSheet(UINT nIDCaption, CDialogLogic* pParentWnd, UINT iSelectPage, CBitmap* hbmWatermark,
                    void* hpalWatermark, CBitmap* hbmHeader);
    ~CAnySampleSheet() override;

    INT_PTR RunModal() override;
    int Init() override;
    void CreateMeasurement() override;

protected:
    void LoadOwnSettings(const measure::LauncherSettings& settings) override;
    void SaveOwnConditions(const framework::CKvtIniAccessor& ini) override;
    void SaveResults(const framework::CKvtIniAccessor& ini) override;
    void PrepareConditions() override;
    std::unique_ptr<measure::CConditionDialog> MakeConditionDialog() override;

private:
    int m_iFirstAxis = -1;
    int m_iSecondAxis = -1;
    double m_dXMin = 0.0;
    double m_dYMin = 0.0;
    double m_dXMax = 0.0;
    double m_dYMax = 0.0;
};

}  // namespace anysample
