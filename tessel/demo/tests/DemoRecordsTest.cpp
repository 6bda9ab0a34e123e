/*
 * Tests the pure helpers behind the streaming demo pages, with no board or window involved. These
 * are the warm-up that hides the first records a page reads, when the page lamp turns white, each
 * page's register traffic, and the decoding of button words, slider words and each variant's
 * slider record. RecordsShown drives a WarmUp through a script of polls and record reads. For each
 * read it reports whether the record would be shown, judged before that pass is counted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DemoRecords.h"

namespace tessel {
namespace {

// Passes as a string: 'p' a poll, 'r' a record read; the result marks each record read
// shown ('S') or hidden ('h').
std::string RecordsShown(DemoPage page, int boardType, const std::string& passes) {
    // ShowsRecord is asked before Pass, so a read's own pass never counts toward whether it is
    // shown.
    WarmUp warmUp(page, boardType);
    std::string shown;
    for (const char pass : passes) {
        const bool reading = pass == 'r';
        if (reading) shown += warmUp.ShowsRecord() ? 'S' : 'h';
        warmUp.Pass(reading);
    }
    return shown;
}

TEST(WarmUp, HidesTheFirstRecordsOfEachPageAndVariant) {
    struct Case {
        DemoPage page;
        int boardType;
        const char* passes;
        const char* shown;
    };
    // On variant 1 a poll counts toward the warm-up: JoyPad with "pr" shows its first read, while
    // "rr" hides it. On 58, four polls before Slider's reads still leave the first read hidden,
    // and Demo hides its first two reads with a poll between them.
    const Case cases[] = {
        {DemoPage::Demo, 1, "prrpr", "SSS"},
        {DemoPage::Demo, 58, "prrrpr", "hhSS"},
        {DemoPage::Demo, 70, "rrrrrrrr", "hhSSSSSS"},
        {DemoPage::Slider, 1, "rrr", "hSS"},
        {DemoPage::Slider, 58, "pppprr", "hS"},
        {DemoPage::Slider, 70, "rpr", "hS"},
        {DemoPage::JoyPad, 1, "rr", "hS"},
        {DemoPage::JoyPad, 1, "pr", "S"},
        {DemoPage::JoyPad, 58, "pprrrrr", "hhhSS"},
        {DemoPage::JoyPad, 70, "rrrpppr", "hhhS"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecordsShown(c.page, c.boardType, c.passes), c.shown)
            << static_cast<int>(c.page) << " " << c.boardType << " " << c.passes;
}

TEST(WarmUp, CountStopsAtItsCap) {
    WarmUp demo1(DemoPage::Demo, 1);
    // Demo on variant 1 counts each of the ten polls but stops at 3.
    for (int i = 0; i < 10; ++i) demo1.Pass(false);
    EXPECT_EQ(demo1.Count(), 3);
    WarmUp joyPad58(DemoPage::JoyPad, 58);
    // Five reads and five polls on JoyPad 58 stop the count at 4, one past the three reads it
    // hides.
    for (int i = 0; i < 10; ++i) joyPad58.Pass(i % 2 == 0);
    EXPECT_EQ(joyPad58.Count(), 4);
}

TEST(PageLamp, FirmwareOneWaitsForTheFirstCountedPassOnDemoAndJoyPad) {
    // The last argument is the count. On variant 1, Demo and JoyPad whiten only from 1, while
    // Slider and the other variants tried whiten at 0.
    EXPECT_FALSE(LampWhitensAfterPoll(DemoPage::Demo, 1, 0));
    EXPECT_TRUE(LampWhitensAfterPoll(DemoPage::Demo, 1, 1));
    EXPECT_FALSE(LampWhitensAfterPoll(DemoPage::JoyPad, 1, 0));
    EXPECT_TRUE(LampWhitensAfterPoll(DemoPage::Slider, 1, 0));
    EXPECT_TRUE(LampWhitensAfterPoll(DemoPage::Demo, 58, 0));
    EXPECT_TRUE(LampWhitensAfterPoll(DemoPage::JoyPad, 70, 0));
}

TEST(PageTraffic, ModeRecordAndPollOfEachPage) {
    struct Case {
        DemoPage page;
        int boardType;
        PageTraffic traffic;
    };
    // The fields are mode word, record words, poll register, poll words, pause after a poll and
    // pause on stop. Slider record lengths of 12, 15 and 14 match the decoders below. Demo's
    // 0x0D00 and its two-word read of register 2 are the traffic the window tests log.
    const Case cases[] = {
        {DemoPage::Demo, 1, {0x0D00, 6, 2, 2, 50, 50}},
        {DemoPage::Demo, 70, {0x0D00, 6, 2, 2, 50, 50}},
        {DemoPage::Slider, 1, {0x0B00, 12, 11, 1, 50, 50}},
        {DemoPage::Slider, 58, {0x0B00, 15, 11, 1, 50, 50}},
        {DemoPage::Slider, 70, {0x0B00, 14, 11, 1, 50, 50}},
        {DemoPage::JoyPad, 58, {0x0A00, 2, 2, 2, 0, 100}},
    };
    for (const Case& c : cases) {
        const PageTraffic t = TrafficOf(c.page, c.boardType);
        EXPECT_EQ(
            (std::vector<int>{t.modeWord, t.recordCount, t.pollRegister, t.pollCount, t.pollPauseMs,
                              t.stopPauseMs}),
            (std::vector<int>{c.traffic.modeWord, c.traffic.recordCount, c.traffic.pollRegister,
                              c.traffic.pollCount, c.traffic.pollPauseMs, c.traffic.stopPauseMs}))
            << static_cast<int>(c.page) << " " << c.boardType;
    }
}

TEST(RecordWords, ButtonAndSliderWordsDecodeBitByBit) {
    // Field k follows bit k-1 for the first seven fields, and the ninth follows bit 8. 0x0114 sets
    // fields 3, 5 and 9. The bits 9 to 15 set in 0xFE60 reach no field.
    EXPECT_EQ(DecodeButtonWord(0x0001),
              (ButtonWord{true, false, false, false, false, false, false, false, false}));
    EXPECT_EQ(DecodeButtonWord(0x0114),
              (ButtonWord{false, false, true, false, true, false, false, false, true}));
    EXPECT_EQ(DecodeButtonWord(0xFE60),
              (ButtonWord{false, false, false, false, false, true, true, false, false}));
    // The low byte is the position. The second field follows bit 15, the activation, and the last
    // follows bit 10, which 0x8480 sets and 0x7BFF leaves clear.
    EXPECT_EQ(DecodeSliderWord(0x8480), (SliderWord{0x80, true, false, false, false, false, true}));
    EXPECT_EQ(DecodeSliderWord(0x7BFF), (SliderWord{0xFF, false, true, true, true, true, false}));
}

TEST(RecordWords, SignAndMagnitude) {
    // Bit 15 is the sign and the low 15 bits are the magnitude, so 0x8000 is zero and 0x8001 is
    // -1, not two's complement.
    EXPECT_EQ(SignMagnitude(0x0000), 0);
    EXPECT_EQ(SignMagnitude(0x7FFF), 32767);
    EXPECT_EQ(SignMagnitude(0x8000), 0);
    EXPECT_EQ(SignMagnitude(0x8001), -1);
    EXPECT_EQ(SignMagnitude(0xFFFF), -32767);
}

TEST(SliderRecords, EachVariantHasItsOwnLayout) {
    // Word 0 is the slider word (0xC8 with activation), word 1 the lower status, words 2 to 9 the
    // sensors, word 10 the upper status and word 11 the proximity status.
    const std::vector<std::int32_t> one{0x80C8, 3, 10, 11, 12, 13, 14, 15, 16, 17, 0x0005, 9};
    const SliderRecord1 r1 = DecodeSliderRecord1(one);
    EXPECT_EQ(r1.Slider.AbsolutePosition, 0xC8);
    EXPECT_TRUE(r1.Slider.Activation);
    EXPECT_EQ(r1.LowerStatus, 3);
    EXPECT_EQ(r1.Sensors[0], 10);
    EXPECT_EQ(r1.Sensors[7], 17);
    EXPECT_EQ(r1.UpperStatus, 5);
    EXPECT_EQ(r1.ProximityStatus, 9);

    // Segments take words 0 to 7. Word 10, 0x83E8, is sign-magnitude -1000, and word 14, 0x0F81,
    // keeps only its low byte 0x81.
    const std::vector<std::int32_t> w58{0,  1,  2,      3,  4,   5,   6,     7,
                                        80, 90, 0x83E8, 12, 300, 128, 0x0F81};
    const SliderRecord58 r58 = DecodeSliderRecord58(w58);
    EXPECT_EQ(r58.Segments[7], 7);
    EXPECT_EQ(r58.Mean, 80);
    EXPECT_EQ(r58.ReverseMean, 90);
    EXPECT_EQ(r58.DisplacementRatio, -1000);
    EXPECT_EQ(r58.UnscaledDisplacement, 12);
    EXPECT_EQ(r58.PositiveDisplacement, 300);
    EXPECT_EQ(r58.AbsolutePosition, 128);
    EXPECT_EQ(r58.TouchFlags, 0x81);  // bits 8 to 11 are not shown

    // The flags word 0x0306 keeps 0x06. Words 9 to 12 map to position, offset, number of positions
    // and unscaled position; word 13 is not checked.
    const std::vector<std::int32_t> w70{9, 8, 7, 6, 5, 4, 3, 2, 0x0306, 64, 3, 100, 77, 1};
    const SliderRecord70 r70 = DecodeSliderRecord70(w70);
    EXPECT_EQ(r70.Segments[0], 9);
    EXPECT_EQ(r70.TouchFlags, 0x06);
    EXPECT_EQ(r70.AbsolutePosition, 64);
    EXPECT_EQ(r70.DisplacementOffset, 3);
    EXPECT_EQ(r70.NumberOfPositions, 100);
    EXPECT_EQ(r70.UnscaledPosition, 77);
}

}  // namespace
}  // namespace tessel
