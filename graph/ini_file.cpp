// graph/ini_file.cpp
#include "graph/ini_file.h"

#include <filesystem>
#include <system_error>

#include "commfunc/file_ctrl.h"
#include "platform/number_text.h"
#include "platform/paths.h"
#include "platform/profile.h"

namespace {

// Keeps each settings file as a local copy and reads and writes numbers in it as decimal text.
// CopyFileLocal decides from the copy's presence and stamp whether to fetch the source file; the
// reads and writes use the local path alone, so it belongs before them. The derived classes choose
// the file name, the source folder and whether the stamp counts.
constexpr const char* kNotFoundKey = "NotFoundKey";
constexpr DWORD kValueBuffer = 260;
constexpr const char* kVersionSection = "FileVersion";
constexpr const char* kVersionKey = "VersionNo";
constexpr LONG kAcceptedVersion = 100;

}  // namespace

// Folder and name are joined with nothing between them, so the folder text must end with a
// separator.
CIniFileBase::CIniFileBase(const CString& fileName, const LONG& fromWindowsFolder,
                           int versionCheck)
    : m_strFileName(fileName),
      m_strLocalPath(CommFunc::CFileCtrl::GetLocalDirPath() + fileName),
      m_lFromWindowsFolder(fromWindowsFolder),
      m_iVersionCheck(versionCheck) {}

CIniFileBase::~CIniFileBase() = default;

int CIniFileBase::CopyFileLocal() {
    const CString sourceFolder =
        m_lFromWindowsFolder != 0
            ? CString(platform::fs::to_system_path(platform::fs::system_dir(), true))
            : CommFunc::CFileCtrl::GetModuleDirPath();
    const CString source = sourceFolder + m_strFileName;

    // With an error code, exists reports a failed lookup as false instead of throwing, so the file
    // is then copied as if missing.
    std::error_code error;
    const bool present =
        std::filesystem::exists(platform::fs::from_system_path(m_strLocalPath.view()), error);
    // The presence test comes first, so the stamp is read only from an existing copy. With version
    // check 0 the second test passes, and an existing copy is kept whatever it holds.
    if (!present || !_CheckFileVersion(m_iVersionCheck)) {
        if (!CommFunc::CFileCtrl::CopyFileA(source, m_strLocalPath, FALSE)) {
            return 0;
        }
    }
    // The stamp is written even when nothing was copied, so an unwritable copy makes this call
    // fail.
    if (m_iVersionCheck == 1) {
        return SetDataLong(kVersionSection, kVersionKey, kAcceptedVersion);
    }
    return 1;
}

int CIniFileBase::GetDataLong(const CString& section, const CString& key,
                              const LONG& defaultValue, LONG& value, const int& writeBack) {
    CString defaultText;
    defaultText.Format("%d", static_cast<int>(defaultValue));
    CString text;
    if (_GetData(section, key, defaultText, text, writeBack) == 1) {
        value = platform::numtext::atol(text.view());
        return 1;
    }
    // A failed read overwrites the caller's variable with 0, not with defaultValue.
    value = 0;
    return 0;
}

BOOL CIniFileBase::SetDataLong(const CString& section, const CString& key, const LONG& value) {
    CString text;
    text.Format("%d", static_cast<int>(value));
    return _WriteData(section, key, text);
}

int CIniFileBase::_GetData(const CString& section, const CString& key,
                           const CString& defaultValue, CString& value, const int& writeBack) {
    char buffer[kValueBuffer] = {};
    GetPrivateProfileString(section, key, kNotFoundKey, buffer, kValueBuffer, m_strLocalPath);
    // The sentinel passed as the default marks a missing key, so a key whose stored text is
    // exactly NotFoundKey also counts as missing.
    if (CString(buffer) != kNotFoundKey) {
        value = buffer;
        return 1;
    }
    if (writeBack != 1) {
        return 0;
    }
    const BOOL written = _WriteData(section, key, defaultValue);
    value = defaultValue;
    return written;
}

BOOL CIniFileBase::_WriteData(const CString& section, const CString& key, const CString& value) {
    return WritePrivateProfileString(section, key, value, m_strLocalPath);
}

BOOL CIniFileBase::_CheckFileVersion(const int& check) {
    if (check == 0) {
        return TRUE;
    }
    LONG version = 0;
    // writeBack 0 keeps the check from creating the stamp it looks for; a missing stamp fails like
    // a wrong one.
    return GetDataLong(kVersionSection, kVersionKey, 0, version, 0) == 1 &&
                   version == kAcceptedVersion
               ? TRUE
               : FALSE;
}

CKvtIniFile::CKvtIniFile() : CIniFileBase("KVT.ini", 0, 1) {}
CKvtIniFile::~CKvtIniFile() = default;

BOOL CKvtIniFile::GetOsCheckFlg() {
    LONG flag = 0;
    // With writeBack 0 the default of 1 is not used, so a missing key gives FALSE.
    return GetDataLong("CommonSetting", "OCE", 1, flag, 0) == 1 && flag == 1 ? TRUE : FALSE;
}

CKvtIfComIniFile::CKvtIfComIniFile() : CIniFileBase("kvtifcom.ini", 0, 1) {}
CKvtIfComIniFile::~CKvtIfComIniFile() = default;

CMesFuncIniFile::CMesFuncIniFile() : CIniFileBase("ProbeHub.ini", 0, 1) {}
CMesFuncIniFile::~CMesFuncIniFile() = default;

CKezCfgIniFile::CKezCfgIniFile() : CIniFileBase("kezcfg.ini", 1, 0) {}
CKezCfgIniFile::~CKezCfgIniFile() = default;
