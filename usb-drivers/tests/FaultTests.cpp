// Faults injected through the control surface, each hitting exactly what it names.

#include "SimBoardFixture.h"

namespace simboard::testing {
namespace {

// Arms faults through SimBoard_InjectFault and checks that each one strikes only the request, mode
// write or bring-up step it names, after which the board works as before. For request faults the
// number counts requests from the arming, starting at 1. For the mode fault it is how many mode
// writes are dropped, and -1 drops them until SimBoard_ClearFaults. Bring-up faults are armed with
// 0. The last test expects SimBoard_Reset to drop an armed fault together with the connection and
// the firmware.
class FaultTest : public SimBoardTest {};

TEST_F(FaultTest, RequestFaultsHitTheNamedRequestOnly) {
    BroughtUp();
    // All three are counted from this arming: read 1 is clean, read 2 fails, read 3 echoes a wrong
    // address, and read 4 carries a bad data offset.
    SimBoard_InjectFault(SIM_FAULT_FAIL_REQUEST, 2);
    SimBoard_InjectFault(SIM_FAULT_WRONG_ECHO, 3);
    SimBoard_InjectFault(SIM_FAULT_BAD_OFFSET, 4);

    const Reply first = Read(0x017, 1, kChip);
    EXPECT_EQ(first.result, 0);
    EXPECT_EQ(first.echo(), 0x017);

    EXPECT_NE(Read(0x017, 1, kChip).result, 0);

    const Reply echoed = Read(0x017, 1, kChip);
    EXPECT_EQ(echoed.result, 0);
    EXPECT_NE(echoed.echo(), 0x017);
    EXPECT_EQ(echoed.offset(), 4);

    const Reply shifted = Read(0x017, 1, kChip);
    EXPECT_EQ(shifted.result, 0);
    EXPECT_EQ(shifted.echo(), 0x017);
    // An offset of at least 63 puts the second byte of even one word past byte 63 of the 64-byte
    // packet.
    EXPECT_GT(shifted.offset() + 1, 63);

    // Read 5 is clean again, so each request fault fires once and then expires.
    const Reply after = Read(0x017, 1, kChip);
    EXPECT_EQ(after.echo(), 0x017);
    EXPECT_EQ(after.offset(), 4);
    EXPECT_EQ(after.word(0), 0x1472);
}

TEST_F(FaultTest, AFailedWriteChangesNothing) {
    BroughtUp();
    SimBoard_InjectFault(SIM_FAULT_FAIL_REQUEST, 1);
    EXPECT_NE(Write(0x0AB, 0x1111, kChip), 0);
    // The failed request leaves the chip register without the written value.
    EXPECT_NE(SimBoard_ReadChipRegister(0x0AB), 0x1111);
    SimBoardRequest entry;
    // The request log keeps the failed write as its last entry, with a nonzero result.
    ASSERT_EQ(SimBoard_GetRequest(SimBoard_RequestCount() - 1, &entry), 0);
    EXPECT_NE(entry.result, 0);
}

TEST_F(FaultTest, ModeWordNotTakenForTheGivenNumberOfWrites) {
    BroughtUp();
    SimBoard_InjectFault(SIM_FAULT_MODE_NOT_TAKEN, 2);
    // With 2 armed, writes 1 and 2 are dropped and mode select still reads 0; write 3 is taken.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        ASSERT_EQ(Write(10, 0x0F00, kBoard), 0);
        EXPECT_EQ(ReadOne(10, kBoard), attempt < 3 ? 0 : 0x0F00) << attempt;
    }
    // With -1 the fault does not wear out: all 200 writes are dropped, and the last mode taken,
    // 0x0F00, stays.
    SimBoard_InjectFault(SIM_FAULT_MODE_NOT_TAKEN, -1);
    for (int attempt = 0; attempt < 200; ++attempt) Write(10, 0x0D00, kBoard);
    EXPECT_EQ(ReadOne(10, kBoard), 0x0F00);
    SimBoard_ClearFaults();
    Write(10, 0x0D00, kBoard);
    EXPECT_EQ(ReadOne(10, kBoard), 0x0D00);

    // Armed before the bring-up, the fault outlives the download.
    SimBoard_Reset(nullptr);
    SimBoard_InjectFault(SIM_FAULT_MODE_NOT_TAKEN, -1);
    BroughtUp();
    Write(10, 0x0A00, kBoard);
    EXPECT_EQ(ReadOne(10, kBoard), 0);
}

TEST_F(FaultTest, BringUpFaults) {
    std::int32_t count = 0;
    std::array<std::uint8_t, 128> list{};
    // A failing search returns a positive value, while success returns zero or less, as the
    // ASSERT_LE on the next search shows.
    SimBoard_InjectFault(SIM_FAULT_NO_BOARD, 0);
    EXPECT_GT(Search_For_Boards(SIM_BOARD_VENDOR_ID, SIM_BOARD_PRODUCT_ID, &count, list.data()), 0);
    SimBoard_ClearFaults();

    SimBoard_InjectFault(SIM_FAULT_CONNECT, 0);
    ASSERT_LE(Search_For_Boards(SIM_BOARD_VENDOR_ID, SIM_BOARD_PRODUCT_ID, &count, list.data()), 0);
    EXPECT_GT(Connect(SIM_BOARD_VENDOR_ID, SIM_BOARD_PRODUCT_ID, list[0], &handle), 0);
    SimBoard_ClearFaults();

    SimBoard_InjectFault(SIM_FAULT_DOWNLOAD, 0);
    Connected();
    EXPECT_LT(Download(SIM_TEST_FIRMWARE_IMAGE), 0);
    // Without firmware, even the part ID read fails.
    EXPECT_NE(Read(0x017, 1, kChip).result, 0);
    SimBoard_ClearFaults();
    // The same connection takes the image once the fault is cleared.
    EXPECT_GE(Download(SIM_TEST_FIRMWARE_IMAGE), 0);
}

TEST_F(FaultTest, ResetClearsFaultsAndConnection) {
    BroughtUp();
    SimBoard_InjectFault(SIM_FAULT_FAIL_REQUEST, 1);
    SimBoard_Reset(nullptr);
    EXPECT_NE(Read(0x017, 1, kChip).result, 0);  // no connection, no firmware
    BroughtUp();
    EXPECT_EQ(Read(0x017, 1, kChip).result, 0);
}

}  // namespace
}  // namespace simboard::testing
