// plugins/probehub/mes_prog_make_dlg.h
#pragma once
#include <initializer_list>
#include <utility>

#include "platform/containers.h"
#include "platform/string.h"
#include "platform/types.h"
#include "platform/uikit/dialog_logic.h"
#include "plugin_framework/kvt_ini_accessor.h"
#include "plugin_framework/test_run_watch.h"
#include "plugins/probehub/handover.h"
#include "plugins/probehub/plugin_table.h"
#include "plugins/probehub/program_info.h"

namespace probehub {

constexpr UINT IDD_MES_PROG_MAKE = 101;
constexpr UINT IDR_MES_PROG_MAKE = 102;  // the dialog's menu

// Controls of the launcher.
constexpr UINT IDC_MES_ITEM = 1000;
constexpr UINT IDC_CONDITIONS = 1001;
constexpr UINT IDC_PROG_TYPE = 1003;
constexpr UINT IDC_MACHINE = 1004;
constexpr UINT IDC_GCODE = 1007;
constexpr UINT IDC_DWELL_VALUE = 1011;
constexpr UINT IDC_STROKE = 1012;
constexpr UINT IDC_VELOCITY = 1013;
constexpr UINT IDC_RADIUS = 1014;
constexpr UINT IDC_REPEAT = 1015;
constexpr UINT IDC_DWELL = 1017;
constexpr UINT IDC_MEASURE = 1018;
constexpr UINT IDC_PROGRAM = 1019;
constexpr UINT IDC_FEED = 1020;
constexpr UINT IDC_AXIS1 = 1021;
constexpr UINT IDC_AXIS2 = 1022;
constexpr UINT IDC_SEND_PROGRAM = 1031;
constexpr UINT IDC_AUTO_SCALE = 1032;
constexpr UINT IDC_SPIN = 1035;
constexpr UINT IDC_SCREW = 1037;
constexpr UINT IDC_SQUARE = 1038;
constexpr UINT IDC_DIRECTION = 1044;
constexpr UINT IDC_ADJUST = 1047;
constexpr UINT IDC_RPOINT = 1048;
constexpr UINT IDC_DEPTH = 1050;
constexpr UINT IDC_UNIT_VELOCITY = 1052;
constexpr UINT IDC_UNIT_STROKE = 1054;
constexpr UINT IDC_UNIT_RADIUS = 1055;
constexpr UINT IDC_UNIT_SCREW = 1056;
constexpr UINT IDC_UNIT_SQUARE = 1057;
constexpr UINT IDC_UNIT_RPOINT = 1058;
constexpr UINT IDC_UNIT_DEPTH = 1059;
// Below the buttons: why each grey one of 作成, ﾃｽﾄ and 測定 is grey.
constexpr UINT IDC_BUTTON_HINT = 1060;
constexpr UINT IDC_CLOCKWISE = 6001;
constexpr UINT IDC_COUNTER_CLOCKWISE = 6002;
constexpr UINT IDC_MCODE = 6003;
constexpr UINT IDC_MAKE_PROGRAM = 40014;
constexpr UINT IDC_TEST_PROGRAM = 40015;
// Menu commands.
constexpr UINT ID_LAUNCHER_CLOSE = 40013;
constexpr UINT ID_LAUNCHER_CUT = 57635;
constexpr UINT ID_LAUNCHER_COPY = 32774;
constexpr UINT ID_LAUNCHER_PASTE = 57637;

// What the dialog ends with when a measurement is handed over to the host.
constexpr INT_PTR kStartMeasurement = 20;

// The measurement launcher: the user picks the measurement, the machine,
// the axes and the settings of the program the measurement runs, builds the
// program, may try it on the NC, and hands the measurement over to the host,
// which starts the item's plug-in. The settings of each item persist in
// ProbeHub.ini.
class CMesProgMakeDlg : public CDialogLogic {
public:
    explicit CMesProgMakeDlg(CDialogLogic* pParentWnd = nullptr);
    ~CMesProgMakeDlg() override;

    // Whether the NC can be used: box 800 without a ready NC interface,
    // "NCType Not Found" for an unknown controller. Called before the dialog runs.
    void CheckConnection();

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnCancel() override;
    void OnClicked(UINT id) override;
    void OnChange(UINT id) override;
    void OnSelChange(UINT id) override;
    void OnInitMenuPopup(int popup) override;

    void OnMakeProgram();
    void OnTestProgram();
    void OnMeasure();

    const CProgramInfo& GetWork() const { return m_Work; }
    const CStringArray& GetAxisList() const { return m_AxisList; }
    int IsNcConnected() const { return m_nNcConnected; }
    const CString& GetPluginPath() const { return m_Settings.pluginPath; }
    // The file Measure hands the measurement program over in.
    const CString& GetProgramPath() const { return m_Table.programPath; }

private:
    // Construction and the stored settings.
    void LoadMeasurementSettings();
    void SaveMeasurementSettings();
    // The work record into the current item's record, and then the file.
    void CopyWorkToItem();
    void StoreWorkToItem();
    void FillFromSelected();
    void UpdateControlStates();
    void UpdateSmpTime();

    // Control handlers.
    void OnItemChange();
    void OnMachineChange();
    void OnGCodeChange();
    void OnKindChange();
    void OnAxis1Change();
    void OnAxis2Change();
    void OnFeedChange();
    void OnDwellClick();
    void OnSendClick();
    // An edit's text set by the dialog, with its change handler run.
    void SetEditText(UINT id, const CString& text);
    // A drop list's selection set by the dialog, with its handler run.
    void SelectItem(UINT id, int index);
    // Selects the entry of a stored axis: the entry after the empty one, or
    // the first real axis (with box 845 when asked) for an index beyond the
    // list. With no axis stored (-1) and the NC's axes listed, the axis last
    // chosen is kept when the list holds it, else the first that fits is
    // taken (never a spindle or PLC axis); the second axis so only where the
    // kind moves two, and never the first axis again.
    void SelectStoredAxis(UINT id, int axis, bool warn);
    // The entry for an axis list that has no stored axis to show: the axis
    // last chosen where the item's rules take it (the tap X or Z, the circle
    // and the square X, Y or Z, their second axis in the first one's part
    // system), else, for an axis last chosen that they refuse, none; the first
    // axis that fits when none was chosen or the last is a spindle, a PLC axis
    // or the first axis again. An empty entry for a reason leaves the reason
    // in the list's note.
    int FallbackAxisEntry(UINT id);
    // The axis numbers of the item records, counted on the NC whose axis
    // names they were kept with, moved to the axes of those names on this NC;
    // an axis this NC lacks is emptied and named in its list's note.
    void CarryKeptAxes();
    // The NC's axis names joined as kept, and the axes the kind moves.
    CString NcAxisNames() const;
    CString ChosenAxisNames() const;
    // Why the program shown is not the one for the axes chosen on this NC;
    // empty when it is, or when that is not known.
    CString ProgramMismatch() const;
    // The program shown was made, or typed, for the axes chosen now.
    void KeepProgramAxes();
    // What each grey button lacks (button id and reason, empty when it lacks
    // nothing), one line each, in IDC_BUTTON_HINT.
    void ShowButtonHints(std::initializer_list<std::pair<UINT, CString>> buttonsAndReasons);
    // The feed-rate text of rapid traverse: the first axis's rapid speed, or
    // "*****" when it cannot be known.
    CString RapidSpeedText();
    bool FirstAxisIsSpecial() const;
    bool ControllerKnown() const;

    // The axis lists, the plane and the NC reads.
    int BuildAxisList();
    void BuildIncrementalNames();
    void FillAxisLists();
    void FillServoAxisLists();
    // 1 with the first two plane codes joined ("IJ"); 0 after box 61007.
    int DeterminePlane(const CStringArray& entries, CString& codes);
    int DetermineTapPlane(const CStringArray& candidates, CString& codes);
    void GetOtherAxisNames(const CString& tapEntry, CStringArray& entries) const;
    int IsInchNc();
    int GetRapidSpeed(double& speed);
    // The plane codes of the program being built; false when the axes form none.
    bool FindPlaneCodes(CString& codes);

    // Test on the NC and the hand-over.
    int CheckSendConsistency();
    int CheckAutoScaleMemory();
    int ReadHostGraphSettings();
    void WriteGraphSettings();
    CString AxisEntry(int axis) const;

    framework::CKvtIniAccessor m_Ini{kSettingsFile};
    framework::CTestRunWatch m_TestRun;  // the run of the program Test sent
    CProgramInfo m_Work;
    CProgramInfo m_Selected;
    LauncherSettings m_Settings;  // the item records, the current item, NCInch and PluginPath
    int m_nLoadedItem = 0;
    PluginTable m_Table;

    int m_nDwellBox = 0;
    int m_nSendBox = 0;

    CStringArray m_AxisList;
    CStringArray m_IncrementalNames;
    int m_nAxisListFromNc = 0;
    // The last real axis the lists showed, by the list's index (-1 none):
    // refilling a list empties it, the choice stays.
    int m_nLastAxis[2] = {-1, -1};
    // Why each axis list was left empty by the dialog (empty: no reason to give).
    CString m_strAxisNote[2];
    // By item and list: a kept axis this NC does not have.
    CString m_strAxisNotOnNc[kItemCount][2];
    // While the dialog itself shows a stored program (not the user's typing).
    bool m_bShowingProgram = false;

    int m_nNcConnected = 0;
    int m_nInch = 0;
    bool m_bInitialising = false;

    // The host's last graph ranges of graphs 0 and 1 (KVT.ini [AxisInfo]).
    int m_nGraphType[2] = {0, 0};
    double m_dCircleScale[2] = {0, 0};
    double m_dXMin[2] = {0, 0};
    double m_dXMax[2] = {0, 0};
    double m_dYMin[2] = {0, 0};
    double m_dYMax[2] = {0, 0};
};

// Runs the launcher as the plug-in's body: the dialog, checked for its NC,
// modally; then "WM_TUNING" to the host's main window.
void RunLauncher();

}  // namespace probehub
