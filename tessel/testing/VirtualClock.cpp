/*
 * Keeps time as whole milliseconds and one-shot timers in a map keyed by rising id, so map order
 * is start order. Timers are picked through nextDue, earliest due first with ties to the lower id,
 * and fire removes each before running it, so a callback may start or cancel timers.
 */
#include "VirtualClock.h"

#include <algorithm>
#include <limits>

namespace tessel::testing {

void VirtualClock::Sleep(int ms) {
    if (sleepHook_) sleepHook_(ms);
    waits_.push_back(ms);
    now_ += std::max(ms, 0);
}

void VirtualClock::SleepUntilUs(std::int64_t deadlineUs) {
    const std::int64_t us = deadlineUs - NowUs();
    // Rounds up: a deadline 1500 µs away sleeps 2 ms, so the deadline has passed afterwards.
    if (us > 0) Sleep(static_cast<int>((us + 999) / 1000));
}

int VirtualClock::SingleShot(int ms, std::function<void()> fn) {
    const int id = nextId_++;
    timers_.emplace(id, Timer{now_ + std::max(ms, 0), std::move(fn)});
    return id;
}

void VirtualClock::Cancel(int timerId) {
    timers_.erase(timerId);
}

void VirtualClock::Advance(int ms) {
    const std::int64_t target = now_ + std::max(ms, 0);
    for (auto it = nextDue(target, std::numeric_limits<int>::max()); it != timers_.end();
         it = nextDue(target, std::numeric_limits<int>::max())) {
        // Time jumps to each timer's due time before it runs, so its callback reads that time;
        // with no id limit, a timer a callback starts that falls due within target fires in the
        // same Advance.
        now_ = std::max(now_, it->second.due);
        fire(it);
    }
    now_ = target;
}

bool VirtualClock::FireDueTimers() {
    // Timers started by a firing timer wait for the next pass, as they would in an event loop.
    const int lastId = nextId_ - 1;
    bool fired = false;
    for (auto it = nextDue(now_, lastId); it != timers_.end(); it = nextDue(now_, lastId)) {
        fire(it);
        fired = true;
    }
    return fired;
}

std::int64_t VirtualClock::Now(void* clock) {
    return static_cast<VirtualClock*>(clock)->now_;
}

std::map<int, VirtualClock::Timer>::iterator VirtualClock::nextDue(std::int64_t limit, int lastId) {
    auto best = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end() && it->first <= lastId; ++it) {
        if (it->second.due <= limit && (best == timers_.end() || it->second.due < best->second.due))
            best = it;
    }
    return best;
}

void VirtualClock::fire(std::map<int, Timer>::iterator it) {
    auto fn = std::move(it->second.fn);
    timers_.erase(it);
    fn();
}

}  // namespace tessel::testing
