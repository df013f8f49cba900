// graph/text_info.h
#pragma once
#include <functional>
#include <vector>

#include "graph/export.h"
#include "graph/label.h"
#include "graph/label_array.h"
#include "platform/string.h"

class CDC;

// The lines of the text view, one label per line with its own font and
// colour. New lines take the font height and colour of the template line.
class GRAPH_API CTextInfo : public CLabelArray {
public:
    CTextInfo();
    CTextInfo(const CTextInfo&) = default;
    CTextInfo& operator=(const CTextInfo&) = default;
    ~CTextInfo() override;

    // Removes every line; the template stays.
    void Init() { RemoveAll(); }
    void SetLogFontHeight(LONG height) { m_Template.SetLogFontHeight(height); }
    void SetColor(COLORREF colour) { m_Template.SetColor(colour); }

    void AddSTR(const CString& text);
    void AddFMT(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    // The own lines become copies of src's; a source without lines changes
    // nothing.
    void SetTextInfo(const CTextInfo& src) { SetTextData(src); }
    void SetTextData(const CTextInfo& src);
    // Every line followed by CR LF.
    void GetOutputTextAll(CString& out) const;

    // Fills the text window white; 1 (and nothing done) without a text
    // window or a DC for it, else 0.
    int ClearTextData() const;
    // Draws the lines into the text window, or on the image or print device
    // of the shared view state.
    void OnDraw() const;

    // The rows a line takes on dc within width: the whole line when it fits;
    // else each row holds the words that fit and the word that does not goes
    // on in the next row. Words end at blanks (left out at a break), after a
    // stop ("｡", "､") and where a run of hiragana meets another kind of
    // character; a stop, a closing bracket or a voicing mark never starts a
    // row. Only a word wider than a row is cut inside, where the row is full.
    // The rows after the first keep the line's indent. A row holds one
    // character at least.
    static std::vector<CString> WrapLine(CDC* dc, const CString& text, int width);
    // The same with the width of a text as widthOf measures it.
    using WidthOf = std::function<int(const CString&)>;
    static std::vector<CString> WrapLine(const CString& text, int width, const WidthOf& widthOf);

private:
    void DrawLines(CDC* dc, POINT at, int scale, int width) const;

    CLabel m_Template;
};
