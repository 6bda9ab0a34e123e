/*
 * Provides a gtest fixture that drives a simulated board through Search_For_Boards, Connect,
 * Download_Firmware and Vendor_Request, with a clock only the test moves. SetUp installs the clock
 * and resets the board to the default scenario; a test may Reset again with its own scenario, then
 * must call BroughtUp before Write or Read, because both send through the handle that Connect
 * fills. Simulated time passes only by Advance. Reply splits a read packet into its status byte,
 * echo, word offset and big-endian words.
 */
#pragma once
// A simulated board on a virtual clock, reached through the four USB functions with the
// packets of vendor request 0xDD built here by hand.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "OVR_CYUSB_USB4.h"
#include "SimBoardControl.h"

namespace simboard::testing {

// The space chosen here goes into bit 15 of a read's request value and bit 7 of a write's byte 61.
inline constexpr int kChip = 1;
inline constexpr int kBoard = 0;
// The whole of one conversion sequence of the initial setup: twelve stages at decimation 256
// take 36.864 ms.
inline constexpr int kSequenceMs = 37;

// result stays -1 until Vendor_Request answers. packet[1] holds the echo's top two bits in bits
// 0-1 and the byte offset of the words in bits 2-7; packet[1] = 0x09 gives echo high bits 1 and
// offset 2.
struct Reply {
    std::int16_t result = -1;
    std::array<std::uint8_t, 64> packet{};
    std::uint8_t status() const { return packet[2]; }
    int echo() const { return (packet[1] & 3) << 8 | packet[0]; }
    int offset() const { return packet[1] >> 2; }
    std::uint16_t word(int k) const {
        return static_cast<std::uint16_t>(packet[offset() + 2 * k] << 8 |
                                          packet[offset() + 2 * k + 1]);
    }
    std::vector<std::uint16_t> words(int count) const {
        std::vector<std::uint16_t> all;
        for (int k = 0; k < count; ++k) all.push_back(word(k));
        return all;
    }
};

class SimBoardTest : public ::testing::Test {
protected:
    void SetUp() override {
        SimBoard_UseClock(&SimBoardTest::clock, this);
        SimBoardScenario scenario;
        SimBoard_DefaultScenario(&scenario);
        SimBoard_Reset(&scenario);
    }
    void TearDown() override { SimBoard_UseClock(nullptr, nullptr); }

    void Reset(const SimBoardScenario& scenario) { SimBoard_Reset(&scenario); }

    void Connected() {
        std::int32_t count = 0;
        std::array<std::uint8_t, 128> list{};
        ASSERT_EQ(Search_For_Boards(SIM_BOARD_VENDOR_ID, SIM_BOARD_PRODUCT_ID, &count, list.data()),
                  0);
        ASSERT_EQ(Connect(SIM_BOARD_VENDOR_ID, SIM_BOARD_PRODUCT_ID, list[0], &handle), 0);
    }

    void BroughtUp() {
        Connected();
        ASSERT_EQ(Download(SIM_TEST_FIRMWARE_IMAGE), 0);
    }

    std::int16_t Download(const std::string& path) {
        return Download_Firmware(handle, reinterpret_cast<const std::uint8_t*>(path.c_str()));
    }

    void Advance(std::int64_t ms) { nowMs += ms; }

    std::int16_t Write(int address, int value, int space) {
        std::array<std::uint8_t, 64> packet;
        packet.fill(0xA5);  // the firmware takes the whole write from bytes 60-63
        // Address bits 4-9 go in byte 60 and bits 0-3 in byte 61's low nibble; 0x3A5 in the chip
        // space packs as 0x3A and 0x85.
        packet[60] = static_cast<std::uint8_t>((address >> 4) & 0x3F);
        packet[61] = static_cast<std::uint8_t>(space << 7 | (address & 0x0F));
        packet[62] = static_cast<std::uint8_t>(value >> 8);
        packet[63] = static_cast<std::uint8_t>(value & 0xFF);
        return Vendor_Request(handle, 0xDD, 0, 64, 0, 64, packet.data());
    }

    Reply Read(int address, int count, int space, int requestIndex = 0) {
        Reply reply;
        // Address, count and space share one request value, 11 + 15 * 1024 for 15 board words from
        // address 11, so the address must stay below 1024 and the count below 32.
        reply.result =
            Vendor_Request(handle, 0xDD, address + count * 1024 + space * 32768,
                           static_cast<std::uint16_t>(requestIndex), 1, 64, reply.packet.data());
        return reply;
    }

    std::uint16_t ReadOne(int address, int space) { return Read(address, 1, space).word(0); }

    // This static function lets the board's C callback reach this fixture's nowMs, which starts at
    // 1000.
    static std::int64_t clock(void* self) { return static_cast<SimBoardTest*>(self)->nowMs; }

    std::int64_t nowMs = 1000;
    std::int32_t handle = 0;
};

}  // namespace simboard::testing
