#include <sys/prctl.h>

#include <QCoreApplication>
#include <chrono>
#include <thread>

#include "ProductionServices.h"

namespace tessel::platform {

QtClock::QtClock() {
    started_.start();
    // The reading loops wait many times a second, each wait a few milliseconds; the kernel's
    // default slack of 50 us on every wake-up would slow them for nothing.
    prctl(PR_SET_TIMERSLACK, 1UL);
}

std::int64_t QtClock::NowMs() const {
    return started_.elapsed();
}

std::int64_t QtClock::NowUs() const {
    return started_.nsecsElapsed() / 1000;
}

void QtClock::Sleep(int ms) {
    if (ms > 0) SleepUntilUs(NowUs() + std::int64_t{ms} * 1000);
}

// A wake-up from sleep comes some tens of microseconds late, and the reading loops wait before
// every read: a wait sleeps until shortly before its end and yields the processor from there,
// which costs a reading window about 1 % of one processor and keeps it at the board's pace.
void QtClock::SleepUntilUs(std::int64_t deadlineUs) {
    constexpr std::int64_t kYieldingUs = 150;
    const std::int64_t sleep = deadlineUs - kYieldingUs - NowUs();
    if (sleep > 0) std::this_thread::sleep_for(std::chrono::microseconds(sleep));
    while (NowUs() < deadlineUs) std::this_thread::yield();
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
