/*
 * Tests the simulated part by feeding it raw bytes, as a host line would, and checking the bytes
 * it answers and the frame errors it records. Answer gathers every reply of one read, so each test
 * compares a whole answer. The cases cover bad frames, stray bytes, a frame split over two reads,
 * hearing only the part's current rate and the switch after an acknowledgement, a reset that drops
 * a half-heard frame, and the length of the identification reply.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "VantorPart.h"

namespace torrin::sim {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

using Bytes = std::vector<std::uint8_t>;

// Joins the bytes of all replies that Receive returns for one read, in order; an empty result
// means the part has not answered yet. The rate defaults to 9600, the rate a new part hears in
// these tests.
Bytes Answer(VantorPart& part, const Bytes& bytes, std::int32_t rate = 9600) {
    Bytes answer;
    for (const auto& reply : part.Receive(bytes, rate)) {
        answer.insert(answer.end(), reply.bytes.begin(), reply.bytes.end());
    }
    return answer;
}

TEST(VantorPart, BadFramesAreNakedAndRecorded) {
    struct Case {
        const char* name;
        Bytes frame;
    };
    for (const auto& c : {Case{"checksum", {0x07, 0x0E, 0x01, 0x41, 0xBF}},
                          Case{"count for the letter", {0x07, 0x0E, 0x02, 0x41, 0x00, 0xBD}},
                          Case{"no letter", {0x07, 0x0E, 0x00, 0x00}},
                          Case{"unknown letter", {0x07, 0x0E, 0x01, 0x5A, 0xA5}},
                          Case{"page beyond the flash", {0x07, 0x0E, 0x02, 0x56, 0xF8, 0xB0}}}) {
        SCOPED_TRACE(c.name);
        // A new part for each case, so that errors from an earlier case do not add to the
        // SizeIs(1) count.
        VantorPart part;
        EXPECT_THAT(Answer(part, c.frame), ElementsAre(kNak));
        EXPECT_THAT(part.FrameErrors(), SizeIs(1));
    }
}

TEST(VantorPart, StrayBytesAreRecordedAndTheNextFrameStillUnderstood) {
    VantorPart part;
    // The leading 0x55 is no part of a frame: it is recorded as a stray byte, in hex, and the
    // frame after it is still acknowledged.
    EXPECT_THAT(Answer(part, {0x55, 0x07, 0x0E, 0x01, 0x43, 0xBC}), ElementsAre(0x06));
    EXPECT_THAT(part.FrameErrors(), ElementsAre("stray byte 55"));
}

TEST(VantorPart, FrameSplitOverSeveralReadsIsOneFrame) {
    VantorPart part;
    EXPECT_THAT(Answer(part, {0x07, 0x0E, 0x04}), IsEmpty());
    // Here the 0x55 belongs to the frame begun in the first read, not a stray byte, as FrameErrors
    // stays empty.
    EXPECT_THAT(Answer(part, {0x55, 0x00, 0xE0, 0x00, 0xC7}), ElementsAre(0x06));
    EXPECT_EQ(part.StartedAt(), 0xE000);
    EXPECT_THAT(part.FrameErrors(), IsEmpty());
}

TEST(VantorPart, HearsOnlyItsOwnRateAndSwitchesAfterTheAcknowledgement) {
    VantorPart part;
    EXPECT_THAT(Answer(part, {0x07, 0x0E, 0x03, 0x42, 0x81, 0x20, 0x1A}, 9600), ElementsAre(0x06));
    EXPECT_EQ(part.Baudrate(), 115200);
    // Once the part has switched, bytes sent at the old rate go unheard: there is no answer, and
    // all 5 bytes of that frame count as noise.
    EXPECT_THAT(Answer(part, {0x07, 0x0E, 0x01, 0x43, 0xBC}, 9600), IsEmpty());
    EXPECT_EQ(part.NoiseBytes(), 5);
    EXPECT_THAT(Answer(part, {0x07, 0x0E, 0x01, 0x43, 0xBC}, 115200), ElementsAre(0x06));
    EXPECT_THAT(part.FrameErrors(), IsEmpty());
}

// The reset a user gives a part that a killed host left at the fast rate, half a frame heard.
TEST(VantorPart, ResetPartTakesUpTheNextRateAndForgetsAHalfHeardFrame) {
    VantorPart part;
    EXPECT_THAT(Answer(part, {0x07, 0x0E, 0x03, 0x42, 0x81, 0x20, 0x1A}, 9600), ElementsAre(0x06));
    EXPECT_THAT(Answer(part, {0x07, 0x0E, 0x04}, 115200), IsEmpty());
    // Three bytes of a frame were heard at the fast rate; the reset drops them and gives back
    // 9600, so the next frame parses clean with no frame error.
    part.Reset();
    EXPECT_THAT(Answer(part, {0x07, 0x0E, 0x01, 0x43, 0xBC}, 9600), ElementsAre(0x06));
    EXPECT_EQ(part.Baudrate(), 9600);
    EXPECT_THAT(part.FrameErrors(), IsEmpty());
}

TEST(VantorPart, IdentifiesWith25Bytes) {
    VantorPart part({"OVR 832 V3.02", 12582912, 1024});
    const auto reply = Answer(part, {0x21, 0x5A, 0x00, 0xA6});
    ASSERT_EQ(reply.size(), 25u);
    // The first 14 bytes of the 25 are the identity text followed by one space.
    EXPECT_EQ(std::string(reply.begin(), reply.begin() + 14), "OVR 832 V3.02 ");
}

}  // namespace
}  // namespace torrin::sim
