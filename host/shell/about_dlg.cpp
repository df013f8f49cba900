// host/shell/about_dlg.cpp
#include "host/shell/about_dlg.h"

#include "axiotune_build_info.h"
#include "platform/uikit/control_state.h"

// AXIOTUNE_VERSION_TEXT: the project's version, given by the build;
// AXIOTUNE_BUILD_TEXT: its commit and build type, from the generated header.

namespace shell {

// Holds the version record built into the program and shows it in a modal dialog. CAboutDlg takes
// a record, by default the built-in one, and OnInitDialog copies it into m_Values before joining
// some of the values into the one text label.
VersionInfo program_version_info() {
    return {
        {"CompanyName", "KORVANE"},
        {"LegalCopyright", "Copyright (C) KORVANE"},
        {"Comments", AXIOTUNE_BUILD_TEXT},
        {"FileDescription", "Axiotune"},
        {"FileVersion", AXIOTUNE_VERSION_TEXT},
        {"InternalName", "axiotune"},
        {"OriginalFileName", "axiotune"},
        {"ProductName", "Axiotune"},
        {"ProductVersion", AXIOTUNE_VERSION_TEXT},
    };
}

void show_version_dialog() {
    CAboutDlg dialog;
    dialog.DoModal();
}

}  // namespace shell

CAboutDlg::CAboutDlg(shell::VersionInfo info, CDialogLogic* parent)
    : CDialogLogic(kTemplate, parent), m_Info(std::move(info)) {
    SetWindowText("Axiotune");
    AddControls({
        {kText, platform::uikit::Kind::Label, "", 0, 0, 2},
        {IDOK, platform::uikit::Kind::Button, "OK", 1, 1, 1, platform::uikit::kStyleDefault},
    });
}

BOOL CAboutDlg::OnInitDialog() {
    CDialogLogic::OnInitDialog();
    m_Values.clear();
    // Each listed name gets an entry, so the text below can index m_Values freely. The built-in
    // record has no LegalTrademarks, for example, so that value becomes "-".
    for (const char* name : kValueNames) {
        const auto found = m_Info.find(name);
        m_Values[name] = found != m_Info.end() ? found->second : "-";
    }
    const std::string text = m_Values["OriginalFileName"] + "\r\n" + m_Values["FileVersion"] + "\r\n\r\n" +
                             m_Values["LegalCopyright"] + "\r\n" + m_Values["CompanyName"] + "\r\n" +
                             m_Values["Comments"];
    SetDlgItemText(kText, text.c_str());
    return TRUE;
}
