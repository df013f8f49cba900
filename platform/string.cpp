// platform/string.cpp
#include "platform/string.h"

#include <algorithm>

#include "platform/codec.h"
#include "platform/mbcs.h"
#include "platform/number_text.h"
#include "platform/string_table.h"

namespace {

// Implements a string of CP932 text, where a character takes one or two bytes while lengths and
// positions count bytes. Searching, trimming and replacing go through platform::mbcs, because the
// second byte of a character can equal an ordinary ASCII character. Direct access and the buffer
// calls throw CInvalidArgException on a bad index or length, while the substring, insert and
// delete calls clip theirs to the text. Several methods build their result in a separate string
// and swap it in at the end, so the old text stays readable until then.
std::string_view safe(const char* text) { return text != nullptr ? text : ""; }

// Gives callers -1 for a failed search and the byte position otherwise.
int to_index(std::size_t position) {
    return position == platform::mbcs::npos ? -1 : static_cast<int>(position);
}

// Clips a (first, count) range to a text of `length` bytes.
std::pair<std::size_t, std::size_t> clip(long long first, long long count, long long length) {
    // The start is clipped first, as the room left for count depends on it. For a length of 4, (3,
    // 5) becomes (3, 1), (9, 5) becomes (4, 0), and (-2, 5) becomes (0, 4): a negative start does
    // not shorten the count.
    first = std::clamp(first, 0LL, length);
    count = std::clamp(count, 0LL, length - first);
    return {static_cast<std::size_t>(first), static_cast<std::size_t>(count)};
}

// The position after the last character of text that is not in the set,
// where in_set(text, i) tells whether the character at i is in it.
template <typename InSet>
std::size_t end_of_kept(std::string_view text, InSet in_set) {
    // Scans forward, since from the end of the text a second byte cannot be told from a whole
    // character. The mark moves only past characters outside the set, so trimming spaces from "a b
    // " gives 3 and keeps the inner space. A text wholly in the set gives 0.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < text.size(); i = platform::mbcs::next_char(text, i)) {
        if (!in_set(text, i)) kept = platform::mbcs::next_char(text, i);
    }
    return kept;
}

// The byte position of the first character not in the set, or the text's size when all of them are
// in it.
template <typename InSet>
std::size_t start_of_kept(std::string_view text, InSet in_set) {
    std::size_t i = 0;
    while (i < text.size() && in_set(text, i)) i = platform::mbcs::next_char(text, i);
    return i;
}

// Only one-byte spaces count, so the two-byte full-width space is not trimmed.
bool is_space_at(std::string_view text, std::size_t i) {
    return platform::mbcs::char_length(text, i) == 1 &&
           platform::mbcs::is_space(static_cast<unsigned char>(text[i]));
}

// The length test keeps a target equal to a lead byte from matching half of a two-byte character.
auto is_char_at(char target) {
    return [target](std::string_view text, std::size_t i) {
        return text[i] == target && platform::mbcs::char_length(text, i) == 1;
    };
}

// The predicate holds a view, not a copy, so the set must outlive it. The trim methods keep theirs
// in a local string.
auto is_one_of_at(std::string_view set) {
    return [set](std::string_view text, std::size_t i) {
        return platform::mbcs::is_one_of(text, i, set);
    };
}

}  // namespace

CString::CString(const char8_t* utf8)
    : m_str(utf8 != nullptr ? platform::codec::to_cp932(reinterpret_cast<const char*>(utf8)) : std::string()) {}

CString::CString(const char* text, int length) {
    // Null is accepted only together with a length of 0, which gives an empty string.
    if (length < 0 || (text == nullptr && length > 0)) throw CInvalidArgException();
    if (length > 0) m_str.assign(text, static_cast<std::size_t>(length));
}

char CString::GetAt(int index) const {
    // An index equal to the length is allowed and reads the terminating zero; SetAt refuses it.
    if (index < 0 || index > GetLength()) throw CInvalidArgException();
    return m_str.c_str()[index];
}

void CString::SetAt(int index, char ch) {
    if (index < 0 || index >= GetLength()) throw CInvalidArgException();
    m_str[static_cast<std::size_t>(index)] = ch;
}

char* CString::GetBuffer() { return m_str.data(); }

// Grows the text to at least minLength bytes and never shortens it. The zero bytes added count as
// text until ReleaseBuffer cuts them off, and the pointer holds only until the string is next
// changed.
char* CString::GetBuffer(int minLength) {
    if (minLength < 0) throw CInvalidArgException();
    if (static_cast<std::size_t>(minLength) > m_str.size()) {
        m_str.resize(static_cast<std::size_t>(minLength));
    }
    return m_str.data();
}

// Unlike GetBuffer, this also shortens: bytes past length are lost.
char* CString::GetBufferSetLength(int length) {
    if (length < 0) throw CInvalidArgException();
    m_str.resize(static_cast<std::size_t>(length));
    return m_str.data();
}

// A negative length means up to the first zero byte: after GetBuffer(10) and writing "abc" with
// its terminator, -1 leaves 3 bytes. Other values are capped at the current size, so this never
// lengthens the text.
void CString::ReleaseBuffer(int newLength) {
    std::size_t length = 0;
    if (newLength < 0) {
        length = std::char_traits<char>::length(m_str.c_str());
    } else {
        length = std::min(static_cast<std::size_t>(newLength), m_str.size());
    }
    m_str.resize(length);
}

void CString::Truncate(int length) {
    if (length < 0 || length > GetLength()) throw CInvalidArgException();
    m_str.resize(static_cast<std::size_t>(length));
}

void CString::Append(const char* text, int length) {
    if (length < 0 || (text == nullptr && length > 0)) throw CInvalidArgException();
    if (length > 0) m_str.append(text, static_cast<std::size_t>(length));
}

void CString::SetString(const char* text, int length) {
    if (length < 0 || (text == nullptr && length > 0)) throw CInvalidArgException();
    // Through a copy: text may point into this string.
    std::string copy(text != nullptr ? text : "", static_cast<std::size_t>(length));
    m_str.swap(copy);
}

int CString::Compare(const char* other) const { return platform::mbcs::compare(m_str, safe(other)); }

int CString::CompareNoCase(const char* other) const {
    return platform::mbcs::compare_no_case(m_str, safe(other));
}

int CString::Find(char ch, int start) const {
    // A start at the very end finds nothing here, while the substring search below still accepts
    // it.
    if (start < 0 || start >= GetLength()) return -1;
    return to_index(platform::mbcs::find_char(m_str, ch, static_cast<std::size_t>(start)));
}

int CString::Find(const char* sub, int start) const {
    if (sub == nullptr || start < 0 || start > GetLength()) return -1;
    return to_index(platform::mbcs::find(m_str, sub, static_cast<std::size_t>(start)));
}

int CString::ReverseFind(char ch) const { return to_index(platform::mbcs::rfind_char(m_str, ch)); }

int CString::FindOneOf(const char* charSet) const {
    return to_index(platform::mbcs::find_one_of(m_str, safe(charSet)));
}

CString CString::Mid(int first, int count) const {
    // Out-of-range values are clipped, not refused: Mid(2, 10) of "abcde" gives "cde". Positions
    // are bytes, so a careless one can split a two-byte character.
    const auto [from, n] = clip(first, count, GetLength());
    return CString(std::string_view(m_str).substr(from, n));
}

CString CString::Left(int count) const { return Mid(0, count); }

CString CString::Right(int count) const {
    // A negative count becomes 0, and a count beyond the length gives the whole text.
    const int n = std::clamp(count, 0, GetLength());
    return CString(std::string_view(m_str).substr(static_cast<std::size_t>(GetLength() - n)));
}

CString CString::SpanIncluding(const char* charSet) const {
    return CString(std::string_view(m_str).substr(0, platform::mbcs::span_including(m_str, safe(charSet))));
}

CString CString::SpanExcluding(const char* charSet) const {
    return CString(std::string_view(m_str).substr(0, platform::mbcs::span_excluding(m_str, safe(charSet))));
}

// Call with start at 0 and repeat until start is -1; a further call with -1 throws. Runs of
// delimiters are skipped, so no token is empty. For "a,,b" and ",", the first call gives "a" and
// sets start to 2, the second gives "b" and sets it to 5, and the third sets -1.
CString CString::Tokenize(const char* tokens, int& start) const {
    if (start < 0) throw CInvalidArgException();
    const std::string_view text = m_str;
    if (safe(tokens).empty()) {
        // No delimiters: the rest is the one token left.
        if (start < GetLength()) {
            CString rest(text.substr(static_cast<std::size_t>(start)));
            start = GetLength();
            return rest;
        }
    } else if (start < GetLength()) {
        const std::string_view place = text.substr(static_cast<std::size_t>(start));
        const std::size_t skip = platform::mbcs::span_including(place, tokens);
        if (skip < place.size()) {
            const std::size_t length = platform::mbcs::span_excluding(place.substr(skip), tokens);
            // Taken before start is overwritten, since skip counts from the old start.
            const std::size_t from = static_cast<std::size_t>(start) + skip;
            start = static_cast<int>(from + length + 1);
            return CString(text.substr(from, length));
        }
    }
    start = -1;
    return CString();
}

int CString::Delete(int index, int count) {
    // A range outside the text removes nothing, and the result is the length after the removal.
    const auto [from, n] = clip(index, count, GetLength());
    m_str.erase(from, n);
    return GetLength();
}

int CString::Insert(int index, char ch) {
    const std::size_t at = static_cast<std::size_t>(std::clamp(index, 0, GetLength()));
    m_str.insert(at, 1, ch);
    return GetLength();
}

int CString::Insert(int index, const char* text) {
    // A negative index inserts at the front, and one past the end appends.
    const std::size_t at = static_cast<std::size_t>(std::clamp(index, 0, GetLength()));
    // Copied first, because text may point into this string, whose bytes move during the
    // insertion.
    const std::string copy(safe(text));
    m_str.insert(at, copy);
    return GetLength();
}

int CString::Replace(char oldChar, char newChar) {
    int count = 0;
    for (std::size_t i = 0; i < m_str.size(); i = platform::mbcs::next_char(m_str, i)) {
        // Only one-byte characters are compared, and one byte replaces one byte, so the length
        // stays the same.
        if (m_str[i] == oldChar && platform::mbcs::char_length(m_str, i) == 1) {
            m_str[i] = newChar;
            ++count;
        }
    }
    return count;
}

int CString::Replace(const char* oldText, const char* newText) {
    const std::string from(safe(oldText));
    const std::string to(safe(newText));
    // An empty pattern has no length to step over, so the loop below could not move on.
    if (from.empty()) return 0;
    std::string out;
    int count = 0;
    std::size_t done = 0;
    // The search runs over the old text, never over the output, so inserted text is not replaced
    // again. Replacing "a" with "aa" in "aba" gives "aabaa" and a count of 2.
    for (std::size_t hit = platform::mbcs::find(m_str, from, 0); hit != platform::mbcs::npos;
         hit = platform::mbcs::find(m_str, from, done)) {
        out.append(m_str, done, hit - done);
        out += to;
        done = hit + from.size();
        ++count;
    }
    // Without a hit, out is still empty and must not be swapped in.
    if (count == 0) return 0;
    out.append(m_str, done, std::string::npos);
    m_str.swap(out);
    return count;
}

int CString::Remove(char ch) {
    std::string out;
    out.reserve(m_str.size());
    for (std::size_t i = 0; i < m_str.size();) {
        const std::size_t next = platform::mbcs::next_char(m_str, i);
        // A step of one byte marks a one-byte character; two-byte characters are copied whole.
        if (!(m_str[i] == ch && next == i + 1)) out.append(m_str, i, next - i);
        i = next;
    }
    // Each character removed is one byte, so the difference in bytes is also the count. It must be
    // taken before the swap.
    const int removed = GetLength() - static_cast<int>(out.size());
    m_str.swap(out);
    return removed;
}

CString& CString::MakeUpper() {
    platform::mbcs::make_upper(m_str);
    return *this;
}

CString& CString::MakeLower() {
    platform::mbcs::make_lower(m_str);
    return *this;
}

CString& CString::MakeReverse() {
    platform::mbcs::reverse(m_str);
    return *this;
}

CString& CString::TrimLeft() {
    m_str.erase(0, start_of_kept(m_str, is_space_at));
    return *this;
}

CString& CString::TrimLeft(char target) {
    m_str.erase(0, start_of_kept(m_str, is_char_at(target)));
    return *this;
}

CString& CString::TrimLeft(const char* targets) {
    const std::string set(safe(targets));
    m_str.erase(0, start_of_kept(m_str, is_one_of_at(set)));
    return *this;
}

CString& CString::TrimRight() {
    // The kept end is at most the current size, so resize only ever cuts.
    m_str.resize(end_of_kept(m_str, is_space_at));
    return *this;
}

CString& CString::TrimRight(char target) {
    m_str.resize(end_of_kept(m_str, is_char_at(target)));
    return *this;
}

CString& CString::TrimRight(const char* targets) {
    const std::string set(safe(targets));
    m_str.resize(end_of_kept(m_str, is_one_of_at(set)));
    return *this;
}

void CString::Format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    FormatV(fmt, args);
    va_end(args);
}

void CString::AppendFormat(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    AppendFormatV(fmt, args);
    va_end(args);
}

void CString::FormatV(const char* fmt, va_list args) {
    if (fmt == nullptr) throw CInvalidArgException();
    // Into a new text: the arguments may point into this one.
    std::string out;
    platform::numtext::append_vformat(out, fmt, args);
    m_str.swap(out);
}

void CString::AppendFormatV(const char* fmt, va_list args) {
    if (fmt == nullptr) throw CInvalidArgException();
    std::string out;
    platform::numtext::append_vformat(out, fmt, args);
    // Appended only after formatting is done, as an argument may point into this text.
    m_str += out;
}

BOOL CString::LoadString(const platform::strings::Table& table, UINT id) {
    const std::string* text = table.find(id);
    // An unknown id leaves the present text as it was.
    if (text == nullptr) return FALSE;
    m_str = *text;
    return TRUE;
}
