// graph/text_info.cpp
#include "graph/text_info.h"

#include <algorithm>
#include <cstdarg>
#include <string>

#include "graph/draw_tools.h"
#include "graph/drawing_lock.h"
#include "graph/global_info.h"
#include "graph/host_services.h"
#include "platform/gdi.h"
#include "platform/mbcs.h"

namespace {

// Where the lines start on each target, and how much larger the fonts are.
constexpr int kImageInset = 20;
constexpr int kPrintInset = 10;
constexpr int kPrintFontScale = 5;
constexpr int kScreenInset = 10;
constexpr char kBlank = ' ';
constexpr unsigned kBlankCode = ' ';

// CP932 codes of the characters the rows are broken by.
constexpr unsigned kHalfWidthFullStop = 0xA1;    // ｡
constexpr unsigned kHalfWidthCloseQuote = 0xA3;  // ｣
constexpr unsigned kHalfWidthComma = 0xA4;       // ､
constexpr unsigned kHalfWidthLongVowel = 0xB0;   // ｰ
constexpr unsigned kHalfWidthVoiced = 0xDE;      // ﾞ
constexpr unsigned kHalfWidthSemiVoiced = 0xDF;  // ﾟ
constexpr unsigned kComma = 0x8141;              // 、
constexpr unsigned kFullStop = 0x8142;           // 。
constexpr unsigned kLongVowel = 0x815B;          // ー
constexpr unsigned kCloseParenthesis = 0x816A;   // ）
constexpr unsigned kCloseQuote = 0x8176;         // 」
constexpr unsigned kFirstHiragana = 0x829F;      // ぁ
constexpr unsigned kLastHiragana = 0x82F1;       // ん

bool IsStop(unsigned code) {
    return code == kHalfWidthFullStop || code == kHalfWidthComma || code == kComma || code == kFullStop;
}

// Stops, closing brackets, the long-vowel mark and the half-width voicing
// marks belong to the character before them.
bool CannotStartARow(unsigned code) {
    switch (code) {
    case kHalfWidthFullStop:
    case kHalfWidthCloseQuote:
    case kHalfWidthComma:
    case kHalfWidthLongVowel:
    case kHalfWidthVoiced:
    case kHalfWidthSemiVoiced:
    case kComma:
    case kFullStop:
    case kLongVowel:
    case kCloseParenthesis:
    case kCloseQuote:
    case ')': return true;
    default: return false;
    }
}

bool IsHiragana(unsigned code) { return code >= kFirstHiragana && code <= kLastHiragana; }

// Japanese writes no blanks between words: a phrase ends with its hiragana
// (the ending or particle) where the next one starts with a character of
// another kind, and a sentence or clause ends after its stop.
bool EndsAWord(unsigned before, unsigned here) {
    if (CannotStartARow(here)) return false;
    return IsStop(before) || (IsHiragana(before) && !IsHiragana(here));
}

}  // namespace

CTextInfo::CTextInfo() { m_Template.Init(90); }

CTextInfo::~CTextInfo() = default;

void CTextInfo::AddSTR(const CString& text) {
    m_Template.SetText(text);
    Add(m_Template);
}

void CTextInfo::AddFMT(const char* fmt, ...) {
    CString text;
    va_list args;
    va_start(args, fmt);
    text.FormatV(fmt, args);
    va_end(args);
    AddSTR(text);
}

void CTextInfo::SetTextData(const CTextInfo& src) {
    if (&src == this || src.GetSize() == 0) {
        return;
    }
    Copy(src);
}

void CTextInfo::GetOutputTextAll(CString& out) const {
    out.Empty();
    for (INT_PTR i = 0; i < GetSize(); ++i) {
        out += GetAt(i).GetText();
        out += "\r\n";
    }
}

int CTextInfo::ClearTextData() const {
    graph::DrawingLock lock;
    const CGlobalInfo& info = graph::global_info();
    if (info.GetTextDrawState() == 0 || info.m_pTextWnd == nullptr) {
        return 1;
    }
    graph::HostServices& host = graph::host_services();
    CDC* dc = host.GetDC(info.m_pTextWnd);
    if (dc == nullptr) {
        return 1;
    }
    const CRect client = host.GetClientRect(info.m_pTextWnd);
    dc->PatBlt(client.left, client.top, client.Width(), client.Height(), WHITENESS);
    host.ReleaseDC(info.m_pTextWnd, dc);
    return 0;
}

void CTextInfo::OnDraw() const {
    graph::DrawingLock lock;
    const CGlobalInfo& info = graph::global_info();
    if (info.GetTextDrawState() == 0 || GetSize() == 0) {
        return;
    }
    const CRect area(info.m_rcTextArea);
    if (info.m_pImageDC != nullptr) {
        DrawLines(info.m_pImageDC, POINT{area.left + kImageInset, area.top + kImageInset}, 1,
                  area.Width() - 2 * kImageInset);
        return;
    }
    if (info.m_pPrintDC != nullptr) {
        DrawLines(info.m_pPrintDC, POINT{area.left + kPrintInset, area.top + kPrintInset}, kPrintFontScale,
                  area.Width() - 2 * kPrintInset);
        return;
    }
    ClearTextData();
    graph::HostServices& host = graph::host_services();
    CDC* dc = host.GetDC(info.m_pTextWnd);
    if (dc == nullptr) {
        return;
    }
    const CRect client = host.GetClientRect(info.m_pTextWnd);
    DrawLines(dc, POINT{kScreenInset, kScreenInset}, 1, client.Width() - 2 * kScreenInset);
    host.ReleaseDC(info.m_pTextWnd, dc);
}

std::vector<CString> CTextInfo::WrapLine(CDC* dc, const CString& text, int width) {
    return WrapLine(text, width, [dc](const CString& part) { return static_cast<int>(dc->GetTextExtent(part).cx); });
}

std::vector<CString> CTextInfo::WrapLine(const CString& text, int width, const WidthOf& widthOf) {
    const std::string_view line = text.view();
    std::size_t indentEnd = 0;
    while (indentEnd < line.size() && line[indentEnd] == kBlank) ++indentEnd;
    const std::string_view indent = line.substr(0, indentEnd);
    std::vector<CString> rows;
    std::size_t start = 0;
    std::string lead;  // what the row starts with before its part of the line
    while (true) {
        const std::string_view rest = line.substr(start);
        auto fits = [&](std::size_t end) {
            return widthOf(CString(lead + std::string(line.substr(start, end - start)))) <= width;
        };
        if (rest.empty() || fits(line.size())) {
            rows.emplace_back(lead + std::string(rest));
            break;
        }
        // The longest start that fits, and the last break that leaves the
        // row no wider.
        std::size_t fit = start;
        std::size_t breakEnd = 0;   // where the row ends at that break
        std::size_t breakNext = 0;  // where the next row starts
        const std::size_t firstBreak = std::max(start, indentEnd);
        for (std::size_t at = start; at < line.size(); at = platform::mbcs::next_char(line, at)) {
            if (at > firstBreak) {
                const unsigned before = platform::mbcs::code_at(line, platform::mbcs::prev_char(line, at));
                const unsigned here = platform::mbcs::code_at(line, at);
                if (here == kBlankCode && before != kBlankCode) {
                    breakEnd = at;
                    breakNext = at;
                    while (breakNext < line.size() && line[breakNext] == kBlank) ++breakNext;
                } else if (here != kBlankCode && EndsAWord(before, here)) {
                    breakEnd = at;
                    breakNext = at;
                }
            }
            if (!fits(platform::mbcs::next_char(line, at))) break;
            fit = platform::mbcs::next_char(line, at);
        }
        std::size_t end = breakEnd;
        std::size_t next = breakNext;
        if (end <= start) {
            // A word wider than the row is cut where the row is full, though
            // not before a character that belongs to the one before it.
            end = std::max(fit, platform::mbcs::next_char(line, start));
            std::size_t keep = end;
            while (keep < line.size() && keep > start && CannotStartARow(platform::mbcs::code_at(line, keep))) {
                keep = platform::mbcs::prev_char(line, keep);
            }
            if (keep > start) end = keep;
            next = end;
        }
        std::string_view row = line.substr(start, end - start);
        while (!row.empty() && row.back() == kBlank) row.remove_suffix(1);
        rows.emplace_back(lead + std::string(row));
        while (next < line.size() && line[next] == kBlank) ++next;
        if (next >= line.size()) break;
        start = next;
        // The rows a line goes on in keep its indent, while a character fits after it.
        const std::size_t first = platform::mbcs::next_char(line, start);
        lead = widthOf(CString(std::string(indent) + std::string(line.substr(start, first - start)))) <= width
                   ? std::string(indent)
                   : std::string();
    }
    return rows;
}

void CTextInfo::DrawLines(CDC* dc, POINT at, int scale, int width) const {
    const COLORREF oldBk = dc->SetBkColor(0xFFFFFF);
    for (INT_PTR i = 0; i < GetSize(); ++i) {
        const CLabel& line = GetAt(i);
        LOGFONT font = line.GetLogFont();
        font.lfHeight = graph::truncate_to_int(static_cast<double>(font.lfHeight) * scale);
        graph::draw::FontScope selected(dc, font);
        const COLORREF oldText = dc->SetTextColor(line.GetColor());
        // A line wider than the target goes on in the rows below it, so that
        // nothing of it is cut at the edge.
        for (const CString& row : WrapLine(dc, line.GetText(), width)) {
            const CSize size = dc->GetTextExtent(row.IsEmpty() ? line.GetText() : row);
            dc->TextOut(at.x, at.y, row);
            at.y += size.cy;
        }
        dc->SetTextColor(oldText);
    }
    dc->SetBkColor(oldBk);
}
