#pragma once
// The demo windows' tests run against the simulated board on the virtual clock and read what
// the window did from the board's request log, decoded into register accesses.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <stdexcept>
#include <vector>

#include "SimulatedBoard.h"
#include "TestServices.h"
#include "USB_Utils.h"

namespace tessel::testing {

struct Access {
    bool write;
    RegisterSpace space;
    int address;
    int valueOrCount;
    bool operator==(const Access&) const = default;
};

inline Access ChipWrite(int address, int value) {
    return {true, ChipSpace, address, value};
}
inline Access ChipRead(int address, int count = 1) {
    return {false, ChipSpace, address, count};
}
inline Access BoardWrite(int address, int value) {
    return {true, BoardSpace, address, value};
}
inline Access BoardRead(int address, int count = 1) {
    return {false, BoardSpace, address, count};
}
inline const Access kStreamBreak = ChipRead(0x017);

inline std::ostream& operator<<(std::ostream& out, const Access& a) {
    return out << (a.write ? "write " : "read ") << (a.space == ChipSpace ? "chip " : "board ")
               << std::hex << "0x" << a.address << (a.write ? " = 0x" : " x") << a.valueOrCount
               << std::dec;
}

inline Access Decode(const SimBoardRequest& r) {
    if (r.direction == 0) {
        const int address = (r.data[60] & 0x3F) << 4 | (r.data[61] & 0x0F);
        const auto space = static_cast<RegisterSpace>(r.data[61] >> 7);
        return {true, space, address, r.data[62] << 8 | r.data[63]};
    }
    const auto space = static_cast<RegisterSpace>((r.value >> 15) & 1);
    return {false, space, r.value & 0x3FF, (r.value >> 10) & 0x1F};
}

inline SimBoardScenario ScenarioOfBoardType(int boardType) {
    SimBoardScenario scenario = SimulatedBoard::DefaultScenario();
    scenario.boardType = static_cast<std::uint16_t>(boardType);
    return scenario;
}

class DemoBoardTest : public ::testing::Test {
protected:
    explicit DemoBoardTest(int boardType = 1) : board(seams.clock, ScenarioOfBoardType(boardType)) {
        BoardHandle = board.BringUp();
        Forget();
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

    const SimBoardControl& sim() const { return board.Control(); }

    std::vector<Access> Accesses() const {
        std::vector<Access> all;
        for (const auto& r : board.Log()) all.push_back(Decode(r));
        return all;
    }
    void Forget() {
        board.Control().ClearLog();
        seams.clock.ClearWaits();
    }

    TestServices seams;
    SimulatedBoard board;
};

}  // namespace tessel::testing
