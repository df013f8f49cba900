// host/shell/icon/app_icon.cpp
#include "host/shell/icon/app_icon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <optional>

namespace shell {

namespace {

// The icon is laid out on a 64 x 64 grid and scaled to the side asked for.
constexpr double kGrid = 64.0;
constexpr double kCornerRadius = 12.0;
constexpr double kMargin = 10.0;
// A gain curve with a resonance peak and a roll-off above it: what the
// program measures and tunes.
constexpr double kResonanceAt = 0.62;      // of the plot's width
constexpr double kResonanceWidth = 0.06;   // of the plot's width
constexpr double kResonanceHeight = 0.30;  // of the plot's height
constexpr int kCurvePoints = 96;

const QColor kBackgroundTop(0x1d, 0x3f, 0x6e);
const QColor kBackgroundBottom(0x0e, 0x22, 0x40);
const QColor kGridLine(0xff, 0xff, 0xff, 0x40);
const QColor kCurve(0xff, 0xb3, 0x2e);
const QColor kAxis(0xe8, 0xee, 0xf6);

// Height of the gain curve over the plot, 0 (bottom) .. 1 (top), at x in 0..1.
double gain_curve(double x) {
    const double base = 0.78 - 0.55 * x * x;
    const double d = (x - kResonanceAt) / kResonanceWidth;
    return base + kResonanceHeight * std::exp(-d * d);
}

void paint(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient background(0, 0, 0, kGrid);
    background.setColorAt(0, kBackgroundTop);
    background.setColorAt(1, kBackgroundBottom);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(QRectF(1, 1, kGrid - 2, kGrid - 2), kCornerRadius, kCornerRadius);

    const QRectF plot(kMargin, kMargin, kGrid - 2 * kMargin, kGrid - 2 * kMargin);
    painter.setPen(QPen(kGridLine, 1.0));
    for (const double f : std::array{0.25, 0.5, 0.75}) {
        const double x = plot.left() + f * plot.width();
        const double y = plot.top() + f * plot.height();
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }
    painter.setPen(QPen(kAxis, 2.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(plot.bottomLeft(), plot.topLeft());
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());

    QPainterPath curve;
    for (int i = 0; i <= kCurvePoints; ++i) {
        const double x = static_cast<double>(i) / kCurvePoints;
        const QPointF point(plot.left() + x * plot.width(), plot.bottom() - gain_curve(x) * plot.height());
        if (i == 0) {
            curve.moveTo(point);
        } else {
            curve.lineTo(point);
        }
    }
    painter.setPen(QPen(kCurve, 4.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(curve);
}

QIcon drawn_icon() {
    QIcon icon;
    for (const int side : kAppIconSides) icon.addPixmap(QPixmap::fromImage(app_icon_image(side)));
    return icon;
}

// The icon drawn at all its sizes the first time anything asks for it, and
// answered from that drawing ever after. Drawing it costs a few milliseconds
// of the start-up, and often nobody asks then: under X11 the window manager's
// copy is taken when the window is made, but offscreen, and on Wayland where
// the desktop file names the icon, nothing draws it.
class DeferredAppIconEngine : public QIconEngine {
public:
    DeferredAppIconEngine() : m_Icon(std::make_shared<std::optional<QIcon>>()) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    // At the ratio the caller has worked in already: 1 here, scale in scaledPixmap.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        return icon().pixmap(size / scale, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("DeferredAppIconEngine"); }
    QIconEngine* clone() const override { return new DeferredAppIconEngine(*this); }

private:
    const QIcon& icon() {
        if (!m_Icon->has_value()) m_Icon->emplace(drawn_icon());
        return **m_Icon;
    }

    // Shared by the copies QIcon makes, so the icon is drawn once.
    std::shared_ptr<std::optional<QIcon>> m_Icon;
};

}  // namespace

QImage app_icon_image(int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(side / kGrid, side / kGrid);
    paint(painter);
    painter.end();
    return image;
}

QIcon app_icon() { return QIcon(new DeferredAppIconEngine); }

}  // namespace shell
