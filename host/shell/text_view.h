// host/shell/text_view.h
#pragma once
#include <QWidget>
#include <vector>

#include "host/model/export.h"
#include "host/shell/view_repaint.h"
#include "host/shell/wnd.h"

// The upper pane of the right column. In the XY mode the loaded plug-in
// draws its own text into this view's bitmap through the plug-in host.
class QScrollBar;

class AXIOTUNE_API CTextView : public QWidget, public CWnd {
public:
    explicit CTextView(QWidget* parent = nullptr);
    ~CTextView() override;

    // Redraws the view's content into its bitmap.
    void OnDraw();
    // The time mode's lines on a device: the view's bitmap, or a printer or
    // image with its area (printing scales the font and cuts long lines).
    void DrawTimeText(CDC* dc, const CRect& area, bool printing);
    // A click at y (view pixels) selects the wave of the line there.
    bool SelectWaveAt(int y);
    const std::vector<int>& GetLinePositions() const { return m_LinePos; }
    // The time mode's lines measured on the view's font: at least the client
    // area, empty without lines.
    CRect GetTextExtent() const;
    // Time mode: the scroll bars from the text extent (the horizontal bar
    // alone never brings a vertical one with it).
    void OnUpdate();
    QScrollBar* GetVerticalScrollBar() const { return m_pVBar; }
    QScrollBar* GetHorizontalScrollBar() const { return m_pHBar; }

    // The area the time mode's lines are drawn in: the text extent, or the
    // client area while there is none.
    CRect GetDrawArea() const;
    // How far the text is scrolled: the shown bars' positions.
    CPoint GetScrollOffset() const;

    // The client area leaves out the scroll bars that are shown.
    CRect GetClientRectangle() const override;
    // Also asked for by a plug-in's worker thread that drew the text.
    void InvalidateWindow() override { m_Repaint.Request(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    std::vector<int> m_LinePos;
    int m_iScrollPos = 0;
    LOGFONT m_LogFont{};
    QScrollBar* m_pVBar = nullptr;
    QScrollBar* m_pHBar = nullptr;
    CRect m_rcExtent;
    shell::ViewRepaint m_Repaint{*this};
    void LayoutScrollBars();
    CRect TextExtent(const CRect& client) const;
};
