// plugins/pathwriter/program_page.cpp
#include "plugins/pathwriter/program_page.h"

#include <cstdlib>

#include "platform/message_box.h"
#include "platform/number_text.h"
#include "platform/uikit/wait_cursor.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/program_files.h"
#include "plugin_framework/strings.h"
#include "plugin_framework/write_tuning_log.h"
#include "plugin_libs/test_program_model/axis_words.h"
#include "plugins/pathwriter/nc_axes.h"
#include "plugin_libs/test_program_model/program_catalogue.h"
#include "plugin_libs/test_program_model/program_files.h"
#include "plugins/pathwriter/program_sheet.h"
#include "plugin_libs/test_program_model/sampling_time.h"
#include "plugin_libs/test_program_model/strings.h"

namespace pathwriter {

namespace {

using platform::uikit::Kind;
using platform::uikit::kStyleDisabled;
using platform::uikit::kStyleGroup;
using platform::uikit::kStyleHidden;
using platform::uikit::kStyleMultiLine;

// Captions without a control id of their own.
constexpr UINT kLabelBase = 0xE000;
constexpr UINT IDC_STROKE_CAPTION = kLabelBase + 1;
constexpr UINT IDC_DWELL_CAPTION = kLabelBase + 2;
constexpr UINT IDC_DWELL_UNIT = kLabelBase + 3;
constexpr UINT IDC_SAMPLING_CAPTION = kLabelBase + 4;
constexpr UINT IDC_GRID_CAPTION = kLabelBase + 5;
constexpr UINT IDC_LIMIT_AXIS_CAPTION = kLabelBase + 6;
constexpr UINT IDC_LIMIT_MINUS_CAPTION = kLabelBase + 7;
constexpr UINT IDC_LIMIT_PLUS_CAPTION = kLabelBase + 8;
constexpr UINT IDC_LIMIT_UNIT_MINUS1 = 1054;
constexpr UINT IDC_LIMIT_UNIT_PLUS1 = 1056;
constexpr UINT IDC_LIMIT_UNIT_MINUS2 = 1059;
constexpr UINT IDC_LIMIT_UNIT_PLUS2 = 1061;

// Each control of the soft-limit panel, captions and units included, so that ShowSoftLimits can
// hide and disable the panel in one loop.
constexpr UINT kSoftLimitPanel[] = {IDC_LIMIT_AXIS_CAPTION, IDC_LIMIT_MINUS_CAPTION, IDC_LIMIT_PLUS_CAPTION,
                                    IDC_LIMIT_AXIS1,        IDC_LIMIT_MINUS1,        IDC_LIMIT_UNIT_MINUS1,
                                    IDC_LIMIT_PLUS1,        IDC_LIMIT_UNIT_PLUS1,    IDC_LIMIT_AXIS2,
                                    IDC_LIMIT_MINUS2,       IDC_LIMIT_UNIT_MINUS2,   IDC_LIMIT_PLUS2,
                                    IDC_LIMIT_UNIT_PLUS2};

constexpr int kStrokeLimit = 10;
constexpr int kFeedLimit = 7;
constexpr int kDwellLimit = 8;
constexpr int kSamplingTimeLimit = 2;
constexpr int kRadiusLimit = 7;

constexpr int kGridColumnWidths[] = {40, 84, 40};
// One header text per grid column, in column order. FillGrid takes the column count from this
// table and reads kGridColumnWidths with the same index, so a new column needs an entry in both.
constexpr UINT kGridHeaders[] = {framework::IDS_AXIS_COLUMN, IDS_GRID_POSITION, IDS_GRID_ORDER};

// Type code passed to NcGetParameter together with an int buffer; kTextType goes with a char
// buffer of kParameterRoom bytes. Code and buffer must be changed together.
constexpr int kInteger32 = 3;
constexpr int kParameterRoom = 32;
constexpr int kTextType = 16;
constexpr int kNoProgramArea = -6;
constexpr const char* kRapidSpeedParameter = "AFTER_INTERP_G0_MAX_SPEED";
// Runs in step with kPlaneLetters: the letter J, at index 1, selects BASE_J.
constexpr const char* kBaseParameters[] = {"BASE_I", "BASE_J", "BASE_K"};
constexpr const char kPlaneLetters[] = "IJK";

// The rapid kinds have no feed to type: their feed field stays hidden, and the sampling estimate
// gets the speed read from the NC instead.
bool IsRapidKind(int kind) { return kind == kKindPositionRapid || kind == kKindTimeConstantRapid; }
bool IsCuttingKind(int kind) { return kind == kKindPositionCutting || kind == kKindTimeConstantCutting; }

// Gives the string id of the help line for the focused control, or 0 for no hint. gridColumn
// counts only while the grid has the focus; its axis column has no hint.
UINT HintOf(UINT focus, int gridColumn) {
    switch (focus) {
        case IDC_PROGRAM_LIST:
        case IDC_PROGRAM_TEXT:
            return IDS_HINT_PROGRAMS;
        case IDC_PROGRAM_DWELL_BOX:
            return IDS_HINT_DWELL_BOX;
        case IDC_PROGRAM_STROKE:
            return IDS_HINT_STROKE;
        case IDC_PROGRAM_FEED:
            return IDS_HINT_FEED;
        case IDC_PROGRAM_SAMPLING_TIME:
            return IDS_HINT_SAMPLING_TIME;
        case IDC_PROGRAM_RADIUS:
            return IDS_HINT_RADIUS;
        case IDC_PROGRAM_DWELL:
            return IDS_HINT_DWELL;
        case IDC_PROGRAM_CLOCKWISE:
        case IDC_PROGRAM_COUNTER_CLOCKWISE:
            return IDS_HINT_DIRECTION;
        case IDC_PROGRAM_GRID:
            if (gridColumn == kGridPositionColumn) return IDS_HINT_START_POSITION;
            if (gridColumn == kGridOrderColumn) return IDS_HINT_MOVE_ORDER;
            return 0;
        default:
            return 0;
    }
}

// The result also indexes a set's m_aryAxisInfo, which runs parallel to the axis list; -1 when the
// label is not in the list.
int AxisListIndex(const CStringArray& axes, const CString& label) {
    for (int i = 0; i < axes.GetSize(); ++i)
        if (axes[i] == label) return i;
    return -1;
}

}  // namespace

// One layout serves all tuning kinds. Controls that only some kinds use start hidden and disabled,
// and OnSetActive and its helpers reveal those that the page's kind needs.
CProgramPage::CProgramPage(CProgramSheet& sheet, int tuningKind)
    : CWizardBasePage(IDD_PROGRAM, 0, 0, 0), m_Sheet(sheet), m_nTuningKind(tuningKind) {
    UINT title = 0;
    UINT subtitle = 0;
    // For a kind without title ids the header texts are left as the base class set them.
    if (GetTuningKindTitleIds(tuningKind, title, subtitle)) {
        m_strHeaderTitle = framework::LoadText(title);
        m_strHeaderSubTitle = framework::LoadText(subtitle);
    }
    m_strCaption = framework::LoadText(IDS_MACHINE_CAPTION);
    const UINT hiddenOff = kStyleHidden | kStyleDisabled;
    AddControls({{IDC_PROGRAM_TARGET, Kind::Label, "", 0, 0, 4},
                 {IDC_STROKE_CAPTION, Kind::Label, u8"ｽﾄﾛｰｸ", 1, 0},
                 {IDC_PROGRAM_STROKE, Kind::Edit, "", 1, 1},
                 {IDC_PROGRAM_FEED_CAPTION, Kind::Label, u8"速度", 2, 0, 1, hiddenOff},
                 {IDC_PROGRAM_FEED, Kind::Edit, "", 2, 1, 1, hiddenOff},
                 {IDC_DWELL_CAPTION, Kind::Label, u8"ﾄﾞｳｪﾙ", 3, 0},
                 {IDC_PROGRAM_DWELL_BOX, Kind::Check, u8"有効", 3, 1},
                 {IDC_PROGRAM_DWELL, Kind::Edit, "", 3, 2},
                 {IDC_DWELL_UNIT, Kind::Label, "sec", 3, 3},
                 {IDC_SAMPLING_CAPTION, Kind::Label, u8"ｻﾝﾌﾟﾘﾝｸﾞ時間\n(MAX10000)", 4, 0},
                 {IDC_PROGRAM_SAMPLING_TIME, Kind::Edit, "", 4, 1, 1, kStyleDisabled},
                 {IDC_PROGRAM_RADIUS_CAPTION, Kind::Label, u8"半径", 5, 0, 1, hiddenOff},
                 {IDC_PROGRAM_RADIUS, Kind::Edit, "", 5, 1, 1, hiddenOff},
                 {IDC_PROGRAM_CLOCKWISE, Kind::Radio, u8"時計回り", 6, 1, 1, kStyleGroup | hiddenOff},
                 {IDC_PROGRAM_COUNTER_CLOCKWISE, Kind::Radio, u8"半時計回り", 6, 2, 1, hiddenOff},
                 {IDC_GRID_CAPTION, Kind::Label, u8"開始位置/順番", 7, 0},
                 {IDC_PROGRAM_GRID, Kind::Grid, "", 7, 1, 3},
                 {IDC_PROGRAM_LIST, Kind::List, "", 8, 0},
                 {IDC_PROGRAM_TEXT, Kind::Edit, "", 8, 1, 3, kStyleMultiLine},
                 {IDC_PROGRAM_CREATE, Kind::Button, u8"作成", 9, 0},
                 {IDC_PROGRAM_TEST, Kind::Button, u8"ﾃｽﾄ", 9, 1},
                 {IDC_PROGRAM_HINT, Kind::Label, "", 10, 0, 4},
                 // The soft-limit panel: filled on activation, never shown.
                 {IDC_LIMIT_AXIS_CAPTION, Kind::Label, u8"軸名", 11, 0, 1, hiddenOff},
                 {IDC_LIMIT_MINUS_CAPTION, Kind::Label, u8"ｿﾌﾄﾘﾐｯﾄ1-(OT-)", 11, 1, 2, hiddenOff},
                 {IDC_LIMIT_PLUS_CAPTION, Kind::Label, u8"ｿﾌﾄﾘﾐｯﾄ1+(OT+)", 11, 3, 2, hiddenOff},
                 {IDC_LIMIT_AXIS1, Kind::Label, "", 12, 0, 1, hiddenOff},
                 {IDC_LIMIT_MINUS1, Kind::Label, "", 12, 1, 1, hiddenOff},
                 {IDC_LIMIT_UNIT_MINUS1, Kind::Label, "mm", 12, 2, 1, hiddenOff},
                 {IDC_LIMIT_PLUS1, Kind::Label, "", 12, 3, 1, hiddenOff},
                 {IDC_LIMIT_UNIT_PLUS1, Kind::Label, "mm", 12, 4, 1, hiddenOff},
                 {IDC_LIMIT_AXIS2, Kind::Label, "", 13, 0, 1, hiddenOff},
                 {IDC_LIMIT_MINUS2, Kind::Label, "", 13, 1, 1, hiddenOff},
                 {IDC_LIMIT_UNIT_MINUS2, Kind::Label, "mm", 13, 2, 1, hiddenOff},
                 {IDC_LIMIT_PLUS2, Kind::Label, "", 13, 3, 1, hiddenOff},
                 {IDC_LIMIT_UNIT_PLUS2, Kind::Label, "mm", 13, 4, 1, hiddenOff}});
}

CProgramPage::~CProgramPage() = default;

// Returns a pointer into m_aryProgramInfo, not a copy, so edits made through it change the stored
// set. It is null when m_nCurrentIndex is out of range, and callers must test for that.
CProgramInfo* CProgramPage::CurrentSet() {
    if (m_nCurrentIndex < 0 || m_nCurrentIndex >= m_aryProgramInfo.GetSize()) return nullptr;
    return &m_aryProgramInfo[m_nCurrentIndex];
}

// For a circle kind this is the first axis of the plane, which ShowPlane fills in, so ShowPlane
// must have run for the current set. For the other kinds m_nCurrentIndex indexes the axis list,
// and an index outside it gives an empty label.
CString CProgramPage::CurrentAxisLabel() const {
    if (IsCircleKind(m_nTuningKind)) return m_strPlaneAxis[0];
    const CStringArray& axes = m_Sheet.m_MakeInfoPage.m_axisList;
    return m_nCurrentIndex >= 0 && m_nCurrentIndex < axes.GetSize() ? axes[m_nCurrentIndex] : CString();
}

// The order of the steps matters. ShowPlane comes before FillGrid, which picks its rows by
// CurrentAxisLabel, and the fields and m_nRapidSpeed must be in place before EstimateSamplingTime
// reads them. Without a current set the fields are left unfilled.
BOOL CProgramPage::OnSetActive() {
    const BOOL result = CWizardBasePage::OnSetActive();
    // Drops the hint state kept from the last activation; otherwise UpdateFocusHint could take the
    // same control and column for no change and return early.
    m_nHintFocus = 0;
    m_nHintColumn = -1;
    m_nHintShown = 0;
    CProgramInfo* set = CurrentSet();
    if (set == nullptr) return result;
    Controls().SetLimitText(IDC_PROGRAM_STROKE, kStrokeLimit);
    Controls().SetLimitText(IDC_PROGRAM_FEED, kFeedLimit);
    Controls().SetLimitText(IDC_PROGRAM_DWELL, kDwellLimit);
    Controls().SetLimitText(IDC_PROGRAM_SAMPLING_TIME, kSamplingTimeLimit);
    Controls().SetLimitText(IDC_PROGRAM_RADIUS, kRadiusLimit);

    ShowTarget();
    SetDlgItemText(IDC_PROGRAM_STROKE, set->m_strStroke);
    SetDlgItemText(IDC_PROGRAM_SAMPLING_TIME, set->m_strSamplingTime1);
    ShowDwell(*set);
    // The feed controls were created hidden and disabled, so only the kinds with a typed feed have
    // to reveal them.
    if (!IsRapidKind(m_nTuningKind)) {
        SetDlgItemText(IDC_PROGRAM_FEED, set->m_strFeed);
        for (const UINT id : {IDC_PROGRAM_FEED, IDC_PROGRAM_FEED_CAPTION}) {
            ShowControl(id, TRUE);
            EnableControl(id, TRUE);
        }
    }
    if (IsCircleKind(m_nTuningKind)) ShowPlane(*set);
    ShowSoftLimits(*set);
    // Read once per activation and kept, so that the estimate made after each field change needs
    // no NC query. The other kinds pass 0.
    m_nRapidSpeed = IsRapidKind(m_nTuningKind) ? ReadRapidSpeed() : 0;
    FillProgramList(*set);
    FillGrid(*set);
    // The fields as shown give the sampling times.
    EstimateSamplingTime();
    UpdateFocusHint();
    UpdateButtons();
    return result;
}

// m_nCurrentIndex counts planes for a circle kind and axes for the others. An index past the end
// of the plane list gives the caption with an empty name.
void CProgramPage::ShowTarget() {
    CString text;
    if (IsCircleKind(m_nTuningKind)) {
        const CStringArray& planes = m_Sheet.m_MakeInfoPage.m_planeList;
        const CString plane = m_nCurrentIndex < planes.GetSize() ? planes[m_nCurrentIndex] : CString();
        // The loaded text is itself the format string, so every translation of it must take
        // exactly one string argument.
        text.Format(framework::LoadText(IDS_PLANE_ITEM).GetString(), plane.GetString());
    } else {
        text.Format(framework::LoadText(IDS_AXIS_ITEM).GetString(), CurrentAxisLabel().GetString());
    }
    SetDlgItemText(IDC_PROGRAM_TARGET, text);
}

void CProgramPage::ShowDwell(CProgramInfo& set) {
    const int kind = m_nTuningKind;
    // Only the lost-motion page offers the box. The others dwell as their
    // programs are written; of them only the cutting feed's reciprocations
    // (with dwell) have the box on, so only they let the dwell be edited.
    bool boxOn = false;
    if (kind == kKindLostMotion) {
        ShowControl(IDC_PROGRAM_DWELL_BOX, TRUE);
        EnableControl(IDC_PROGRAM_DWELL_BOX, TRUE);
        boxOn = set.m_nDwellEnabled != 0;
    } else {
        ShowControl(IDC_PROGRAM_DWELL_BOX, FALSE);
        EnableControl(IDC_PROGRAM_DWELL_BOX, FALSE);
        // Forces the flag on in the stored set for the kinds that are neither lost motion nor
        // circle, whatever the hidden box shows. A rapid kind thus stores 1 while its box is
        // unchecked and its dwell field is disabled. A circle set keeps the flag it had.
        if (!IsCircleKind(kind)) set.m_nDwellEnabled = 1;
        boxOn = IsCuttingKind(kind);
    }
    CheckDlgButton(IDC_PROGRAM_DWELL_BOX, boxOn ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemText(IDC_PROGRAM_DWELL, set.m_strDwell);
    EnableControl(IDC_PROGRAM_DWELL, boxOn ? TRUE : FALSE);
}

// Switches the page from stroke to radius and direction, then works out the plane's two axis
// labels in m_strPlaneAxis, on which CurrentAxisLabel relies for circle kinds.
void CProgramPage::ShowPlane(CProgramInfo& set) {
    SetDlgItemText(IDC_PROGRAM_STROKE, "");
    EnableControl(IDC_PROGRAM_STROKE, FALSE);
    SetDlgItemText(IDC_PROGRAM_RADIUS, set.m_strRadius);
    for (const UINT id : {IDC_PROGRAM_RADIUS, IDC_PROGRAM_RADIUS_CAPTION, IDC_PROGRAM_CLOCKWISE,
                          IDC_PROGRAM_COUNTER_CLOCKWISE}) {
        ShowControl(id, TRUE);
        EnableControl(id, TRUE);
    }
    // Direction 1 is counter-clockwise; any other stored value shows as clockwise.
    CheckRadioButton(IDC_PROGRAM_CLOCKWISE, IDC_PROGRAM_COUNTER_CLOCKWISE,
                     set.m_nDirection == 1 ? IDC_PROGRAM_COUNTER_CLOCKWISE : IDC_PROGRAM_CLOCKWISE);

    // The plane's axes: the part system and the two letters of its label,
    // each letter's base axis named by the NC. Without an answer the axes
    // the machine page found for the plane stand.
    const CString& label = set.m_strPlaneLabel;
    CPlane known;
    m_Sheet.m_Planes.Lookup(label, known);
    // Labels count part systems from 1, the NC calls from 0. A label without a number gives -1,
    // which the loop below treats like a missing answer.
    const int system = std::atoi(PartSystemOfLabel(label)) - 1;
    const CString letters = label.Right(2);
    for (int side = 0; side < 2; ++side) {
        // The known axis goes in first and is replaced only after the NC has answered, so each
        // side falls back on its own.
        m_strPlaneAxis[side] = known.m_axis[side].m_strLabel;
        const char* base = nullptr;
        // Picks the parameter by the side's letter. For a label such as "$2-JK", side 0 has the
        // letter J and asks for BASE_J in system 1; if the NC answers "Y", the axis becomes
        // "$2-Y". A letter other than I, J or K leaves base null and the known axis stands.
        for (int d = 0; d < 3; ++d)
            if (side < letters.GetLength() && letters[side] == kPlaneLetters[d]) base = kBaseParameters[d];
        char name[kParameterRoom] = {};
        if (base == nullptr || system < 0 ||
            framework::Kvtif().NcGetParameter(system, 0, base, name, kTextType) != 0)
            continue;
        // Ends the name inside the buffer even if the reply filled all of it.
        name[kParameterRoom - 1] = '\0';
        m_strPlaneAxis[side] = label.Left(3) + name;
    }
}

// Fills the panel's texts while keeping it hidden. An axis kind uses the first row only, with the
// limits held in its own set; a circle kind uses one row for each axis of the plane.
void CProgramPage::ShowSoftLimits(const CProgramInfo& set) {
    for (const UINT id : kSoftLimitPanel) {
        ShowControl(id, FALSE);
        EnableControl(id, FALSE);
    }
    if (!IsCircleKind(m_nTuningKind)) {
        SetDlgItemText(IDC_LIMIT_AXIS1, CurrentAxisLabel());
        SetDlgItemText(IDC_LIMIT_MINUS1, set.m_strSoftLimitMinus);
        SetDlgItemText(IDC_LIMIT_PLUS1, set.m_strSoftLimitPlus);
        // Blanks the second row, which has no axis here.
        for (const UINT id : {IDC_LIMIT_AXIS2, IDC_LIMIT_MINUS2, IDC_LIMIT_PLUS2}) SetDlgItemText(id, "");
        return;
    }
    CPlane plane;
    // For a circle both axes and their limits come from the sheet's plane record, found by the
    // set's plane label, and not from the set's own limit fields.
    m_Sheet.m_Planes.Lookup(set.m_strPlaneLabel, plane);
    const UINT rows[2][3] = {{IDC_LIMIT_AXIS1, IDC_LIMIT_MINUS1, IDC_LIMIT_PLUS1},
                             {IDC_LIMIT_AXIS2, IDC_LIMIT_MINUS2, IDC_LIMIT_PLUS2}};
    for (int side = 0; side < 2; ++side) {
        SetDlgItemText(rows[side][0], plane.m_axis[side].m_strLabel);
        SetDlgItemText(rows[side][1], plane.m_axis[side].m_strSoftLimitMinus);
        SetDlgItemText(rows[side][2], plane.m_axis[side].m_strSoftLimitPlus);
    }
}

// Adds the titles in the order of the set, so a list index is also a program index.
// ShowSelectedProgram, UpdateButtons, OnChange and OnCreate all depend on that.
void CProgramPage::FillProgramList(const CProgramInfo& set) {
    Controls().ResetContent(IDC_PROGRAM_LIST);
    for (int i = 0; i < set.GetSize(); ++i) Controls().AddString(IDC_PROGRAM_LIST, set[i].GetTitle());
    if (set.GetSize() > 0) Controls().SetCurSel(IDC_PROGRAM_LIST, 0);
    ShowSelectedProgram();
}

// Lists only the axes in the part system of the current axis, so a grid row does not give an
// axis-list index. With "$1-X", "$1-Y" and "$2-X" in the list and "$2-X" current, row 1 holds
// "$2-X", whose list index is 2. OnGridEndEdit therefore goes back from row to axis by the label.
void CProgramPage::FillGrid(const CProgramInfo& set) {
    CGridModel* grid = Controls().Grid(IDC_PROGRAM_GRID);
    if (grid == nullptr) return;
    const CStringArray& axes = m_Sheet.m_MakeInfoPage.m_axisList;
    const CString system = PartSystemOfLabel(CurrentAxisLabel());
    grid->DeleteAllItems();
    grid->SetColumnCount(static_cast<int>(std::size(kGridHeaders)));
    // Row 0 is the fixed header. Each matching axis then grows the grid by one row, so the first
    // axis lands in row 1.
    grid->SetRowCount(1);
    grid->SetFixedRowCount(1);
    for (int c = 0; c < grid->GetColumnCount(); ++c) {
        grid->SetItemText(0, c, framework::LoadText(kGridHeaders[c]));
        grid->SetColumnWidth(c, kGridColumnWidths[c]);
    }
    // One index reads both arrays, so the loop stops at the end of the shorter one.
    for (int a = 0; a < axes.GetSize() && a < set.m_aryAxisInfo.GetSize(); ++a) {
        if (PartSystemOfLabel(axes[a]) != system) continue;
        const int row = grid->GetRowCount();
        grid->SetRowCount(row + 1);
        grid->SetItemText(row, kGridAxisColumn, axes[a]);
        // The label must stay as written, since OnGridEndEdit uses it as the key to the axis
        // record.
        grid->SetItemReadOnly(row, kGridAxisColumn, true);
        grid->SetItemText(row, kGridPositionColumn, set.m_aryAxisInfo[a].m_strStartPosition);
        CString order;
        order.Format("%d", set.m_aryAxisInfo[a].m_nMoveOrder);
        grid->SetItemText(row, kGridOrderColumn, order);
    }
}

// Shows the text of the selected program, or clears the field when there is no set or no valid
// selection, so that no text of an earlier selection stays behind.
void CProgramPage::ShowSelectedProgram() {
    CProgramInfo* set = CurrentSet();
    const int selected = Controls().GetCurSel(IDC_PROGRAM_LIST);
    const bool shown = set != nullptr && selected >= 0 && selected < set->GetSize();
    SetDlgItemText(IDC_PROGRAM_TEXT, shown ? (*set)[selected].GetText() : CString());
}

// Must run after any change to a program text or to the selection. Next needs a text in each
// program of the set: with three programs and one empty it is off. A set without programs counts
// as complete.
void CProgramPage::UpdateButtons() {
    CProgramInfo* set = CurrentSet();
    if (set == nullptr) return;
    bool complete = true;
    for (int i = 0; i < set->GetSize(); ++i) complete = complete && !(*set)[i].GetText().IsEmpty();
    m_Sheet.SetNextEnabled(complete ? 1 : 0);
    const int selected = Controls().GetCurSel(IDC_PROGRAM_LIST);
    const bool text = selected >= 0 && selected < set->GetSize() && !(*set)[selected].GetText().IsEmpty();
    // Test needs a text in the selected program, and also an axis list that was read from the NC,
    // because OnTest looks up its target axis there by label.
    EnableControl(IDC_PROGRAM_TEST, text && m_Sheet.m_MakeInfoPage.m_nAxisListRead != 0 ? TRUE : FALSE);
}

void CProgramPage::NoteEdit() { m_Sheet.NoteProgramEdit(); }

// Gives the current axis's rapid speed from the NC, or 0 when the parameter cannot be read.
int CProgramPage::ReadRapidSpeed() const {
    framework::CKVTIF& kvtif = framework::Kvtif();
    int serial = FindSerialAxis(CurrentAxisLabel(), ReadAxisCount());
    // When no NC axis carries the label, the position in the list stands in for the serial axis
    // number.
    if (serial < 0) serial = m_nCurrentIndex;
    int system = 0;
    int axis = 0;
    kvtif.ConvertSerialAxisToSystemAxis(serial, &system, &axis);
    int speed = 0;
    if (kvtif.NcGetParameter(system, axis, kRapidSpeedParameter, &speed, kInteger32) != 0) return 0;
    return speed;
}

// Works from the fields as shown, not from the set, so they must be filled before the call. Both
// times go into the set, but only the first has a field, and a time typed there is overwritten.
void CProgramPage::EstimateSamplingTime() {
    CProgramInfo* set = CurrentSet();
    if (set == nullptr) return;
    SamplingTimeInput input;
    input.nTuningKind = m_nTuningKind;
    input.strStroke = Controls().GetText(IDC_PROGRAM_STROKE);
    input.strFeed = Controls().GetText(IDC_PROGRAM_FEED);
    input.strDwell = Controls().GetText(IDC_PROGRAM_DWELL);
    // Taken from the box and not from the stored flag; the two differ for the rapid kinds, where
    // ShowDwell stores 1 but leaves the box unchecked.
    input.nDwellEnabled = IsDlgButtonChecked(IDC_PROGRAM_DWELL_BOX) == BST_CHECKED ? 1 : 0;
    input.strRadius = Controls().GetText(IDC_PROGRAM_RADIUS);
    input.nG0MaxSpeed = m_nRapidSpeed;
    const SamplingTimes times = EstimateSamplingTimes(input);
    set->m_strSamplingTime1 = FormatSamplingTime(times.dTime1);
    SetDlgItemText(IDC_PROGRAM_SAMPLING_TIME, set->m_strSamplingTime1);
    set->m_strSamplingTime2 = FormatSamplingTime(times.dTime2);
}

// Copies the edited field into the current set at once. The inputs of the estimate leave the
// switch by break and are followed by a new estimate; the other two fields return early.
void CProgramPage::OnChange(UINT id) {
    CProgramInfo* set = CurrentSet();
    if (set == nullptr) return CWizardBasePage::OnChange(id);
    const CString text = Controls().GetText(id);
    switch (id) {
        case IDC_PROGRAM_STROKE:
            set->m_strStroke = text;
            break;
        case IDC_PROGRAM_FEED:
            set->m_strFeed = text;
            break;
        case IDC_PROGRAM_DWELL:
            set->m_strDwell = text;
            break;
        case IDC_PROGRAM_RADIUS:
            set->m_strRadius = text;
            break;
        case IDC_PROGRAM_SAMPLING_TIME:
            set->m_strSamplingTime1 = text;
            NoteEdit();
            // Returns before the estimate, which would replace the time just typed.
            return;
        case IDC_PROGRAM_TEXT: {
            const int selected = Controls().GetCurSel(IDC_PROGRAM_LIST);
            if (selected >= 0 && selected < set->GetSize()) (*set)[selected].TakeEditedText(text);
            NoteEdit();
            // Emptying a program's text must turn Next and Test off, and filling the last empty
            // one must turn Next on.
            UpdateButtons();
            return;
        }
        default:
            return CWizardBasePage::OnChange(id);
    }
    NoteEdit();
    EstimateSamplingTime();
}

void CProgramPage::OnClicked(UINT id) {
    CProgramInfo* set = CurrentSet();
    if (set == nullptr) return CWizardBasePage::OnClicked(id);
    switch (id) {
        case IDC_PROGRAM_DWELL_BOX:
            set->m_nDwellEnabled = IsDlgButtonChecked(IDC_PROGRAM_DWELL_BOX) == BST_CHECKED ? 1 : 0;
            // The flag is 0 or 1 and so serves directly as the enable state: the dwell can be
            // edited only while the box is checked.
            EnableControl(IDC_PROGRAM_DWELL, set->m_nDwellEnabled);
            NoteEdit();
            EstimateSamplingTime();
            return;
        case IDC_PROGRAM_CLOCKWISE:
        case IDC_PROGRAM_COUNTER_CLOCKWISE:
            set->m_nDirection = id == IDC_PROGRAM_COUNTER_CLOCKWISE ? 1 : 0;
            NoteEdit();
            // No new estimate here, since the direction is not among its inputs.
            return;
        case IDC_PROGRAM_CREATE:
            OnCreate();
            return;
        case IDC_PROGRAM_TEST:
            OnTest();
            return;
        default:
            CWizardBasePage::OnClicked(id);
    }
}

void CProgramPage::OnSelChange(UINT id) {
    if (id != IDC_PROGRAM_LIST) return CWizardBasePage::OnSelChange(id);
    ShowSelectedProgram();
    // Whether Test is on depends on the selected program's text, so the buttons follow each
    // selection.
    UpdateButtons();
}

BOOL CProgramPage::OnQueryCancel() {
    // No is the default button, so pressing Enter by habit does not cancel the wizard.
    return AfxMessageBox(framework::LoadText(IDS_ASK_CANCEL), MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2) == IDYES
               ? TRUE
               : FALSE;
}

void CProgramPage::OnSetFocus(UINT id) {
    CWizardBasePage::OnSetFocus(id);
    UpdateFocusHint();
}

BOOL CProgramPage::OnGridStartEdit(UINT id, int row, int column) {
    UpdateFocusHint();
    return CWizardBasePage::OnGridStartEdit(id, row, column);
}

void CProgramPage::OnGridSelChanged(UINT id) {
    CWizardBasePage::OnGridSelChanged(id);
    UpdateFocusHint();
}

// Called from the focus and grid events, so it filters twice: an unchanged focus and column ends
// it at once, and so does a new control with the same hint. Moving from the program list to the
// program text, for example, writes nothing.
void CProgramPage::UpdateFocusHint() {
    const UINT focus = GetFocus();
    const CGridModel* grid = Controls().Grid(IDC_PROGRAM_GRID);
    // Outside the grid the column is -1; inside it, a move to another column counts as a change
    // even though the focus stays on the same control.
    const int column = focus == IDC_PROGRAM_GRID && grid != nullptr ? grid->GetFocusColumn() : -1;
    if (focus == m_nHintFocus && column == m_nHintColumn) return;
    m_nHintFocus = focus;
    m_nHintColumn = column;
    const UINT hint = HintOf(focus, column);
    if (hint == m_nHintShown) return;
    m_nHintShown = hint;
    SetDlgItemText(IDC_PROGRAM_HINT, hint != 0 ? framework::LoadText(hint) : CString());
}

// Puts a finished cell edit into the set's axis record and writes the stored value back to the
// cell, so grid and set agree. It returns FALSE for a row whose label is not in the axis list and
// for a column that holds no editable value.
BOOL CProgramPage::OnGridEndEdit(UINT id, int row, int column) {
    CProgramInfo* set = CurrentSet();
    CGridModel* grid = Controls().Grid(IDC_PROGRAM_GRID);
    if (id != IDC_PROGRAM_GRID || set == nullptr || grid == nullptr) {
        return CWizardBasePage::OnGridEndEdit(id, row, column);
    }
    const int axis = AxisListIndex(m_Sheet.m_MakeInfoPage.m_axisList, grid->GetItemText(row, kGridAxisColumn));
    if (axis < 0 || axis >= set->m_aryAxisInfo.GetSize()) return FALSE;
    CProgramAxisInfo& info = set->m_aryAxisInfo[axis];
    const CString text = grid->GetItemText(row, column);
    if (column == kGridPositionColumn) {
        // An emptied position is stored and shown as "0", so the record does not end up with an
        // empty start position.
        info.m_strStartPosition = text.IsEmpty() ? CString("0") : text;
        grid->SetItemText(row, column, info.m_strStartPosition);
    } else if (column == kGridOrderColumn) {
        const int order = platform::numtext::atoi(text.GetString());
        // A negative order is not taken: after typing -1 over 2, the record keeps 2 and the cell
        // shows 2 again.
        if (order >= 0) info.m_nMoveOrder = order;
        CString shown;
        shown.Format("%d", info.m_nMoveOrder);
        grid->SetItemText(row, column, shown);
    } else {
        return FALSE;
    }
    NoteEdit();
    return TRUE;
}

// Builds the texts of all listed programs from the machine settings, the axis words and the set's
// values. The result is all or nothing: one program that cannot be built empties the whole set.
void CProgramPage::OnCreate() {
    CProgramInfo* set = CurrentSet();
    if (set == nullptr) return;
    CWaitCursor wait;
    // Asks only when the selected program has a text, since that is the one in the field.
    if (!Controls().GetText(IDC_PROGRAM_TEXT).IsEmpty()) {
        const int answer = AfxMessageBox(framework::LoadText(IDS_ASK_REPLACE_PROGRAMS), MB_ICONQUESTION | MB_YESNO);
        // The message box may have changed the cursor, so the wait cursor is put back for the work
        // that follows.
        wait.Restore();
        if (answer != IDYES) {
            Controls().SetCurSel(IDC_PROGRAM_LIST, 0);
            ShowSelectedProgram();
            UpdateButtons();
            return;
        }
    }
    const CMakeInfoPage& machine = m_Sheet.m_MakeInfoPage;
    const int machineType = machine.m_nStoredMachineType;
    // The stored value is a radio index and the builder wants the system number: index 1 gives
    // system 3.
    const int gcodeSystem = machine.m_nStoredGcodeIndex + kGcodeSystemOffset;
    CStringArray words;
    CStringArray referenceWords;
    // Fills words and referenceWords, which BuildProgramText then uses for each program of the
    // set.
    MakeAxisWords(machine.m_axisList, machine.m_incrementalNames, CurrentAxisLabel(), machineType, gcodeSystem,
                  words, referenceWords);
    const int count = Controls().GetCount(IDC_PROGRAM_LIST);
    for (int p = 0; p < count && p < set->GetSize(); ++p) {
        if (set->BuildProgramText(machineType, words, referenceWords, m_nCurrentIndex, p, gcodeSystem)) continue;
        // Every program of the set is emptied, not only the one that failed:
        // Next stays off until Create succeeds, and no program made before
        // the failure stays shown as if the set had been made. So the next
        // Create has no shown program to ask about before it replaces the
        // set (answering No there would keep the set incomplete).
        for (int q = 0; q < set->GetSize(); ++q) (*set)[q].SetText(CString());
        NoteEdit();
        ShowSelectedProgram();
        UpdateButtons();
        return;
    }
    NoteEdit();
    Controls().SetCurSel(IDC_PROGRAM_LIST, 0);
    ShowSelectedProgram();
    UpdateButtons();
}

// Checks each program text of the set for its end and stops at the first that fails, selecting it
// so the user sees which one is meant. True means that all passed or that there is no current set.
bool CProgramPage::CheckProgramsEnd() {
    CProgramInfo* set = CurrentSet();
    if (set == nullptr) return true;
    const CMakeInfoPage& machine = m_Sheet.m_MakeInfoPage;
    // The label for the path comes from the list that m_nCurrentIndex counts in: planes for a
    // circle kind, axes for the others.
    const CStringArray& targets = IsCircleKind(m_nTuningKind) ? machine.m_planeList : machine.m_axisList;
    const CString label = m_nCurrentIndex < targets.GetSize() ? targets[m_nCurrentIndex] : CString();
    for (int p = 0; p < set->GetSize(); ++p) {
        const CString path = set->GetProgramPath(machine.m_nStoredMachineType, m_Sheet.GetProjectFolder(), label, p);
        if (framework::CheckProgramTextEnds((*set)[p].GetText(), path)) continue;
        Controls().SetCurSel(IDC_PROGRAM_LIST, p);
        ShowSelectedProgram();
        UpdateButtons();
        return false;
    }
    return true;
}

// Sends the text in the field to the NC. Each step must succeed before the next: confirmation,
// axis lookup, readiness check, scratch file, target and transfer. Only after all of them is the
// run followed.
void CProgramPage::OnTest() {
    if (AfxMessageBox(framework::LoadText(framework::IDS_TRANSFER_PROGRAM), MB_ICONQUESTION | MB_YESNO) != IDYES)
        return;
    CWaitCursor wait;
    const CString program = Controls().GetText(IDC_PROGRAM_TEXT);
    framework::CKVTIF& kvtif = framework::Kvtif();
    const int serial = FindSerialAxis(CurrentAxisLabel(), ReadAxisCount());
    // Unlike ReadRapidSpeed, this does not fall back on the list index: without a match the test
    // ends here, before anything is sent to some other axis.
    if (serial < 0) {
        AfxMessageBox(framework::LoadText(IDS_NO_PART_SYSTEM), MB_ICONERROR);
        return;
    }
    int system = 0;
    int axis = 0;
    kvtif.ConvertSerialAxisToSystemAxis(serial, &system, &axis);
    int state = 0;
    if (kvtif.CheckTuningExecReady(system, 0, &state) != 0 || state != kMdiReady) {
        CString message;
        // The NC calls count part systems from 0, the message from 1, so system 0 is shown as 1.
        message.Format(framework::LoadText(framework::IDS_SET_MDI_MODE).GetString(), system + 1);
        AfxMessageBox(message, MB_ICONERROR);
        return;
    }
    CString path;
    // NcLoadProgram takes a path, so the text has to be in a file first.
    if (!SaveScratchProgram(program, path)) {
        AfxMessageBox(framework::LoadText(IDS_ERR_WRITE_FILE), MB_ICONERROR);
        return;
    }
    // A target the NC refuses ends the test as a failed transfer does.
    int result = kvtif.NonSamplingSetTarget(&system, &axis);
    if (result == 0) result = kvtif.NcLoadProgram(path, 1);
    // Done after a failed transfer as well, and its outcome leaves result unchanged, so a file
    // that cannot be removed does not fail the test.
    if (!RemoveScratchProgram()) {
        // Nothing the user must act on, but a file left behind is said.
        framework::CWriteTuningLog log;
        log.LoadSettings();
        log.WriteFormat("PathWriter: the test's scratch program %s could not be removed\n", path.GetString());
    }
    if (result == 0) {
        m_Sheet.m_TestRun.Follow(system);
        return;
    }
    // A full program area gets its own message first and then the general one as well; other
    // failures get only the general one.
    if (result == kNoProgramArea) AfxMessageBox(framework::LoadText(framework::IDS_NO_PROGRAM_AREA), MB_ICONERROR);
    AfxMessageBox(framework::LoadText(framework::IDS_TEST_STOPPED), MB_ICONERROR);
}

}  // namespace pathwriter
