/*
 * Tests the virtual clock that runs timers in tests and the TestPump that runs one event-loop pass
 * over it. Sleep moves time and records each wait but fires nothing, while Advance fires each
 * timer at its own due time. A timer armed while another fires waits for the next pump pass, and
 * the pump's hook runs after the due timers with the pass number.
 */
#include <gtest/gtest.h>

#include <vector>

#include "TestPump.h"
#include "VirtualClock.h"

namespace tessel::testing {
namespace {

TEST(VirtualClock, SleepMovesTimeAndIsRecordedButFiresNoTimer) {
    VirtualClock clock;
    bool fired = false;
    clock.SingleShot(10, [&] { fired = true; });
    clock.Sleep(5);
    // Time is now 55, well past the 10 ms timer, yet it stays pending until FireDueTimers runs it.
    clock.Sleep(50);
    EXPECT_EQ(clock.NowMs(), 55);
    EXPECT_EQ(clock.Waits(), (std::vector<int>{5, 50}));
    EXPECT_FALSE(fired) << "a blocking wait holds the event loop";
    EXPECT_TRUE(clock.FireDueTimers());
    EXPECT_TRUE(fired);
}

TEST(VirtualClock, AdvanceFiresEachTimerAtItsOwnTimeInDueOrder) {
    VirtualClock clock;
    std::vector<std::pair<char, std::int64_t>> fired;
    clock.SingleShot(30, [&] { fired.emplace_back('c', clock.NowMs()); });
    clock.SingleShot(10, [&] {
        fired.emplace_back('a', clock.NowMs());
        // Armed at 10 for 5 ms, it is due at 15, before 'c' at 30, so the same Advance fires it in
        // between.
        clock.SingleShot(5, [&] { fired.emplace_back('b', clock.NowMs()); });
    });
    const int cancelled = clock.SingleShot(20, [&] { fired.emplace_back('x', clock.NowMs()); });
    clock.SingleShot(100, [&] { fired.emplace_back('d', clock.NowMs()); });
    // 'x' never fires. 'd', due at 100, is the one timer left pending after advancing to 40.
    clock.Cancel(cancelled);

    clock.Advance(40);
    EXPECT_EQ(fired, (std::vector<std::pair<char, std::int64_t>>{{'a', 10}, {'b', 15}, {'c', 30}}));
    EXPECT_EQ(clock.NowMs(), 40);
    EXPECT_EQ(clock.PendingTimers(), 1u);
    // Unlike Sleep, Advance records no waits.
    EXPECT_TRUE(clock.Waits().empty());
}

TEST(VirtualClock, ATimerStartedByAFiringTimerWaitsForTheNextPass) {
    VirtualClock clock;
    TestPump pump(clock);
    int rearmed = 0;
    std::function<void()> rearm = [&] {
        ++rearmed;
        // The new 0 ms timer is due at once, yet each DoEvents fires rearm only once.
        clock.SingleShot(0, rearm);
    };
    clock.SingleShot(0, rearm);
    pump.DoEvents();
    EXPECT_EQ(rearmed, 1);
    pump.DoEvents();
    EXPECT_EQ(rearmed, 2);
}

TEST(TestPump, FiresDueTimersThenRunsTheHookWithThePassNumber) {
    VirtualClock clock;
    TestPump pump(clock);
    std::vector<std::string> events;
    clock.SingleShot(0, [&] { events.push_back("timer"); });
    // Due at 1 ms while the clock stays at 0, so no pass fires it.
    clock.SingleShot(1, [&] { events.push_back("not yet"); });
    pump.SetHook([&](int pass) { events.push_back("hook " + std::to_string(pass)); });
    pump.DoEvents();
    pump.DoEvents();
    EXPECT_EQ(events, (std::vector<std::string>{"timer", "hook 1", "hook 2"}));
    EXPECT_EQ(pump.Passes(), 2);
}

}  // namespace
}  // namespace tessel::testing
