/*
 * Describes how each demonstration page polls the board firmware, when a page's records start to
 * be shown after a start, and how the firmware's words split into named fields. TrafficOf and
 * WarmUp take their values from the page and the firmware type. The decoders are pure functions
 * over words already read.
 */
#include "DemoRecords.h"

#include "BoardRegisters.h"

namespace tessel {

using namespace board;

namespace {

constexpr int kPollPauseMs = 50;
constexpr int kJoyPadStopPauseMs = 100;
// Bit 15 is the sign and bits 14-0 are the magnitude, so 0x8005 decodes to -5.
constexpr int kSignBit = 0x8000;
constexpr int kMagnitude = 0x7FFF;
// Keeps bits 0-7, one touch flag per segment.
constexpr int kTouchFlagsShown = 0xFF;

bool Bit(std::int32_t word, int bit) {
    return ((word >> bit) & 1) != 0;
}

// Words per slider record. Firmware types other than 58 and 70 get the 12 words of the firmware 1
// record.
int SliderRecordCount(int boardType) {
    switch (boardType) {
        case kBoardType58:
            return 15;
        case kBoardType70:
            return 14;
        default:
            return 12;
    }
}

// The span must hold at least first + 8 words, because the index is not checked.
std::array<std::int32_t, 8> Eight(std::span<const std::int32_t> words, std::size_t first) {
    std::array<std::int32_t, 8> values{};
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = words[first + i];
    return values;
}

}  // namespace

PageTraffic TrafficOf(DemoPage page, int boardType) {
    switch (page) {
        case DemoPage::Slider:
            return {MODE_SLIDER, SliderRecordCount(boardType), RESULT_WINDOW, 1, kPollPauseMs,
                    kPollPauseMs};
        case DemoPage::JoyPad:
            return {MODE_JOYPAD, 2, BUTTON_REGISTER, 2, 0, kJoyPadStopPauseMs};
        // Demo and any other page, such as Control, fall here.
        default:
            return {MODE_DEMO, 6, BUTTON_REGISTER, 2, kPollPauseMs, kPollPauseMs};
    }
}

// For example, firmware 58 on JoyPad counts only the passes that read a record, and shows records
// once three passes have done so.
WarmUp::WarmUp(DemoPage page, int boardType) {
    const bool type1 = boardType == kBoardType1;
    switch (page) {
        case DemoPage::Slider:
            everyPass_ = false, threshold_ = 1, cap_ = 3;
            break;
        case DemoPage::JoyPad:
            everyPass_ = type1, threshold_ = type1 ? 1 : 3, cap_ = type1 ? 3 : 4;
            break;
        default:
            everyPass_ = type1, threshold_ = type1 ? 1 : 2, cap_ = type1 ? 3 : 4;
            break;
    }
}

void WarmUp::Pass(bool readRecord) {
    // The cap stops the count growing over a long run. Past the threshold its exact value no
    // longer changes ShowsRecord.
    if ((everyPass_ || readRecord) && count_ < cap_) ++count_;
}

bool LampWhitensAfterPoll(DemoPage page, int boardType, int warmUpCount) {
    // Only firmware 1 on Demo or JoyPad waits for the warm-up.
    if (boardType != kBoardType1 || page == DemoPage::Slider) return true;
    return warmUpCount >= 1;
}

ButtonWord DecodeButtonWord(std::int32_t w) {
    return {Bit(w, 0), Bit(w, 1), Bit(w, 2), Bit(w, 3), Bit(w, 4),
            Bit(w, 5), Bit(w, 6), Bit(w, 7), Bit(w, 8)};
}

SliderWord DecodeSliderWord(std::int32_t w) {
    // Example: 0x0C2A gives position 42 with TwoFingersTouching and LargeFingerAcross set. Bits 8
    // and 9 are not read.
    return {w & 0xFF, Bit(w, 10), Bit(w, 11), Bit(w, 12), Bit(w, 13), Bit(w, 14), Bit(w, 15)};
}

std::int32_t SignMagnitude(std::int32_t word) {
    return (word & kSignBit) != 0 ? -(word & kMagnitude) : word;
}

SliderRecord1 DecodeSliderRecord1(std::span<const std::int32_t> w) {
    return {DecodeSliderWord(w[0]), w[1], Eight(w, 2), w[10], w[11]};
}

SliderRecord58 DecodeSliderRecord58(std::span<const std::int32_t> w) {
    // Words 10 and 11 are sign-and-magnitude, and only the low byte of word 14 is kept.
    return {Eight(w, 0),          w[8],  w[9],  SignMagnitude(w[10]),
            SignMagnitude(w[11]), w[12], w[13], w[14] & kTouchFlagsShown};
}

SliderRecord70 DecodeSliderRecord70(std::span<const std::int32_t> w) {
    return {Eight(w, 0), w[8] & kTouchFlagsShown, w[9], w[10], w[11], w[12]};
}

}  // namespace tessel
