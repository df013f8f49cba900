// graph/text_info.cpp
#include "graph/text_info.h"

#include <cstdarg>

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
// A row may end after these: the half-width full stop ("｡" in CP932) and a blank.
constexpr unsigned char kHalfWidthFullStop = 0xA1;
constexpr char kBlank = ' ';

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
    std::vector<CString> rows;
    std::string_view rest = text.view();
    auto fits = [&](std::string_view part) { return dc->GetTextExtent(CString(part)).cx <= width; };
    while (!rest.empty()) {
        if (fits(rest)) {
            rows.emplace_back(rest);
            break;
        }
        // The longest start that fits, and the last break inside it.
        std::size_t fit = platform::mbcs::next_char(rest, 0);
        std::size_t breakAt = 0;
        for (std::size_t at = fit; at < rest.size();) {
            const std::size_t next = platform::mbcs::next_char(rest, at);
            if (!fits(rest.substr(0, next))) break;
            fit = next;
            at = next;
        }
        for (std::size_t at = 0; at < fit; at = platform::mbcs::next_char(rest, at)) {
            const bool single = platform::mbcs::char_length(rest, at) == 1;
            const auto c = static_cast<unsigned char>(rest[at]);
            if (single && (c == kHalfWidthFullStop || c == kBlank)) breakAt = at + 1;
        }
        const std::size_t end = breakAt > 0 ? breakAt : fit;
        std::string_view row = rest.substr(0, end);
        while (!row.empty() && row.back() == kBlank) row.remove_suffix(1);
        rows.emplace_back(row);
        rest.remove_prefix(end);
        while (!rest.empty() && rest.front() == kBlank) rest.remove_prefix(1);
    }
    if (rows.empty()) rows.emplace_back();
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
