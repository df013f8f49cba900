// platform/profile.h
#pragma once
#include "platform/export.h"
#include "platform/types.h"

// Private-profile (settings) files with the semantics of the Windows
// functions of the same names, on CP932 bytes:
// - section and key names match without regard to ASCII letter case and with
//   surrounding blanks ignored; values are trimmed, and a value enclosed in a
//   matching pair of single or double quotes is returned without them;
// - lines starting with ';' are comments; keys before the first section are
//   not part of any section; a line without '=' is a key without a value,
//   which reads as missing;
// - a missing file, section or key gives the default (its trailing blanks
//   removed); results are cut to the caller's buffer;
// - writes keep every other line byte for byte, append a new key after the
//   last line of its section and a new section at the end of the file, and end
//   the lines they write with CR LF; LF alone is accepted on reading.
// A file name without a folder lies in the system folder (platform::fs::system_dir),
// as a bare name lies in the Windows folder. File names are CP932 path texts
// with '\' or '/' separators.
// All calls of the process are serialised by one lock. A write replaces the
// file atomically (temporary file in the same folder, then rename); a parse is
// reused while the file's size and modification time stay the same.

// Copies the value into out and returns the number of bytes copied, without
// the terminating zero. When it does not fit it is cut (never inside a
// double-byte character) and the result is size - 1.
// With a null key: the key names of the section; with a null section: the
// section names. Lists are zero-separated and end with two zeros; when cut,
// the result is size - 2.
PLATFORM_API DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR default_value,
                                           LPSTR out, DWORD size, LPCSTR file);

// The value as a decimal number (leading blanks, a sign and the digits that
// follow; 32-bit wrap-around); default_value when the key is missing or empty.
PLATFORM_API UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, INT default_value, LPCSTR file);

// The section's "key=value" lines, zero-separated and ending with two zeros.
// Returns the bytes copied without the final zero, size - 2 when cut.
PLATFORM_API DWORD GetPrivateProfileSection(LPCSTR section, LPSTR out, DWORD size, LPCSTR file);

// The section names, as GetPrivateProfileString with a null section.
PLATFORM_API DWORD GetPrivateProfileSectionNames(LPSTR out, DWORD size, LPCSTR file);

// Sets a key (creating the file and section when needed); a null value
// deletes the key, a null key deletes the section with its lines. A value is
// cut at its first line break, so it can never add lines of its own; names
// with line breaks, and section names ending in a lone lead byte, are
// refused. With all three null the cached parse of the file is dropped and
// the result is FALSE, as on Windows. FALSE when the file cannot be written.
PLATFORM_API BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);

// Replaces the keys and comments of a section with "key=value" items given
// zero-separated and ending with two zeros (items without '=' are skipped);
// a null data deletes the section. The section keeps its place; a new one is
// appended.
PLATFORM_API BOOL WritePrivateProfileSection(LPCSTR section, LPCSTR data, LPCSTR file);
