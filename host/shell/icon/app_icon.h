// host/shell/icon/app_icon.h
#pragma once
#include <QIcon>
#include <QImage>

// The program's own icon, drawn from shapes so that one description serves
// the window, the menu entry's hicolor images and any size in between.
namespace shell {

// The sides (pixels) the icon is drawn at for a window and for the menu entry.
inline constexpr int kAppIconSides[] = {16, 24, 32, 48, 64, 128, 256};

// The icon drawn into a square image of the given side (pixels).
QImage app_icon_image(int side);

// The icon at the sizes a window manager asks for, drawn when it first does.
QIcon app_icon();

}  // namespace shell
