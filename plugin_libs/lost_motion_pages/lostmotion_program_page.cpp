// plugin_libs/lost_motion_pages/lostmotion_program_page.cpp
#include "plugin_libs/lost_motion_pages/lostmotion_program_page.h"

#include "platform/message_box.h"
#include "platform/uikit/property_sheet.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_framework/program_files.h"
#include "plugin_framework/strings.h"
#include "plugin_framework/user_folder.h"

namespace backlash {

namespace {

using platform::uikit::Kind;

// Shows the NC programs of one target and lets the user edit and test them. OnSetActive builds one
// path for each program slot, clears the sheet's sampling times and has LoadTexts fill the edits
// and the times. The editor works on its own copy of the paths and saves to the files, so the page
// reads them again when the dialog ends. Slots, paths, enabled flags, loaded texts and change
// flags share one index. The test-run watch belongs to the page, and the editor only refers to it.
constexpr COLORREF kEnabledText = RGB(0, 0, 0);
constexpr COLORREF kDisabledText = RGB(165, 165, 165);
constexpr COLORREF kChangedBack = RGB(255, 239, 133);
constexpr COLORREF kWhite = RGB(255, 255, 255);
// GetSmpTime's result is compared with this value to find a text without a sampling time; -1 is
// exact in a double, so the plain comparison works.
constexpr double kNoTime = -1;

COLORREF text_colour(int enabled) { return enabled != 0 ? kEnabledText : kDisabledText; }

}  // namespace

CLostMotionProgramPage::CLostMotionProgramPage(CLostMotionProgramHooks& hooks, const LostMotionVariant& variant)
    : CWizardBasePage(framework::IDD_DISP_PROGRAM, 0, framework::IDS_PROGRAM_TITLE, 0),
      m_Hooks(hooks),
      m_Variant(variant) {
    // The programs in columns, each under its caption, as on the framework's
    // program page; the edit button on the caption's row, at the right.
    AddControls({{framework::IDC_DISP_CAPTION, Kind::Label, "", 0, 0, 2},
                 {variant.editButton, Kind::Button, u8"編集", 0, 3}});
    const auto& slots = variant.programs.slots;
    // The captions are read with the slot's index, so the variant needs at least one caption for
    // each slot.
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const framework::ProgramCell cell = framework::ProgramCellOf(i);
        AddControls({{slots[i].label, Kind::Label, framework::LoadText(variant.captions[i]), cell.row, cell.column, 2},
                     {slots[i].pageEdit, Kind::Edit, "", cell.row + 1, cell.column, 2,
                      platform::uikit::kStyleMultiLine | platform::uikit::kStyleReadOnly}});
    }
}

CString CLostMotionProgramPage::TargetFolder() const {
    // m_nTargetIndex starts at -1, so it must be set to a row of the target table before this page
    // is shown.
    return m_Hooks.GetTargetTable().GetAt(m_nTargetIndex).m_strName;
}

CString CLostMotionProgramPage::TitleText() const {
    CString title;
    // The loaded text serves as the format string and must take exactly one string argument, the
    // folder name.
    title.Format(framework::LoadText(framework::IDS_PROGRAM_CAPTION).GetString(), TargetFolder().GetString());
    return title;
}

BOOL CLostMotionProgramPage::OnKillActive() {
    // When the base class refuses to leave, the page stays shown and the test run is still
    // followed.
    if (!framework::CWizardBasePage::OnKillActive()) return FALSE;
    m_TestRun.Stop();
    return TRUE;
}

BOOL CLostMotionProgramPage::OnSetActive() {
    const BOOL result = CWizardBasePage::OnSetActive();
    // Only Next is offered, so the user cannot step back from this page.
    if (CPropertySheetLogic* sheet = GetParentSheet()) sheet->SetWizardButtons(PSWIZB_NEXT);
    m_strTitle = TitleText();
    SetDlgItemText(framework::IDC_DISP_CAPTION, m_strTitle);
    // The search starts in Program/<project>/<target>/ below the user's data folder. Each slot's
    // file name is appended directly to the result.
    const CString folder = framework::FindKindFolder(
        framework::GetUserDataFolder() + "Program/" + m_Hooks.GetProjectName() + "/" + TargetFolder() + "/",
        m_Variant.programs.kindFolder);
    // Emptied first, because the loop appends: a second activation would otherwise keep the
    // previous target's paths at the front.
    m_Programs = {};
    for (const framework::ProgramSlot& slot : m_Variant.programs.slots) {
        m_Programs.paths.push_back(folder + slot.file);
        m_Programs.enabled.push_back(1);
    }
    // The times of the previous target must not stand in for a missing one.
    for (std::size_t i = 0; i < m_Programs.paths.size(); ++i)
        m_Hooks.SetProgramSamplingTime(static_cast<int>(i), 0.0);
    // Must follow the clearing of the times, or the values it stores would be set back to 0.
    LoadTexts();
    return result;
}

void CLostMotionProgramPage::LoadTexts() {
    const auto& slots = m_Variant.programs.slots;
    // All edits are emptied before the loop, since it can return early and would leave old text in
    // the later ones.
    for (const framework::ProgramSlot& slot : slots) SetDlgItemText(slot.pageEdit, "");
    for (std::size_t i = 0; i < slots.size(); ++i) {
        EnableControl(slots[i].label, m_Programs.enabled[i] != 0 ? TRUE : FALSE);
        Controls().SetTextColour(slots[i].label, text_colour(m_Programs.enabled[i]));
        CString text;
        // An unreadable file ends the whole loop, so the later edits stay empty. A missing
        // sampling time below skips just its own slot.
        if (framework::ReadProgramText(m_Programs.paths[i], text) == 0) return;
        const double seconds = framework::CGetSmpTime().GetSmpTime(text);
        if (seconds == kNoTime) continue;
        m_Hooks.SetProgramSamplingTime(static_cast<int>(i), seconds);
        SetDlgItemText(slots[i].pageEdit, text);
    }
}

LRESULT CLostMotionProgramPage::OnWizardNext() {
    for (std::size_t i = 0; i < m_Programs.paths.size(); ++i) {
        // Returning -1 keeps the wizard on this page. Disabled programs do not hold it back.
        if (m_Programs.enabled[i] != 0 && framework::IsCutProgramFile(m_Programs.paths[i])) return -1;
    }
    return CWizardBasePage::OnWizardNext();
}

BOOL CLostMotionProgramPage::OnQueryCancel() {
    return AfxMessageBox(framework::LoadText(framework::IDS_END_TUNING), MB_ICONQUESTION | MB_OKCANCEL) != IDCANCEL
               ? TRUE
               : FALSE;
}

void CLostMotionProgramPage::OnClicked(UINT id) {
    if (id != m_Variant.editButton) return CWizardBasePage::OnClicked(id);
    // The editor copies m_Programs but keeps a reference to m_TestRun, which therefore has to
    // outlive the dialog.
    CLostMotionEditProgramDlg editor(m_Variant, m_Programs, m_strTitle, TestAxis(), m_Hooks, m_TestRun, this);
    // The editor's Close ends with IDOK even when changes were dropped, so the texts are then
    // reloaded from the files in that case too.
    if (editor.DoModal() == IDOK) LoadTexts();
}

// --- the editor ---------------------------------------------------------------------

CLostMotionEditProgramDlg::CLostMotionEditProgramDlg(const LostMotionVariant& variant,
                                                     const LostMotionPrograms& programs, const CString& title,
                                                     int testAxis, framework::CProgramSheetHooks& hooks,
                                                     framework::CTestRunWatch& testRun, CDialogLogic* pParentWnd)
    : CDialogLogic(variant.editorDialog, pParentWnd),
      m_Variant(variant),
      m_Programs(programs),
      m_strTitle(title),
      m_nTestAxis(testAxis),
      m_TestRun(testRun),
      m_Hooks(hooks),
      m_strLoaded(variant.programs.slots.size()),
      m_anChanged(variant.programs.slots.size(), 0) {
    const auto& slots = variant.programs.slots;
    // Brings both lists to the number of slots, so that the loops can index them by slot. Before
    // the page's first activation its lists are empty; the entries added here have enabled 0,
    // which makes their edits read-only.
    m_Programs.paths.resize(slots.size());
    m_Programs.enabled.resize(slots.size(), 0);
    // Laid out as the page is: each program under its caption and test button.
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const framework::ProgramCell cell = framework::ProgramCellOf(i);
        AddControls({{slots[i].label, Kind::Label, framework::LoadText(variant.captions[i]), cell.row, cell.column},
                     {slots[i].testButton, Kind::Button, u8"ﾃｽﾄ", cell.row, cell.column + 1},
                     {slots[i].editorEdit, Kind::Edit, "", cell.row + 1, cell.column, 2,
                      platform::uikit::kStyleMultiLine}});
    }
    const int last = framework::ProgramRowsEnd(slots.size());
    AddControls({{IDOK, Kind::Button, "OK", last, 2, 1, platform::uikit::kStyleDefault},
                 {IDCANCEL, Kind::Button, u8"ｷｬﾝｾﾙ", last, 3}});
}

BOOL CLostMotionEditProgramDlg::OnInitDialog() {
    CDialogLogic::OnInitDialog();
    SetWindowText(m_strTitle);
    const auto& slots = m_Variant.programs.slots;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const BOOL enabled = m_Programs.enabled[i] != 0 ? TRUE : FALSE;
        // A disabled program can be read but not edited or tested.
        Controls().SetReadOnly(slots[i].editorEdit, enabled == FALSE);
        EnableControl(slots[i].label, enabled);
        EnableControl(slots[i].testButton, enabled);
        Controls().SetTextColour(slots[i].editorEdit, text_colour(m_Programs.enabled[i]));
        Controls().SetBackColour(slots[i].editorEdit, kWhite);
        m_strLoaded[i].Empty();
        m_anChanged[i] = 0;
        // Shown whatever its first line and however it ends, so that a
        // program without its sampling time, or one its readers refuse, can
        // be mended here.
        if (framework::ReadProgramLines(m_Programs.paths[i], m_strLoaded[i]) == framework::ProgramFileState::Read) {
            const double seconds = framework::CGetSmpTime().GetSmpTime(m_strLoaded[i]);
            // Without a sampling time the sheet keeps the value it had, so -1 is not stored there.
            if (seconds != kNoTime) m_Hooks.SetProgramSamplingTime(static_cast<int>(i), seconds);
        }
        // The text shown is the one kept in m_strLoaded, against which OnChange decides whether
        // the program was changed.
        SetDlgItemText(slots[i].editorEdit, m_strLoaded[i]);
    }
    EnableControl(IDOK, TRUE);
    return TRUE;
}

CString CLostMotionEditProgramDlg::GetProgramText(std::size_t index) const {
    const auto& slots = m_Variant.programs.slots;
    // An index past the last slot gives an empty string.
    return index < slots.size() ? Controls().GetText(slots[index].editorEdit) : CString();
}

bool CLostMotionEditProgramDlg::IsAnyProgramChanged() const {
    for (const int changed : m_anChanged) {
        if (changed != 0) return true;
    }
    return false;
}

void CLostMotionEditProgramDlg::OnChange(UINT id) {
    const auto& slots = m_Variant.programs.slots;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].editorEdit != id) continue;
        // Compares with the loaded text instead of just noting an edit: typing a character sets
        // the flag, and deleting it again clears both the flag and the background colour.
        m_anChanged[i] = GetProgramText(i) == m_strLoaded[i] ? 0 : 1;
        Controls().SetBackColour(id, m_anChanged[i] != 0 ? kChangedBack : kWhite);
        return;
    }
}

void CLostMotionEditProgramDlg::OnClicked(UINT id) {
    const auto& slots = m_Variant.programs.slots;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // An id that matches no test button falls through to the base class after the loop.
        if (slots[i].testButton != id) continue;
        if (AfxMessageBox(framework::LoadText(framework::IDS_TRANSFER_PROGRAM), MB_ICONQUESTION | MB_YESNO) == IDNO)
            return;
        // The text comes from the edit and not from the file, so unsaved changes are tested too.
        // Trailing white space is cut, and a program of nothing but blanks counts as empty.
        CString text = GetProgramText(i);
        text.TrimRight();
        if (text.IsEmpty()) {
            AfxMessageBox(framework::LoadText(framework::IDS_NO_TUNING_PROGRAM), MB_ICONERROR);
            return;
        }
        framework::TestRunProgramOnNc(text, m_nTestAxis, m_TestRun);
        return;
    }
    CDialogLogic::OnClicked(id);
}

void CLostMotionEditProgramDlg::OnOK() { Close(); }
void CLostMotionEditProgramDlg::OnCancel() { Close(); }

// Without changes the dialog ends at once. Otherwise Cancel returns to the editor, Yes saves
// first, and No goes straight to EndDialog, which drops the changes.
void CLostMotionEditProgramDlg::Close() {
    if (!IsAnyProgramChanged()) {
        EndDialog(IDOK);
        return;
    }
    const int answer =
        AfxMessageBox(framework::LoadText(framework::IDS_SAVE_CHANGES), MB_ICONQUESTION | MB_YESNOCANCEL);
    if (answer == IDCANCEL) return;
    if (answer == IDYES) {
        // Nothing is saved while any program would be saved empty.
        for (std::size_t i = 0; i < m_anChanged.size(); ++i) {
            // Unchanged programs are checked as well: if the first was edited and the second is
            // blank, the box appears and neither file is written.
            CString text = GetProgramText(i);
            text.TrimRight();
            if (text.IsEmpty()) {
                AfxMessageBox(framework::LoadText(framework::IDS_NO_TUNING_PROGRAM), MB_ICONERROR);
                return;
            }
        }
        // A program that could not be saved (its box shown) keeps the dialog open.
        for (std::size_t i = 0; i < m_anChanged.size(); ++i) {
            // Only changed programs are written, so the files of the others stay untouched.
            if (m_anChanged[i] == 0) continue;
            if (framework::SaveProgramText(GetProgramText(i), m_Programs.paths[i]) == 0) return;
            // The loaded text and the flag are updated after each save. If the second of three
            // changed programs fails, the first is already marked as saved and the next attempt
            // starts with the second.
            m_strLoaded[i] = GetProgramText(i);
            m_anChanged[i] = 0;
        }
    }
    EndDialog(IDOK);
}

}  // namespace backlash
