#pragma once
// The demo windows' tests run on the board fixture: the simulated board on the virtual clock,
// of the board type of the window's variant, with the window's register accesses read from the
// board's request log. Page loops run under a guard that ends a loop no test step stops.

#include <functional>
#include <stdexcept>

#include "BoardFixture.h"

namespace tessel::testing {

inline const Access kStreamBreak = ChipRead(0x017);

inline SimBoardScenario ScenarioOfBoardType(int boardType) {
    SimBoardScenario scenario = SimulatedBoard::DefaultScenario();
    scenario.boardType = static_cast<std::uint16_t>(boardType);
    return scenario;
}

class DemoBoardTest : public BoardTest {
protected:
    explicit DemoBoardTest(int boardType = 1) : BoardTest(ScenarioOfBoardType(boardType)) {
        seams.pump.SetHook([](int pass) { StopRunawayLoop(pass); });
    }

    // Runs step after every pass of the event pump (a page loop's yield), counting from 1.
    void OnPass(std::function<void(int)> step) {
        seams.pump.SetHook([step = std::move(step)](int pass) {
            step(pass);
            StopRunawayLoop(pass);
        });
    }

    // A page loop that no test step stops would run for ever.
    static void StopRunawayLoop(int pass) {
        if (pass < kRunawayPasses) return;
        ADD_FAILURE() << "a page loop ran " << pass << " passes";
        throw std::runtime_error("runaway page loop");
    }
    static constexpr int kRunawayPasses = 20000;
};

}  // namespace tessel::testing
