#pragma once
// The event pump of tests: each pass fires the virtual timers that are due, lets Qt deliver
// its events, then runs the test's hook, so a test can act between passes of a loop.

#include <functional>

#include "Platform.h"
#include "VirtualClock.h"

namespace tessel::testing {

class TestPump : public platform::EventPump {
public:
    explicit TestPump(VirtualClock& clock) : clock_(clock) {}
    void DoEvents() override;

    // Runs after every pass; the argument is the pass number, counting from 1.
    void SetHook(std::function<void(int)> hook) { hook_ = std::move(hook); }
    int Passes() const { return passes_; }

private:
    VirtualClock& clock_;
    std::function<void(int)> hook_;
    int passes_ = 0;
};

}  // namespace tessel::testing
