// host/shell/icon/icon_writer.cpp
// Writes the program's icon as the hicolor theme's PNG images:
// icon_writer <folder> -> <folder>/<n>x<n>/apps/axiotune.png
#include <QDir>
#include <QImage>
#include <QString>
#include <cstdio>

#include "host/shell/icon/app_icon.h"

// Draws each side in kAppIconSides in turn and saves it, making the folder first because
// QImage::save creates none. The first failure ends the run with 1 and leaves the images already
// written; a wrong argument count returns 2.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: icon_writer FOLDER\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    for (const int side : shell::kAppIconSides) {
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(root).arg(side);
        if (!QDir().mkpath(folder) ||
            !shell::app_icon_image(side).save(folder + QStringLiteral("/axiotune.png"), "PNG")) {
            std::fprintf(stderr, "icon_writer: cannot write the %dx%d image under %s\n", side, side, argv[1]);
            return 1;
        }
    }
    return 0;
}
