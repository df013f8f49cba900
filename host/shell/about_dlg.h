// host/shell/about_dlg.h
#pragma once
#include <map>
#include <string>

#include "host/model/export.h"
#include "host/shell/version_dialog.h"
#include "platform/uikit/dialog_logic.h"

namespace shell {

// The program's version record: value name (CompanyName, FileVersion, ...)
// to its text. A name that is absent could not be read.
using VersionInfo = std::map<std::string, std::string>;
// The record built into this program.
AXIOTUNE_API VersionInfo program_version_info();

}  // namespace shell

// Help > version: the program's name, version, copyright, maker and comments.
class AXIOTUNE_API CAboutDlg : public CDialogLogic {
public:
    static constexpr UINT kTemplate = 100;
    static constexpr UINT kText = 1100;
    // The twelve values read from the version record, in this order.
    static constexpr const char* kValueNames[12] = {
        "CompanyName",     "FileDescription", "FileVersion", "InternalName",    "LegalCopyright", "OriginalFileName",
        "ProductName",     "ProductVersion",  "Comments",    "LegalTrademarks", "PrivateBuild",   "SpecialBuild"};

    explicit CAboutDlg(shell::VersionInfo info = shell::program_version_info(), CDialogLogic* parent = nullptr);

    BOOL OnInitDialog() override;

    // Every value, "-" where the record has none.
    std::map<std::string, std::string> m_Values;

private:
    shell::VersionInfo m_Info;
};
