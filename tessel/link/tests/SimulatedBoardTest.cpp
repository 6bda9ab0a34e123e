// Register access against the simulated board through the loaded USB library: both sides of
// the packet layout agree, and the board's faults reach the program as they would from a real
// board.
#include <gtest/gtest.h>

#include "BoardRegisters.h"
#include "ChipRegisters.h"
#include "SimulatedBoard.h"
#include "TestServices.h"
#include "USB_Utils.h"
#include "UsbTransfer.h"

namespace tessel {
namespace {

// Before each test the fixture brings the simulated board up and stores its handle in the global
// BoardHandle that the register calls send on. The board's waits run on the clock from the test
// services.
class SimulatedBoardTest : public ::testing::Test {
protected:
    void SetUp() override { BoardHandle = board.BringUp(); }

    std::int32_t read(int address, RegisterSpace space) {
        // Starting at -1 shows whether the read stored anything.
        std::array<std::int32_t, 1> value{-1};
        std::int16_t status = 0;
        EXPECT_TRUE(ReadRegisters(address, 1, space, 0, status, value));
        return value[0];
    }

    testing::TestServices seams;
    // This member is declared after seams because the board is built on seams.clock, which must
    // already be constructed.
    testing::SimulatedBoard board{seams.clock};
};

TEST_F(SimulatedBoardTest, ReadsTheIdentityOfTheDefaultScenario) {
    const SimBoardScenario scenario = testing::SimulatedBoard::DefaultScenario();
    EXPECT_EQ(read(chip::PART_ID, ChipSpace), scenario.partId);
    EXPECT_EQ(read(board::FIRMWARE_REVISION, BoardSpace), scenario.firmwareRevision);
    EXPECT_EQ(read(board::BOARD_TYPE, BoardSpace), scenario.boardType);
    // Each register read waits 5 ms before it asks, so three reads record three waits of 5.
    EXPECT_EQ(seams.clock.Waits(), (std::vector<int>{5, 5, 5}));
}

TEST_F(SimulatedBoardTest, WritesReachTheAddressedRegisterAndReadBack) {
    const int address = chip::StageSetupReg(chip::STAGE0_SENSITIVITY, 11);
    WriteRegister(address, 0x2A2A, ChipSpace);
    // The board's control side sees what the program path wrote, and the reverse read checks the
    // other direction.
    EXPECT_EQ(board.Control().ReadChipRegister(address), 0x2A2A);
    EXPECT_EQ(read(address, ChipSpace), 0x2A2A);

    board.Control().WriteChipRegister(chip::StageResultReg(11, chip::SF_AMB), 0x1234);
    EXPECT_EQ(read(chip::StageResultReg(11, chip::SF_AMB), ChipSpace), 0x1234);
}

TEST_F(SimulatedBoardTest, ModeHandshakeRidesOutIgnoredModeWords) {
    // The board ignores the mode word at two writes. The handshake takes three tries, each waiting
    // 50 ms after its write and 5 ms before its read.
    board.Control().InjectFault(SIM_FAULT_MODE_NOT_TAKEN, 2);
    ModeHandshake(board::MODE_CDC_CONVERTER);
    EXPECT_EQ(board.Control().ReadBoardRegister(board::MODE_SELECT), board::MODE_CDC_CONVERTER);
    EXPECT_EQ(seams.clock.Waits(), (std::vector<int>{50, 5, 50, 5, 50, 5}));
}

TEST_F(SimulatedBoardTest, DamagedRepliesStoreNothing) {
    // A reply with a wrong address echo or a bad data offset is refused, and the caller's array
    // keeps its -1.
    for (const int fault : {SIM_FAULT_WRONG_ECHO, SIM_FAULT_BAD_OFFSET}) {
        board.Control().InjectFault(fault, 1);
        std::array<std::int32_t, 1> value{-1};
        std::int16_t status = 0;
        EXPECT_FALSE(ReadRegisters(chip::PART_ID, 1, ChipSpace, 0, status, value)) << fault;
        EXPECT_EQ(value[0], -1);
    }
}

TEST_F(SimulatedBoardTest, AFailedRequestEndsTheProgram) {
    // A failed request ends the program after showing one message box with this text.
    board.Control().InjectFault(SIM_FAULT_FAIL_REQUEST, 1);
    EXPECT_THROW(WriteRegister(chip::PWR_CONTROL, 0, ChipSpace), testing::ProgramEnded);
    ASSERT_EQ(seams.boxes.Shown().size(), 1u);
    EXPECT_EQ(seams.boxes.Shown()[0].text, "USB communication failed");
}

}  // namespace
}  // namespace tessel
