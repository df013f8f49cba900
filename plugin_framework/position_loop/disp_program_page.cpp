// plugin_framework/position_loop/disp_program_page.cpp
#include "plugin_framework/position_loop/disp_program_page.h"

#include <algorithm>

#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/uikit/wait_cursor.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_framework/program_files.h"
#include "plugin_framework/strings.h"
#include "plugin_framework/user_folder.h"

namespace framework {

namespace {

using platform::uikit::Kind;

constexpr COLORREF kInUse = 0x000000;
constexpr COLORREF kNotInUse = 0xA5A5A5;
// A COLORREF holds its bytes as blue, green, red, so 0x85EFFF is red FF, green EF, blue 85: a
// light yellow behind an edited program.
constexpr COLORREF kModified = 0x85EFFF;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr std::size_t kProgramsPerColumn = 2;
constexpr const char8_t* kBeforeGroupTitle = u8"補間前";
constexpr UINT IDC_EDIT_NOTE = 1001;

// The project name is taken from the sheet's first page. Without a sheet, or when that page is not
// a CWizardBasePage, it is empty.
CString project_of(const CPropertySheetLogic* sheet) {
    const auto* first = sheet != nullptr ? dynamic_cast<const CWizardBasePage*>(sheet->GetPage(0)) : nullptr;
    return first != nullptr ? first->m_strProjectName : CString();
}

// The answers stand in the order of PositionProgramSet's slots, and the two must be changed
// together. The dwell choice only picks between G1aa and G1ab. With feed {1, 0, 0, 1} and dwell 0
// the programs in use are G0Pos, G1Pos, G0a and G1b.
std::vector<bool> position_programs_in_use(const CAdjustInfo& target, int dwell) {
    const int* feed = target.m_anFeedMode;  // after G0, after G1, before G0, before G1
    return {feed[0] != 0 || feed[2] != 0, feed[3] != 0 || feed[1] != 0, feed[0] != 0,
            feed[1] != 0 && dwell != 0,   feed[1] != 0 && dwell == 0,   feed[2] != 0,
            feed[3] != 0};
}

// Gives inUse and paths one entry per slot, so that the callers can index both by slot. A set that
// answers for too few slots has the rest count as not in use. The folder must end in a separator,
// as the file name is appended as it is.
PositionPrograms programs_of(const CProgramSet& set, const CAdjustInfo& target, int dwell, const CString& folder) {
    PositionPrograms p;
    p.inUse = set.inUse(target, dwell);
    p.inUse.resize(set.slots.size(), false);
    for (const ProgramSlot& slot : set.slots) p.paths.push_back(folder + slot.file);
    return p;
}

}  // namespace

CProgramSheetHooks::~CProgramSheetHooks() = default;

// Fills a column of two programs before the next. A program takes two rows (caption, then text)
// and two columns, and row 0 stays free for the page's caption and edit button. Slot 3 gives row 1
// + 2 * 1 = 3 and column 2 * 1 = 2.
ProgramCell ProgramCellOf(std::size_t slot) {
    return {1 + 2 * static_cast<int>(slot % kProgramsPerColumn), 2 * static_cast<int>(slot / kProgramsPerColumn)};
}

// The first row below the programs: 1 for none, 3 for one, and 5 from two on, since further
// programs go into new columns and not further down.
int ProgramRowsEnd(std::size_t slotCount) {
    return 1 + 2 * static_cast<int>(std::min(slotCount, kProgramsPerColumn));
}

// Required programs are numbered apart from the others, so an optional slot in between leaves no
// gap, while cells keeps the order of the slots. The position set has five required ones, which
// fill columns 0 to 5 and end at row 5; its two optional ones then get the group at row 5, their
// captions at row 6, and rowsEnd becomes 8.
ProgramLayout ProgramLayoutOf(const CProgramSet& set) {
    ProgramLayout layout;
    std::size_t everyMachine = 0;
    std::size_t before = 0;
    for (const ProgramSlot& slot : set.slots) {
        if (slot.required) {
            const ProgramCell cell = ProgramCellOf(everyMachine++);
            layout.columns = std::max(layout.columns, cell.column + 2);
            layout.cells.push_back(cell);
        } else {
            // Row 0 is a placeholder: the group's row is known only once all required programs are
            // counted, and the loop below then fills it in.
            layout.cells.push_back({0, 2 * static_cast<int>(before++)});
        }
    }
    layout.rowsEnd = ProgramRowsEnd(everyMachine);
    if (before == 0) return layout;
    layout.groupRow = layout.rowsEnd;
    layout.groupColumns = 2 * static_cast<int>(before);
    layout.columns = std::max(layout.columns, layout.groupColumns);
    for (std::size_t i = 0; i < set.slots.size(); ++i) {
        if (!set.slots[i].required) layout.cells[i].row = layout.groupRow + 1;
    }
    // Three rows for the group: its title, the captions and the texts.
    layout.rowsEnd = layout.groupRow + 3;
    return layout;
}

// Built at the first call and kept until the program ends, so the reference returned stays valid.
const CProgramSet& PositionProgramSet() {
    // Every machine has the after-interpolation programs and the positioning
    // ones; G0b and G1b only machines with before-interpolation acceleration.
    static const CProgramSet set = [] {
        CProgramSet made;
        made.kindFolder = "Position";
        made.slots = {{"G0Pos.eia", 1071, 1064, 1038, 1009, true, u8"早送り"},
                      {"G1Pos.eia", 1072, 1065, 1036, 1010, true, u8"切削送り"},
                      {"G0a.eia", 1077, 1066, 1041, 1011, true, u8"早送り"},
                      {"G1aa.eia", 1076, 1067, 1034, 1012, true, u8"切削送り　ﾄﾞｳｪﾙ有"},
                      {"G1ab.eia", 1075, 1068, 1039, 1013, true, u8"切削送り　ﾄﾞｳｪﾙ無"},
                      {"G0b.eia", 1073, 1069, 1043, 1014, false, u8"早送り"},
                      {"G1b.eia", 1074, 1070, 1044, 1015, false, u8"切削送り"}};
        // Slot indices in the order ShowPrograms reads them. The order matters when a required
        // program is missing, as the reading stops there: without G1Pos.eia (slot 1) no program is
        // shown. A slot left out here would stay blank with a length of 0.
        made.readOrder = {1, 3, 4, 6, 0, 2, 5};
        made.inUse = position_programs_in_use;
        return made;
    }();
    return set;
}

// Matches the folder without regard to case but returns it as spelled on disk, so that the path
// also holds on a file system that tells case apart. Without a match the path is built from kind;
// no folder is made here. Both results end in "/", ready for a file name.
CString FindKindFolder(const CString& targetFolder, const CString& kind) {
    std::error_code error;
    for (const auto& entry :
         platform::fs::list_directory(platform::fs::from_system_path(targetFolder.view()), error)) {
        if (entry.type != platform::fs::EntryType::directory) continue;
        const CString name(platform::fs::to_system_path(entry.name).c_str());
        if (name.CompareNoCase(kind) == 0) return targetFolder + name + "/";
    }
    return targetFolder + kind + "/";
}

CDispProgramPage::CDispProgramPage(CProgramSheetHooks& hooks, const CProgramSet& programs)
    : CWizardBasePage(IDD_DISP_PROGRAM, 0, IDS_PROGRAM_TITLE, 0), m_Hooks(hooks), m_Set(programs) {
    const ProgramLayout layout = ProgramLayoutOf(m_Set);
    // The button goes to the last column, but not before column 2, because the caption spans
    // columns 0 and 1. For the position programs it is column 5.
    AddControls({{IDC_DISP_CAPTION, Kind::Label, "", 0, 0, 2},
                 {IDC_DISP_EDIT_BUTTON, Kind::Button, u8"編集/ﾃｽﾄ", 0, std::max(layout.columns - 1, 2)}});
    if (layout.groupRow >= 0)
        AddControl({IDC_BEFORE_GROUP, Kind::Group, kBeforeGroupTitle, layout.groupRow, 0, layout.groupColumns});
    for (std::size_t i = 0; i < m_Set.slots.size(); ++i) {
        const ProgramSlot& slot = m_Set.slots[i];
        const ProgramCell cell = layout.cells[i];
        // The texts are read-only here; changes are made in CEditProgramDlg and read back from
        // disk.
        AddControls({{slot.label, Kind::Label, slot.caption, cell.row, cell.column, 2},
                     {slot.pageEdit, Kind::Edit, "", cell.row + 1, cell.column, 2,
                      platform::uikit::kStyleMultiLine | platform::uikit::kStyleReadOnly}});
    }
}

CDispProgramPage::~CDispProgramPage() = default;

// The test run is stopped only once the base class lets the page go; when it refuses, the page
// stays and so does the watch.
BOOL CDispProgramPage::OnKillActive() {
    if (!CWizardBasePage::OnKillActive()) return FALSE;
    m_TestRun.Stop();
    return TRUE;
}

BOOL CDispProgramPage::OnSetActive() {
    const BOOL result = CWizardBasePage::OnSetActive();
    CProgramSheetHooks* hooks = Hooks();
    if (hooks == nullptr) return result;
    const CAdjustInfo& target = hooks->GetTargetTable().GetAt(m_nTargetIndex);
    CString caption;
    caption.Format(LoadText(IDS_PROGRAM_CAPTION).GetString(), target.m_strName.GetString());
    SetDlgItemText(IDC_DISP_CAPTION, caption);
    EnableControl(IDC_BEFORE_GROUP, hooks->GetMachineType() != 0 ? TRUE : FALSE);
    const CString folder = FindKindFolder(
        GetUserDataFolder() + "Program/" + project_of(GetParentSheet()) + "/" + target.m_strName + "/", m_Set.kindFolder);
    // Must be set before ShowPrograms, which takes the paths and the use of each slot from it.
    m_Programs = programs_of(m_Set, target, hooks->IsDwellSelected(target), folder);
    // 0 means the set asks for no buttons of its own, and those already set remain.
    if (m_Set.wizardButtons != 0) {
        if (CPropertySheetLogic* sheet = GetParentSheet()) sheet->SetWizardButtons(m_Set.wizardButtons);
    }
    // A required program missing on disk makes the page report that it was not activated.
    if (!ShowPrograms()) return FALSE;
    return result;
}

// Works in two passes: first all fields and sampling times are cleared, then the files are read. A
// reading that stops early therefore leaves blanks and not the programs of the target before.
// False means that a required program is missing.
bool CDispProgramPage::ShowPrograms() {
    CProgramSheetHooks* hooks = Hooks();
    for (std::size_t i = 0; i < m_Set.slots.size(); ++i) {
        SetDlgItemText(m_Set.slots[i].pageEdit, "");
        Controls().SetTextColour(m_Set.slots[i].pageEdit, m_Programs.inUse[i] ? kInUse : kNotInUse);
        // A length is the one read now: not the last target's, which the
        // tuning would otherwise sample for.
        if (hooks != nullptr) hooks->SetProgramSamplingTime(static_cast<int>(i), 0.0);
    }
    for (const int i : m_Set.readOrder) {
        const ProgramSlot& slot = m_Set.slots[static_cast<std::size_t>(i)];
        EnableControl(slot.label, m_Programs.inUse[static_cast<std::size_t>(i)] ? TRUE : FALSE);
        CString text;
        ProgramFileState state = ProgramFileState::Missing;
        // A missing required program ends the reading even when the target does not run it. A
        // missing optional one just leaves its field blank.
        if (ReadProgramText(m_Programs.paths[static_cast<std::size_t>(i)], text, &state) == 0) {
            // A refused program is there to be mended in the editor: the page stays.
            if (slot.required && state == ProgramFileState::Missing) return false;
            continue;
        }
        // A program without its "(smptime=" line is not shown, and gives no length.
        const double seconds = CGetSmpTime().GetSmpTime(text);
        if (seconds == -1) continue;
        SetDlgItemText(slot.pageEdit, text);
        if (hooks != nullptr) hooks->SetProgramSamplingTime(i, seconds);
    }
    return true;
}

// -1 keeps the wizard on this page. Only programs the target runs are checked, so a cut file among
// the others does not hold the user up.
LRESULT CDispProgramPage::OnWizardNext() {
    for (std::size_t i = 0; i < m_Programs.paths.size(); ++i) {
        if (m_Programs.inUse[i] && IsCutProgramFile(m_Programs.paths[i])) return -1;
    }
    return CWizardBasePage::OnWizardNext();
}

BOOL CDispProgramPage::OnQueryCancel() {
    return AfxMessageBox(LoadText(IDS_END_TUNING), MB_ICONQUESTION | MB_OKCANCEL) != IDCANCEL ? TRUE : FALSE;
}

void CDispProgramPage::OnClicked(UINT id) {
    if (id != IDC_DISP_EDIT_BUTTON) return CWizardBasePage::OnClicked(id);
    CProgramSheetHooks* hooks = Hooks();
    // The editor shares the page's test run watch, so OnKillActive also stops a run started from
    // the editor. Without hooks the machine type is 0, and the editor then saves no
    // before-interpolation program.
    CEditProgramDlg dialog(m_Programs, SerialAxis(), hooks != nullptr ? hooks->GetMachineType() : 0, m_TestRun, this,
                           m_Set);
    // What is on disk is what the tuning samples for: read again once
    // anything was saved, also when the editor closed without a full save.
    if (dialog.DoModal() == 1 || dialog.SavedAny()) ShowPrograms();
}

CEditProgramDlg::CEditProgramDlg(const PositionPrograms& programs, int serialAxis, int machineType,
                                 CTestRunWatch& testRun, CDialogLogic* pParentWnd, const CProgramSet& set)
    : CDialogLogic(IDD_EDIT_PROGRAM, pParentWnd),
      m_Set(set),
      m_Programs(programs),
      m_nSerialAxis(serialAxis),
      m_TestRun(testRun),
      m_nMachineType(machineType),
      m_strLoaded(set.slots.size()),
      m_anModified(set.slots.size(), 0),
      m_abRefused(set.slots.size(), false) {
    // The dialog works on its own copy, brought to one entry per slot. A path added here is empty,
    // which OnOK checks before it saves.
    m_Programs.paths.resize(set.slots.size());
    m_Programs.inUse.resize(set.slots.size(), false);
    const ProgramLayout layout = ProgramLayoutOf(m_Set);
    for (std::size_t i = 0; i < m_Set.slots.size(); ++i) {
        const ProgramSlot& slot = m_Set.slots[i];
        const ProgramCell cell = layout.cells[i];
        AddControls(
            {{slot.label, Kind::Label, slot.caption, cell.row, cell.column},
             {slot.testButton, Kind::Button, u8"ﾃｽﾄ", cell.row, cell.column + 1},
             {slot.editorEdit, Kind::Edit, "", cell.row + 1, cell.column, 2, platform::uikit::kStyleMultiLine}});
    }
    if (layout.groupRow >= 0)
        AddControl({IDC_BEFORE_GROUP, Kind::Group, kBeforeGroupTitle, layout.groupRow, 0, layout.groupColumns});
    // The note and the exit button on the last row, below the group's rows.
    const int closing = std::max(layout.columns - 1, 2);
    AddControls({{IDC_EDIT_NOTE, Kind::Label, u8"※ﾌﾟﾛｸﾞﾗﾑを変更する場合はｻﾝﾌﾟﾘﾝｸﾞ時間(smptime=)も変更して下さい｡",
                  layout.rowsEnd, 0, closing},
                 {IDOK, Kind::Button, u8"終了", layout.rowsEnd, closing}});
}

BOOL CEditProgramDlg::OnInitDialog() {
    CDialogLogic::OnInitDialog();
    SetWindowText(u8"ﾌﾟﾛｸﾞﾗﾑ編集/ﾃｽﾄ");
    for (std::size_t i = 0; i < m_Set.slots.size(); ++i) {
        const ProgramSlot& slot = m_Set.slots[i];
        m_strLoaded[i].Empty();
        m_anModified[i] = 0;
        // Every program is shown as it is on disk, also one the target does
        // not run (an editable field left empty would have a save replace a
        // program its user never saw) and one its readers refuse, to mend it.
        m_abRefused[i] = ReadProgramLines(m_Programs.paths[i], m_strLoaded[i]) == ProgramFileState::Refused;
        SetDlgItemText(slot.editorEdit, m_strLoaded[i]);
        Controls().SetBackColour(slot.editorEdit, kWhite);
        // Programs not in use are locked only where the set asks for it; elsewhere they can be
        // edited too.
        Controls().SetReadOnly(slot.editorEdit, m_Set.unusedReadOnly && !m_Programs.inUse[i]);
        Controls().SetTextColour(slot.label, m_Programs.inUse[i] ? kInUse : kNotInUse);
    }
    EnableControl(IDC_BEFORE_GROUP, m_nMachineType != 0 ? TRUE : FALSE);
    return TRUE;
}

void CEditProgramDlg::OnChange(UINT id) {
    for (std::size_t i = 0; i < m_Set.slots.size(); ++i) {
        if (m_Set.slots[i].editorEdit != id) continue;
        // Compared with the text loaded or last saved, so typing a character and deleting it again
        // clears the mark.
        m_anModified[i] = GetProgramText(static_cast<int>(i)) == m_strLoaded[i] ? 0 : 1;
        Controls().SetBackColour(id, m_anModified[i] != 0 ? kModified : kWhite);
        return;
    }
}

void CEditProgramDlg::OnClicked(UINT id) {
    for (std::size_t i = 0; i < m_Set.slots.size(); ++i) {
        if (m_Set.slots[i].testButton != id) continue;
        if (AfxMessageBox(LoadText(IDS_TRANSFER_PROGRAM), MB_ICONQUESTION | MB_YESNO) != IDYES) return;
        // The text in the field is sent, not the file, so a change can be tried on the NC before
        // it is saved.
        CString text = GetProgramText(static_cast<int>(i));
        text.TrimRight();
        if (text.IsEmpty()) {
            AfxMessageBox(LoadText(IDS_NO_TUNING_PROGRAM), MB_ICONERROR);
            return;
        }
        TestRunProgramOnNc(text, m_nSerialAxis, m_TestRun);
        return;
    }
    CDialogLogic::OnClicked(id);
}

void CEditProgramDlg::OnOK() {
    if (IsAnyProgramModified() == 0) {
        EndDialog(IDOK);
        return;
    }
    const int answer = AfxMessageBox(LoadText(IDS_SAVE_CHANGES), MB_ICONQUESTION | MB_YESNOCANCEL);
    if (answer == IDCANCEL) return;
    if (answer == IDNO) {
        // The changes are dropped in both cases; only the result differs. IDOK has the page read
        // the programs again, while after IDNO it does so only if an earlier attempt saved
        // something.
        EndDialog(m_Set.saveEveryProgram ? IDOK : IDNO);
        return;
    }
    CWaitCursor wait;
    for (std::size_t i = 0; i < m_Set.slots.size(); ++i) {
        // Saved again unchanged, a program its readers refuse would stop the
        // save of every program after it, also where it cannot be edited.
        if (m_anModified[i] == 0 && (!m_Set.saveEveryProgram || m_abRefused[i])) continue;
        // A machine without before-interpolation acceleration has none of its programs.
        if (m_nMachineType == 0 && !m_Set.slots[i].required) continue;
        // A slot without a path is told and passed over, and the programs after it are still
        // saved. An emptied text or a failed save, by contrast, ends the whole attempt.
        if (m_Programs.paths[i].IsEmpty()) {
            AfxMessageBox(LoadText(IDS_NO_TUNING_PROGRAM), MB_ICONERROR);
            continue;
        }
        CString text = GetProgramText(static_cast<int>(i));
        text.TrimRight();
        // An emptied program is not saved over the one on disk, nor one its
        // readers would refuse; the programs saved before it stay saved and
        // the editor stays open.
        if (text.IsEmpty()) {
            AfxMessageBox(LoadText(IDS_NO_TUNING_PROGRAM), MB_ICONERROR);
            return;
        }
        if (SaveProgramText(text, m_Programs.paths[i]) == 0) return;
        // Set with the first program saved, so that the page reads the files again even if a later
        // one fails and the editor is then closed without saving.
        m_bSavedAny = true;
        // The field's text is kept untrimmed, unlike what was saved. With the trimmed text as the
        // base, a program ending in blank lines would count as modified at the next change that
        // left it as it was.
        m_strLoaded[i] = GetProgramText(static_cast<int>(i));
        m_anModified[i] = 0;
        Controls().SetBackColour(m_Set.slots[i].editorEdit, kWhite);
    }
    // 1 is the value of IDOK, the result the page checks for.
    EndDialog(1);
}

// An index outside the slots gives an empty text, which the callers' checks treat like an emptied
// program.
CString CEditProgramDlg::GetProgramText(int index) const {
    if (index < 0 || index >= static_cast<int>(m_Set.slots.size())) return CString();
    return Controls().GetText(m_Set.slots[static_cast<std::size_t>(index)].editorEdit);
}

int CEditProgramDlg::IsAnyProgramModified() const {
    for (const int modified : m_anModified) {
        if (modified != 0) return 1;
    }
    return 0;
}

}  // namespace framework
