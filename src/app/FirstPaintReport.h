#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>

namespace tarvex {

// For the start-up benchmark: once the first window of the named class has been painted,
// prints "painted <monotonic ns>" on standard error. Installed on the application only when
// the environment variable TARVEXPLUS_REPORT_FIRST_PAINT names the class.
class FirstPaintReport : public QObject {
public:
    static void installIfAsked(QCoreApplication& app)
    {
        const QByteArray cls = qgetenv("TARVEXPLUS_REPORT_FIRST_PAINT");
        if (!cls.isEmpty())
            app.installEventFilter(new FirstPaintReport(cls, &app));
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window()->inherits(className_.constData())) {
            // Reported once the paint in progress is over.
            QCoreApplication::instance()->removeEventFilter(this);
            QTimer::singleShot(0, this, [] {
                timespec t{};
                clock_gettime(CLOCK_MONOTONIC, &t);
                std::fprintf(stderr, "painted %lld\n", static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec);
                std::fflush(stderr);
            });
        }
        return false;
    }

private:
    FirstPaintReport(QByteArray className, QObject* parent) : QObject(parent), className_(std::move(className)) {}
    QByteArray className_;
};

} // namespace tarvex
