// plugin_framework/disp_program_page.cpp
#include "plugin_framework/disp_program_page.h"

#include "platform/message_box.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_framework/program_files.h"
#include "plugin_framework/strings.h"
#include "plugin_framework/user_folder.h"

namespace framework {

namespace {

using platform::uikit::Kind;

// Shows the programs of one target on a wizard page and lets the user edit and try them in a
// dialog. OnSetActive works out paths and in-use flags, then ShowPrograms reads the files into the
// page and passes their sampling times to the sheet. The dialog works on its own copy of the paths
// and flags, so the files are what the two share: OnOK saves changed texts there, and the page
// reads them again when the dialog ends with 1. One program index, 0 to 6, runs through the tables
// and arrays.
constexpr UINT IDS_DISP_TITLE = 5504;
constexpr UINT IDS_PROGRAM_CAPTION = 109;
constexpr UINT IDS_NO_PROGRAM = 816;
constexpr UINT IDS_TRANSFER = 3000;
constexpr UINT IDS_END_TUNING = 3002;
constexpr UINT IDS_SAVE_CHANGES = 3007;
constexpr COLORREF kInUse = 0x000000;
constexpr COLORREF kNotInUse = 0xA5A5A5;
// COLORREF keeps red in the low byte, so 0x85EFFF is red FF, green EF, blue 85: a light yellow.
constexpr COLORREF kModified = 0x85EFFF;
constexpr COLORREF kWhite = 0xFFFFFF;

constexpr const char* kFiles[kPositionPrograms] = {"G0Pos.eia", "G1Pos.eia", "G0a.eia", "G1aa.eia",
                                                   "G1ab.eia",  "G0b.eia",   "G1b.eia"};
// Entry i of each id table belongs to kFiles[i], though the ids are not in step: program 2,
// G0a.eia, has page edit 1066, page label 1077, dialog edit 1041 and test button 1011.
constexpr UINT kPageEdits[kPositionPrograms] = {1064, 1065, 1066, 1067, 1068, 1069, 1070};
constexpr UINT kPageLabels[kPositionPrograms] = {1071, 1072, 1077, 1076, 1075, 1073, 1074};
constexpr UINT kDialogEdits[kPositionPrograms] = {1038, 1036, 1041, 1034, 1039, 1043, 1044};
constexpr UINT kTestButtons[kPositionPrograms] = {1009, 1010, 1011, 1012, 1013, 1014, 1015};
// The order the page reads them in, and which of them every machine has.
constexpr int kReadOrder[kPositionPrograms] = {1, 3, 4, 6, 0, 2, 5};
constexpr bool kRequired[kPositionPrograms] = {true, true, true, true, true, false, false};

// The project name is taken from the sheet's first page. Without a sheet, or with a first page of
// another class, it is empty and the folder path lacks its project part.
CString project_of(const CPropertySheetLogic* sheet) {
    const auto* first = sheet != nullptr ? dynamic_cast<const CWizardBasePage*>(sheet->GetPage(0)) : nullptr;
    return first != nullptr ? first->m_strProjectName : CString();
}

// Feed {1, 1, 0, 0} with dwell 0 marks G0Pos, G1Pos, G0a and G1ab. The folder must end in a slash,
// since the file names are appended as they are.
PositionPrograms programs_of(const CAdjustInfo& target, int dwell, const CString& folder) {
    PositionPrograms p;
    const int* feed = target.m_anFeedMode;  // after G0, after G1, before G0, before G1
    p.inUse[0] = feed[0] != 0 || feed[2] != 0;
    p.inUse[1] = feed[3] != 0 || feed[1] != 0;
    p.inUse[2] = feed[0] != 0;
    // Dwell picks one of the two G1 programs, so G1aa and G1ab are never in use together.
    p.inUse[3] = feed[1] != 0 && dwell != 0;
    p.inUse[4] = feed[1] != 0 && dwell == 0;
    p.inUse[5] = feed[2] != 0;
    p.inUse[6] = feed[3] != 0;
    for (int i = 0; i < kPositionPrograms; ++i) p.paths[i] = folder + kFiles[i];
    return p;
}

}  // namespace

CProgramSheetHooks::~CProgramSheetHooks() = default;

CDispProgramPage::CDispProgramPage(CProgramSheetHooks& hooks) : CWizardBasePage(IDD_DISP_PROGRAM, 0, IDS_DISP_TITLE, 0), m_Hooks(hooks) {
    AddControls({{IDC_DISP_CAPTION, Kind::Label}, {IDC_BEFORE_GROUP, Kind::Group}, {IDC_DISP_EDIT_BUTTON, Kind::Button}});
    for (int i = 0; i < kPositionPrograms; ++i) {
        AddControls({{kPageLabels[i], Kind::Label},
                     {kPageEdits[i], Kind::Edit, "", 0, 0, 1, platform::uikit::kStyleMultiLine | platform::uikit::kStyleReadOnly}});
    }
}

CDispProgramPage::~CDispProgramPage() = default;

// m_nTargetIndex must be set before the page is activated, since it selects the table entry. Paths
// and flags are worked out anew each time, so a changed target or feed choice is picked up.
BOOL CDispProgramPage::OnSetActive() {
    const BOOL result = CWizardBasePage::OnSetActive();
    CProgramSheetHooks* hooks = Hooks();
    if (hooks == nullptr) return result;
    const CAdjustInfo& target = hooks->GetTargetTable().GetAt(m_nTargetIndex);
    CString caption;
    caption.Format(LoadText(IDS_PROGRAM_CAPTION).GetString(), target.m_strName.GetString());
    SetDlgItemText(IDC_DISP_CAPTION, caption);
    EnableControl(IDC_BEFORE_GROUP, hooks->GetMachineType() != 0 ? TRUE : FALSE);
    const CString folder =
        GetUserDataFolder() + "Program/" + project_of(GetParentSheet()) + "/" + target.m_strName + "/Position/";
    m_Programs = programs_of(target, hooks->IsDwellSelected(target), folder);
    if (!ShowPrograms()) return FALSE;
    return result;
}

bool CDispProgramPage::ShowPrograms() {
    CProgramSheetHooks* hooks = Hooks();
    for (int i = 0; i < kPositionPrograms; ++i) {
        // Cleared first, because a missing optional file is skipped below and would otherwise
        // leave the previous target's text in its edit.
        SetDlgItemText(kPageEdits[i], "");
        Controls().SetTextColour(kPageEdits[i], m_Programs.inUse[i] ? kInUse : kNotInUse);
    }
    for (const int i : kReadOrder) {
        EnableControl(kPageLabels[i], m_Programs.inUse[i] ? TRUE : FALSE);
        CString text;
        if (ReadProgramText(m_Programs.paths[i], text) == 0) {
            // A required file must be readable even when its program is not in use. Programs later
            // in kReadOrder then stay blank: without G1aa.eia, only G1Pos has been shown.
            if (kRequired[i]) return false;
            continue;
        }
        SetDlgItemText(kPageEdits[i], text);
        const double seconds = CGetSmpTime().GetSmpTime(text);
        if (seconds != -1 && hooks != nullptr) hooks->SetProgramSamplingTime(i, seconds);
    }
    return true;
}

BOOL CDispProgramPage::OnQueryCancel() {
    return AfxMessageBox(LoadText(IDS_END_TUNING), MB_ICONQUESTION | MB_OKCANCEL) != IDCANCEL ? TRUE : FALSE;
}

void CDispProgramPage::OnClicked(UINT id) {
    if (id != IDC_DISP_EDIT_BUTTON) return CWizardBasePage::OnClicked(id);
    CProgramSheetHooks* hooks = Hooks();
    CEditProgramDlg dialog(m_Programs, SerialAxis(), hooks != nullptr ? hooks->GetMachineType() : 0, this);
    // 1 is IDOK, which covers both a save and an OK without changes. Reading the files again
    // brings texts and sampling times up to date.
    if (dialog.DoModal() == 1) ShowPrograms();
}

CEditProgramDlg::CEditProgramDlg(const PositionPrograms& programs, int serialAxis, int machineType,
                                 CDialogLogic* pParentWnd)
    : CDialogLogic(IDD_EDIT_PROGRAM, pParentWnd),
      m_Programs(programs),
      m_nSerialAxis(serialAxis),
      m_nMachineType(machineType) {
    AddControls({{IDC_BEFORE_GROUP, Kind::Group}, {IDOK, Kind::Button}});
    for (int i = 0; i < kPositionPrograms; ++i) {
        AddControls({{kDialogEdits[i], Kind::Edit, "", 0, 0, 1, platform::uikit::kStyleMultiLine},
                     {kTestButtons[i], Kind::Button}});
    }
}

BOOL CEditProgramDlg::OnInitDialog() {
    CDialogLogic::OnInitDialog();
    for (int i = 0; i < kPositionPrograms; ++i) {
        m_strLoaded[i].Empty();
        m_anModified[i] = 0;
        // A program not in use is not read, so its edit starts empty whatever its file holds.
        if (m_Programs.inUse[i]) ReadProgramText(m_Programs.paths[i], m_strLoaded[i]);
        SetDlgItemText(kDialogEdits[i], m_strLoaded[i]);
        Controls().SetBackColour(kDialogEdits[i], kWhite);
    }
    EnableControl(IDC_BEFORE_GROUP, m_nMachineType != 0 ? TRUE : FALSE);
    return TRUE;
}

void CEditProgramDlg::OnChange(UINT id) {
    for (int i = 0; i < kPositionPrograms; ++i) {
        if (kDialogEdits[i] != id) continue;
        // Compared with the text as loaded, so typing the old text back also takes the mark away.
        m_anModified[i] = GetProgramText(i) == m_strLoaded[i] ? 0 : 1;
        Controls().SetBackColour(id, m_anModified[i] != 0 ? kModified : kWhite);
        return;
    }
}

void CEditProgramDlg::OnClicked(UINT id) {
    for (int i = 0; i < kPositionPrograms; ++i) {
        if (kTestButtons[i] != id) continue;
        if (AfxMessageBox(LoadText(IDS_TRANSFER), MB_ICONQUESTION | MB_YESNO) != IDYES) return;
        // The text comes from the edit, so unsaved changes can be tried too. Trailing white space
        // is cut first, so an edit holding only line breaks counts as empty.
        CString text = GetProgramText(i);
        text.TrimRight();
        if (text.IsEmpty()) {
            AfxMessageBox(LoadText(IDS_NO_PROGRAM), MB_ICONERROR);
            return;
        }
        TestRunProgramOnNc(text, m_nSerialAxis);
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
        EndDialog(IDNO);
        return;
    }
    for (int i = 0; i < kPositionPrograms; ++i) {
        if (m_anModified[i] == 0) continue;
        // A program without a path does not stop the others from being saved.
        if (m_Programs.paths[i].IsEmpty()) {
            AfxMessageBox(LoadText(IDS_NO_PROGRAM), MB_ICONERROR);
            continue;
        }
        SaveProgramText(GetProgramText(i), m_Programs.paths[i]);
    }
    EndDialog(1);
}

CString CEditProgramDlg::GetProgramText(int index) const {
    if (index < 0 || index >= kPositionPrograms) return CString();
    return Controls().GetText(kDialogEdits[index]);
}

int CEditProgramDlg::IsAnyProgramModified() const {
    for (const int modified : m_anModified) {
        if (modified != 0) return 1;
    }
    return 0;
}

}  // namespace framework
