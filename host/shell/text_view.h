// host/shell/text_view.h
#pragma once
#include <QWidget>
#include <vector>

#include "host/model/export.h"
#include "host/shell/wnd.h"

// The upper pane of the right column. In the XY mode the loaded plug-in
// draws its own text into this view's bitmap through the plug-in host.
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

    CRect GetClientRectangle() const override { return CRect(0, 0, width(), height()); }
    void InvalidateWindow() override { update(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::vector<int> m_LinePos;
    int m_iScrollPos = 0;
    LOGFONT m_LogFont{};
};
