// plugin_framework/kvt_ini_accessor.h
#pragma once
#include "platform/string.h"
#include "platform/types.h"

namespace framework {

// Typed reads and writes of one private-profile file: KVT.ini in the per-user
// data folder unless told otherwise. Nothing is cached; every call goes to the
// file. Readers report a missing key only through their result; writers
// always answer 1, as a write into a missing or read-only folder is not the
// caller's concern.
class CKvtIniAccessor {
public:
    CKvtIniAccessor();
    // A name with a drive ("C:...") or an absolute path is used as it is;
    // any other name lies in the per-user data folder.
    explicit CKvtIniAccessor(const char* fileName);

    const CString& GetFileName() const { return m_strFile; }

    // 1 found, 0 missing; a missing key leaves the text "NotFound" in value,
    // and a stored "NotFound" counts as missing.
    int GetString(const char* section, const char* key, CString& value) const;
    int GetInt(const char* section, const char* key, int& value) const;
    int GetDouble(const char* section, const char* key, double& value) const;
    // "1" and "0" give 1 and 0 with result 1; any other text gives 0 with
    // result 0; a missing key leaves value as it was.
    int GetBool(const char* section, const char* key, int& value) const;

    int WriteString(const char* section, const char* key, const char* value) const;
    int WriteInt(const char* section, const char* key, int value) const;
    int WriteDouble(const char* section, const char* key, double value) const;
    int WriteBool(const char* section, const char* key, int value) const;

private:
    CString m_strFile;
};

// A number of a project file (Project.dat): 1 and the value when the key
// holds a whole decimal integer; else 0 and -1, as for a missing key. A file
// cut inside a value ("Number=" and nothing after it) holds none, and must
// not read as 0, a machine type and a G-code system of their own.
int ReadProjectNumber(const char* projectFile, const char* section, const char* key, int& value);

// The machine type stored in <data folder>Program/<project>/Project.dat
// ([Machine] MachineInfo); -1 when the key is missing or holds no number.
// Returns the read's result (1 found, 0 missing).
int ReadProjectMachineType(const char* project, int& machineType);

}  // namespace framework
