// host/shell/tests/drawn_pixels.h
// How much of a view's graph bitmap is drawn on.
#pragma once
#include <QImage>

#include "host/shell/graph_view.h"
#include "platform/qt/painter_surface.h"

namespace shell_test {

// Pixels of the graph bitmap that are neither white nor grid grey.
inline int drawn_pixels(CGraphView& view) {
    const QImage image = platform::qt::bitmap_image(view.GetGraphBitmap());
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y) & 0xFFFFFF;
            if (pixel != 0xFFFFFF && pixel != 0xC0C0C0) ++drawn;
        }
    }
    return drawn;
}

}  // namespace shell_test
