// platform/qt/painter_surface.cpp
#include "platform/qt/painter_surface.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPolygon>
#include <QPrinter>
#include <QScreen>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/codec.h"
#include "platform/qt/font_map.h"

namespace platform::qt {

namespace {

using platform::gdi::DeviceInfo;
using platform::gdi::DeviceKind;
using platform::gdi::Paint;
using platform::gdi::Pixels;

// Carries out GDI-style drawing with QPainter. Each primitive of PainterSurface takes its painter
// from begin(), which sets the clip and resets pen, brush and composition mode, and then applies
// its own raster operation, pens and brushes. The subclasses supply the painter, the device and
// its size for a bitmap, a paint device or a printer; the printer one also follows a document
// through its pages. Bitmap pixels are shared between Pixels and the QImages laid over them, so
// their owner must outlast each such image. The functions at the end wrap the surfaces in a CDC or
// hand them out through the factory.
QColor qcolour(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

QString qtext(std::string_view cp932) { return QString::fromStdString(platform::codec::to_utf8(cp932)); }

// Coordinates within this distance of the device are handed to the painter
// as they are; lines reaching further are cut in floating point first, so
// no coordinate the painter cannot hold reaches it.
constexpr double kSafeRange = 1 << 20;

// Liang-Barsky: cuts the segment to the box; false when nothing is left.
bool clip_segment(QPointF& a, QPointF& b, const QRectF& box) {
    // The kept part runs from t0 to t1, as fractions of the segment. From (0,0) to (10,0) with a
    // box spanning x 2 to 6 and y around 0, the left edge raises t0 to 0.2 and the right edge
    // lowers t1 to 0.6, leaving (2,0) to (6,0).
    double t0 = 0.0, t1 = 1.0;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - box.left(), box.right() - a.x(), a.y() - box.top(), box.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this edge: it is either wholly outside it or not limited by
        // it, and dividing by p would fail.
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
        if (t0 > t1) return false;
    }
    // Both new ends are computed from the old start, so it is kept before a is overwritten.
    const QPointF start = a;
    a = QPointF(start.x() + t0 * dx, start.y() + t0 * dy);
    b = QPointF(start.x() + t1 * dx, start.y() + t1 * dy);
    return true;
}

// Converted to double before abs, since the absolute value of the lowest LONG does not fit a LONG.
bool far_out(const POINT& p) { return std::abs(double(p.x)) > kSafeRange || std::abs(double(p.y)) > kSafeRange; }

// Right and bottom are exclusive, so left 2 and right 5 give a width of 3. The subtraction is done
// in LONG, which is why callers pass the rectangle through bounded first.
QRect qrect(const RECT& r) { return QRect(QPoint(r.left, r.top), QSize(r.right - r.left, r.bottom - r.top)); }

// Rectangles are cut to the device (with a margin for wide pens) before
// their sizes are taken, so no width overflows.
RECT bounded(const RECT& r, const QRect& device, int margin) {
    // For a device 100 wide and a margin of 1 the limits are -1 and 101. A rectangle wholly to the
    // right, 200 to 300, becomes 101 to 101 and so turns out empty.
    const long long l = static_cast<long long>(device.left()) - margin;
    const long long t = static_cast<long long>(device.top()) - margin;
    const long long rr = static_cast<long long>(device.left()) + device.width() + margin;
    const long long b = static_cast<long long>(device.top()) + device.height() + margin;
    return RECT{static_cast<LONG>(std::clamp<long long>(r.left, l, rr)),
                static_cast<LONG>(std::clamp<long long>(r.top, t, b)),
                static_cast<LONG>(std::clamp<long long>(r.right, l, rr)),
                static_cast<LONG>(std::clamp<long long>(r.bottom, t, b))};
}

// Source is the pen or brush, destination what is already drawn. In the R2 names MASK is and,
// MERGE is or, NOTPEN inverts the pen and PENNOT the destination, so R2_MASKPENNOT is the pen and
// the inverted destination. A leading NOT inverts the whole result.
QPainter::CompositionMode rop2_mode(int rop2) {
    switch (rop2) {
    case R2_NOTMERGEPEN: return QPainter::RasterOp_NotSourceAndNotDestination;
    case R2_MASKNOTPEN: return QPainter::RasterOp_NotSourceAndDestination;
    case R2_NOTCOPYPEN: return QPainter::RasterOp_NotSource;
    case R2_MASKPENNOT: return QPainter::RasterOp_SourceAndNotDestination;
    case R2_NOT: return QPainter::RasterOp_NotDestination;
    case R2_XORPEN: return QPainter::RasterOp_SourceXorDestination;
    case R2_NOTMASKPEN: return QPainter::RasterOp_NotSourceOrNotDestination;
    case R2_MASKPEN: return QPainter::RasterOp_SourceAndDestination;
    case R2_NOTXORPEN: return QPainter::RasterOp_NotSourceXorDestination;
    case R2_MERGENOTPEN: return QPainter::RasterOp_NotSourceOrDestination;
    case R2_MERGEPENNOT: return QPainter::RasterOp_SourceOrNotDestination;
    case R2_MERGEPEN: return QPainter::RasterOp_SourceOrDestination;
    default: return QPainter::CompositionMode_Source;  // copy, black, white
    }
}

// The colour a pen or brush writes under a raster operation that ignores it.
COLORREF rop2_colour(int rop2, COLORREF colour) {
    // Black and white are drawn as plain copies of a fixed colour, which matches the default case
    // of rop2_mode.
    if (rop2 == R2_BLACK) return 0x000000;
    if (rop2 == R2_WHITE) return 0xFFFFFF;
    return colour;
}

// Width 0 counts as thin too, as GDI draws it one pixel wide.
bool is_thin(const LOGPEN& pen) { return pen.lopnWidth.x <= 1; }

class PainterSurface : public platform::gdi::Surface {
public:
    // Every primitive goes through here: false when nothing is to be drawn.
    QPainter* begin(const Paint& paint) {
        QPainter* p = painter();
        if (p == nullptr || !p->isActive()) {
            return nullptr;
        }
        if (paint.clip != nullptr) {
            // An empty clip rectangle means that nothing is visible, whereas a null clip means
            // that drawing is not limited.
            if (CRect(*paint.clip).IsRectEmpty()) {
                return nullptr;
            }
            p->setClipRect(qrect(bounded(*paint.clip, device_rect(), 1)));
        } else {
            p->setClipping(false);
        }
        p->setRenderHint(QPainter::Antialiasing, false);
        p->setRenderHint(QPainter::TextAntialiasing, true);
        // Painter state survives from one primitive to the next, so it is reset here. Primitives
        // that do not call set_rop therefore overwrite pixels whatever rop2 says.
        p->setCompositionMode(QPainter::CompositionMode_Source);
        p->setBrush(Qt::NoBrush);
        p->setPen(Qt::NoPen);
        return p;
    }

    // On a device without raster operations the mode stays at plain copy, so an XOR pen there
    // simply writes its colour.
    void set_rop(QPainter* p, int rop2) const {
        if (raster_ops()) {
            p->setCompositionMode(rop2_mode(rop2));
        }
    }

    QPen make_pen(const LOGPEN& lp, const Paint& paint) const {
        QPen pen(qcolour(rop2_colour(paint.rop2, lp.lopnColor)));
        pen.setJoinStyle(Qt::MiterJoin);
        if (is_thin(lp)) {
            // One unit wide: cosmetic pens count device pixels.
            pen.setWidth(std::max(1, static_cast<int>(std::lround(pixel_ratio()))));
            pen.setCosmetic(true);
            // Flat ends keep each dash at its pattern length; other caps would reach into the
            // gaps.
            pen.setCapStyle(Qt::FlatCap);
            // The numbers alternate dash and gap, counted in pen widths: {9, 6, 3, 6} draws 9,
            // skips 6, draws 3 and skips 6.
            switch (lp.lopnStyle) {
            case PS_DASH: pen.setDashPattern({18, 6}); break;
            case PS_DOT: pen.setDashPattern({3, 3}); break;
            case PS_DASHDOT: pen.setDashPattern({9, 6, 3, 6}); break;
            case PS_DASHDOTDOT: pen.setDashPattern({9, 3, 3, 3, 3, 3}); break;
            default: break;
            }
        } else {
            // Wide pens are geometric: round ends and joins, always solid.
            pen.setWidth(lp.lopnWidth.x);
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
        }
        return pen;
    }

    // The dashed styles have consecutive values, so a range check covers them. Wide pens are drawn
    // solid and never count as styled.
    bool styled(const LOGPEN& lp) const {
        return is_thin(lp) && lp.lopnStyle >= PS_DASH && lp.lopnStyle <= PS_DASHDOTDOT;
    }

    QBrush make_brush(const LOGBRUSH& b, const Paint& paint) const {
        const QColor c = qcolour(rop2_colour(paint.rop2, b.lbColor));
        if (b.lbStyle == BS_NULL) return Qt::NoBrush;
        if (b.lbStyle == BS_SOLID) return QBrush(c);
        // Ordered by the HS_ hatch values 0 to 5, so lbHatch can index it directly.
        static const Qt::BrushStyle hatches[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                                 Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        // A hatch value out of range takes the nearest entry instead of reading past the array: 9
        // becomes the diagonal cross.
        return QBrush(c, hatches[std::clamp<LONG>(b.lbHatch, 0, 5)]);
    }

    // Hatches and pen dashes show the background colour between their
    // strokes in OPAQUE mode.
    void fill_brush(QPainter* p, const QRect& r, const LOGBRUSH& b, const Paint& paint) {
        if (b.lbStyle == BS_NULL || r.isEmpty()) return;
        // The background has to go down first; in the other order it would cover the hatch
        // strokes.
        if (b.lbStyle == BS_HATCHED && paint.bk_mode == OPAQUE) {
            p->fillRect(r, qcolour(paint.bk_colour));
        }
        p->fillRect(r, make_brush(b, paint));
    }

    // Thin lines go segment by segment: the painter leaves out the pixel at
    // the far end of the major axis, whichever way the line runs, where GDI
    // leaves out the end point. A segment running backwards is slid one step
    // along itself, so the same line covers GDI's pixels.
    // On a denser bitmap (centre above 0) the line is moved across itself
    // by centre units, so that it covers the device pixels of its units as
    // fills do, not their top or left edge.
    static void thin_segments(QPainter* p, const std::vector<QPointF>& points, double centre) {
        // Written as i + 1 < size because size - 1 would wrap around for an empty list.
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            QPointF a = points[i], b = points[i + 1];
            const double dx = b.x() - a.x(), dy = b.y() - a.y();
            const bool horizontal = std::abs(dx) >= std::abs(dy);
            const double major = horizontal ? dx : dy;
            if (major == 0.0) {
                continue;  // a line of no length draws nothing
            }
            if (major < 0.0) {
                // From (5,0) to (0,0) the step is (1,0), giving (6,0) to (1,0). The painter leaves
                // out x = 6 and covers 1 to 5, which is GDI's line without its end point 0.
                const QPointF step(-dx / std::abs(major), -dy / std::abs(major));
                a += step;
                b += step;
            }
            if (centre != 0.0) {
                const QPointF across = horizontal ? QPointF(0.0, centre) : QPointF(centre, 0.0);
                a += across;
                b += across;
            }
            p->drawLine(QLineF(a, b));
        }
    }

    void stroke_path(QPainter* p, const std::vector<QPointF>& points, const LOGPEN& lp, const Paint& paint) {
        const bool thin = is_thin(lp);
        // On a denser bitmap a one-unit line covers the device pixels of its
        // units, as fills do: centred in them rather than on their top edge.
        const double ratio = pixel_ratio();
        // In logical units. A ratio of 3 gives 2 / 6, a third of a unit or one device pixel, which
        // is the middle one of the three; a ratio of 1 needs no shift.
        const double centre = ratio > 1.0 ? (ratio - 1.0) / (2.0 * ratio) : 0.0;
        const auto draw = [&] {
            if (thin) {
                thin_segments(p, points, centre);
            } else {
                // Drawn as one polyline so that the pen's round joins apply between segments.
                p->drawPolyline(QPolygonF(QVector<QPointF>(points.begin(), points.end())));
            }
        };
        // A solid line in the background colour goes under the dashes, so the gaps show that
        // colour. Both passes use the same points and thus cover the same pixels.
        if (styled(lp) && paint.bk_mode == OPAQUE) {
            p->setPen(make_pen(LOGPEN{PS_SOLID, {1, 0}, paint.bk_colour}, paint));
            draw();
        }
        p->setPen(make_pen(lp, paint));
        draw();
    }

    void polyline(const POINT* points, int count, const LOGPEN& pen, const Paint& paint) override {
        QPainter* p = begin(paint);
        if (p == nullptr || count < 2 || pen.lopnStyle == PS_NULL) return;
        set_rop(p, paint.rop2);
        // With no far point the whole line is stroked in one go; otherwise each segment is clipped
        // and stroked by itself.
        const bool any_far = std::any_of(points, points + count, far_out);
        if (!any_far) {
            std::vector<QPointF> pts;
            pts.reserve(static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i) pts.emplace_back(points[i].x, points[i].y);
            stroke_path(p, pts, pen, paint);
            return;
        }
        // Wider than half the pen, so the cap at a cut end stays outside the device. A pen of 5
        // gives a margin of 7 against a cap radius of 2.5.
        const int margin = std::max<LONG>(pen.lopnWidth.x, 1) + 2;
        const QRectF box = QRectF(device_rect()).adjusted(-margin, -margin, margin, margin);
        for (int i = 0; i + 1 < count; ++i) {
            QPointF a(points[i].x, points[i].y), b(points[i + 1].x, points[i + 1].y);
            // Segments wholly outside are dropped. The round caps of a wide pen let pieces stroked
            // one by one cover the same shape as a joined line.
            if (clip_segment(a, b, box)) {
                stroke_path(p, {a, b}, pen, paint);
            }
        }
    }

    void polygon(const POINT* points, int count, int fill_mode, const LOGPEN& pen, const LOGBRUSH& brush,
                 const Paint& paint) override {
        QPainter* p = begin(paint);
        if (p == nullptr || count < 2) return;
        set_rop(p, paint.rop2);
        QPolygon poly;
        poly.reserve(count);
        for (int i = 0; i < count; ++i) poly << QPoint(points[i].x, points[i].y);
        // begin() has left the pen off, so this pass fills the background only and the outline is
        // drawn once, by the second pass.
        if (brush.lbStyle == BS_HATCHED && paint.bk_mode == OPAQUE) {
            p->setBrush(qcolour(paint.bk_colour));
            p->drawPolygon(poly, fill_mode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
        }
        p->setBrush(make_brush(brush, paint));
        p->setPen(pen.lopnStyle == PS_NULL ? QPen(Qt::NoPen) : make_pen(pen, paint));
        p->drawPolygon(poly, fill_mode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    }

    void rectangle(const RECT& rect, const LOGPEN& pen, const LOGBRUSH& brush, const Paint& paint) override {
        QPainter* p = begin(paint);
        if (p == nullptr) return;
        set_rop(p, paint.rop2);
        const int w = std::max<LONG>(pen.lopnWidth.x, 1);
        // The margin exceeds the pen width, so an edge cut off by the bounding lies outside the
        // device and does not show up as a line at its border.
        const RECT r = bounded(rect, device_rect(), w + 2);
        const int width = r.right - r.left, height = r.bottom - r.top;
        // Also catches rectangles given with their sides reversed, whose size comes out negative.
        if (width <= 0 || height <= 0) return;
        if (pen.lopnStyle == PS_NULL) {
            // Without a pen GDI fills one pixel less on the right and bottom.
            fill_brush(p, QRect(r.left, r.top, width - 1, height - 1), brush, paint);
            return;
        }
        if (is_thin(pen) && !styled(pen)) {
            // Interior and outline never overlap, so XOR drawing twice undoes itself.
            fill_brush(p, QRect(r.left + 1, r.top + 1, width - 2, height - 2), brush, paint);
            const QColor c = qcolour(rop2_colour(paint.rop2, pen.lopnColor));
            // The corners belong to the top and bottom rows and the sides fill only the rows
            // between, so each pixel is written once. A 4 by 3 rectangle takes 4 + 4 + 1 + 1
            // pixels of outline around an interior of 2. The size checks keep a side from being
            // drawn twice when the rectangle is one pixel high or wide.
            p->fillRect(QRect(r.left, r.top, width, 1), c);
            if (height > 1) p->fillRect(QRect(r.left, r.bottom - 1, width, 1), c);
            if (height > 2) {
                p->fillRect(QRect(r.left, r.top + 1, 1, height - 2), c);
                if (width > 1) p->fillRect(QRect(r.right - 1, r.top + 1, 1, height - 2), c);
            }
            return;
        }
        // One less each way because the pen runs along the last pixel inside, right - 1, and not
        // along the exclusive edge.
        QRectF outline(r.left, r.top, width - 1, height - 1);
        if (pen.lopnStyle == PS_INSIDEFRAME && !is_thin(pen)) {
            // PS_INSIDEFRAME keeps the whole stroke within the rectangle: a pen 5 wide moves the
            // outline in by 2 on each side.
            const double inset = (w - 1) / 2.0;
            outline.adjust(inset, inset, -inset, -inset);
        }
        fill_brush(p, QRect(r.left, r.top, width - 1, height - 1), brush, paint);
        p->setPen(make_pen(pen, paint));
        p->drawRect(outline);
    }

    void ellipse(const RECT& rect, const LOGPEN& pen, const LOGBRUSH& brush, const Paint& paint) override {
        QPainter* p = begin(paint);
        if (p == nullptr) return;
        set_rop(p, paint.rop2);
        const int width = rect.right - rect.left, height = rect.bottom - rect.top;
        if (width <= 0 || height <= 0) return;
        // One less each way, as in rectangle: the outline takes up one pixel more than the size of
        // its box, so a width of 10 is passed as 9.
        const QRect box(rect.left, rect.top, width - 1, height - 1);
        // Fills the gaps of the hatch first, without an outline, since the pen is still off from
        // begin().
        if (brush.lbStyle == BS_HATCHED && paint.bk_mode == OPAQUE) {
            p->setBrush(qcolour(paint.bk_colour));
            p->drawEllipse(box);
        }
        p->setBrush(make_brush(brush, paint));
        p->setPen(pen.lopnStyle == PS_NULL ? QPen(Qt::NoPen) : make_pen(pen, paint));
        p->drawEllipse(box);
    }

    void pat_blt(const RECT& rect, DWORD rop, const LOGBRUSH& brush, const Paint& paint) override {
        QPainter* p = begin(paint);
        if (p == nullptr) return;
        const QRect r = qrect(bounded(rect, device_rect(), 1));
        if (r.isEmpty()) return;
        Paint plain = paint;
        // The operation comes from rop alone. Without this copy a DC set to R2_BLACK or R2_WHITE
        // would change the brush colour in make_brush.
        plain.rop2 = R2_COPYPEN;
        switch (rop) {
        case BLACKNESS: p->fillRect(r, Qt::black); break;
        case WHITENESS: p->fillRect(r, Qt::white); break;
        case PATCOPY: fill_brush(p, r, brush, plain); break;
        // Does nothing with a null brush or on a device without raster operations, where a plain
        // fill would wipe out what lies below instead of inverting it.
        case PATINVERT:
            if (raster_ops() && brush.lbStyle != BS_NULL) {
                p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
                p->fillRect(r, make_brush(brush, plain));
            }
            break;
        case DSTINVERT:
            if (raster_ops()) {
                // This mode ignores the source, so the black below only marks the area to invert.
                p->setCompositionMode(QPainter::RasterOp_NotDestination);
                p->fillRect(r, Qt::black);
            }
            break;
        default: break;
        }
    }

    void text(POINT origin, std::string_view cp932, const LOGFONT& font, COLORREF colour,
              const Paint& paint) override {
        QPainter* p = begin(paint);
        if (p == nullptr) return;
        // The smooth edges of glyphs have to blend with what is below them; the copy mode set by
        // begin() does not blend. The rop2 of the DC plays no part in text.
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        const QFont f = make_font(font);
        p->setFont(f);
        p->setPen(qcolour(colour));
        const QFontMetrics fm(f, device());
        const QString s = qtext(cp932);
        if (font.lfEscapement != 0) {
            // begin() does not reset the transform, so it must be restored here or later
            // primitives would be turned as well.
            p->save();
            p->translate(origin.x, origin.y);
            p->rotate(-font.lfEscapement / 10.0);  // GDI turns counter-clockwise
            // The painter now has its zero point at the text origin, so the text turns about the
            // top left corner of its cell. lfEscapement is in tenths of a degree: 900 turns by 90.
            p->drawText(QPointF(0, fm.ascent()), s);
            p->restore();
            return;
        }
        // drawText places the baseline, while origin is the top of the cell, hence the added
        // ascent.
        p->drawText(QPointF(origin.x, static_cast<double>(origin.y) + fm.ascent()), s);
    }

    bool bit_blt(const RECT& dest, const Pixels& src, POINT src_origin, DWORD rop, const Paint& paint) override {
        QPainter::CompositionMode mode;
        switch (rop) {
        case SRCCOPY: mode = QPainter::CompositionMode_Source; break;
        case SRCAND: mode = QPainter::RasterOp_SourceAndDestination; break;
        case SRCPAINT: mode = QPainter::RasterOp_SourceOrDestination; break;
        case SRCINVERT: mode = QPainter::RasterOp_SourceXorDestination; break;
        case NOTSRCCOPY: mode = QPainter::RasterOp_NotSource; break;
        default: return false;
        }
        // False tells the caller that the operation was not carried out. The cases further down
        // where nothing is visible return true, as there was nothing to do.
        if (rop != SRCCOPY && !raster_ops()) {
            return false;
        }
        QPainter* p = begin(paint);
        if (p == nullptr) return true;
        // Only the part of the source that exists is copied.
        long long sx = src_origin.x, sy = src_origin.y;
        long long dx = dest.left, dy = dest.top;
        long long w = static_cast<long long>(dest.right) - dest.left;
        long long h = static_cast<long long>(dest.bottom) - dest.top;
        // Skips the part before the source's first column: sx = -3 with w = 10 moves dx right by 3
        // and leaves w = 7 from column 0.
        if (sx < 0) { dx -= sx; w += sx; sx = 0; }
        if (sy < 0) { dy -= sy; h += sy; sy = 0; }
        // Cuts the area at the source's far edge: from column 15 of 20 at most 5 remain. An origin
        // beyond the edge makes w negative, and the check below ends the copy.
        w = std::min(w, static_cast<long long>(src.logical_width()) - sx);
        h = std::min(h, static_cast<long long>(src.logical_height()) - sy);
        if (w <= 0 || h <= 0) return true;
        // Lies over the source's memory without copying, with rows of four bytes per pixel and no
        // padding. It must not outlive src.
        QImage view(reinterpret_cast<const uchar*>(src.data.data()), src.width, src.height, src.width * 4,
                    QImage::Format_RGB32);
        p->setCompositionMode(mode);
        // dx and dy may have moved beyond the int range when the source origin was negative, so
        // they are clamped before the conversion.
        const QPoint at(static_cast<int>(std::clamp<long long>(dx, INT32_MIN, INT32_MAX)),
                        static_cast<int>(std::clamp<long long>(dy, INT32_MIN, INT32_MAX)));
        if (src.ratio == 1.0) {
            p->drawImage(at, view,
                         QRect(static_cast<int>(sx), static_cast<int>(sy), static_cast<int>(w), static_cast<int>(h)));
            return true;
        }
        // A source of a higher density: its device pixels of the area, into
        // the area's size at the destination.
        view.setDevicePixelRatio(src.ratio);
        // Logical units are scaled to device pixels for the source only: 10 units at a ratio of 2
        // read 20 pixels into an area 10 units wide.
        const double r = src.ratio;
        p->drawImage(QRectF(at, QSizeF(static_cast<double>(w), static_cast<double>(h))), view,
                     QRectF(sx * r, sy * r, w * r, h * r));
        return true;
    }

    void set_pixel(POINT point, COLORREF colour, const Paint& paint) override {
        QPainter* p = begin(paint);
        if (p == nullptr) return;
        // Written in the copy mode left by begin(), so rop2 has no effect. On a denser bitmap one
        // unit covers several device pixels.
        p->fillRect(QRect(point.x, point.y, 1, 1), qcolour(colour));
    }

    CSize text_extent(const LOGFONT& font, std::string_view cp932) const override {
        // Uses the same font and device as text(), so measured and drawn widths agree. The height
        // is the font's own, even for an empty string.
        const QFontMetrics fm(make_font(font), device());
        return {fm.horizontalAdvance(qtext(cp932)), fm.height()};
    }

    TEXTMETRIC text_metrics(const LOGFONT& font) const override;

protected:
    // Called for each primitive, so a subclass may create or open its painter on demand. Null
    // means there is nothing to draw on, and begin() then drops the primitive.
    virtual QPainter* painter() = 0;
    virtual QPaintDevice* device() const = 0;
    QRect device_rect() const {
        const DeviceInfo i = info();
        return QRect(0, 0, i.width, i.height);
    }
    double pixel_ratio() const {
        const QPaintDevice* d = device();
        return d != nullptr ? d->devicePixelRatioF() : 1.0;
    }
    bool raster_ops() const {
        QPaintDevice* d = device();
        // device() is null on a memory surface without a bitmap, and an engine may be missing, so
        // both are checked before asking for the feature. Printers are ruled out whatever their
        // engine reports.
        return d != nullptr && d->paintEngine() != nullptr &&
               d->paintEngine()->hasFeature(QPaintEngine::RasterOpModes) && info().kind != DeviceKind::Printer;
    }
};

// Shared by the surfaces, which pass their device, and the factory, which passes null.
TEXTMETRIC metrics_of(const LOGFONT& font, const QPaintDevice* device) {
    const QFont f = make_font(font);
    const QFontMetrics fm(f, device);
    TEXTMETRIC tm = platform::gdi::make_text_metrics(font, fm.ascent(), fm.descent(), fm.averageCharWidth(),
                                                     fm.maxWidth());
    tm.tmExternalLeading = std::max(0, fm.leading());
    // The part of the cell above the nominal character size: a height of 20 with a pixel size of
    // 17 gives 3. The clamp keeps it from going negative when a font's cell is smaller than its
    // pixel size.
    tm.tmInternalLeading = std::max(0, tm.tmHeight - f.pixelSize());
    return tm;
}

TEXTMETRIC PainterSurface::text_metrics(const LOGFONT& font) const { return metrics_of(font, device()); }

QSize screen_size() {
    const QScreen* s = QGuiApplication::primaryScreen();
    // With no screen attached a fixed size is reported, so callers do not get an empty device.
    return s != nullptr ? s->size() : QSize(1024, 768);
}

// Draws into the bitmap selected into its DC.
class MemorySurface final : public PainterSurface {
public:
    ~MemorySurface() override { release(); }
    DeviceInfo info() const override {
        const QSize s = screen_size();
        DeviceInfo i{DeviceKind::Memory, s.width(), s.height(), 96, 96};
        if (m_pixels) {
            // Drawing is bounded by the bitmap; the caps report the screen.
            i.width = m_pixels->logical_width();
            i.height = m_pixels->logical_height();
        }
        return i;
    }
    bool select_bitmap(std::shared_ptr<Pixels> pixels) override {
        // The old painter and image must be gone before m_pixels is replaced, because they still
        // refer to the old buffer. Passing null leaves the surface without an image, and
        // primitives then draw nothing.
        release();
        m_pixels = std::move(pixels);
        if (m_pixels) {
            // The image lies over the bitmap's own memory, so drawing changes the Pixels directly.
            // Holding m_pixels keeps that memory alive for as long as the image exists.
            m_image = std::make_unique<QImage>(reinterpret_cast<uchar*>(m_pixels->data.data()), m_pixels->width,
                                               m_pixels->height, m_pixels->width * 4, QImage::Format_RGB32);
            // The painter then draws in the bitmap's own coordinates at
            // the full resolution of its pixels.
            m_image->setDevicePixelRatio(m_pixels->ratio);
        }
        return true;
    }
    const Pixels* pixels() const override { return m_pixels.get(); }

protected:
    QPainter* painter() override {
        if (!m_image) return nullptr;
        // Made at the first primitive and kept until release(), so selecting a bitmap without
        // drawing opens no painter on it.
        if (!m_painter) m_painter = std::make_unique<QPainter>(m_image.get());
        return m_painter.get();
    }
    QPaintDevice* device() const override { return m_image.get(); }

private:
    void release() {
        // The order matters: the painter must end before its image is destroyed, and the image
        // must go before the memory it lies over.
        m_painter.reset();
        m_image.reset();
        m_pixels.reset();
    }
    std::shared_ptr<Pixels> m_pixels;
    std::unique_ptr<QImage> m_image;
    std::unique_ptr<QPainter> m_painter;
};

// Paints on a device from construction to destruction.
class DeviceSurface final : public PainterSurface {
public:
    // The painter starts on the device here. The device is held by reference and must outlive the
    // surface.
    DeviceSurface(QPaintDevice& device, DeviceKind kind) : m_device(device), m_kind(kind), m_painter(&device) {}
    DeviceInfo info() const override {
        return {m_kind, m_device.width(), m_device.height(), 96, 96};
    }

protected:
    QPainter* painter() override { return &m_painter; }
    QPaintDevice* device() const override { return &m_device; }

private:
    QPaintDevice& m_device;
    DeviceKind m_kind;
    QPainter m_painter;
};

class PrinterSurface final : public PainterSurface {
public:
    explicit PrinterSurface(QPrinter& printer) : m_printer(printer) {}
    ~PrinterSurface() override {
        // Finishes a document that was started but not closed with end_doc, while the printer is
        // still in use by this surface.
        if (m_painter.isActive()) m_painter.end();
    }
    DeviceInfo info() const override {
        const int dpi = m_printer.resolution();
        // The size is that of the printable area inside the margins, in pixels at the printer's
        // resolution.
        const QRect area = m_printer.pageLayout().paintRectPixels(dpi);
        return {DeviceKind::Printer, area.width(), area.height(), dpi, dpi};
    }
    bool start_doc(std::string_view name) override {
        if (m_painter.isActive()) return false;
        m_printer.setDocName(qtext(name));
        // begin() opens the first page by itself, so a flag left over from an earlier document
        // must not make start_page add another.
        m_page_ended = false;
        return m_painter.begin(&m_printer);
    }
    bool start_page() override {
        if (!m_painter.isActive()) return false;
        // The page break waits until another page really starts, so end_page after the last page
        // leaves no blank sheet. Three pages call newPage twice.
        if (m_page_ended) {
            m_page_ended = false;
            return m_printer.newPage();
        }
        return true;
    }
    bool end_page() override {
        if (!m_painter.isActive()) return false;
        m_page_ended = true;
        return true;
    }
    bool end_doc() override {
        if (!m_painter.isActive()) return false;
        // The painter is inactive from here on, so a later primitive would open a new document
        // through painter().
        return m_painter.end();
    }

protected:
    QPainter* painter() override {
        // Drawing before StartDoc opens the document, as the framework would.
        if (!m_painter.isActive()) m_painter.begin(&m_printer);
        return &m_painter;
    }
    QPaintDevice* device() const override { return &m_printer; }

private:
    QPrinter& m_printer;
    QPainter m_painter;
    bool m_page_ended = false;
};

// Deletes the heap-held reference made in bitmap_image; the pixels themselves go only when no
// other owner is left.
void release_pixels(void* info) { delete static_cast<std::shared_ptr<Pixels>*>(info); }

}  // namespace

std::unique_ptr<CDC> make_image_dc(QImage& image) {
    // Changes the caller's image in place, and has to happen before the surface opens its painter
    // because the conversion may replace the pixel memory. The image must outlive the DC.
    if (image.format() != QImage::Format_RGB32) {
        image.convertTo(QImage::Format_RGB32);
    }
    return std::make_unique<CDC>(std::make_unique<DeviceSurface>(image, DeviceKind::Image));
}

std::unique_ptr<CDC> make_printer_dc(QPrinter& printer) {
    // Nothing is opened yet: the document begins with start_doc or with the first primitive. The
    // printer must outlive the DC.
    return std::make_unique<CDC>(std::make_unique<PrinterSurface>(printer));
}

std::unique_ptr<CDC> make_device_dc(QPaintDevice& device) {
    return std::make_unique<CDC>(std::make_unique<DeviceSurface>(device, DeviceKind::Display));
}

QImage bitmap_image(const CBitmap& bitmap) {
    const std::shared_ptr<Pixels>& px = bitmap.pixels();
    // A bitmap without pixels gives a null image, which callers can test with isNull().
    if (!px) return {};
    // The QImage gets a reference of its own, dropped through release_pixels when its data is
    // destroyed, so the image stays valid after the bitmap is gone. Until the image detaches, both
    // show the same memory.
    auto* keep = new std::shared_ptr<Pixels>(px);
    QImage image(reinterpret_cast<uchar*>(px->data.data()), px->width, px->height, px->width * 4,
                 QImage::Format_RGB32, release_pixels, keep);
    image.setDevicePixelRatio(px->ratio);
    return image;
}

std::unique_ptr<platform::gdi::Surface> QtDeviceFactory::create_memory_surface() {
    // The new surface has no bitmap, so its primitives draw nothing until select_bitmap is called.
    return std::make_unique<MemorySurface>();
}

CSize QtDeviceFactory::text_extent(const LOGFONT& font, std::string_view cp932) const {
    const QFontMetrics fm(make_font(font));
    return {fm.horizontalAdvance(qtext(cp932)), fm.height()};
}

TEXTMETRIC QtDeviceFactory::text_metrics(const LOGFONT& font) const { return metrics_of(font, nullptr); }

}  // namespace platform::qt
