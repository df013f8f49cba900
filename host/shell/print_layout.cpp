// host/shell/print_layout.cpp
#include "host/shell/print_layout.h"

namespace shell::print {

// Splits a printed page into graph, text and memo rectangles. The area inside the margins comes
// first and the print scale is taken from it. The scaled screen height then sets how far down the
// three parts reach.
PageLayout layout_page(int width, int height, int screenWidth, int screenHeight, double graphShare,
                       double textShare, const std::function<double(int, int, int, int)>& scaleOf) {
    PageLayout page;
    const int areaWidth = static_cast<int>(width - 0.1 * width);
    const int areaHeight = static_cast<int>(height - 0.05 * height);
    const int left = static_cast<int>(0.05 * width), top = static_cast<int>(0.025 * height);
    page.area = CRect(left, top, left + areaWidth, top + areaHeight);
    // A screen of no size would make the scale infinite.
    if (screenWidth <= 0) screenWidth = areaWidth > 0 ? areaWidth : 1;
    if (screenHeight <= 0) screenHeight = areaHeight > 0 ? areaHeight : 1;
    page.scale = scaleOf ? scaleOf(areaWidth, screenWidth, areaHeight, screenHeight)
                         : static_cast<double>(areaWidth) / screenWidth;
    // Follows the scale alone, with no clipping to the area: a screen 600 high at scale 2 gives
    // 1200.
    const int fullHeight = static_cast<int>(screenHeight * page.scale);
    page.graph = CRect(left, top, left + static_cast<int>(areaWidth * graphShare), top + fullHeight);
    page.text = CRect(page.graph.right, page.graph.top + 10, page.area.right + 50,
                      top + static_cast<int>(fullHeight * textShare) - 10);
    // With top 50, full height 1200 and text share 0.75, the text spans 60 to 940 and the memo 950
    // to 1240.
    page.memo = CRect(page.text.left, page.text.bottom + 10, page.text.right, page.graph.bottom - 10);
    return page;
}

}  // namespace shell::print
