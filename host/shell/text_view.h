// host/shell/text_view.h
#pragma once
#include <QWidget>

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

    CRect GetClientRectangle() const override { return CRect(0, 0, width(), height()); }
    void InvalidateWindow() override { update(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};
