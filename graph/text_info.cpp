// graph/text_info.cpp
#include "graph/text_info.h"

#include <cstdarg>

#include "graph/draw_tools.h"
#include "graph/drawing_lock.h"
#include "graph/global_info.h"
#include "graph/host_services.h"
#include "platform/gdi.h"

namespace {

// Where the lines start on each target, and how much larger the fonts are.
constexpr int kImageInset = 20;
constexpr int kPrintInset = 10;
constexpr int kPrintFontScale = 5;
constexpr int kScreenInset = 10;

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
        DrawLines(info.m_pImageDC, POINT{area.left + kImageInset, area.top + kImageInset}, 1);
        return;
    }
    if (info.m_pPrintDC != nullptr) {
        DrawLines(info.m_pPrintDC, POINT{area.left + kPrintInset, area.top + kPrintInset},
                  kPrintFontScale);
        return;
    }
    ClearTextData();
    graph::HostServices& host = graph::host_services();
    CDC* dc = host.GetDC(info.m_pTextWnd);
    if (dc == nullptr) {
        return;
    }
    DrawLines(dc, POINT{kScreenInset, kScreenInset}, 1);
    host.ReleaseDC(info.m_pTextWnd, dc);
}

void CTextInfo::DrawLines(CDC* dc, POINT at, int scale) const {
    const COLORREF oldBk = dc->SetBkColor(0xFFFFFF);
    for (INT_PTR i = 0; i < GetSize(); ++i) {
        const CLabel& line = GetAt(i);
        LOGFONT font = line.GetLogFont();
        font.lfHeight = graph::truncate_to_int(static_cast<double>(font.lfHeight) * scale);
        graph::draw::FontScope selected(dc, font);
        const COLORREF oldText = dc->SetTextColor(line.GetColor());
        const CSize size = dc->GetTextExtent(line.GetText());
        dc->TextOut(at.x, at.y, line.GetText());
        dc->SetTextColor(oldText);
        at.y += size.cy;
    }
    dc->SetBkColor(oldBk);
}
