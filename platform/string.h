// platform/string.h
#pragma once
#include <compare>
#include <cstdarg>
#include <string>
#include <string_view>
#include <utility>

#include "platform/exceptions.h"
#include "platform/export.h"
#include "platform/mbcs.h"
#include "platform/types.h"

namespace platform::strings {
class Table;
__attribute__((visibility("hidden"))) const Table& this_module();
}  // namespace platform::strings

// The system's text type: CP932 bytes, as in the ANSI Windows build. Lengths
// and indices are bytes. Operations that look for, skip or change characters
// (Find, Replace, Remove, Trim, Tokenize, Span..., MakeUpper/Lower/Reverse,
// Compare...) walk the text character by character, so the trail byte of a
// double-byte character is never taken for an ASCII character; Mid, Left,
// Right, Delete and Insert work on the byte positions they are given.
// Format works in the C locale whatever the process locale is.
// Indices outside the text raise CInvalidArgException where the original
// raised its invalid-argument exception (GetAt, SetAt, operator[], a
// negative length, a null format).
class PLATFORM_API CString {
public:
    CString() = default;
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    ~CString() = default;

    CString(const char* text) : m_str(text != nullptr ? text : "") {}  // NOLINT: implicit as in MFC
    // A text written in the sources: u8"軸名称" is UTF-8 and becomes CP932 here.
    // Narrow literals are ASCII (the build refuses any other), so this is the
    // one way a literal text that is not ASCII becomes a CString; a character
    // CP932 lacks becomes '?'.
    CString(const char8_t* utf8);  // NOLINT: implicit, as a literal text is
    CString(const unsigned char* text) : CString(reinterpret_cast<const char*>(text)) {}
    CString(const char* text, int length);
    CString(char ch, int repeat = 1) : m_str(repeat > 0 ? static_cast<std::size_t>(repeat) : 0, ch) {}
    explicit CString(std::string_view text) : m_str(text) {}
    explicit CString(std::string&& text) noexcept : m_str(std::move(text)) {}

    CString& operator=(const char* text) {
        m_str.assign(text != nullptr ? text : "");
        return *this;
    }
    CString& operator=(char ch) {
        m_str.assign(1, ch);
        return *this;
    }

    // Length and access.
    int GetLength() const { return static_cast<int>(m_str.size()); }
    bool IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    char GetAt(int index) const;  // index == GetLength() reads the terminating 0
    char operator[](int index) const { return GetAt(index); }
    void SetAt(int index, char ch);
    const char* GetString() const { return m_str.c_str(); }
    operator const char*() const { return m_str.c_str(); }  // LPCTSTR
    std::string_view view() const { return m_str; }
    const std::string& str() const { return m_str; }

    // Direct writing: GetBuffer(n) gives room for at least n bytes and a 0;
    // ReleaseBuffer(-1) takes the length up to the first 0.
    char* GetBuffer();
    char* GetBuffer(int minLength);
    char* GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);
    void ReleaseBufferSetLength(int newLength) { ReleaseBuffer(newLength); }
    void Truncate(int length);

    // Appending.
    CString& operator+=(const CString& other) { m_str += other.m_str; return *this; }
    CString& operator+=(const char* text) { if (text != nullptr) m_str += text; return *this; }
    CString& operator+=(char ch) { m_str += ch; return *this; }
    void Append(const CString& other) { m_str += other.m_str; }
    void Append(const char* text) { *this += text; }
    void Append(const char* text, int length);
    void AppendChar(char ch) { m_str += ch; }
    void SetString(const char* text) { *this = text; }
    void SetString(const char* text, int length);

    // Comparison by character codes; NoCase folds ASCII letters only.
    int Compare(const char* other) const;
    int CompareNoCase(const char* other) const;
    int Collate(const char* other) const { return Compare(other); }
    int CollateNoCase(const char* other) const { return CompareNoCase(other); }

    // Searching; -1 when nothing is found.
    int Find(char ch, int start = 0) const;
    int Find(const char* sub, int start = 0) const;
    int ReverseFind(char ch) const;
    int FindOneOf(const char* charSet) const;

    // Extraction; positions and counts outside the text are clipped.
    CString Mid(int first) const { return Mid(first, GetLength() - (first < 0 ? 0 : first)); }
    CString Mid(int first, int count) const;
    CString Left(int count) const;
    CString Right(int count) const;
    CString SpanIncluding(const char* charSet) const;
    CString SpanExcluding(const char* charSet) const;
    // The next token after `start` delimited by any of tokens; start becomes
    // the position after the token's delimiter, or -1 when no token is left.
    CString Tokenize(const char* tokens, int& start) const;

    // Changing; each returns the new length or the number of changes.
    int Delete(int index, int count = 1);
    int Insert(int index, char ch);
    int Insert(int index, const char* text);
    int Replace(char oldChar, char newChar);
    int Replace(const char* oldText, const char* newText);
    int Remove(char ch);
    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();

    // Trimming white space (space, tab, CR, LF, VT, FF) or the given characters.
    CString& Trim() { return TrimRight().TrimLeft(); }
    CString& Trim(char target) { return TrimRight(target).TrimLeft(target); }
    CString& Trim(const char* targets) { return TrimRight(targets).TrimLeft(targets); }
    CString& TrimLeft();
    CString& TrimLeft(char target);
    CString& TrimLeft(const char* targets);
    CString& TrimRight();
    CString& TrimRight(char target);
    CString& TrimRight(const char* targets);

    // printf formatting in the C locale.
    void Format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void AppendFormat(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* fmt, va_list args);
    void AppendFormatV(const char* fmt, va_list args);

    // The text of id from the string table of the module this call is
    // compiled into (string_table.h); the text is unchanged when there is none.
    __attribute__((visibility("hidden"))) BOOL LoadString(UINT id) {
        return LoadString(platform::strings::this_module(), id);
    }
    BOOL LoadString(const platform::strings::Table& table, UINT id);

private:
    std::string m_str;
};

// Concatenation.
inline CString operator+(const CString& a, const CString& b) {
    CString r(a);
    r += b;
    return r;
}
inline CString operator+(const CString& a, const char* b) {
    CString r(a);
    r += b;
    return r;
}
inline CString operator+(const char* a, const CString& b) {
    CString r(a);
    r += b;
    return r;
}
inline CString operator+(const CString& a, char b) {
    CString r(a);
    r += b;
    return r;
}
inline CString operator+(char a, const CString& b) {
    CString r(a);
    r += b;
    return r;
}
inline CString operator+(CString&& a, const CString& b) { return std::move(a += b); }
inline CString operator+(CString&& a, const char* b) { return std::move(a += b); }
inline CString operator+(CString&& a, char b) { return std::move(a += b); }

inline CString operator+(const CString& a, const char8_t* b) { return a + CString(b); }
inline CString operator+(const char8_t* a, const CString& b) { return CString(a) + b; }

// Comparison (the reversed forms come from the language).
inline bool operator==(const CString& a, const CString& b) { return a.view() == b.view(); }
inline bool operator==(const CString& a, const char* b) {
    return a.view() == std::string_view(b != nullptr ? b : "");
}
inline std::strong_ordering operator<=>(const CString& a, const CString& b) {
    return platform::mbcs::compare(a.view(), b.view()) <=> 0;
}
inline std::strong_ordering operator<=>(const CString& a, const char* b) {
    return platform::mbcs::compare(a.view(), b != nullptr ? b : "") <=> 0;
}
