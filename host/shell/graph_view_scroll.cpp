// host/shell/graph_view_scroll.cpp
// The time graph's scroll bar.
#include "host/shell/graph_view.h"

#include <QScrollBar>

#include "host/model/axis_set_info.h"
#include "host/model/common_data.h"
#include "host/model/host_hooks.h"
#include "host/shell/document_link.h"
#include "host/shell/zoom.h"

// Shows the time axis as a scroll bar and turns the bar's moves into shifts of that axis.
// UpdateTimeScrollBar goes from the axis to the bar, OnTimeScroll from the bar to the axis; both
// do nothing while no document graph has a plot. Showing or hiding the bar changes the client
// area, so the bitmaps are made anew.
void CGraphView::ShowTimeScrollBar(bool show) {
    // isHidden tells the bar's own state; isVisible would also be false while the window around it
    // is not shown.
    if (show == !m_pScrollBar->isHidden()) return;
    m_pScrollBar->setVisible(show);
    ResetBitmaps();
}

namespace {

bool document_has_plot() {
    model::HostHooks& hooks = model::host_hooks();
    for (int n = 0; n < hooks.GetDocGraphCount(); ++n) {
        if (const CGraphInfo* graph = hooks.GetDocGraph(n); graph != nullptr && graph->m_GraphData.IsPlot() != 0) {
            return true;
        }
    }
    return false;
}

// At least 1, so the width can be used in a division.
int first_plot_width() {
    const CGraphInfo* graph = model::host_hooks().GetPluginGraph(0);
    const int width = graph != nullptr ? graph->m_rcPlot.Width() : 0;
    return width > 0 ? width : 1;
}

shell::zoom::TimeRange time_range() {
    CQVAxisXSetInfo axis;
    CKVTCommonData::m_lpcKvtCommData.GetAxisXSetInfo(axis);
    return {axis.m_dMinVal, axis.m_dMaxVal, axis.m_dActMinVal, axis.m_dActMaxVal};
}

}  // namespace

BOOL CGraphView::UpdateTimeScrollBar() {
    if (!document_has_plot()) return FALSE;
    const shell::zoom::TimeRange range = time_range();
    shell::zoom::ScrollBar bar;
    const bool ok = shell::zoom::time_scroll_bar(first_plot_width(), range.shownMin, range.shownMax - range.shownMin,
                                                 range.fullMax - range.fullMin, bar);
    // The range goes first, because Qt clamps the value to the range in force when it is set.
    m_pScrollBar->setRange(0, bar.rangeMax);
    m_pScrollBar->setPageStep(bar.page);
    m_pScrollBar->setValue(bar.position);
    return ok ? TRUE : FALSE;
}

void CGraphView::OnTimeScroll(int action) {
    if (!document_has_plot()) return;
    shell::zoom::ScrollRequest request = shell::zoom::ScrollRequest::other;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: request = shell::zoom::ScrollRequest::lineLeft; break;
    case QAbstractSlider::SliderSingleStepAdd: request = shell::zoom::ScrollRequest::lineRight; break;
    case QAbstractSlider::SliderPageStepSub: request = shell::zoom::ScrollRequest::pageLeft; break;
    case QAbstractSlider::SliderPageStepAdd: request = shell::zoom::ScrollRequest::pageRight; break;
    case QAbstractSlider::SliderMove: request = shell::zoom::ScrollRequest::thumbTrack; break;
    default: break;
    }
    // The bar's own move is replaced by the one the time axis allows.
    const shell::zoom::ScrollBar bar{m_pScrollBar->maximum(), m_pScrollBar->pageStep(), m_pScrollBar->value()};
    int position = bar.position;
    const double shift =
        shell::zoom::time_scroll_shift(time_range(), bar, request, m_pScrollBar->sliderPosition(), position);
    // Overwriting the slider position here decides the value the bar takes on.
    m_pScrollBar->setSliderPosition(position);
    if (shift != 0.0) shell::document_link().ShiftTimeAxis(shift);
}

