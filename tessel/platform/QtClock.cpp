#include <QCoreApplication>
#include <QThread>

#include "ProductionServices.h"

namespace tessel::platform {

QtClock::QtClock() {
    started_.start();
}

std::int64_t QtClock::NowMs() const {
    return started_.elapsed();
}

void QtClock::Sleep(int ms) {
    if (ms > 0) QThread::msleep(static_cast<unsigned long>(ms));
}

int QtClock::SingleShot(int ms, std::function<void()> fn) {
    const int id = nextId_++;
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, [this, id, fn = std::move(fn)] {
        // Forget the timer before running fn, which may start or cancel timers itself.
        auto it = timers_.find(id);
        if (it == timers_.end()) return;
        if (it->second) it->second->deleteLater();
        timers_.erase(it);
        fn();
    });
    timers_.emplace(id, timer);
    timer->start(ms < 0 ? 0 : ms);
    return id;
}

void QtClock::Cancel(int timerId) {
    auto it = timers_.find(timerId);
    if (it == timers_.end()) return;
    if (QTimer* timer = it->second) {
        timer->stop();
        timer->deleteLater();
    }
    timers_.erase(it);
}

}  // namespace tessel::platform
