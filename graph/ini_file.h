// graph/ini_file.h
#pragma once
#include "graph/export.h"
#include "platform/string.h"
#include "platform/types.h"

// One settings file used from a copy in the per-user data folder. The copy is
// taken from the program folder (or the folder standing in for the Windows
// folder) when it is missing or, for stamped files, when its stamp
// [FileVersion] VersionNo is not 100.
class GRAPH_API CIniFileBase {
public:
    CIniFileBase(const CString& fileName, const LONG& fromWindowsFolder, int versionCheck);
    CIniFileBase(const CIniFileBase&) = default;
    CIniFileBase& operator=(const CIniFileBase&) = default;
    virtual ~CIniFileBase();

    // Refreshes the copy; non-zero on success, 0 when a needed copy or the
    // stamp failed.
    int CopyFileLocal();
    // 1 when a value was obtained (with writeBack 1 a missing key gets the
    // default written and used); else value 0 and 0.
    int GetDataLong(const CString& section, const CString& key, const LONG& defaultValue,
                    LONG& value, const int& writeBack);
    // The value as "%d"; non-zero when the write succeeded.
    BOOL SetDataLong(const CString& section, const CString& key, const LONG& value);

    const CString& GetFileName() const { return m_strFileName; }
    const CString& GetLocalPath() const { return m_strLocalPath; }

private:
    int _GetData(const CString& section, const CString& key, const CString& defaultValue,
                 CString& value, const int& writeBack);
    BOOL _WriteData(const CString& section, const CString& key, const CString& value);
    BOOL _CheckFileVersion(const int& check);

    CString m_strFileName;
    CString m_strLocalPath;
    LONG m_lFromWindowsFolder = 0;
    int m_iVersionCheck = 0;
};

class GRAPH_API CKvtIniFile : public CIniFileBase {
public:
    CKvtIniFile();
    CKvtIniFile(const CKvtIniFile&) = default;
    ~CKvtIniFile() override;
    // TRUE only when [CommonSetting] OCE exists and reads 1.
    BOOL GetOsCheckFlg();
};

class GRAPH_API CKvtIfComIniFile : public CIniFileBase {
public:
    CKvtIfComIniFile();
    CKvtIfComIniFile(const CKvtIfComIniFile&) = default;
    ~CKvtIfComIniFile() override;
};

class GRAPH_API CMesFuncIniFile : public CIniFileBase {
public:
    CMesFuncIniFile();
    CMesFuncIniFile(const CMesFuncIniFile&) = default;
    ~CMesFuncIniFile() override;
};

class GRAPH_API CKezCfgIniFile : public CIniFileBase {
public:
    CKezCfgIniFile();
    CKezCfgIniFile(const CKezCfgIniFile&) = default;
    ~CKezCfgIniFile() override;
};
