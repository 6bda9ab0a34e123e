#pragma once
// The status dialog: shows the three interrupt status registers (stage low limit, stage high
// limit, stage complete with the GPIO status bit) and reads them again every 40 ms while it
// is open. It writes nothing.

#include <cstdint>
#include <functional>

#include "LcButton.h"
#include "RegisterDialog.h"
#include "RegisterDisplay.h"

namespace tessel {

// A timer that ticks every interval on the program's clock until it is disabled. The next tick
// is armed only once a tick's handler has returned, so ticks never overlap, and it falls due one
// interval after the previous tick began.
class PeriodicTimer {
public:
    PeriodicTimer(int intervalMs, std::function<void()> onTimer);
    ~PeriodicTimer();
    PeriodicTimer(const PeriodicTimer&) = delete;
    PeriodicTimer& operator=(const PeriodicTimer&) = delete;

    void SetEnabled(bool enabled);
    bool Enabled() const { return enabled_; }
    int Interval() const { return intervalMs_; }

private:
    void Arm(int delayMs);
    void Tick();

    int intervalMs_;
    std::function<void()> onTimer_;
    bool enabled_ = false;
    int timerId_ = -1;
};

class IntStatFrm : public RegisterDialog {
    Q_OBJECT
public:
    explicit IntStatFrm(QWidget* parent = nullptr);

    void Form_Load();

    // Event procedures.
    void Timer1_Timer();
    void cmdClose_Click();
    void Form_Unload() override;

    platform::LcButton* cmdClose;
    // Runs from the dialog's creation until it closes.
    PeriodicTimer Timer1{40, [this] { Timer1_Timer(); }};

private:
    void ShowIntStatusRegs();

    RegisterDisplay* lowStatus_;
    RegisterDisplay* highStatus_;
    RegisterDisplay* completeStatus_;
};

}  // namespace tessel
