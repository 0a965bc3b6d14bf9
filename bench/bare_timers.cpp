// bench-bare-timers: the reference of the idle CPU figure, a bare Qt Widgets program with
// a shown window and two 2 ms timers that do nothing, as the program's receive pump and
// idle tick would at the most.
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(640, 480);
    window.show();
    QTimer pump, tick;
    int n = 0;
    QObject::connect(&pump, &QTimer::timeout, [&n] { ++n; });
    QObject::connect(&tick, &QTimer::timeout, [&n] { ++n; });
    pump.start(2);
    tick.start(2);
    return app.exec();
}
