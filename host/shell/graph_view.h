// host/shell/graph_view.h
#pragma once
#include <QWidget>

#include "host/model/export.h"
#include "host/shell/wnd.h"

// The left pane: shows the graph bitmap into which Graph draws every region
// (named in the shared view state), with the line bitmap for cross-hairs.
// Drawing happens into the bitmaps; painting only copies the graph bitmap.
class AXIOTUNE_API CGraphView : public QWidget, public CWnd {
public:
    explicit CGraphView(QWidget* parent = nullptr);
    ~CGraphView() override;

    CBitmap& GetGraphBitmap() { return m_Bitmap; }
    CBitmap& GetLineBitmap() { return m_LineBmp; }
    // Makes both bitmaps the size of the client area, white, and names them
    // in the shared view state.
    void ResetBitmaps();
    // Fills the graph bitmap with white.
    void ClearGraphBitmap();

    CRect GetClientRectangle() const override { return CRect(0, 0, width(), height()); }
    void InvalidateWindow() override { update(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CBitmap m_LineBmp;
};
