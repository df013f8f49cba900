// plugins/speedgain/wizard.h
#pragma once
#include <memory>
#include <thread>
#include <vector>

#include "platform/types.h"
#include "plugin_framework/run_page.h"
#include "plugin_framework/wizard_base_page.h"
#include "plugin_framework/wizard_base_sheet.h"
#include "plugin_libs/freq_response/adjust_info_ary_freq.h"
#include "plugin_libs/freq_response/nc_start_page.h"

// SpeedGain's wizard: the start page with its NC checks, the axis page and
// its add/change dialog, the standard-parameter page, the progress page
// that tunes one target at a time, and the result page.
namespace speedgain {

class CPluginFrame;
class CMainSheet;

constexpr UINT IDD_START = 300;
constexpr UINT IDD_AXES = 301;
constexpr UINT IDD_STANDARD = 302;
constexpr UINT IDD_PROGRESS = 303;
constexpr UINT IDD_RESULT = 304;
constexpr UINT IDD_SELECT_INFO = 305;

constexpr UINT IDC_GRID = 1001;
constexpr UINT IDC_AXIS_CAPTION = 1002;
constexpr UINT IDC_RESTORE = 1003;
constexpr UINT IDC_ADD = 1004;
constexpr UINT IDC_APPLY = 1005;
constexpr UINT IDC_AXIS_COMBO = 1006;
constexpr UINT IDC_LEVEL_COMBO = 1007;
constexpr UINT IDC_TUNING_COMBO = 1008;
constexpr UINT IDC_CHANGE = 1009;
constexpr UINT IDC_DELETE = 1010;
constexpr UINT IDC_STATUS = 1011;
constexpr UINT IDC_PARAM_NAME = 1018;
constexpr UINT IDC_STANDARD_CHECK = 1022;
constexpr UINT IDC_PROGRESS_BAR = 1025;

// What a result of the wizard means to StartIF: the settings were unusable.
constexpr INT_PTR kSettingsUnusable = 2;

// Start: opens the NC link and reads the targets on a worker, checks that
// the NC allows tuning, and moves on by itself; an unknown controller type
// ends the wizard.
class CPage00 : public freqrsps::CFrameStartPage<CMainSheet> {
public:
    explicit CPage00(CMainSheet& sheet);
};

// The axes to tune, their excitation level and tuning level.
class CPage01 : public framework::CWizardBasePage {
public:
    explicit CPage01(CMainSheet& sheet);
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;
    void OnClicked(UINT id) override;
    void BuildTable();
    // The record of each table row, row 1 first.
    const std::vector<int>& RowRecords() const { return m_Rows; }

private:
    int FocusRecord() const;
    CMainSheet& m_Sheet;
    std::vector<int> m_Rows;
    int m_nCheckSet = 0;  // the standard check box is set once, when the page first shows
};

// Adds a target (index -1) or changes one.
class CSelectInfoDlg : public CDialogLogic {
public:
    CSelectInfoDlg(CMainSheet& sheet, int index, CDialogLogic* parent);
    BOOL OnInitDialog() override;
    void OnOK() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    static INT_PTR EditEntry(CMainSheet& sheet, int index, CDialogLogic* parent);

    // The level each entry of the level combo stands for.
    const std::vector<int>& ListedLevels() const { return m_Levels; }

private:
    void FillLevels(int level);
    // The combo entry to start on for a record's level.
    int LevelEntryOf(const CArray<freqrsps::MsigLevelEntry>& levels, int level) const;
    CMainSheet& m_Sheet;
    int m_nIndex;
    std::vector<int> m_Levels;
};

// The starting parameters of the axes, editable before the run.
class CPage02 : public framework::CWizardBasePage {
public:
    explicit CPage02(CMainSheet& sheet);
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;
    BOOL OnGridEndEdit(UINT id, int row, int column) override;
    BOOL OnQueryCancel() override { return TRUE; }
    void BuildTable();
    int IsEdited() const { return m_nEdited; }

private:
    CMainSheet& m_Sheet;
    std::vector<int> m_Columns;  // the element of each axis column, column 1 first
    int m_nEdited = 0;
    DWORD m_dwGuardUntil = 0;
};

// Tunes the current target on a worker and follows it.
class CPage03 : public framework::CRunPage {
public:
    explicit CPage03(CMainSheet& sheet);
    BOOL OnSetActive() override;
    BOOL OnQueryCancel() override { return FALSE; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnRunEnded(int result) override;
    bool OnProgress(UINT message, WPARAM wParam) override;

private:
    void WrongMode(int systemNumber);
    // Puts every parameter back from the before list and says so when it cannot.
    void RestoreBefore();
    CMainSheet& m_Sheet;
    int m_nEndingRun = 0;  // 1 while a wrong mode ends the run
};

// The servo parameters before and after, the after ones editable, applied
// or put back.
class CPage04 : public framework::CWizardBasePage {
public:
    explicit CPage04(CMainSheet& sheet);
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    void OnClicked(UINT id) override;
    BOOL OnGridEndEdit(UINT id, int row, int column) override;
    void OnGridSelChanged(UINT id) override;
    BOOL OnQueryCancel() override;
    void BuildTable();
    int IsChanged() const { return m_nChanged; }

private:
    void Apply();
    void Restore();
    void ShowName(int row);
    // E005 for a refused after cell, naming the cell and the values it takes.
    void ShowRefusal(const CGridModel& grid, int row, int column, const framework::CServoParam& record) const;
    CMainSheet& m_Sheet;
    std::vector<int> m_ColumnTargets;  // target of each value column, column 2 first
    int m_nChanged = 0;
};

class CMainSheet : public framework::CWizardBaseSheet {
public:
    CMainSheet(CPluginFrame& frame, UINT nIDCaption, CDialogLogic* pParentWnd, UINT iSelectPage,
               CBitmap* hbmWatermark, void* hpalWatermark, CBitmap* hbmHeader);
    ~CMainSheet() override;

    // Reads the settings and shows the wizard; 2 without showing it when
    // the settings are unusable.
    INT_PTR RunModal() override;
    // Adds the pages and reads the settings; false when they are unusable.
    bool Prepare();
    int OnNextPage() override;
    int OnFinishPage() override;

    CPluginFrame& Frame() { return m_Frame; }
    // Ends the wizard with a result (the cancel result -1, or 2 after a failed run).
    void EndWizard(INT_PTR result);
    // Prepares the first selected target; says so when one could not be prepared.
    int PrepareFirstTarget();
    int PrepareNext();

    CPage00 m_Page00;
    CPage01 m_Page01;
    CPage02 m_Page02;
    CPage03 m_Page03;
    CPage04 m_Page04;

private:
    CPluginFrame& m_Frame;
};

}  // namespace speedgain
