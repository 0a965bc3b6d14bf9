// bench-bare-window: the reference of the start-up figure, a bare Qt main window. With
// TARVEXPLUS_REPORT_FIRST_PAINT=QMainWindow it prints the moment of its first paint, as
// the program does for its main window, and stays until it is killed.
#include "app/FirstPaintReport.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    tarvex::FirstPaintReport::installIfAsked(app);
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("tarvexplus")));
    window.resize(800, 600);
    window.show();
    return app.exec();
}
