// plugins/roundness/roundness_sheet.h
#pragma once
#include "plugin_libs/measurement/measurement_sheet.h"
#include "plugins/roundness/circle_extraction.h"
#include "plugins/roundness/strings.h"

namespace roundness {

// The Roundness plug-in's flow (the measurement sheet's) for the circular-arc
// measurement: two axes of one part system, their position signal and whether
// the scale follows the measured radius; the circle scale is kept after a
// completed measurement.
class CRoundnessSheet : public measure::CMeasurementSheet {
public:
    CRoundnessSheet(UINT nIDCaption, CDialogLogic* pParentWnd, UINT iSelectPage, CBitmap* hbmWatermark,
                    void* hpalWatermark, CBitmap* hbmHeader);
    ~CRoundnessSheet() override;

    int Init() override;
    void CreateMeasurement() override;

protected:
    void LoadOwnSettings(const measure::LauncherSettings& settings) override;
    void SaveOwnConditions(const framework::CKvtIniAccessor& ini) override;
    void SaveResults(const framework::CKvtIniAccessor& ini) override;
    void PrepareConditions() override;
    std::unique_ptr<measure::CConditionDialog> MakeConditionDialog() override;
    // The scale is kept after any completed measurement, with or without the
    // host.
    bool ResultsToSave(INT_PTR result) const override;

private:
    static constexpr measure::ResultText kOwnResults[] = {{kNoCompleteCircle, IDS_NO_CIRCLE}};

    double m_dCircleScale = 0.0;
    int m_iAutoRadius = 0;
    int m_iFirstAxis = -1;
    int m_iSecondAxis = -1;
    int m_iCh1Data = 0;
    double m_dCircleAngle = 30.0;
    double m_dRadius = 0.0;
    double m_dFeedRate = 0.0;
};

}  // namespace roundness
