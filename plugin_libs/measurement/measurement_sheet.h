// plugin_libs/measurement/measurement_sheet.h
#pragma once
#include <memory>
#include <span>

#include "platform/string.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_framework/wizard_base_sheet.h"
#include "plugin_libs/measurement/end_page.h"
#include "plugin_libs/measurement/execute_status_page.h"
#include "plugin_libs/measurement/mes_program_data.h"
#include "plugin_libs/measurement/mes_sampling_info.h"

namespace framework {
class CKvtIniAccessor;
}

namespace measure {

class CConditionDialog;
class CMesMeasurement;
class LauncherSettings;

// The flow every measurement plug-in of the launcher runs: the axis table and
// the settings (KVT.ini and the launcher's ProbeHub.ini), the NC checks, the
// plug-in's condition dialog, then the two-page wizard (the execution page
// and the end page) that runs the measurement. The conditions are saved when
// the dialog closes with OK, the measurement's results (graph ranges, a scale)
// after a completed measurement. Each plug-in supplies its own settings, its
// dialog and its measurement.
class CMeasurementSheet : public framework::CWizardBaseSheet {
public:
    ~CMeasurementSheet() override;

    // 1 once the wizard was shown (or the sheet could not be prepared), 2 when
    // it stopped before: the NC check failed or the dialog was cancelled.
    INT_PTR RunModal() override;
    int OnFinishPage() override;

    // The axis table from the NC, the settings, the pages; 0 without the NC.
    virtual int Init();
    void LoadKvtSettings();
    void LoadMeasurementSettings();
    // kSaveConditions or kSaveResults.
    void SaveSettings(int mode);
    virtual void CreateMeasurement() = 0;

    static constexpr int kSaveConditions = 0;
    static constexpr int kSaveResults = 1;

    const CExecuteStatusPage& ExecutePage() const { return m_ExecutePage; }
    CMesSamplingInfo& SamplingInfo() { return m_SamplingInfo; }
    const framework::CAdjustInfoAry& AxisTable() const { return m_AxisTable; }

protected:
    // The sections of the launcher's file that hold the measurement's items
    // ("CircleError_Pre") and its conditions ("CircleError").
    struct Sections {
        const char* items;
        const char* conditions;
    };

    CMeasurementSheet(UINT nIDCaption, CDialogLogic* pParentWnd, UINT iSelectPage, CBitmap* hbmWatermark,
                      void* hpalWatermark, CBitmap* hbmHeader, TargetLine targetLine,
                      std::span<const ResultText> ownResults, Sections sections);

    // The measurement's own settings, after the inch mode, auto-scale and
    // sampling cycle every measurement reads.
    virtual void LoadOwnSettings(const LauncherSettings& settings) = 0;
    // What the dialog chose, after the sampling cycle.
    virtual void SaveOwnConditions(const framework::CKvtIniAccessor& ini) = 0;
    // What a completed measurement leaves for the next one.
    virtual void SaveResults(const framework::CKvtIniAccessor& ini) = 0;
    // After the NC checks: the sampling conditions the dialog starts from.
    virtual void PrepareConditions() = 0;
    virtual std::unique_ptr<CConditionDialog> MakeConditionDialog() = 0;
    // Whether the results are to be saved after the wizard closed with
    // `result`: after a completed measurement shown in the host (RangesToSave).
    virtual bool ResultsToSave(INT_PTR result) const;

    // The settings the sheet keeps for every measurement: the KVT.ini
    // switches, the graph container, the program with its sampling time, the
    // sampling cycle the dialog chose. Answers the program as read. A program
    // to be sent that cannot be used (the user was told why) stops the sheet
    // before its wizard.
    CMesProgramData ConfigureMeasurement(CMesMeasurement& measurement);
    // The part system and axis of a serial axis, as the NC interface library
    // numbers them; left as they are without the link.
    static void ToSystemAxis(int serialAxis, int& system, int& axis);

    // The graph ranges of `graphs` graphs (the first under the plain keys
    // "XMin" ..., the next with "2" ... after them) in the conditions section.
    // A range that is not stored turns auto-scale on: there is nothing to go
    // by but the data.
    void LoadRanges(const LauncherSettings& settings, int graphs, double* xMin, double* xMax, double* yMin,
                    double* yMax);
    void SaveRanges(const framework::CKvtIniAccessor& ini, int graphs, const double* xMin, const double* xMax,
                    const double* yMin, const double* yMax) const;

    framework::CAdjustInfoAry m_AxisTable;
    CExecuteStatusPage m_ExecutePage;
    CEndPage m_EndPage;
    CMesSamplingInfo m_SamplingInfo;
    Sections m_Sections;
    int m_iShowGraph = 1;
    int m_iShowWarningDialog = 0;
    int m_iFontHeight = 9;
    CString m_sProgramPath;
    int m_iNcInch = 0;  // the launcher's inch setting
    int m_iAutoScale = 0;
    int m_iSamplingCycle = 1;
    bool m_bProgramRefused = false;
};

}  // namespace measure
