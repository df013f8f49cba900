// bench/startup_bare.cpp
// The peer of the program's start-up: a bare Qt main window, maximised.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.showMaximized();
    return QApplication::exec();
}
