#pragma once
// What the board firmware returns in the demonstration modes, and the rules of the page loops
// that do not need a window: each streaming page's mode word, record length and poll, the
// warm-up that hides the first records after a start, and the decoding of the records' words.

#include <array>
#include <cstdint>
#include <span>

namespace tessel {

// The tabs of the demonstration window, in their order.
enum class DemoPage : int { Demo = 0, Control = 1, Slider = 2, JoyPad = 3 };

// How a streaming page talks to the firmware.
struct PageTraffic {
    int modeWord;
    int recordCount;
    int pollRegister;
    int pollCount;
    int pollPauseMs;  // 0: the next pass polls at once
    int stopPauseMs;  // after the StreamBreak that starts the page
};
PageTraffic TrafficOf(DemoPage page, int boardType);

// The most words a record has; the record buffer holds this many.
inline constexpr int kRecordBufferSize = 17;
using RecordBuffer = std::array<std::int32_t, kRecordBufferSize>;

// Records are shown only once the counter (of every pass, or of the passes that read a record)
// has reached the threshold; it stops growing at its cap.
class WarmUp {
public:
    WarmUp(DemoPage page, int boardType);
    bool ShowsRecord() const { return count_ >= threshold_; }
    // After a pass; readRecord tells whether the pass read a record.
    void Pass(bool readRecord);
    int Count() const { return count_; }

private:
    bool everyPass_;
    int threshold_;
    int cap_;
    int count_ = 0;
};

// Whether a page's lamp turns white after a poll: with firmware 1 the Demo and JoyPad lamps
// stay as they are until the warm-up counter has reached 1.
bool LampWhitensAfterPoll(DemoPage page, int boardType, int warmUpCount);

// The button word (BUTTON_REGISTER): buttons touched and the commands derived from them.
struct ButtonWord {
    bool Down, Up, Left, Right, Centre;
    bool GoDown, GoUp, GoLeft, GoRight;
    bool operator==(const ButtonWord&) const = default;
};
ButtonWord DecodeButtonWord(std::int32_t word);

// The slider word (SLIDER_REGISTER).
struct SliderWord {
    int AbsolutePosition;
    bool TwoFingersTouching, LargeFingerAcross, GoDown, GoUp, Tap, Activation;
    bool operator==(const SliderWord&) const = default;
};
SliderWord DecodeSliderWord(std::int32_t word);

// A sign-and-magnitude word: bit 15 the sign, bits 14-0 the magnitude.
std::int32_t SignMagnitude(std::int32_t word);

// The slider record of firmware 1 (12 words).
struct SliderRecord1 {
    SliderWord Slider;
    std::int32_t LowerStatus;
    std::array<std::int32_t, 8> Sensors;
    std::int32_t UpperStatus;
    std::int32_t ProximityStatus;
};
SliderRecord1 DecodeSliderRecord1(std::span<const std::int32_t> words);

// The slider record of firmware 58 (15 words).
struct SliderRecord58 {
    std::array<std::int32_t, 8> Segments;
    std::int32_t Mean, ReverseMean;
    std::int32_t DisplacementRatio;  // thousandths, signed
    std::int32_t UnscaledDisplacement;
    std::int32_t PositiveDisplacement, AbsolutePosition;
    std::int32_t TouchFlags;  // bits 0-7: segment touched
};
SliderRecord58 DecodeSliderRecord58(std::span<const std::int32_t> words);

// The slider record of firmware 70 (14 words).
struct SliderRecord70 {
    std::array<std::int32_t, 8> Segments;
    std::int32_t TouchFlags;
    std::int32_t AbsolutePosition, DisplacementOffset, NumberOfPositions, UnscaledPosition;
};
SliderRecord70 DecodeSliderRecord70(std::span<const std::int32_t> words);

}  // namespace tessel
