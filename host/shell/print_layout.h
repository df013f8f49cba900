// host/shell/print_layout.h
#pragma once
#include <functional>

#include "host/model/export.h"
#include "platform/types.h"

namespace shell::print {

// The graph, text and memo areas of a printed page.
struct PageLayout {
    CRect area;
    CRect graph;
    CRect text;
    CRect memo;
    double scale = 1.0;
};

// A page of w x h device units keeps a margin of 5 % across and 2.5 % down
// on each side; the graphs take the graph share of the width and the
// screen's height at the print scale, the text and memo the rest. scaleOf
// sets and returns the print scale from (area width, screen width, area
// height, screen height).
AXIOTUNE_API PageLayout layout_page(int width, int height, int screenWidth, int screenHeight, double graphShare,
                                    double textShare, const std::function<double(int, int, int, int)>& scaleOf);

}  // namespace shell::print
