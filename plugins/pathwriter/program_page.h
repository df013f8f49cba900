// plugins/pathwriter/program_page.h
#pragma once
#include "platform/string.h"
#include "platform/types.h"
#include "plugin_framework/wizard_base_page.h"
#include "plugin_libs/test_program_model/program_info_ary.h"

namespace pathwriter {

class CProgramSheet;

constexpr UINT IDD_PROGRAM = 150;
constexpr UINT IDC_PROGRAM_TARGET = 1005;
constexpr UINT IDC_PROGRAM_STROKE = 1006;
constexpr UINT IDC_PROGRAM_FEED = 1007;
constexpr UINT IDC_PROGRAM_FEED_CAPTION = 1029;
constexpr UINT IDC_PROGRAM_DWELL_BOX = 1002;
constexpr UINT IDC_PROGRAM_DWELL = 1027;
constexpr UINT IDC_PROGRAM_SAMPLING_TIME = 1008;
constexpr UINT IDC_PROGRAM_RADIUS = 1009;
constexpr UINT IDC_PROGRAM_RADIUS_CAPTION = 1030;
constexpr UINT IDC_PROGRAM_CLOCKWISE = 1045;
constexpr UINT IDC_PROGRAM_COUNTER_CLOCKWISE = 1046;
constexpr UINT IDC_PROGRAM_GRID = 1042;
constexpr UINT IDC_PROGRAM_LIST = 1001;
constexpr UINT IDC_PROGRAM_TEXT = 1036;
constexpr UINT IDC_PROGRAM_CREATE = 1003;
constexpr UINT IDC_PROGRAM_TEST = 1010;
constexpr UINT IDC_PROGRAM_HINT = 1004;
// The soft-limit panel: per axis its label, minus and plus limit.
constexpr UINT IDC_LIMIT_AXIS1 = 1052;
constexpr UINT IDC_LIMIT_MINUS1 = 1053;
constexpr UINT IDC_LIMIT_PLUS1 = 1055;
constexpr UINT IDC_LIMIT_AXIS2 = 1057;
constexpr UINT IDC_LIMIT_MINUS2 = 1058;
constexpr UINT IDC_LIMIT_PLUS2 = 1060;

// Grid columns of the reference move.
constexpr int kGridAxisColumn = 0;
constexpr int kGridPositionColumn = 1;
constexpr int kGridOrderColumn = 2;

// The NC's answer for a part system in MDI mode, ready for a test run.
constexpr int kMdiReady = 259;

// One program set of one tuning kind: its generation parameters, the
// reference move's start positions and orders, Create, the programs' texts
// and Test on the NC. The sheet moves the page from set to set by setting
// m_nCurrentIndex before showing it.
class CProgramPage : public framework::CWizardBasePage {
public:
    CProgramPage(CProgramSheet& sheet, int tuningKind);
    ~CProgramPage() override;

    BOOL OnSetActive() override;
    BOOL OnQueryCancel() override;
    void OnChange(UINT id) override;
    void OnClicked(UINT id) override;
    void OnSelChange(UINT id) override;
    void OnSetFocus(UINT id) override;
    BOOL OnGridStartEdit(UINT id, int row, int column) override;
    BOOL OnGridEndEdit(UINT id, int row, int column) override;
    void OnGridSelChanged(UINT id) override;

    // Generates every program of the set; asks first when a text is shown.
    void OnCreate();
    // Sends the shown program to the NC for a run in MDI mode.
    void OnTest();
    // Whether every program of the set would be read back once saved; the
    // first that would not is shown, with the readers' words on what it lacks.
    bool CheckProgramsEnd();
    // The sampling times of the fields as shown: sampling time 1 into its
    // field and the set, sampling time 2 into the set.
    void EstimateSamplingTime();

    int GetTuningKind() const { return m_nTuningKind; }
    // The set shown, nullptr while the index is outside the array.
    CProgramInfo* CurrentSet();
    // The label of the set's axis; on a plane page, of the plane's first axis.
    CString CurrentAxisLabel() const;

    CProgramInfoAry m_aryProgramInfo;
    int m_nCurrentIndex = 0;
    CString m_strPlaneAxis[2];  // the plane's axes, circle kinds

private:
    void ShowTarget();
    void ShowDwell(CProgramInfo& set);
    void ShowPlane(CProgramInfo& set);
    void ShowSoftLimits(const CProgramInfo& set);
    void FillProgramList(const CProgramInfo& set);
    void FillGrid(const CProgramInfo& set);
    void ShowSelectedProgram();
    void UpdateButtons();
    void UpdateFocusHint();
    // The rapid rate after interpolation of the page's axis, found by its
    // label (by its position when no serial axis has that label).
    int ReadRapidSpeed() const;
    void NoteEdit();

    CProgramSheet& m_Sheet;
    int m_nTuningKind;
    int m_nRapidSpeed = 0;
    UINT m_nHintFocus = 0;
    int m_nHintColumn = -1;
    UINT m_nHintShown = 0;
};

}  // namespace pathwriter
