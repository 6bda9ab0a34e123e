#pragma once
// One-shot timers on the program's clock, and the ready guard of the register dialogs: while a
// dialog loads, filling its controls raises their change events, and FormReady keeps those
// from writing until the ready timer has fired once after the load step.

#include <functional>

namespace tessel {

class OneShotTimer {
public:
    OneShotTimer(int intervalMs, std::function<void()> onTimer);
    ~OneShotTimer();
    OneShotTimer(const OneShotTimer&) = delete;
    OneShotTimer& operator=(const OneShotTimer&) = delete;

    // Enabling an idle timer starts its interval; enabling a running one changes nothing.
    // It fires once and is then idle again.
    void SetEnabled(bool enabled);
    bool Enabled() const { return timerId_ >= 0; }
    int Interval() const { return intervalMs_; }

private:
    int intervalMs_;
    std::function<void()> onTimer_;
    int timerId_ = -1;
};

class ReadyGuard {
public:
    explicit ReadyGuard(int intervalMs);

    // The load step's first action.
    void BeginLoad();
    // The load step's last action: arms the ready timer.
    void EndLoad();
    // Stops the timer when the dialog closes.
    void Stop() { timer_.SetEnabled(false); }
    bool FormReady() const { return formReady_; }
    const OneShotTimer& Timer() const { return timer_; }

private:
    void Timer_Timer();

    bool formReady_ = false;
    OneShotTimer timer_;
};

}  // namespace tessel
