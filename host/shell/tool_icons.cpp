// host/shell/tool_icons.cpp
// The program's own small pictures, drawn once with plain shapes.
#include "host/shell/tool_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygon>
#include <functional>

namespace shell::icons {

namespace {

// Paints small pictures from a few shared shapes. The functions in kCells paint in their own
// cell's coordinates, from (0, 0) at the top left. toolbar_bitmap runs them one after another over
// a transparent strip, shifting the origin and the clip between them, and toolbar_icons cuts that
// strip into icons. The function bar's two arrows bypass the strip and get pixmaps of their own.
// The shape helpers leave their last pen set, so code that draws directly sets its pen first.
const QColor kInk(0, 0, 0);
const QColor kNavy(0, 0, 128);
const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 128, 0);
const QColor kYellow(255, 255, 0);
const QColor kOchre(128, 128, 0);
const QColor kGrey(128, 128, 128);
const QColor kSilver(192, 192, 192);
const QColor kWhite(255, 255, 255);

void line(QPainter& p, const QColor& colour, int x1, int y1, int x2, int y2) {
    p.setPen(colour);
    p.drawLine(x1, y1, x2, y2);
}

// The fill covers w x h pixels, but drawRect with a one-pixel pen reaches one pixel further than
// the size it is given, hence the - 1. A box at (1, 5) of 14 x 9 ends at column 14 and row 13.
// drawRect also fills with the current brush, so a brush left set by earlier drawing would cover
// the fill.
void box(QPainter& p, const QColor& pen, const QColor& fill, int x, int y, int w, int h) {
    p.fillRect(x, y, w, h, fill);
    p.setPen(pen);
    p.drawRect(x, y, w - 1, h - 1);
}

void triangle(QPainter& p, const QColor& colour, std::initializer_list<QPoint> corners) {
    p.setPen(colour);
    p.setBrush(colour);
    p.drawPolygon(QPolygon(QList<QPoint>(corners)));
    // Later ellipses and outlines in the same cell would be filled with this colour if the brush
    // stayed set.
    p.setBrush(Qt::NoBrush);
}

// A sheet of paper with a folded corner.
void page(QPainter& p, int x, int y, int w, int h) {
    p.fillRect(x, y, w, h, kWhite);
    p.setPen(kInk);
    // One stroke draws the sheet and its fold: from the fold's top edge round the left, bottom and
    // right sides, along the slanted cut, then down and across the flap. For page(p, 4, 0, 8, 7)
    // the cut runs from (11, 3) to (8, 0) and the flap's inner corner is (8, 3).
    p.drawPolyline(QPolygon({QPoint(x + w - 4, y), QPoint(x, y), QPoint(x, y + h - 1), QPoint(x + w - 1, y + h - 1),
                             QPoint(x + w - 1, y + 3), QPoint(x + w - 4, y), QPoint(x + w - 4, y + 3),
                             QPoint(x + w - 1, y + 3)}));
}

// The sign picks the mark in the lens: above 0 a plus, below 0 a minus, 0 none. The horizontal
// stroke serves both marks. The handle reaches r + 3 from the centre, so a lens at (6, 6) with r =
// 5 ends at (14, 14), in the cell's last row.
void magnifier(QPainter& p, int cx, int cy, int r, int sign) {
    p.setPen(kInk);
    p.setBrush(QColor(224, 255, 255));
    p.drawEllipse(QPoint(cx, cy), r, r);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kOchre, 2));
    p.drawLine(cx + r - 1, cy + r - 1, cx + r + 3, cy + r + 3);
    p.setPen(kInk);
    if (sign != 0) p.drawLine(cx - 2, cy, cx + 2, cy);
    if (sign > 0) p.drawLine(cx, cy - 2, cx, cy + 2);
}

// The label and the shutter scale with the side s. For s = 14 the label is 10 x 6 and the shutter
// 8 x 3; for s = 9 they are 5 x 3 and 3 x 3. The shutter stops one row above the bottom outline.
void floppy(QPainter& p, int x, int y, int s) {
    box(p, kInk, kNavy, x, y, s, s);
    p.fillRect(x + 2, y + 1, s - 4, s / 2 - 1, kWhite);
    p.fillRect(x + 3, y + s - 4, s - 6, 3, kSilver);
}

// The ring is two pixels smaller than r, so the ends of the hairs stick out of it.
void crosshair(QPainter& p, const QColor& colour, int cx, int cy, int r) {
    line(p, colour, cx - r, cy, cx + r, cy);
    line(p, colour, cx, cy - r, cx, cy + r);
    p.setPen(colour);
    p.drawEllipse(QPoint(cx, cy), r - 2, r - 2);
}

// (x, y) is the top left of a fixed area 12 pixels wide and 7 high, not the start of the wave.
void chart_line(QPainter& p, const QColor& colour, int x, int y) {
    p.setPen(colour);
    p.drawPolyline(QPolygon({QPoint(x, y + 6), QPoint(x + 3, y + 2), QPoint(x + 6, y + 5), QPoint(x + 9, y),
                             QPoint(x + 11, y + 3)}));
}

// A double-headed arrow along one axis; inward when the heads point to the
// middle.
void double_arrow(QPainter& p, const QColor& colour, bool vertical, bool inward) {
    // The coordinates are fixed to a cell with its middle at (7, 7). Outward tips lie at 1 and 13
    // on the vertical arrow; inward tips stop at 6 and 8, which leaves row 7 free for the black
    // bar.
    if (vertical) {
        line(p, colour, 7, 1, 7, 13);
        if (inward) {
            triangle(p, colour, {QPoint(4, 3), QPoint(10, 3), QPoint(7, 6)});
            triangle(p, colour, {QPoint(4, 11), QPoint(10, 11), QPoint(7, 8)});
            line(p, kInk, 2, 7, 12, 7);
        } else {
            triangle(p, colour, {QPoint(4, 4), QPoint(10, 4), QPoint(7, 1)});
            triangle(p, colour, {QPoint(4, 10), QPoint(10, 10), QPoint(7, 13)});
        }
    } else {
        line(p, colour, 1, 7, 14, 7);
        if (inward) {
            triangle(p, colour, {QPoint(2, 4), QPoint(2, 10), QPoint(5, 7)});
            triangle(p, colour, {QPoint(13, 4), QPoint(13, 10), QPoint(10, 7)});
            line(p, kInk, 7, 2, 7, 12);
        } else {
            triangle(p, colour, {QPoint(4, 4), QPoint(4, 10), QPoint(1, 7)});
            triangle(p, colour, {QPoint(11, 4), QPoint(11, 10), QPoint(14, 7)});
        }
    }
}

using Painter = std::function<void(QPainter&)>;

// In the tool bar's order of buttons.
const Painter kCells[kToolBarCells] = {
    // 57601 open: a folder
    [](QPainter& p) {
        box(p, kInk, kOchre, 1, 3, 7, 3);
        // The body comes second: its top edge at row 5 covers the lower edge of the tab.
        box(p, kInk, kYellow, 1, 5, 14, 9);
    },
    // 57603 save: a disk
    [](QPainter& p) { floppy(p, 1, 1, 14); },
    // 35136 save between the cursors: a disk between two cursor lines
    [](QPainter& p) {
        floppy(p, 4, 3, 9);
        line(p, kRed, 1, 0, 1, 14);
        line(p, kBlue, 14, 0, 14, 14);
    },
    // 57607 print: a printer with its sheet
    [](QPainter& p) {
        page(p, 4, 0, 8, 7);
        // Drawn over the sheet's last row, so the paper seems to come out of the printer.
        box(p, kInk, kSilver, 1, 6, 14, 6);
        p.fillRect(3, 12, 10, 2, kGrey);
        line(p, kGreen, 11, 8, 12, 8);
    },
    // 57609 print preview: a page under a glass
    [](QPainter& p) {
        page(p, 1, 0, 10, 14);
        magnifier(p, 9, 8, 3, 0);
    },
    // 35145 draw settings: a wave and a pen
    [](QPainter& p) {
        chart_line(p, kBlue, 1, 7);
        p.setPen(QPen(kOchre, 2));
        p.drawLine(6, 9, 13, 2);
        // line() sets a pen from a colour alone, which brings the width back from 2 to 1 for the
        // pen's tip.
        line(p, kInk, 5, 11, 6, 10);
    },
    // 35084 axis settings: two axes with ticks
    [](QPainter& p) {
        line(p, kInk, 2, 1, 2, 12);
        line(p, kInk, 2, 12, 14, 12);
        // The ticks start at the axes' crossing (2, 12): columns 6, 10 and 14 below, rows 9, 6 and
        // 3 at the left, each one pixel beyond its axis.
        for (int t = 4; t <= 12; t += 4) line(p, kInk, 2 + t, 12, 2 + t, 13);
        for (int t = 3; t <= 9; t += 3) line(p, kInk, 1, 12 - t, 2, 12 - t);
        line(p, kRed, 4, 10, 13, 3);
    },
    // 35000 graph settings: a framed chart
    [](QPainter& p) {
        box(p, kInk, kWhite, 0, 1, 16, 13);
        chart_line(p, kRed, 2, 4);
    },
    // 35085 zoom
    [](QPainter& p) { magnifier(p, 6, 6, 5, 1); },
    // 35086 search: a cross-hair on a wave
    [](QPainter& p) {
        chart_line(p, kBlue, 0, 5);
        crosshair(p, kRed, 8, 7, 6);
    },
    // 35126 multi-search: two cross-hairs
    [](QPainter& p) {
        crosshair(p, kRed, 5, 5, 4);
        crosshair(p, kGreen, 10, 9, 4);
    },
    // 35105 drag: arrows in four directions
    [](QPainter& p) {
        line(p, kInk, 7, 1, 7, 13);
        line(p, kInk, 1, 7, 13, 7);
        triangle(p, kInk, {QPoint(5, 3), QPoint(9, 3), QPoint(7, 1)});
        triangle(p, kInk, {QPoint(5, 11), QPoint(9, 11), QPoint(7, 13)});
        triangle(p, kInk, {QPoint(3, 5), QPoint(3, 9), QPoint(1, 7)});
        triangle(p, kInk, {QPoint(11, 5), QPoint(11, 9), QPoint(13, 7)});
    },
    // 35142 auto-scale: a wave fitted between two bars
    [](QPainter& p) {
        line(p, kInk, 0, 1, 15, 1);
        line(p, kInk, 0, 13, 15, 13);
        p.setPen(kRed);
        // The peaks at rows 2 and 12 touch the bars at rows 1 and 13; chart_line is only 7 rows
        // high and could not fill that gap.
        p.drawPolyline(QPolygon({QPoint(1, 7), QPoint(4, 2), QPoint(7, 12), QPoint(10, 2), QPoint(13, 12),
                                 QPoint(14, 7)}));
    },
    // 35133 show the cursors: two cursor lines
    [](QPainter& p) {
        chart_line(p, kGrey, 2, 5);
        line(p, kRed, 4, 0, 4, 14);
        line(p, kBlue, 11, 0, 11, 14);
    },
    // 35134 link the cursors: two lines held together
    [](QPainter& p) {
        line(p, kRed, 3, 0, 3, 14);
        line(p, kBlue, 12, 0, 12, 14);
        // Columns 3 to 12 span both cursor lines, and drawing the box last lays it over them as a
        // link.
        box(p, kInk, kYellow, 3, 6, 10, 3);
    },
    // 35137 between the cursors: a span between two lines
    [](QPainter& p) {
        line(p, kRed, 1, 0, 1, 14);
        line(p, kBlue, 14, 0, 14, 14);
        line(p, kInk, 3, 7, 12, 7);
        triangle(p, kInk, {QPoint(5, 5), QPoint(5, 9), QPoint(3, 7)});
        triangle(p, kInk, {QPoint(10, 5), QPoint(10, 9), QPoint(12, 7)});
    },
    // 35155 vertical zoom in
    [](QPainter& p) { double_arrow(p, kBlue, true, false); },
    // 35148 vertical zoom out
    [](QPainter& p) { double_arrow(p, kBlue, true, true); },
    // 35131 time-axis zoom in
    [](QPainter& p) { double_arrow(p, kGreen, false, false); },
    // 35132 time-axis zoom out
    [](QPainter& p) { double_arrow(p, kGreen, false, true); },
    // 35153 reference line up
    [](QPainter& p) {
        line(p, kRed, 0, 11, 15, 11);
        line(p, kInk, 7, 3, 7, 9);
        triangle(p, kInk, {QPoint(4, 4), QPoint(10, 4), QPoint(7, 1)});
    },
    // 35154 reference line down
    [](QPainter& p) {
        // The mirror image of the picture for up: a row y there is 14 - y here. Change both
        // together.
        line(p, kRed, 0, 3, 15, 3);
        line(p, kInk, 7, 5, 7, 11);
        triangle(p, kInk, {QPoint(4, 10), QPoint(10, 10), QPoint(7, 13)});
    },
    // 35147 previous page of waves
    [](QPainter& p) {
        page(p, 6, 0, 9, 14);
        triangle(p, kBlue, {QPoint(5, 3), QPoint(5, 11), QPoint(1, 7)});
    },
    // 35146 next page of waves
    [](QPainter& p) {
        page(p, 1, 0, 9, 14);
        triangle(p, kBlue, {QPoint(10, 3), QPoint(10, 11), QPoint(14, 7)});
    },
    // 35144 measure again: a turning arrow
    [](QPainter& p) {
        p.setPen(QPen(kGreen, 2));
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // The arc starts at twelve o'clock and runs 270 degrees, leaving the upper right quarter
        // open for the arrowhead.
        p.drawArc(2, 2, 11, 11, 90 * 16, 270 * 16);
        triangle(p, kGreen, {QPoint(7, 0), QPoint(11, 2), QPoint(7, 5)});
    },
    // 57664 about: a question mark
    [](QPainter& p) {
        p.setPen(kNavy);
        p.setBrush(kWhite);
        p.drawEllipse(1, 0, 13, 13);
        p.setBrush(Qt::NoBrush);
        QFont font = p.font();
        // A size in pixels keeps the glyph fitting the circle whatever the resolution of the
        // device.
        font.setPixelSize(11);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRect(1, 0, 14, 14), Qt::AlignCenter, QStringLiteral("?"));
    },
};

QPixmap scroll_arrow(bool forward) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    if (forward) {
        triangle(p, kInk, {QPoint(5, 2), QPoint(5, 13), QPoint(11, 7)});
    } else {
        triangle(p, kInk, {QPoint(10, 2), QPoint(10, 13), QPoint(4, 7)});
    }
    return pixmap;
}

}  // namespace

QImage toolbar_bitmap() {
    QImage strip(kCellWidth * kToolBarCells, kCellHeight, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    for (int cell = 0; cell < kToolBarCells; ++cell) {
        painter.save();
        painter.translate(cell * kCellWidth, 0);
        // Set after the shift, the clip is in the cell's own coordinates and keeps wide strokes
        // out of the neighbouring cell. save and restore undo both, along with pens and fonts, so
        // the shifts do not add up.
        painter.setClipRect(0, 0, kCellWidth, kCellHeight);
        // kCells needs exactly kToolBarCells entries. One too few still compiles, but leaves an
        // empty std::function at the end, and calling that throws std::bad_function_call.
        kCells[cell](painter);
        painter.restore();
    }
    return strip;
}

// The strip is painted anew on each call. Icon 3 is the piece from x = 48 to 63, so an icon's
// index is its cell's index.
std::vector<QIcon> toolbar_icons() {
    const QImage strip = toolbar_bitmap();
    std::vector<QIcon> icons;
    for (int cell = 0; cell < kToolBarCells; ++cell) {
        icons.emplace_back(QPixmap::fromImage(strip.copy(cell * kCellWidth, 0, kCellWidth, kCellHeight)));
    }
    return icons;
}

// An id other than the two scroll ids gives a null icon.
QIcon function_bar_icon(int id) {
    if (id == kScrollBack) return QIcon(scroll_arrow(false));
    if (id == kScrollForward) return QIcon(scroll_arrow(true));
    return QIcon();
}

}  // namespace shell::icons
