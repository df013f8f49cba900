// host/shell/icon/app_icon.h
#pragma once
#include <QIcon>
#include <QImage>

// The program's own icon, drawn from shapes so that one description serves
// the window, the menu entry's hicolor images and any size in between.
namespace shell {

// The icon drawn into a square image of the given side (pixels).
QImage app_icon_image(int side);

// The icon at the sizes a window manager asks for.
QIcon app_icon();

}  // namespace shell
