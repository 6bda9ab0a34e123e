#pragma once
// A clock whose time moves only when the program waits or the test advances it. Waits cost
// nothing and are recorded; one-shot timers fire from the test pump or from Advance.

#include <functional>
#include <map>
#include <vector>

#include "Platform.h"

namespace tessel::testing {

class VirtualClock : public platform::Clock {
public:
    std::int64_t NowMs() const override { return now_; }
    // Moves time without firing timers: a blocking wait holds the event loop.
    void Sleep(int ms) override;
    // Time moves in whole milliseconds: a wait until a deadline is recorded as the whole
    // milliseconds it moves time by, and not at all when the deadline has passed.
    std::int64_t NowUs() const override { return now_ * 1000; }
    void SleepUntilUs(std::int64_t deadlineUs) override;
    int SingleShot(int ms, std::function<void()> fn) override;
    void Cancel(int timerId) override;

    // Moves time by ms, firing on the way every timer that falls due, each at its own time.
    void Advance(int ms);
    // Fires the timers due now that were started before this call; true when any fired.
    bool FireDueTimers();
    std::size_t PendingTimers() const { return timers_.size(); }

    // Runs at the start of every Sleep with its length: what a blocking wait leaves on screen.
    void OnSleep(std::function<void(int)> hook) { sleepHook_ = std::move(hook); }
    // Every Sleep since the start or the last ClearWaits, in order.
    const std::vector<int>& Waits() const { return waits_; }
    void ClearWaits() { waits_.clear(); }

    // For a C caller that reads this clock (the simulated board): clock is a VirtualClock*.
    static std::int64_t Now(void* clock);

private:
    struct Timer {
        std::int64_t due;
        std::function<void()> fn;
    };
    // The earliest timer due no later than limit and started no later than lastId.
    std::map<int, Timer>::iterator nextDue(std::int64_t limit, int lastId);
    void fire(std::map<int, Timer>::iterator it);

    std::int64_t now_ = 0;
    int nextId_ = 1;
    std::map<int, Timer> timers_;
    std::vector<int> waits_;
    std::function<void(int)> sleepHook_;
};

}  // namespace tessel::testing
