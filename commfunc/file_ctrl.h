// commfunc/file_ctrl.h
#pragma once
#include <cstdio>
#include <string_view>

#include "commfunc/export.h"
#include "platform/string.h"
#include "platform/types.h"

namespace CommFunc {

// The program folder, the per-user data folder, file and folder copies and
// deletion, and the line writer every text file of the system goes through.
// Folder texts always end with a separator.
class COMMFUNC_API CFileCtrl {
public:
    CFileCtrl() = default;
    CFileCtrl(const CFileCtrl&) = default;
    CFileCtrl& operator=(const CFileCtrl&) = default;
    virtual ~CFileCtrl();

    // Folder of the running program; empty when it cannot be found.
    static CString GetModuleDirPath();
    static CString GetLocalDirPath();
    // Creates the destination's folders when missing, then copies one file.
    static BOOL CopyFileA(const CString& source, const CString& destination, BOOL failIfExists);
    // Copies a folder tree. What already exists at the destination is left
    // as it is and the copy goes on; entries whose names begin with "." and
    // symbolic links are not copied. False at the first entry that cannot
    // be copied.
    static BOOL CopyDirectory(const CString& source, const CString& destination);
    // Removes a folder and everything in it; a symbolic link inside is
    // removed itself, never what it points to, and a link given as the
    // folder is refused.
    static BOOL DeleteDirectory(const CString& folder);
    // Writes the text with CR LF line ends; on failure tells the user
    // (message 2000) and returns FALSE.
    static BOOL ExecWriteFile(FILE* file, const CString& line);
    // Writes bytes whose line ends are CR LF already, and reports a failure
    // as ExecWriteFile does.
    static BOOL ExecWriteBytes(FILE* file, std::string_view bytes);
};

// The per-user data folder, behind CFileCtrl::GetLocalDirPath.
COMMFUNC_API CString GetLocalDataDirPath();
COMMFUNC_API CString GetModuleDirPathImpl();
// The text when it is already absolute ("X:..." or "/..."), else the per-user
// data folder followed by it.
COMMFUNC_API CString GetAbsolutePathInLocalDir(const CString& text);
// GetPrivateProfileString with the default "NotFound"; true when the value
// read differs from it.
COMMFUNC_API bool GetIniString(const CString& file, const CString& section, const CString& key,
                               CString& out);

}  // namespace CommFunc
