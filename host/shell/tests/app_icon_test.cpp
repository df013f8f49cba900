// host/shell/tests/app_icon_test.cpp
// The program's icon, drawn when first asked for, answers every request as an
// icon made of its drawn images does.
#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include "host/shell/icon/app_icon.h"
#include "shell_fixture.h"

namespace {

// Compares the program's icon, pixel by pixel, with a plain QIcon assembled here from the same
// drawn images. The reference leaves scaling, mode effects and device pixel ratios to Qt, so each
// comparison asks whether the program's own icon makes the same choices. Requests go through
// pixmap, actualSize and paint, because callers may use any of them.
QIcon icon_of_the_drawn_images() {
    QIcon icon;
    for (const int side : shell::kAppIconSides) icon.addPixmap(QPixmap::fromImage(shell::app_icon_image(side)));
    return icon;
}

// The white, non-square canvas makes both transparency and the centring inside the rectangle show
// up in the compared pixels.
QImage painted(const QIcon& icon, const QRect& rect, QIcon::Mode mode) {
    QImage image(80, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    icon.paint(&painter, rect, Qt::AlignCenter, mode);
    return image;
}

TEST(AppIcon, AnswersEverySizeModeAndRatioAsTheIconOfItsDrawnImages) {
    // Pixmaps need a running application object, so it is made before either icon.
    shell_test::app();
    const QIcon drawn = icon_of_the_drawn_images();
    const QIcon icon = shell::app_icon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.availableSizes(), drawn.availableSizes());
    for (const int side : shell::kAppIconSides) {
        EXPECT_EQ(icon.pixmap(side).toImage(), shell::app_icon_image(side)) << side;
    }
    // Between, above and below the drawn sides, in the modes a window shows.
    for (const int side : {10, 20, 40, 100, 300}) {
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
            EXPECT_EQ(icon.actualSize(QSize(side, side), mode), drawn.actualSize(QSize(side, side), mode)) << side;
            EXPECT_EQ(icon.pixmap(side, mode).toImage(), drawn.pixmap(side, mode).toImage()) << side << " " << mode;
        }
    }
    // A 24-unit request means 36 device pixels at ratio 1.5 and 48 at 2.0.
    for (const qreal ratio : {1.5, 2.0}) {
        const QPixmap ours = icon.pixmap(QSize(24, 24), ratio);
        const QPixmap theirs = drawn.pixmap(QSize(24, 24), ratio);
        EXPECT_EQ(ours.devicePixelRatio(), theirs.devicePixelRatio()) << ratio;
        EXPECT_EQ(ours.toImage(), theirs.toImage()) << ratio;
    }
    // One rectangle lies inside the canvas with an offset, the other covers it; neither is square.
    for (const QRect& rect : {QRect(2, 3, 40, 30), QRect(0, 0, 80, 60)}) {
        EXPECT_EQ(painted(icon, rect, QIcon::Normal), painted(drawn, rect, QIcon::Normal));
        EXPECT_EQ(painted(icon, rect, QIcon::Disabled), painted(drawn, rect, QIcon::Disabled));
    }
    // A copy answers from the same drawing.
    const QIcon copy = icon;
    EXPECT_EQ(copy.pixmap(48).toImage(), shell::app_icon_image(48));
}

}  // namespace
