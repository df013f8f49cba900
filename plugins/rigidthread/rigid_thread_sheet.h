// plugins/rigidthread/rigid_thread_sheet.h
#pragma once
#include "plugin_libs/measurement/measurement_sheet.h"
#include "plugins/rigidthread/rigid_thread_measurement.h"
#include "plugins/rigidthread/strings.h"

namespace rigidthread {

// The RigidThread plug-in's flow (the measurement sheet's) for the
// synchronous-tapping measurement: the NC's inch mode read after its checks,
// the tapping axis, its position signal and the spindle's polarity; the ranges
// of the error and the speed graph are kept after a completed measurement.
class CRigidThreadSheet : public measure::CMeasurementSheet {
public:
    CRigidThreadSheet(UINT nIDCaption, CDialogLogic* pParentWnd, UINT iSelectPage, CBitmap* hbmWatermark,
                      void* hpalWatermark, CBitmap* hbmHeader);
    ~CRigidThreadSheet() override;

    int Init() override;
    void CreateMeasurement() override;

    int NcInchMode() const { return m_iNcInchMode; }

protected:
    void LoadOwnSettings(const measure::LauncherSettings& settings) override;
    void SaveOwnConditions(const framework::CKvtIniAccessor& ini) override;
    void SaveResults(const framework::CKvtIniAccessor& ini) override;
    void PrepareConditions() override;
    std::unique_ptr<measure::CConditionDialog> MakeConditionDialog() override;

private:
    static constexpr measure::ResultText kOwnResults[] = {{kNoSpindle, IDS_NO_SPINDLE}};
    static constexpr int kGraphs = 2;  // the error graph and the speed graph

    double m_dXMin[kGraphs] = {};
    double m_dXMax[kGraphs] = {};
    double m_dYMin[kGraphs] = {};
    double m_dYMax[kGraphs] = {};
    int m_iTapAxis = 0;
    int m_iCh1Data = -1;
    double m_dScrew = 0.0;
    int m_iDirection = 0;
    double m_dSpin = 0.0;
    int m_iSpReverse = 0;
    int m_iNcInchMode = 0;  // the NC's own input unit, read before the dialog
    bool m_bLathe = false;  // the program is a lathe's
};

}  // namespace rigidthread
