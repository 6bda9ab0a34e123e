// The 0xDD packets byte for byte: what the firmware takes from a write and how it answers a
// read.

#include <cstdlib>

#include "SimBoardFixture.h"

namespace simboard::testing {
namespace {

// Checks the 64-byte 0xDD packets byte for byte, using the request log. A write carries its
// address and space in bytes 60 and 61 and its value in bytes 62 and 63. A read's request value
// encodes address and count, and the reply echoes the address and then gives the words high byte
// first. Further tests cover the board register space, the 28-register limit, ignored writes, the
// log's times, and a run that starts without any reset.
class PacketTest : public SimBoardTest {
protected:
    void SetUp() override {
        SimBoardTest::SetUp();
        BroughtUp();
    }
};

struct WriteCase {
    int address;
    int space;
    // For addresses 0x0AB and 60, byte 60 holds the address shifted right by 4 (0x0A and 0x03),
    // and byte 61 holds the low nibble (0x0B, 0x0C), with 0x80 added for chip space (0x8B).
    std::uint8_t byte60;
    std::uint8_t byte61;
};

TEST_F(PacketTest, WriteTakesAddressSpaceAndValueFromBytes60To63) {
    const WriteCase cases[] = {
        {0x0AB, kChip, 0x0A, 0x8B},  // STAGE5_SENSITIVITY
        {0x000, kChip, 0x00, 0x80},  // PWR_CONTROL
        {0x0DF, kChip, 0x0D, 0x8F},  // the last stage setup register
        {4, kBoard, 0x00, 0x04},     // SCROLL_SETTING
        {60, kBoard, 0x03, 0x0C},    // NUMBER_OF_POSITIONS
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.address);
        ASSERT_EQ(Write(c.address, 0x0123, c.space), 0);
        SimBoardRequest sent;
        ASSERT_EQ(SimBoard_GetRequest(SimBoard_RequestCount() - 1, &sent), 0);
        EXPECT_EQ(sent.request, 0xDD);
        EXPECT_EQ(sent.direction, 0);
        EXPECT_EQ(sent.data[60], c.byte60);
        EXPECT_EQ(sent.data[61], c.byte61);
        // The value 0x0123 goes high byte first into bytes 62 and 63.
        EXPECT_EQ(sent.data[62], 0x01);
        EXPECT_EQ(sent.data[63], 0x23);
        const std::uint16_t stored = c.space == kChip ? SimBoard_ReadChipRegister(c.address)
                                                      : SimBoard_ReadBoardRegister(c.address);
        EXPECT_EQ(stored, 0x0123);
    }
}

struct ReadCase {
    int address;
    int count;
    // The address's ten bits go in the low bits and 32 + count goes above them, shifted left by
    // 10. For example, 28 registers at 0x0E0 give (60 << 10) | 0x0E0 = 0xF0E0.
    std::int32_t requestValue;
    // The low eight bits of the address.
    std::uint8_t byte0;
    std::uint8_t byte1;  // data offset 4 in bits 7-2, address bits 9-8 in bits 1-0
};

TEST_F(PacketTest, ReadReplyEchoesTheAddressAndCarriesWordsHighByteFirst) {
    const ReadCase cases[] = {
        {0x211, 1, 0x8611, 0x11, 0x12},   // SF_AMB of stage 8: address bits 9-8 = 2
        {0x27D, 1, 0x867D, 0x7D, 0x12},   // SF_AMB of stage 11
        {0x017, 1, 0x8417, 0x17, 0x10},   // PART_ID
        {0x0E0, 28, 0xF0E0, 0xE0, 0x10},  // 28 registers of stage 0's result block
        {0x3F0, 16, 0xC3F0, 0xF0, 0x13},  // the top of the map
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.address);
        const Reply reply = Read(c.address, c.count, kChip);
        ASSERT_EQ(reply.result, 0);
        SimBoardRequest asked;
        ASSERT_EQ(SimBoard_GetRequest(SimBoard_RequestCount() - 1, &asked), 0);
        EXPECT_EQ(asked.value, c.requestValue);
        EXPECT_EQ(reply.packet[0], c.byte0);
        EXPECT_EQ(reply.packet[1], c.byte1);
        for (int k = 0; k < c.count; ++k) {
            // Word k sits at bytes 4 + 2k and 5 + 2k, high byte first.
            EXPECT_EQ(reply.packet[4 + 2 * k], SimBoard_ReadChipRegister(c.address + k) >> 8);
            EXPECT_EQ(reply.packet[5 + 2 * k], SimBoard_ReadChipRegister(c.address + k) & 0xFF);
        }
        // Bytes after the last word are zero.
        for (int b = 4 + 2 * c.count; b < 64; ++b) EXPECT_EQ(reply.packet[b], 0) << b;
        // The log entry of a read holds the same 64 bytes that the reply gave back.
        EXPECT_EQ(std::vector<std::uint8_t>(reply.packet.begin(), reply.packet.end()),
                  std::vector<std::uint8_t>(asked.data, asked.data + 64));
    }
}

TEST_F(PacketTest, BoardSpaceReadsTheFirmwareRegisters) {
    const Reply reply = Read(1, 6, kBoard);
    ASSERT_EQ(reply.result, 0);
    EXPECT_EQ(reply.echo(), 1);
    EXPECT_EQ(reply.word(0), 0x41);  // FIRMWARE_REVISION
    EXPECT_EQ(reply.word(5), 1);     // BOARD_TYPE
}

TEST_F(PacketTest, ReadOfMoreThan28RegistersFails) {
    EXPECT_EQ(Read(0x0E0, 28, kChip).result, 0);
    // 28 registers is the largest read the firmware answers.
    EXPECT_NE(Read(0x0E0, 29, kChip).result, 0);
}

TEST_F(PacketTest, ReadOnlyAndUnmappedChipRegistersIgnoreWrites) {
    const std::uint16_t partId = SimBoard_ReadChipRegister(0x017);
    const std::uint16_t result = SimBoard_ReadChipRegister(0x00B);
    // Each write is accepted with result 0 but changes nothing: 0x017 is the part ID, 0x0E0 opens
    // a result block, and 0x300 is unmapped and reads 0.
    ASSERT_EQ(Write(0x017, 0x1234, kChip), 0);
    ASSERT_EQ(Write(0x0E0, 0x1234, kChip), 0);
    ASSERT_EQ(Write(0x300, 0x1234, kChip), 0);
    EXPECT_EQ(ReadOne(0x017, kChip), partId);
    EXPECT_EQ(ReadOne(0x00B, kChip), result);
    EXPECT_EQ(ReadOne(0x300, kChip), 0);
}

TEST_F(PacketTest, TheLogRecordsEveryRequestWithItsTime) {
    SimBoard_ClearLog();
    Write(0x004, 0x00FF, kChip);
    Advance(5);
    Read(0x004, 1, kChip);
    ASSERT_EQ(SimBoard_RequestCount(), 2);
    SimBoardRequest first;
    SimBoardRequest second;
    ASSERT_EQ(SimBoard_GetRequest(0, &first), 0);
    ASSERT_EQ(SimBoard_GetRequest(1, &second), 0);
    // The fixture's clock reads 1000 ms here, and each log entry takes the time of its request.
    EXPECT_EQ(first.timeMs, 1000);
    EXPECT_EQ(second.timeMs, 1005);
    EXPECT_EQ(first.index, 64);
    EXPECT_EQ(second.direction, 1);
    // Byte 5 is the low byte of the first word, 0x00FF, written just before.
    EXPECT_EQ(second.data[5], 0xFF);
    // An index past the end of the log gives -1.
    EXPECT_EQ(SimBoard_GetRequest(2, &first), -1);
    SimBoard_ClearLog();
    EXPECT_EQ(SimBoard_RequestCount(), 0);
}

// A program's own run never resets the board: its requests are not kept, however long it runs.
// The check runs in a fresh process, where no test has reset the board yet.
int RequestsKeptByAnUnresetBoard() {
    std::int32_t count = 0;
    std::int32_t handle = 0;
    std::array<std::uint8_t, 128> list{};
    Search_For_Boards(SIM_BOARD_VENDOR_ID, SIM_BOARD_PRODUCT_ID, &count, list.data());
    Connect(SIM_BOARD_VENDOR_ID, SIM_BOARD_PRODUCT_ID, list[0], &handle);
    const auto* image = reinterpret_cast<const std::uint8_t*>(SIM_TEST_FIRMWARE_IMAGE);
    // A failed download returns -1, which makes the exit code nonzero and fails the check.
    if (Download_Firmware(handle, image) < 0) return -1;
    std::array<std::uint8_t, 64> reply{};
    // 0x8417 reads the single register 0x017, so one request has passed by the time the count is
    // taken.
    if (Vendor_Request(handle, 0xDD, 0x8417, 0, 1, 64, reply.data()) != 0) return -1;
    return SimBoard_RequestCount();
}

TEST(UnresetBoard, KeepsNoLog) {
    // The threadsafe style runs the check in a newly started test process, so that no test in this
    // run has reset the board before it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Exit code 0 requires a count of 0: the board has kept none of the requests sent.
    EXPECT_EXIT(std::exit(RequestsKeptByAnUnresetBoard()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace simboard::testing
