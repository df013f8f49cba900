// host/shell/graph_view.h
#pragma once
#include <QWidget>
#include <cstdint>
#include <vector>

#include "graph/graph_info.h"
#include "host/model/export.h"
#include "host/shell/view_repaint.h"
#include "host/shell/wnd.h"

class QPrinter;
class QRubberBand;
class QScrollBar;

// The left pane: shows the graph bitmap into which Graph draws every region
// (named in the shared view state), with the line bitmap for cross-hairs.
// Drawing happens into the bitmaps; painting only copies the graph bitmap.
// A plug-in's worker thread draws too: the bitmaps are made anew, painted and
// named only under Graph's drawing lock, and a repaint asked for from there
// goes to the user-interface thread.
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
    // A new white line bitmap of the graph bitmap's size; the graphs stay.
    void ResetLineBitmap();
    // Device pixels per unit of the bitmaps for the screen the view is on.
    double PixelRatio() const;

    // The picture of the graph, text and memo areas (see image_export.h).
    void CaptureWindowDib(std::vector<std::uint8_t>& block, bool bottomUp);
    static int WriteBmpFile(const std::vector<std::uint8_t>& block, const CString& path);
    static int WritePngFile(std::vector<std::uint8_t>& block, const CString& path);
    // Command 35083: asks for a .png or .bmp name and writes the picture.
    void OnSaveImage();
    // Saves the picture by the name's extension; 0 when the name has neither
    // or the file could not be written.
    int SaveImage(const CString& path);
    // Commands 35158 and 57634: the view as shown, to the clipboard.
    void CopyImageToClipboard();

    // Lays graph, text and memo out on a printable page of w x h device
    // units and draws them with the DC (its document and page already open).
    void PrintPage(CDC* dc, int width, int height);
    // Commands 57607 / 57608 (print) and 57609 (preview).
    void OnFilePrint();
    void OnFilePrintPreview();
    // Command 57606: chooses the printer and its settings for the prints
    // and previews that follow, without printing.
    void OnFilePrintSetup();
    // The printer the program prints on, as the last setup left it.
    QPrinter& GetPrinter();
    // While a page is drawn on a printer (print or preview): Graph and the
    // views then scale fonts and lines by the print scale.
    bool IsPrinting() const { return m_bPrinting; }
    // While the view's own print or print-preview command runs.
    bool GetPrintFlag() const { return m_bPrintFlag; }

    // The view-pattern cell that holds the point; -1 none.
    int PickRegion(const CPoint& point) const;
    // One-pixel frames of view-pattern cells over the graphs (inner: one
    // pixel smaller on every side); a white frame erases one.
    void DrawRegionFrame(int region, COLORREF colour);
    void DrawRegionInnerFrame(int region, COLORREF colour);

    // The context menu for a point: its items' ids (0 separators) with their
    // enabled and checked states, as the tool modes decide them.
    struct MenuItemState {
        UINT id;
        bool enabled;
        bool checked;
    };
    std::vector<MenuItemState> ContextMenuItems(const CPoint& point);

    // The plug-in's graph whose plot rectangle holds the point; -1 none.
    int HitTestRegion(const CPoint& point) const;
    // Zoom gestures on graph g between two points of the view (a click when
    // they are close); zoom out at the press point with out set.
    void ZoomGraph(int graph, const CPoint& press, const CPoint& end, bool out);
    int GetToolCursor() const { return m_iCursorId; }
    // Remembers the tool's cursor id (0: the default cursor) and shows it;
    // the window shows the remembered cursor whenever the mouse enters it.
    void SetToolCursor(int id);

    // While a graph-pick prompt runs: an arrow key (VK_LEFT .. VK_DOWN) moves
    // the selection through the view pattern, wrapping at the row ends.
    void MovePromptSelection(UINT key);

    // The time graph's scroll bar: shown only in the time mode.
    void ShowTimeScrollBar(bool show);
    BOOL UpdateTimeScrollBar();
    QScrollBar* GetTimeScrollBar() const { return m_pScrollBar; }
    // A scroll request of the bar (QAbstractSlider's actions).
    void OnTimeScroll(int action);

    // The client area leaves out the scroll bar while it is shown.
    CRect GetClientRectangle() const override;
    void InvalidateWindow() override { m_Repaint.Request(); }
    // The window's DC: Graph only measures with it and makes memory DCs
    // compatible with it; the drawing itself goes into the graph bitmap.
    CDC* GetDC() override;
    void ReleaseDC(CDC* dc) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:

    CBitmap m_LineBmp;
    std::unique_ptr<CDC> m_WindowDC;
    CGraphInfo m_SavedGraph;
    int m_iSavedGraph = -1;  // the graph the saved graph was taken from
    CPoint m_ptPress{-1, -1};
    CPoint m_ptEnd{-1, -1};
    int m_iCursorId = 0;
    int m_iShownCursor = 0;  // the tool cursor the widget carries, 0 none
    CPoint m_ptMouse{-1, -1};  // the mouse's last position over the view
    QRubberBand* m_pRubberBand = nullptr;
    std::unique_ptr<QPrinter> m_pPrinter;
    bool m_bPrinting = false;
    bool m_bPrintFlag = false;
    QScrollBar* m_pScrollBar = nullptr;
    struct Frame {
        CRect rect;
        COLORREF colour;
    };
    std::vector<Frame> m_Frames;
    CPoint m_ptDrag{-1, -1};
    bool m_bPromptRightClick = false;
    int m_iDragGraph = -1;
    // The two-point cursor being dragged (1 A, 2 B, 0 none) and its last point.
    int m_iCursorDrag = 0;
    CPoint m_ptCursorDrag{-1, -1};
    CRect CellRect(int region) const;
    void AddFrame(const CRect& rect, COLORREF colour);
    bool OnPromptClick(QMouseEvent* event);
    bool OnPromptKey(QKeyEvent* event);
    void ApplyCursor();
    // The drag tool's cursor for the mouse at a point: 163 over a graph that
    // can be dragged, else none.
    void UpdateDragCursor(const CPoint& point);
    bool IsDraggable(int graph) const;
    bool HasPlot(int graph) const;
    // The zoom of a released button: the press and end points on one graph.
    void ZoomOnRelease(int graph);
    // New bitmaps for the view's size and pixel ratio, the graphs drawn anew.
    void RefitBitmaps();
    bool m_bRefitPending = false;
    shell::ViewRepaint m_Repaint{*this};
};
