// graph/label.h
#pragma once
#include <cstdarg>
#include <cstdio>

#include "graph/export.h"
#include "platform/string.h"
#include "platform/types.h"

// A text label with its font, colour and position. Tick labels are kept
// sorted by position (the axis value they belong to). A label has a four-line
// text record that document files embed.
class GRAPH_API CLabel {
public:
    CLabel();
    CLabel(const CLabel&) = default;
    CLabel& operator=(const CLabel&) = default;
    virtual ~CLabel();

    void Init() { Init(90); }
    // A screen point font of size tenths of a point in the host's label face;
    // position, colour and point reset, the text kept.
    void Init(int size);

    void SetText(const CString& text) { m_strText = text; }
    const CString& GetText() const { return m_strText; }
    void FmtText(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    // The format is string id of Graph's string table.
    void FmtText(UINT id, ...);
    void SetLogFont(const LOGFONT& font) { m_LogFont = font; }
    const LOGFONT& GetLogFont() const { return m_LogFont; }
    void SetLogFontHeight(LONG height) { m_LogFont.lfHeight = height; }
    LONG GetLogFontHeight() const { return m_LogFont.lfHeight; }
    void SetPos(double pos) { m_dPos = pos; }
    double GetPos() const { return m_dPos; }
    void SetColor(COLORREF color) { m_Color = color; }
    COLORREF GetColor() const { return m_Color; }
    const POINT& GetPoint() const { return m_Point; }
    void SetPoint(const POINT& point) { m_Point = point; }

    // The font with its height scaled for printing (scale x 1.5).
    LOGFONT GetPrintLogFont(const double& scale) const;
    // Copies only the text.
    void CopyLabel(const CLabel& src) { m_strText = src.m_strText; }
    // Shortens the C run time's three-digit exponent: e+000 goes, e+005
    // becomes e+05; exponents of 10 and above keep their three digits.
    void LabelCheck();

    // The label record; 1, or 0 as soon as a line cannot be written.
    int WriteFile(FILE* file) const;
    // 1 when the four lines were read; fields missing from a line read as
    // empty, and a missing line ends the record with 0.
    int ReadFile(FILE* file);

private:
    CString m_strText;
    LOGFONT m_LogFont{};
    COLORREF m_Color = 0;
    double m_dPos = 0.0;
    POINT m_Point{};
};

namespace graph {

// The LOGFONT of a point font of size tenths of a point at the fixed 96 DPI
// of the screen; the face is cut to the 31 bytes a LOGFONT holds.
GRAPH_API LOGFONT make_point_font(int size, const CString& face);

}  // namespace graph
