/*
 * Implements the one-shot timer over the platform's single-shot calls, and the ready guard on it:
 * BeginLoad clears FormReady and stops the timer, EndLoad arms it, and its firing sets FormReady.
 */
#include "ReadyGuard.h"

#include "Platform.h"

namespace tessel {

OneShotTimer::OneShotTimer(int intervalMs, std::function<void()> onTimer)
    : intervalMs_(intervalMs), onTimer_(std::move(onTimer)) {}

OneShotTimer::~OneShotTimer() {
    SetEnabled(false);
}

void OneShotTimer::SetEnabled(bool enabled) {
    if (enabled == Enabled()) return;
    if (!enabled) {
        platform::CancelTimer(timerId_);
        timerId_ = -1;
        return;
    }
    timerId_ = platform::SingleShot(intervalMs_, [this] {
        // Cleared before onTimer_ runs, so a SetEnabled(false) made from the callback returns
        // early instead of cancelling a timer that has already fired.
        timerId_ = -1;
        onTimer_();
    });
}

ReadyGuard::ReadyGuard(int intervalMs) : timer_(intervalMs, [this] { Timer_Timer(); }) {}

void ReadyGuard::BeginLoad() {
    formReady_ = false;
    timer_.SetEnabled(false);
}

void ReadyGuard::EndLoad() {
    timer_.SetEnabled(true);
}

void ReadyGuard::Timer_Timer() {
    formReady_ = true;
    timer_.SetEnabled(false);
}

}  // namespace tessel
