/*
 * Checks that each frame builder in Protocol yields exactly the expected bytes. Most frames begin
 * 0x07 0x0E, then a count of the command byte plus its payload: a write of 3 record bytes carries
 * 0x57, a 3-byte address and the data, giving a count of 7. The last byte is a checksum. Separate
 * tests cover the security checksum over every level, and a quick-download page holding a single
 * record.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Protocol.h"

namespace torrin {
namespace {

struct FrameCase {
    const char* name;
    Frame frame;
    Frame expected;
};

class FrameTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FrameTest, MatchesTheWorkedExample) {
    EXPECT_EQ(GetParam().frame, GetParam().expected);
}

// Three record bytes placed at address 0. WriteCodeFrame and QuickPageFrame are both checked with
// them, so their payloads can be compared.
const std::uint8_t kRecord[] = {0x02, 0x00, 0x30};

// Multi-byte values go out high byte first: page 300 is 0x012C, sent as 0x00 0x01 0x2C, and
// address 0xE000 is sent as 0x00 0xE0 0x00.
INSTANTIATE_TEST_SUITE_P(
    Protocol, FrameTest,
    ::testing::Values(
        FrameCase{"EraseCodeAndData", EraseFrame(true), {0x07, 0x0E, 0x01, 0x41, 0xBE}},
        FrameCase{"EraseCodeOnly", EraseFrame(false), {0x07, 0x0E, 0x01, 0x43, 0xBC}},
        FrameCase{"WriteRecord",
                  WriteCodeFrame(0x0000, kRecord),
                  {0x07, 0x0E, 0x07, 0x57, 0x00, 0x00, 0x00, 0x02, 0x00, 0x30, 0x70}},
        FrameCase{"WriteEmptyRecord",
                  WriteCodeFrame(0x0000, {}),
                  {0x07, 0x0E, 0x04, 0x57, 0x00, 0x00, 0x00, 0xA5}},
        FrameCase{"DataPage0",
                  DataPageFrame(0, {0xFF, 0xFF, 0xFF, 0xFF}),
                  {0x07, 0x0E, 0x08, 0x45, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xB7}},
        FrameCase{"DataPage300",
                  DataPageFrame(300, {0x12, 0x34, 0x56, 0x78}),
                  {0x07, 0x0E, 0x08, 0x45, 0x00, 0x01, 0x2C, 0x12, 0x34, 0x56, 0x78, 0x72}},
        FrameCase{"ReadBackPage0", ReadBackFrame(0), {0x07, 0x0E, 0x02, 0x56, 0x00, 0xA8}},
        FrameCase{"ReadBackPage247", ReadBackFrame(247), {0x07, 0x0E, 0x02, 0x56, 0xF7, 0xB1}},
        FrameCase{"LockModeOnly", SecurityFrame(6), {0x07, 0x0E, 0x02, 0x53, 0x06, 0xA5}},
        FrameCase{"EnableBootload", BootloadFrame(0xFE), {0x07, 0x0E, 0x02, 0x46, 0xFE, 0xBA}},
        FrameCase{"DisableBootload", BootloadFrame(0xFF), {0x07, 0x0E, 0x02, 0x46, 0xFF, 0xB9}},
        FrameCase{"Baudrate115200",
                  BaudrateFrame(0x81, 0x20),
                  {0x07, 0x0E, 0x03, 0x42, 0x81, 0x20, 0x1A}},
        FrameCase{
            "RunFromStart", RunFrame(0x0000), {0x07, 0x0E, 0x04, 0x55, 0x00, 0x00, 0x00, 0xA7}},
        FrameCase{
            "RunFromE000", RunFrame(0xE000), {0x07, 0x0E, 0x04, 0x55, 0x00, 0xE0, 0x00, 0xC7}},
        FrameCase{"Identify", IdentifyRequest(), {0x21, 0x5A, 0x00, 0xA6}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SecurityFrame, ChecksumIs171MinusTheByte) {
    for (std::uint8_t security = 0; security <= 6; ++security) {
        // For level 6, 171 - 6 = 165, which is 0xA5, the last byte in the LockModeOnly case.
        EXPECT_EQ(SecurityFrame(security).back(), 171 - security) << int(security);
    }
}

TEST(QuickPageFrame, RecordAloneOnPage0) {
    CodeImage image;
    image.Place(0x0000, kRecord);
    const auto frame = QuickPageFrame(0, image.PageAt(0));
    // 260 bytes: the three leading bytes the check reads (0x07, 0x51, 0x00), then the page, then
    // one final byte. Every page byte the record does not set must read 0xFF.
    ASSERT_EQ(frame.size(), 260u);
    EXPECT_THAT(std::vector(frame.begin(), frame.begin() + 6),
                ::testing::ElementsAre(0x07, 0x51, 0x00, 0x02, 0x00, 0x30));
    EXPECT_TRUE(std::all_of(frame.begin() + 6, frame.end() - 1, [](auto b) { return b == 0xFF; }));
    EXPECT_EQ(frame.back(), 0xCB);
}

}  // namespace
}  // namespace torrin
