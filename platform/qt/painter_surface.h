// platform/qt/painter_surface.h
#pragma once
#include <memory>

#include <QImage>

#include "platform/gdi.h"
#include "platform/qt/export.h"

class QPaintDevice;
class QPrinter;

// Device contexts over QPainter. GDI's conventions are kept: rectangles,
// fills and ellipses leave out their right and bottom edges, lines their end
// pixel; pens of width 0 or 1 are cosmetic and drawn without antialiasing,
// dashed styles only exist at that width; raster operations act on bitmaps
// and images (a printer draws every operation as a plain copy); text
// heights are pixels of the device.
namespace platform::qt {

// A DC that draws on the image, which is converted to 32-bit RGB first when
// it is in another format. The image must outlive the DC.
PLATFORMQT_API std::unique_ptr<CDC> make_image_dc(QImage& image);
// A print DC. StartDoc begins the document (under the printer's settings),
// each StartPage after an EndPage opens a new page, EndDoc finishes it.
// The printer must outlive the DC.
PLATFORMQT_API std::unique_ptr<CDC> make_printer_dc(QPrinter& printer);
// A DC on any paint device, painting from now until the DC is destroyed (a
// widget's DC is made and destroyed inside its paint event).
PLATFORMQT_API std::unique_ptr<CDC> make_device_dc(QPaintDevice& device);

// The bitmap's pixels as an image sharing them (no copy); the pixels live as
// long as the image does. A null image for an empty bitmap.
PLATFORMQT_API QImage bitmap_image(const CBitmap& bitmap);

// Memory DCs over bitmaps and the screen's text measurement.
class PLATFORMQT_API QtDeviceFactory final : public platform::gdi::DeviceFactory {
public:
    std::unique_ptr<platform::gdi::Surface> create_memory_surface() override;
    CSize text_extent(const LOGFONT& font, std::string_view cp932) const override;
    TEXTMETRIC text_metrics(const LOGFONT& font) const override;
};

}  // namespace platform::qt
