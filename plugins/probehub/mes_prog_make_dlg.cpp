// plugins/probehub/mes_prog_make_dlg.cpp
// The launcher's controls, its handlers and the state of each control.
#include "plugins/probehub/mes_prog_make_dlg.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

#include "platform/message_box.h"
#include "platform/uikit/clipboard.h"
#include "platform/uikit/wait_cursor.h"
#include "plugin_framework/kept_axis_names.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/main_window.h"
#include "plugin_framework/messages.h"
#include "plugin_framework/nc_info.h"
#include "plugin_framework/strings.h"
#include "plugins/probehub/axis_checks.h"
#include "plugins/probehub/strings.h"

namespace probehub {

namespace {

using framework::LoadText;
using platform::uikit::Kind;
using platform::uikit::MenuItem;

constexpr char kNcTypeNotFound[] = "NCType Not Found";

// The static texts: every control of a dialog has an id of its own.
enum : UINT {
    kMachineLabel = 2001,
    kGCodeLabel,
    kMCodeLabel,
    kItemLabel,
    kKindLabel,
    kAxis1Label,
    kAxis2Label,
    kFeedLabel,
    kAdjustLabel,
    kDwellLabel,
    kDwellUnit,
    kStrokeLabel,
    kVelocityLabel,
    kRadiusLabel,
    kRepeatLabel,
    kScrewLabel,
    kDirectionLabel,
    kSpinLabel,
    kSpinUnit,
    kSquareLabel,
    kRPointLabel,
    kDepthLabel,
};

// Position of the edit menu among the popups as the constructor adds them: the file menu is 0 and
// the edit menu 1. OnInitMenuPopup compares with it, so a popup added in front of the edit menu
// must raise this number.
constexpr int kMenuEditPopup = 1;
// The G code list holds the numbers 2 to 7 as text, so its entry 0 stands for 2. OnGCodeChange
// therefore reads the entry's text, not its position.
constexpr int kFirstGCode = 2;
constexpr int kLastGCode = 7;
// The two feed constants are positions in the IDC_FEED list and must match the order in which
// OnInitDialog fills it, rapid first and cutting second.
constexpr int kCuttingFeed = 1;
constexpr int kRapidTraverse = 0;

std::string Cp932(const char8_t* text) { return CString(text).str(); }

// Compares the first three characters, case included. An empty or shorter entry is not special.
// UpdateControlStates turns sending off for special entries, and FallbackAxisEntry does not pick
// them by itself.
bool IsSpecialEntry(const CString& entry) { return entry.Left(3) == "PLC" || entry.Left(3) == "SP-"; }

}  // namespace

// Lays out the controls and loads the stored state. The numbers after each caption are the row,
// the column and, where given, how many columns the control spans. Three sets of values work
// together later: m_Settings.items holds what is stored for each measurement item, m_Selected is a
// copy of one item used to fill the controls, and m_Work follows the controls as they change.
CMesProgMakeDlg::CMesProgMakeDlg(CDialogLogic* pParentWnd) : CDialogLogic(IDD_MES_PROG_MAKE, pParentWnd) {
    AddControls({
        {kMachineLabel, Kind::Label, u8"機種", 0, 0},
        {IDC_MACHINE, Kind::Combo, "", 0, 1},
        {kGCodeLabel, Kind::Label, u8"Gｺｰﾄﾞ体系", 0, 2},
        {IDC_GCODE, Kind::Combo, "", 0, 3},
        {kMCodeLabel, Kind::Label, u8"ﾌﾟﾛｸﾞﾗﾑｴﾝﾄﾞ M", 0, 4},
        {IDC_MCODE, Kind::Edit, "", 0, 5},
        {kItemLabel, Kind::Label, u8"測定項目", 1, 0},
        {IDC_MES_ITEM, Kind::Combo, "", 1, 1, 3},
        {IDC_AUTO_SCALE, Kind::Check, u8"ｵｰﾄｽｹｰﾙ", 1, 4, 2},
        {kKindLabel, Kind::Label, u8"種類", 2, 0},
        {IDC_PROG_TYPE, Kind::Combo, "", 2, 1},
        {IDC_CONDITIONS, Kind::Group, u8"測定条件", 3, 0, 6},
        {kAxis1Label, Kind::Label, u8"軸1", 4, 0},
        {IDC_AXIS1, Kind::Combo, "", 4, 1},
        {kAxis2Label, Kind::Label, u8"軸2", 4, 3},
        {IDC_AXIS2, Kind::Combo, "", 4, 4},
        {kFeedLabel, Kind::Label, u8"送り", 5, 0},
        {IDC_FEED, Kind::Combo, "", 5, 1},
        {kAdjustLabel, Kind::Label, u8"補間", 5, 3},
        {IDC_ADJUST, Kind::Combo, "", 5, 4},
        {kDwellLabel, Kind::Label, u8"ﾄﾞｳｪﾙ", 6, 0},
        {IDC_DWELL_VALUE, Kind::Edit, "", 6, 1},
        {kDwellUnit, Kind::Label, "[sec]", 6, 2},
        {IDC_DWELL, Kind::Check, u8"有効", 6, 3, 2},
        {kStrokeLabel, Kind::Label, u8"移動距離", 7, 0},
        {IDC_STROKE, Kind::Edit, "", 7, 1},
        {IDC_UNIT_STROKE, Kind::Label, "[mm]", 7, 2},
        {kVelocityLabel, Kind::Label, u8"送り速度", 7, 3},
        {IDC_VELOCITY, Kind::Edit, "", 7, 4},
        {IDC_UNIT_VELOCITY, Kind::Label, "[mm/min]", 7, 5},
        {kRadiusLabel, Kind::Label, u8"半径", 8, 0},
        {IDC_RADIUS, Kind::Edit, "", 8, 1},
        {IDC_UNIT_RADIUS, Kind::Label, "[mm]", 8, 2},
        {kRepeatLabel, Kind::Label, u8"繰り返し回数", 8, 3},
        {IDC_REPEAT, Kind::Edit, "", 8, 4},
        {kSquareLabel, Kind::Label, u8"一辺距離", 9, 0},
        {IDC_SQUARE, Kind::Edit, "", 9, 1},
        {IDC_UNIT_SQUARE, Kind::Label, "[mm]", 9, 2},
        {kSpinLabel, Kind::Label, u8"主軸回転数", 9, 3},
        {IDC_SPIN, Kind::Edit, "", 9, 4},
        {kSpinUnit, Kind::Label, "[r/min]", 9, 5},
        {kScrewLabel, Kind::Label, u8"ねじﾋﾟｯﾁ", 10, 0},
        {IDC_SCREW, Kind::Edit, "", 10, 1},
        {IDC_UNIT_SCREW, Kind::Label, "[mm]", 10, 2},
        {kDirectionLabel, Kind::Label, u8"主軸指令極性", 10, 3},
        {IDC_DIRECTION, Kind::Combo, "", 10, 4},
        {kRPointLabel, Kind::Label, u8"R点", 11, 0},
        {IDC_RPOINT, Kind::Edit, "", 11, 1},
        {IDC_UNIT_RPOINT, Kind::Label, "[mm]", 11, 2},
        {kDepthLabel, Kind::Label, u8"ねじ穴深さ", 11, 3},
        {IDC_DEPTH, Kind::Edit, "", 11, 4},
        {IDC_UNIT_DEPTH, Kind::Label, "[mm]", 11, 5},
        {IDC_CLOCKWISE, Kind::Radio, u8"時計回り", 12, 0, 2, platform::uikit::kStyleGroup},
        {IDC_COUNTER_CLOCKWISE, Kind::Radio, u8"反時計回り", 12, 3, 2},
        // Wider than the frame, so the frame ends above it.
        {IDC_PROGRAM, Kind::Edit, "", 13, 0, 7, platform::uikit::kStyleMultiLine},
        {IDC_SEND_PROGRAM, Kind::Check, u8"加工ﾌﾟﾛｸﾞﾗﾑを送信する", 14, 0, 3},
        {IDC_MAKE_PROGRAM, Kind::Button, u8"作成", 15, 0, 1, platform::uikit::kStyleDefault},
        {IDC_TEST_PROGRAM, Kind::Button, u8"ﾃｽﾄ", 15, 1},
        {IDC_MEASURE, Kind::Button, u8"測定", 15, 3},
        {IDCANCEL, Kind::Button, u8"閉じる", 15, 5},
        // As many lines as there are buttons it speaks of, from the start.
        {IDC_BUTTON_HINT, Kind::Label, "\n\n", 16, 0, 7, platform::uikit::kStyleMultiLine},
    });
    Menu().AddPopup(MenuItem(Cp932(u8"ﾌｧｲﾙ(&F)"), {MenuItem(ID_LAUNCHER_CLOSE, Cp932(u8"閉じる"))}));
    Menu().AddPopup(MenuItem(Cp932(u8"編集(&E)"), {MenuItem(ID_LAUNCHER_CUT, Cp932(u8"切り取り(&T)\tCtrl+X")),
                                                 MenuItem(ID_LAUNCHER_COPY, Cp932(u8"ｺﾋﾟｰ(&C)\tCtrl+C")),
                                                 MenuItem(ID_LAUNCHER_PASTE, Cp932(u8"貼り付け(&P)\tCtrl+V"))}));

    // The table has to be loaded before its auto-scale flag can be copied into m_Settings. The
    // names read last fill the measurement item list in OnInitDialog.
    m_Table.Load();
    m_Settings.autoScale = m_Table.autoScale;
    LoadMeasurementSettings();
    m_Table.LoadNames();
}

// Writes m_Settings as it stands. Values that are still in m_Work alone are not copied here;
// OnCancel does that through StoreWorkToItem before the dialog ends.
CMesProgMakeDlg::~CMesProgMakeDlg() { SaveMeasurementSettings(); }

// Ties just these three check boxes to members. UpdateData(TRUE) reads the boxes into them and
// UpdateData(FALSE) writes them back, so code that ticks a box directly has to call
// UpdateData(TRUE) before it relies on the member. The lists and edits reach m_Work through
// OnSelChange and OnChange instead.
void CMesProgMakeDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Check(pDX, IDC_DWELL, m_nDwellBox);
    DDX_Check(pDX, IDC_AUTO_SCALE, m_Settings.autoScale);
    DDX_Check(pDX, IDC_SEND_PROGRAM, m_nSendBox);
}

// --- Settings -----------------------------------------------------------------

void CMesProgMakeDlg::LoadMeasurementSettings() {
    m_Settings.Load(m_Ini);
    // The loaded item is remembered apart from m_Settings.item, because OnInitDialog first selects
    // item 0 and so overwrites m_Settings.item. The remembered number lets it return to the stored
    // item afterwards.
    m_nLoadedItem = m_Settings.item;
    m_Selected = m_Settings.items[m_nLoadedItem];
}

void CMesProgMakeDlg::SaveMeasurementSettings() { m_Settings.Save(m_Ini); }

// Copies the working values into the current item and writes the settings out at once. It runs
// when a program has been built and when the dialog is closed; a mere change of item copies
// without saving.
void CMesProgMakeDlg::StoreWorkToItem() {
    CopyWorkToItem();
    SaveMeasurementSettings();
}

// The target is the item m_Settings.item points to, so this must run before that index changes, as
// OnItemChange takes care to do. A new field that is to be remembered per item has to be added
// here as well. The plane codes and the connection flag set on m_Work are not carried over.
void CMesProgMakeDlg::CopyWorkToItem() {
    CProgramInfo& item = m_Settings.items[m_Settings.item];
    item.m_nMachine = m_Work.m_nMachine;
    item.m_nGCode = m_Work.m_nGCode;
    item.m_strMCode = m_Work.m_strMCode;
    item.m_nProgType = m_Work.m_nProgType;
    item.m_nAxis1 = m_Work.m_nAxis1;
    item.m_nAxis2 = m_Work.m_nAxis2;
    item.m_nFeed = m_Work.m_nFeed;
    item.m_nAdjust = m_Work.m_nAdjust;
    item.m_nDwell = m_Work.m_nDwell;
    item.m_strDwellValue = m_Work.m_strDwellValue;
    item.m_strStroke = m_Work.m_strStroke;
    // A rapid speed shown in the feed-rate edit is not the item's feed rate.
    if (m_Work.m_nFeed == kCuttingFeed) item.m_strVelocity = m_Work.m_strVelocity;
    item.m_strRadius = m_Work.m_strRadius;
    item.m_strRepeat = m_Work.m_strRepeat;
    item.m_strScrew = m_Work.m_strScrew;
    item.m_nDirection = m_Work.m_nDirection;
    item.m_strSpin = m_Work.m_strSpin;
    item.m_strSquare = m_Work.m_strSquare;
    item.m_strRPoint = m_Work.m_strRPoint;
    item.m_strDepth = m_Work.m_strDepth;
    item.m_nClock = m_Work.m_nClock;
    item.m_nSendPrg = m_Work.m_nSendPrg;
    item.m_Program.SetText(m_Work.m_Program.GetText());
}

// --- Opening ------------------------------------------------------------------

BOOL CMesProgMakeDlg::OnInitDialog() {
    CDialogLogic::OnInitDialog();
    // While this flag is set, OnItemChange neither copies m_Work into an item nor refills the
    // controls. Without it, the first SelectItem on the item list would overwrite stored item 0
    // with working values that have not been filled yet.
    m_bInitialising = true;
    SetWindowText(LoadText(IDS_PLUGIN_NAME));

    m_nInch = IsInchNc();
    const char* length = m_nInch == 1 ? "[inch]" : "[mm]";
    for (UINT id : {IDC_UNIT_STROKE, IDC_UNIT_RADIUS, IDC_UNIT_SCREW, IDC_UNIT_SQUARE, IDC_UNIT_RPOINT, IDC_UNIT_DEPTH})
        SetDlgItemText(id, length);
    SetDlgItemText(IDC_UNIT_VELOCITY, m_nInch == 1 ? "[inch/min]" : "[mm/min]");

    CControlState& c = Controls();
    for (const char8_t* machine : {u8"旋盤系", u8"ﾏｼﾆﾝｸﾞｾﾝﾀ"}) c.AddString(IDC_MACHINE, machine);
    for (int g = kFirstGCode; g <= kLastGCode; ++g) {
        CString text;
        text.Format("%d", g);
        c.AddString(IDC_GCODE, text);
    }
    for (const CString& name : m_Table.names) c.AddString(IDC_MES_ITEM, name);
    for (const char8_t* kind : {u8"往復加減速", u8"円弧", u8"四角", u8"同期ﾀｯﾌﾟ"}) c.AddString(IDC_PROG_TYPE, kind);
    for (const char8_t* feed : {u8"早送り", u8"切削送り"}) c.AddString(IDC_FEED, feed);
    for (const char8_t* adjust : {u8"補間前", u8"補間後"}) c.AddString(IDC_ADJUST, adjust);
    for (const char8_t* direction : {u8"正転", u8"逆転"}) c.AddString(IDC_DIRECTION, direction);

    // SelectItem also runs the handler of the list, so these defaults reach m_Work too. Stored
    // values replace them further down.
    SelectItem(IDC_MACHINE, kMachineCentre);
    SelectItem(IDC_GCODE, 0);
    SelectItem(IDC_MES_ITEM, 0);
    SelectItem(IDC_FEED, 0);
    SelectItem(IDC_ADJUST, 0);
    SelectItem(IDC_DIRECTION, 0);
    // The stored axis numbers are positions in an earlier axis list, so they can be carried over
    // only once the present list has been built. This must come before FillFromSelected, which
    // uses the carried numbers. When no list could be built, the stored numbers stay untouched.
    if (BuildAxisList() != 0) {
        BuildIncrementalNames();
        CarryKeptAxes();
    }
    FillAxisLists();

    // Returns to the item that was loaded, which the default selection above replaced with 0.
    // OnItemChange does not refill the controls during initialising, so FillFromSelected is called
    // explicitly after it.
    SelectItem(IDC_MES_ITEM, m_nLoadedItem);
    FillFromSelected();

    UpdateData(TRUE);
    UpdateControlStates();
    m_bInitialising = false;
    return TRUE;
}

// Puts m_Selected into the controls and, through their handlers, into m_Work. The order matters:
// choosing the kind can force the feed, the dwell box and the repeat count and refills the axis
// lists, so the stored values for these follow it. For a circle, for example, OnKindChange writes
// 2 as the repeat count and the stored count is written over it later.
void CMesProgMakeDlg::FillFromSelected() {
    CControlState& c = Controls();
    SelectItem(IDC_MACHINE, m_Selected.m_nMachine);
    CString gcode;
    gcode.Format("%d", m_Selected.m_nGCode);
    // The search starts at the top of the list. A stored number that is not among 2 to 7 is not
    // found, and the present selection then stays.
    const int found = c.FindString(IDC_GCODE, -1, gcode);
    if (found != CB_ERR) SelectItem(IDC_GCODE, found);

    SelectItem(IDC_PROG_TYPE, m_Selected.m_nProgType);
    SelectStoredAxis(IDC_AXIS1, m_Selected.m_nAxis1, true);
    OnAxis1Change();
    SelectStoredAxis(IDC_AXIS2, m_Selected.m_nAxis2, true);
    OnAxis2Change();

    SelectItem(IDC_FEED, m_Selected.m_nFeed);
    SelectItem(IDC_ADJUST, m_Selected.m_nAdjust);
    SelectItem(IDC_DIRECTION, m_Selected.m_nDirection);
    CheckDlgButton(IDC_DWELL, m_Selected.m_nDwell);
    OnDwellClick();
    // The button is checked before OnClicked is called, since that handler looks at the check
    // state and leaves m_nClock alone when the button is not checked.
    CheckRadioButton(IDC_CLOCKWISE, IDC_COUNTER_CLOCKWISE,
                     m_Selected.m_nClock == 1 ? IDC_COUNTER_CLOCKWISE : IDC_CLOCKWISE);
    OnClicked(m_Selected.m_nClock == 1 ? IDC_COUNTER_CLOCKWISE : IDC_CLOCKWISE);
    CheckDlgButton(IDC_SEND_PROGRAM, m_Selected.m_nSendPrg);
    OnSendClick();

    SetEditText(IDC_MCODE, m_Selected.m_strMCode);
    SetEditText(IDC_SPIN, m_Selected.m_strSpin);
    SetEditText(IDC_DWELL_VALUE, m_Selected.m_strDwellValue);
    SetEditText(IDC_STROKE, m_Selected.m_strStroke);
    // With rapid traverse the edit shows the axis's own speed. Only the copy in m_Selected is
    // changed, so the cutting feed rate stored for the item survives and OnFeedChange can bring it
    // back.
    if (c.GetCurSel(IDC_FEED) == kRapidTraverse) m_Selected.m_strVelocity = RapidSpeedText();
    SetEditText(IDC_VELOCITY, m_Selected.m_strVelocity);
    SetEditText(IDC_RADIUS, m_Selected.m_strRadius);
    SetEditText(IDC_REPEAT, m_Selected.m_strRepeat);
    SetEditText(IDC_SCREW, m_Selected.m_strScrew);
    SetEditText(IDC_SQUARE, m_Selected.m_strSquare);
    SetEditText(IDC_RPOINT, m_Selected.m_strRPoint);
    SetEditText(IDC_DEPTH, m_Selected.m_strDepth);
    // SetEditText runs OnChange, which would take the text for something the user typed and record
    // the axes chosen now as the program's axes. That would hide a mismatch between a stored
    // program and the present axes.
    m_bShowingProgram = true;
    SetEditText(IDC_PROGRAM, m_Selected.m_Program.GetText());
    m_bShowingProgram = false;
}

// Selects the list entry for a stored axis number. Entry 0 is the blank one, so axis n is entry n
// + 1. With the entries blank, X, Y and Z the count is 4: axis 2 selects entry 3, while axis 3 is
// outside the list and selects entry 1, with a message if warn is set. The caller has to run the
// axis handler afterwards, because SetCurSel does not.
void CMesProgMakeDlg::SelectStoredAxis(UINT id, int axis, bool warn) {
    const int entries = Controls().GetCount(id);
    const int list = id == IDC_AXIS2 ? 1 : 0;
    m_strAxisNote[list].Empty();
    // A negative number means that no axis is stored. With a connection, either the axis missing
    // from this NC is named in a note and the list left blank, or a fallback is looked for.
    // Without a connection, -1 goes on to the range test below and selects the blank entry 0.
    if (axis < 0 && m_nNcConnected != 0) {
        const CString& lacking = m_strAxisNotOnNc[m_Settings.item][list];
        const int kind = m_Work.m_nProgType;
        if (!lacking.IsEmpty() && (list == 0 || kind == kProgCircle || kind == kProgSquare)) {
            m_strAxisNote[list].Format(LoadText(IDS_HINT_AXIS_NOT_ON_NC).GetString(), list + 1, lacking.GetString(),
                                       list + 1);
            Controls().SetCurSel(id, 0);
            return;
        }
        Controls().SetCurSel(id, FallbackAxisEntry(id));
        return;
    }
    if (axis < entries - 1) {
        Controls().SetCurSel(id, axis + 1);
        return;
    }
    if (warn) AfxMessageBox(LoadText(framework::IDS_TARGET_AXES_RESET), MB_OK);
    Controls().SetCurSel(id, 1);
}

// Looks for an axis to offer when none is stored. Returns a list entry, or 0 for the blank one.
// The axis last chosen comes first, then the first entry that meets the rules of the program kind.
// Where a rule stands in the way, m_strAxisNote gets the reason, which UpdateControlStates shows
// below the buttons.
int CMesProgMakeDlg::FallbackAxisEntry(UINT id) {
    const int kind = m_Work.m_nProgType;
    const bool second = id == IDC_AXIS2;
    const bool twoAxes = kind == kProgCircle || kind == kProgSquare;
    if (second && !twoAxes) return 0;
    const int list = second ? 1 : 0;
    const int entries = Controls().GetCount(id);
    // The first axis, which the second must not repeat and whose part system
    // it must share; without it the second has no rule to follow.
    const CString first = second ? Controls().GetText(IDC_AXIS1) : CString();
    if (second && first.IsEmpty()) return 0;
    const auto text = [&](int entry) { return Controls().GetItemText(id, entry); };
    // A spindle or PLC axis is never taken unasked: it would turn the sending
    // of the program off.
    const auto candidate = [&](int entry) {
        return entry > 0 && entry < entries && !IsSpecialEntry(text(entry)) && (!second || text(entry) != first);
    };
    // The item's own rule that refuses an axis, 0 when it takes it.
    const auto refusal = [&](int entry) -> UINT {
        if (kind == kProgSynchronousTap && !IsTapAxis(text(entry))) return IDS_HINT_AXIS_NOT_FOR_TAP;
        if (twoAxes && !IsPlaneAxis(text(entry))) return IDS_HINT_AXIS_NOT_IN_PLANE;
        if (second && !IsSameSystem(first, text(entry))) return IDS_HINT_AXIS2_OTHER_SYSTEM;
        return 0;
    };
    // If m_nLastAxis is -1, this gives entry 0, which candidate rejects, and the search below
    // takes over. If the last axis is a candidate but breaks a rule of the kind, the list stays
    // blank with a note naming that axis; no other axis is put in its place.
    const int last = m_nLastAxis[list] + 1;
    if (candidate(last)) {
        const UINT refused = refusal(last);
        if (refused == 0) return last;
        m_strAxisNote[list].Format(LoadText(refused).GetString(), list + 1, text(last).GetString());
        return 0;
    }
    for (int entry = 1; entry < entries; ++entry) {
        if (candidate(entry) && refusal(entry) == 0) return entry;
    }
    // These kinds place conditions on the axis, so an empty result needs explaining. For
    // reciprocation no note is written and the general hint to choose an axis is shown.
    if (kind == kProgSynchronousTap || twoAxes) {
        m_strAxisNote[list].Format(LoadText(twoAxes ? IDS_HINT_NO_PLANE_AXIS : IDS_HINT_NO_TAP_AXIS).GetString(),
                                   list + 1);
    }
    return 0;
}

// An axis is stored as a position, which means something else once the NC's axis list differs:
// position 2 is Z in X, Y, Z but lies outside X, Z. Each item therefore keeps the names its
// positions were taken from, and its axes are carried over by name when those names differ from
// the present ones. The name of an axis that is no longer there is kept for the note in
// SelectStoredAxis.
void CMesProgMakeDlg::CarryKeptAxes() {
    const CString now = NcAxisNames();
    for (int n = 0; n < kItemCount; ++n) {
        LauncherSettings::KeptAxes& kept = m_Settings.kept[n];
        if (!kept.ncAxes.IsEmpty() && kept.ncAxes != now) {
            const CStringArray before = framework::SplitAxisNames(kept.ncAxes);
            int* axes[2] = {&m_Settings.items[n].m_nAxis1, &m_Settings.items[n].m_nAxis2};
            for (int list = 0; list < 2; ++list) {
                const int stored = *axes[list];
                *axes[list] = framework::CarryAxisByName(stored, before, m_AxisList);
                if (stored >= 0 && *axes[list] == framework::kAxisNotOnNc)
                    m_strAxisNotOnNc[n][list] = before.GetAt(stored);
            }
        }
        // Recorded for each item, changed or not, because from here on its axis numbers refer to
        // the present list. An item with no names recorded keeps its numbers as they are.
        kept.ncAxes = now;
    }
    // m_Selected was copied when the settings were loaded, before the axes were carried over, so
    // it is taken afresh. m_Settings.item cannot serve as the index here, because the default
    // selection has already set it to 0.
    m_Selected = m_Settings.items[m_nLoadedItem];
}

CString CMesProgMakeDlg::NcAxisNames() const { return framework::JoinAxisNames(m_AxisList); }

CString CMesProgMakeDlg::ChosenAxisNames() const {
    CStringArray chosen;
    chosen.Add(Controls().GetText(IDC_AXIS1));
    if (m_Work.m_nProgType == kProgCircle || m_Work.m_nProgType == kProgSquare)
        chosen.Add(Controls().GetText(IDC_AXIS2));
    return framework::JoinAxisNames(chosen);
}

// Returns the reason why the program does not fit the present choice, or an empty string if it
// fits or there is nothing to compare. The NC is compared first, then the axes: a program made for
// X and Y on this NC is reported once Z is chosen as the second axis.
CString CMesProgMakeDlg::ProgramMismatch() const {
    const LauncherSettings::KeptAxes& kept = m_Settings.kept[m_Settings.item];
    if (m_nAxisListFromNc == 0 || kept.programAxes.IsEmpty() || m_Work.m_Program.GetText().IsEmpty()) return {};
    if (kept.programNc != NcAxisNames()) return LoadText(IDS_HINT_PROGRAM_OTHER_NC);
    if (kept.programAxes == ChosenAxisNames()) return {};
    CString reason;
    reason.Format(LoadText(IDS_HINT_PROGRAM_OTHER_AXES).GetString(), kept.programAxes.GetString());
    return reason;
}

// Records which axes and which NC the current program belongs to, for ProgramMismatch to compare
// later. It is called after a successful build and when the user edits the program text.
void CMesProgMakeDlg::KeepProgramAxes() {
    LauncherSettings::KeptAxes& kept = m_Settings.kept[m_Settings.item];
    if (m_nAxisListFromNc == 0) {
        // Made for the axes of no NC: nothing to compare it with.
        kept.programAxes.Empty();
        kept.programNc.Empty();
        return;
    }
    kept.programAxes = ChosenAxisNames();
    kept.programNc = NcAxisNames();
}

// Setting the text here is followed by a direct call of the change handler, so that m_Work and the
// sampling time keep up with the edit. Calling SetDlgItemText alone would rely on something else
// to do that.
void CMesProgMakeDlg::SetEditText(UINT id, const CString& text) {
    SetDlgItemText(id, text);
    OnChange(id);
}

void CMesProgMakeDlg::SelectItem(UINT id, int index) {
    Controls().SetCurSel(id, index);
    OnSelChange(id);
}

// --- Handlers -----------------------------------------------------------------

void CMesProgMakeDlg::OnClicked(UINT id) {
    switch (id) {
    case IDC_MAKE_PROGRAM: OnMakeProgram(); break;
    case IDC_TEST_PROGRAM: OnTestProgram(); break;
    case IDC_MEASURE: OnMeasure(); break;
    case ID_LAUNCHER_CLOSE: OnCancel(); break;
    case ID_LAUNCHER_COPY: OnEditCommand(ID_EDIT_COPY); break;
    case IDC_CLOCKWISE:
        if (IsDlgButtonChecked(IDC_CLOCKWISE) == BST_CHECKED) m_Work.m_nClock = 0;
        break;
    case IDC_COUNTER_CLOCKWISE:
        if (IsDlgButtonChecked(IDC_COUNTER_CLOCKWISE) == BST_CHECKED) m_Work.m_nClock = 1;
        break;
    case IDC_DWELL: OnDwellClick(); break;
    case IDC_SEND_PROGRAM: OnSendClick(); break;
    // Reading the boxes is all that is needed here: DoDataExchange puts this one straight into
    // m_Settings.autoScale.
    case IDC_AUTO_SCALE: UpdateData(TRUE); break;
    default: CDialogLogic::OnClicked(id); break;
    }
}

void CMesProgMakeDlg::OnCancel() {
    StoreWorkToItem();
    EndDialog(IDCANCEL);
}

// Takes the edited text into m_Work. The M code and the program text return early; the other edits
// handled here go on to have the sampling time worked out again.
void CMesProgMakeDlg::OnChange(UINT id) {
    const CString text = Controls().GetText(id);
    switch (id) {
    case IDC_MCODE: m_Work.m_strMCode = text; return;
    case IDC_PROGRAM:
        m_Work.m_Program.ReadFrom(*this, IDC_PROGRAM);
        // A program the user types is theirs, for the axes they have chosen.
        if (!m_bShowingProgram) KeepProgramAxes();
        UpdateControlStates();
        return;
    case IDC_DWELL_VALUE: m_Work.m_strDwellValue = text; break;
    case IDC_STROKE: m_Work.m_strStroke = text; break;
    case IDC_VELOCITY: m_Work.m_strVelocity = text; break;
    case IDC_RADIUS: m_Work.m_strRadius = text; break;
    case IDC_REPEAT: m_Work.m_strRepeat = text; break;
    case IDC_SCREW: m_Work.m_strScrew = text; break;
    case IDC_SQUARE: m_Work.m_strSquare = text; break;
    case IDC_SPIN: m_Work.m_strSpin = text; break;
    case IDC_RPOINT: m_Work.m_strRPoint = text; break;
    case IDC_DEPTH: m_Work.m_strDepth = text; break;
    default: return;
    }
    UpdateSmpTime();
}

void CMesProgMakeDlg::OnSelChange(UINT id) {
    switch (id) {
    case IDC_MES_ITEM: OnItemChange(); break;
    case IDC_MACHINE: OnMachineChange(); break;
    case IDC_GCODE: OnGCodeChange(); break;
    case IDC_PROG_TYPE: OnKindChange(); break;
    case IDC_AXIS1: OnAxis1Change(); break;
    case IDC_AXIS2: OnAxis2Change(); break;
    case IDC_FEED: OnFeedChange(); break;
    case IDC_ADJUST:
        m_Work.m_nAdjust = Controls().GetCurSel(IDC_ADJUST);
        UpdateControlStates();
        break;
    case IDC_DIRECTION:
        m_Work.m_nDirection = Controls().GetCurSel(IDC_DIRECTION);
        UpdateControlStates();
        break;
    default: break;
    }
}

// Switches to another measurement item: the old item's values are saved in memory, the new item's
// are loaded into the controls, and its program kind is set. The copy has to come before
// m_Settings.item changes, or the old values would land in the new item.
void CMesProgMakeDlg::OnItemChange() {
    // The item left keeps what was chosen for it, its axes above all.
    if (!m_bInitialising) CopyWorkToItem();
    m_Settings.item = Controls().GetCurSel(IDC_MES_ITEM);
    // An empty selection gives a negative index, which would reach outside the items array, so
    // item 0 is used instead.
    if (m_Settings.item < 0 || m_Settings.item >= kItemCount) m_Settings.item = 0;
    if (!m_bInitialising) {
        m_Selected = m_Settings.items[m_Settings.item];
        FillFromSelected();
    }
    // Each measurement but the time series has its one program kind.
    constexpr int kItemKinds[kItemCount] = {-1, kProgCircle, kProgSynchronousTap, kProgSquare};
    // The entry -1 leaves the kind as it is for item 0, whose kind the user may choose. SetCurSel
    // does not run the handler, hence the call of OnKindChange below.
    if (kItemKinds[m_Settings.item] >= 0) Controls().SetCurSel(IDC_PROG_TYPE, kItemKinds[m_Settings.item]);
    EnableControl(IDC_AUTO_SCALE, m_Settings.item != 0);
    OnKindChange();
    UpdateControlStates();
}

void CMesProgMakeDlg::OnMachineChange() {
    m_Work.m_nMachine = Controls().GetCurSel(IDC_MACHINE);
    UpdateControlStates();
}

void CMesProgMakeDlg::OnGCodeChange() { m_Work.m_nGCode = std::atoi(Controls().GetText(IDC_GCODE)); }

// Applies what the program kind dictates, then refills the axis lists and selects the axes again.
// The controls forced here, the feed for circle and tap and the dwell and repeat count for circle,
// are disabled for those kinds in UpdateControlStates, so the user cannot change them back.
void CMesProgMakeDlg::OnKindChange() {
    m_Work.m_nProgType = Controls().GetCurSel(IDC_PROG_TYPE);
    if (m_Work.m_nProgType == kProgCircle || m_Work.m_nProgType == kProgSynchronousTap)
        SelectItem(IDC_FEED, kCuttingFeed);
    if (m_Work.m_nProgType == kProgCircle) {
        CheckDlgButton(IDC_DWELL, BST_UNCHECKED);
        OnDwellClick();
        SetEditText(IDC_REPEAT, "2");
    }
    if (!ControllerKnown()) {
        AfxMessageBox(kNcTypeNotFound, MB_OK);
        return;
    }
    if (m_Work.m_nProgType == kProgReciprocation) {
        FillAxisLists();
    } else {
        FillServoAxisLists();
    }
    // Refilling loses the selection, so it is restored from m_Selected. The first axis must be set
    // before the second, because FallbackAxisEntry reads the first axis from its list to find a
    // partner for it.
    SelectStoredAxis(IDC_AXIS1, m_Selected.m_nAxis1, false);
    SelectStoredAxis(IDC_AXIS2, m_Selected.m_nAxis2, false);
    OnAxis1Change();
    OnAxis2Change();
    UpdateControlStates();
    UpdateData(FALSE);
}

// Turns the list entry into an axis number, the blank entry 0 giving -1. The notes are cleared
// only when a real axis is chosen: SelectStoredAxis writes a note, selects the blank entry and
// then this handler runs, so clearing it regardless would remove the reason before it is shown.
void CMesProgMakeDlg::OnAxis1Change() {
    const int selection = Controls().GetCurSel(IDC_AXIS1);
    m_Work.m_nAxis1 = selection >= 0 && ControllerKnown() ? selection - 1 : -1;
    if (m_Work.m_nAxis1 >= 0) {
        m_nLastAxis[0] = m_Work.m_nAxis1;
        m_strAxisNote[0].Empty();
        m_strAxisNotOnNc[m_Settings.item][0].Empty();
    }
    // The rapid speed belongs to the first axis, so the speed shown has to be fetched again when
    // that axis changes.
    if (m_Work.m_nFeed == kRapidTraverse) SetEditText(IDC_VELOCITY, RapidSpeedText());
    UpdateControlStates();
}

void CMesProgMakeDlg::OnAxis2Change() {
    const int selection = Controls().GetCurSel(IDC_AXIS2);
    m_Work.m_nAxis2 = selection >= 0 ? selection - 1 : -1;
    if (m_Work.m_nAxis2 >= 0) {
        m_nLastAxis[1] = m_Work.m_nAxis2;
        m_strAxisNote[1].Empty();
        m_strAxisNotOnNc[m_Settings.item][1].Empty();
    }
    UpdateControlStates();
}

void CMesProgMakeDlg::OnFeedChange() {
    m_Work.m_nFeed = Controls().GetCurSel(IDC_FEED);
    if (m_Work.m_nFeed != kRapidTraverse) {
        // The cutting feed rate comes from the stored item, because m_Work.m_strVelocity may still
        // hold the rapid speed that was on display.
        SetEditText(IDC_VELOCITY, m_Settings.items[m_Settings.item].m_strVelocity);
    } else {
        SetEditText(IDC_VELOCITY, RapidSpeedText());
    }
    UpdateControlStates();
    UpdateData(FALSE);
}

void CMesProgMakeDlg::OnDwellClick() {
    UpdateData(TRUE);
    m_Work.m_nDwell = m_nDwellBox;
    UpdateControlStates();
    UpdateSmpTime();
}

void CMesProgMakeDlg::OnSendClick() {
    UpdateData(TRUE);
    m_Work.m_nSendPrg = m_nSendBox;
    UpdateControlStates();
}

void CMesProgMakeDlg::OnInitMenuPopup(int popup) {
    if (popup != kMenuEditPopup) return;
    // The control with the focus may not be found, and then all three commands are disabled. An
    // edit needs a selection for cut and copy, a list does not, and pasting needs an edit and text
    // on the clipboard.
    const platform::uikit::Control* focused = Controls().Find(GetFocus());
    const bool edit = focused != nullptr && focused->spec.kind == Kind::Edit;
    const bool combo = focused != nullptr && focused->spec.kind == Kind::Combo;
    const bool selection = edit && focused->selEnd != focused->selStart;
    Menu().EnableItem(ID_LAUNCHER_CUT, selection || combo);
    Menu().EnableItem(ID_LAUNCHER_COPY, selection || combo);
    Menu().EnableItem(ID_LAUNCHER_PASTE, edit && platform::uikit::clipboard::text().has_value());
}

// --- Control states -----------------------------------------------------------

bool CMesProgMakeDlg::FirstAxisIsSpecial() const { return IsSpecialEntry(Controls().GetText(IDC_AXIS1)); }

// Only the success of the query counts; the type it returns is not used.
bool CMesProgMakeDlg::ControllerKnown() const {
    int type = -1;
    return framework::GetNcControllerType(type) == 0;
}

// Gives the speed rounded to a whole number, so 1499.6 becomes 1500. A special axis, or a failed
// query, gives kUnknownSpeed.
CString CMesProgMakeDlg::RapidSpeedText() {
    double speed = 0;
    if (FirstAxisIsSpecial() || GetRapidSpeed(speed) == 0) return kUnknownSpeed;
    CString text;
    text.Format("%d", static_cast<int>(std::lround(speed)));
    return text;
}

void CMesProgMakeDlg::UpdateSmpTime() { m_Work.UpdateSamplingTime(m_nDwellBox); }

// Works out from the current choices which controls are enabled and what each button still lacks.
// Handlers call it after changing m_Work, so a new condition for a control belongs here and not in
// a handler. It also changes state itself: it brings m_nSendBox and m_Work.m_nSendPrg into line
// with the send box.
void CMesProgMakeDlg::UpdateControlStates() {
    const bool special = FirstAxisIsSpecial();
    // A special axis unticks the send box as well as disabling it. The box stays unticked when an
    // ordinary axis is chosen again, until the user or a stored item ticks it.
    if (special) {
        CheckDlgButton(IDC_SEND_PROGRAM, BST_UNCHECKED);
        m_nSendBox = 0;
    } else {
        m_nSendBox = IsDlgButtonChecked(IDC_SEND_PROGRAM) == BST_CHECKED ? 1 : 0;
    }
    m_Work.m_nSendPrg = m_nSendBox;

    const int kind = m_Work.m_nProgType;
    const bool send = m_nSendBox != 0;
    const bool connected = m_nNcConnected != 0;
    const bool centre = m_Work.m_nMachine == kMachineCentre;
    const bool twoAxes = kind == kProgCircle || kind == kProgSquare;
    const bool tap = kind == kProgSynchronousTap;
    const bool first = !Controls().GetText(IDC_AXIS1).IsEmpty();
    const bool second = !Controls().GetText(IDC_AXIS2).IsEmpty();
    const bool program = !m_Work.m_Program.GetText().IsEmpty();

    const auto enable = [this](UINT id, bool on) { EnableControl(id, on ? TRUE : FALSE); };
    enable(IDC_SEND_PROGRAM, !special);
    enable(IDC_MACHINE, send);
    enable(IDC_GCODE, send && !centre);
    enable(IDC_MCODE, !special);
    enable(IDC_SPIN, tap && !special);
    enable(IDC_AXIS1, true);
    enable(IDC_AXIS2, twoAxes);
    enable(IDC_PROG_TYPE, m_Settings.item == 0);
    enable(IDC_FEED, (kind == kProgReciprocation || kind == kProgSquare) && !special);
    enable(IDC_ADJUST, centre && !tap && !special);
    enable(IDC_DWELL, kind != kProgCircle && !special);
    enable(IDC_DWELL_VALUE, kind != kProgCircle && m_Work.m_nDwell == 1 && !special);
    enable(IDC_STROKE, kind == kProgReciprocation && !special);
    enable(IDC_VELOCITY, m_Work.m_nFeed == kCuttingFeed && !tap && !special);
    enable(IDC_RADIUS, twoAxes && !special);
    enable(IDC_REPEAT, kind != kProgCircle && !special);
    for (UINT id : {IDC_SCREW, IDC_DIRECTION, IDC_RPOINT, IDC_DEPTH}) enable(id, tap && !special);
    enable(IDC_SQUARE, kind == kProgSquare && !special);
    enable(IDC_CLOCKWISE, twoAxes);
    enable(IDC_COUNTER_CLOCKWISE, twoAxes && !special);
    enable(IDC_PROGRAM, send);
    // Each button's first missing condition, 0 when it has none: the button
    // is enabled exactly then, and the reason is shown below the buttons.
    // An axis list the dialog left empty says why.
    const auto choose = [this](int list, UINT reason) {
        return m_strAxisNote[list].IsEmpty() ? LoadText(reason) : m_strAxisNote[list];
    };
    // A mismatch matters only if the program is to be sent. It then holds back both the test and
    // the measurement, but not the make button, which is the way to get a fitting program.
    const CString mismatch = send ? ProgramMismatch() : CString();
    CString makeLacks;
    if (special)
        makeLacks = LoadText(IDS_HINT_SPECIAL_AXIS);
    else if (!first)
        makeLacks = choose(0, IDS_HINT_CHOOSE_AXIS1);
    else if (twoAxes && !second)
        makeLacks = choose(1, IDS_HINT_CHOOSE_AXIS2);
    CString testLacks;
    if (special)
        testLacks = LoadText(IDS_HINT_SPECIAL_AXIS);
    else if (!connected)
        testLacks = LoadText(IDS_HINT_NOT_CONNECTED);
    else if (!send)
        testLacks = LoadText(IDS_HINT_NOT_SENT);
    else if (!program)
        testLacks = LoadText(IDS_HINT_MAKE_PROGRAM);
    else if (!mismatch.IsEmpty())
        testLacks = mismatch;
    // Measuring does not need a program when sending is off. With a special axis such as an SP-
    // entry in a reciprocation, making and testing are refused while measuring is still allowed on
    // a connected NC. Outside the two-axis kinds, either axis list having a choice is enough.
    CString measureLacks;
    if (!connected)
        measureLacks = LoadText(IDS_HINT_NOT_CONNECTED);
    else if (twoAxes ? !first : (!first && !second))
        measureLacks = choose(0, IDS_HINT_CHOOSE_AXIS1);
    else if (twoAxes && !second)
        measureLacks = choose(1, IDS_HINT_CHOOSE_AXIS2);
    else if (!program && m_Work.m_nSendPrg != 0)
        measureLacks = LoadText(IDS_HINT_MAKE_PROGRAM);
    else if (!mismatch.IsEmpty())
        measureLacks = mismatch;
    enable(IDC_MAKE_PROGRAM, makeLacks.IsEmpty());
    enable(IDC_TEST_PROGRAM, testLacks.IsEmpty());
    enable(IDC_MEASURE, measureLacks.IsEmpty());
    ShowButtonHints({{IDC_MAKE_PROGRAM, makeLacks}, {IDC_TEST_PROGRAM, testLacks}, {IDC_MEASURE, measureLacks}});
}

void CMesProgMakeDlg::ShowButtonHints(std::initializer_list<std::pair<UINT, CString>> buttonsAndReasons) {
    CString hints;
    for (const auto& [button, reason] : buttonsAndReasons) {
        if (reason.IsEmpty()) continue;
        CString line;
        // The caption is read from the button itself, so the hint follows if the caption changes.
        line.Format(LoadText(IDS_HINT_LINE).GetString(), Controls().GetText(button).GetString(), reason.GetString());
        if (!hints.IsEmpty()) hints += "\n";
        hints += line;
    }
    // The label keeps one line for each button whatever it says, so that the
    // dialog keeps its height and no button moves under the pointer between
    // two presses.
    int lines = 1;
    // A reason may contain line breaks of its own, so the breaks in the finished text are counted
    // rather than the reasons.
    for (const char c : std::string_view(hints.GetString(), static_cast<std::size_t>(hints.GetLength()))) {
        lines += c == '\n' ? 1 : 0;
    }
    // With three buttons and one single-line reason, two breaks are added; with no reason at all
    // the text becomes two breaks, the same as the label's first text in the constructor. Text
    // that already has enough lines is left alone.
    for (; lines < static_cast<int>(buttonsAndReasons.size()); ++lines) hints += "\n";
    SetDlgItemText(IDC_BUTTON_HINT, hints);
}

// --- Building the program -----------------------------------------------------

CString CMesProgMakeDlg::AxisEntry(int axis) const {
    // The axis is a position in m_AxisList, one less than the entry in the combo box. A blank
    // choice, -1, or a number past the end gives an empty string.
    return axis >= 0 && axis < m_AxisList.GetSize() ? m_AxisList.GetAt(axis) : CString();
}

// Builds a program from m_Work and shows it. The user confirms first if there is text to replace,
// then the axes are checked, the plane found and the program built. Leaving at any of the early
// returns keeps the old program in place.
void CMesProgMakeDlg::OnMakeProgram() {
    CWaitCursor wait;
    CString shown;
    GetDlgItemText(IDC_PROGRAM, shown);
    if (!shown.IsEmpty() && AfxMessageBox(LoadText(IDS_ASK_BUILD), MB_YESNO | MB_ICONQUESTION) != IDYES) return;

    const int kind = m_Work.m_nProgType;
    const CString first = AxisEntry(m_Work.m_nAxis1);
    const CString second = AxisEntry(m_Work.m_nAxis2);
    if (kind == kProgCircle || kind == kProgSquare) {
        if (CheckSameSystem(first, second) == 0 || CheckDifferentAxes(first, second) == 0 ||
            CheckPlaneAxes(first, second) == 0)
            return;
    } else if (kind == kProgSynchronousTap && CheckTapAxis(first) == 0) {
        return;
    }

    const bool incremental = m_Work.m_nMachine == kMachineLathe &&
                             (m_Work.m_nGCode == 2 || m_Work.m_nGCode == 4 || m_Work.m_nGCode == 6);
    // Both sets of letters go to BuildProgram. They are requested the same way except on a lathe
    // with G code 2, 4 or 6, where the first set is asked for with the incremental flag.
    const CStringArray absolute = AxisLetters(m_AxisList, m_IncrementalNames, false);
    const CStringArray letters = AxisLetters(m_AxisList, m_IncrementalNames, incremental);

    CString plane;
    if (!FindPlaneCodes(plane)) {
        if (m_Work.m_nFeed == kRapidTraverse) {
            SetEditText(IDC_VELOCITY, kUnknownSpeed);
            UpdateData(TRUE);
        }
        return;
    }
    // For reciprocation FindPlaneCodes succeeds without filling in any codes, so the empty result
    // must not replace the plane already held in m_Work.
    if (kind != kProgReciprocation) m_Work.m_strPlane = plane;

    UpdateSmpTime();
    // The flag goes in with the work data and is read back after the build, since the build may
    // find the connection gone. A rapid speed on display is then replaced by the unknown mark.
    m_Work.m_nNcConnected = m_nNcConnected;
    const int built = m_Work.BuildProgram(letters, absolute);
    m_nNcConnected = m_Work.m_nNcConnected;
    if (m_nNcConnected == 0 && m_Work.m_nFeed == kRapidTraverse) {
        SetEditText(IDC_VELOCITY, kUnknownSpeed);
        UpdateData(TRUE);
    }
    if (built == 1) {
        m_Work.m_Program.Show(*this, IDC_PROGRAM);
        // The axes are recorded before the states are updated, because UpdateControlStates
        // compares the program with them and would otherwise judge the new program by the old
        // axes. Storing comes last, so that the text and its axes are saved together.
        KeepProgramAxes();
        UpdateControlStates();
        StoreWorkToItem();
    } else {
        // A failed build clears the text, in m_Work as well as on screen, so that no earlier
        // program can be taken for the result. Nothing is written to the settings.
        m_Work.m_Program.SetText(CString());
        m_Work.m_Program.Show(*this, IDC_PROGRAM);
        UpdateControlStates();
    }
}

// Finds the plane codes for the program kind and returns false if they cannot be determined.
// Circle and square use the two chosen axes; reciprocation needs no plane and succeeds with codes
// unchanged.
bool CMesProgMakeDlg::FindPlaneCodes(CString& codes) {
    const int kind = m_Work.m_nProgType;
    if (kind == kProgCircle || kind == kProgSquare) {
        CStringArray entries;
        entries.Add(AxisEntry(m_Work.m_nAxis1));
        entries.Add(AxisEntry(m_Work.m_nAxis2));
        return DeterminePlane(entries, codes) == 1;
    }
    if (kind != kProgSynchronousTap) return true;
    // A tap has just one chosen axis, so the plane has to come from the other axes. If the NC
    // reports at most two axes in the tap axis's system, DetermineTapPlane decides; with three or
    // more, without a connection or when the query fails, DeterminePlane does.
    const CString tap = AxisEntry(m_Work.m_nAxis1);
    CStringArray candidates;
    GetOtherAxisNames(tap, candidates);
    int system = 0, axis = 0, count = 0;
    framework::Kvtif().ConvertSerialAxisToSystemAxis(m_Work.m_nAxis1, &system, &axis);
    constexpr int kTwoAxisSystem = 2;
    if (m_nNcConnected != 0 && framework::Kvtif().GetSystemAxisNumber(system, &count) == 0 &&
        count <= kTwoAxisSystem) {
        return DetermineTapPlane(candidates, codes) == 1;
    }
    return DeterminePlane(candidates, codes) == 1;
}

// --- The plug-in's body -------------------------------------------------------

void CMesProgMakeDlg::CheckConnection() {
    if (!framework::Kvtif().IsReady()) {
        m_nNcConnected = 0;
        AfxMessageBox(LoadText(framework::IDS_NC_LINK_FAILED), MB_ICONSTOP);
        return;
    }
    // Being ready is not enough: if the controller type cannot be read, the flag goes back to 0
    // and the dialog opens as if not connected.
    m_nNcConnected = 1;
    if (!ControllerKnown()) {
        AfxMessageBox(kNcTypeNotFound, MB_ICONSTOP);
        m_nNcConnected = 0;
    }
}

// The connection is checked before DoModal because filling the dialog already depends on it:
// SelectStoredAxis looks for a fallback axis only when m_nNcConnected is set. Once the dialog has
// closed, the main window, if there is one, is sent the tuning message without waiting for it to
// be handled.
void RunLauncher() {
    CMesProgMakeDlg dialog;
    dialog.CheckConnection();
    dialog.DoModal();
    if (const HWND main = framework::GetMainWindow()) PostMessage(main, framework::Messages().tuning, 0, 0);
}

}  // namespace probehub
