// host/model/two_point_cursor.h
#pragma once
#include "commfunc/dpoint.h"
#include "host/model/export.h"
#include "host/model/pixel_point.h"
#include "platform/object.h"
#include "platform/string.h"
#include "platform/types.h"

class CBitmap;
class CDC;
class CGraphInfo;
class CKVTCommonData;

// One vertical cursor of the time graph with its flag-shaped handle, standing
// on a sample of the plot the drawer follows.
class AXIOTUNE_API C2PointCursor : public CObject {
public:
    C2PointCursor(COLORREF color, const char* label);

    // Takes the entry's pixel (and, with update, its sample) when the entry
    // belongs to plot p of the region.
    void Take(const CGraphInfo& region, int p, const _stPixelPoint& entry, bool update);
    // Draws the line and the handle at the pixel over the region's plot area
    // (nothing without DC) and places the handle's hit-test rectangle there.
    void Paint(CDC* dc, const CGraphInfo& region);
    void Reset();
    bool HitTest(const POINT& point) const;

    COLORREF m_crColor;
    RECT m_rcHandle{0, 0, 0, 0};
    int m_iPixelX = 0;
    tagDPOINT m_dpSample{0.0, 0.0};
    int m_iEntryIndex = 0;
    int m_iSampleIndex = 0;
    CString m_strLabel;
    CKVTCommonData* m_pCommonData;
};

// The two-point cursor: cursors A and B over the plug-in's graph 0, shown and
// linked through the document's tool-mode bits 128 and 256.
class AXIOTUNE_API C2PointCursorDrawer : public CObject {
public:
    C2PointCursorDrawer();
    C2PointCursorDrawer(const C2PointCursorDrawer&) = delete;
    C2PointCursorDrawer& operator=(const C2PointCursorDrawer&) = delete;

    static C2PointCursorDrawer& GetInstance();

    void ShowCursor(DWORD bit);
    void HideCursor();
    void OnCursorShow();
    void OnCursorLink();
    void ShowBetweenCursors();
    // 1 inside A's handle, 2 inside B's, else 0.
    int HitTest(const POINT& point) const;
    void DragCursor(int which, int x);
    void EndDrag(int which);
    void Redraw2PCursor(CDC* dc);
    void GetCursorIndex(int& a, int& b) const;
    bool GetCursorDataIndex(int plot, int& a, int& b) const;
    void Reset();

    const C2PointCursor& GetCursorA() const { return m_CursorA; }
    const C2PointCursor& GetCursorB() const { return m_CursorB; }
    int GetPlotIndex() const { return m_iPlotIndex; }

    CKVTCommonData* m_pCommonData;
    C2PointCursor m_CursorA;
    C2PointCursor m_CursorB;
    int m_iEntryDistance = 0;
    int m_iPlotIndex = 0;
    int m_iSampleDistance = 0;

private:
    CGraphInfo* Graph0() const;
    bool ChoosePlot(const CGraphInfo& graph);
    void DrawBoth(CDC* dc, const CGraphInfo& graph, const _stPixelPoint& a, const _stPixelPoint& b,
                  bool update);
    // Both cursors into the graph view's line bitmap, which holds nothing
    // else while they are shown (the search tools are off then).
    void DrawOnScreen(const CGraphInfo& graph, const _stPixelPoint& a, const _stPixelPoint& b, bool update);
    static void ClearLines(CDC& dc, const CBitmap& lines);
    void MoveCursors(int xA, int xB, bool force);
    void UpdateDistances();
};
