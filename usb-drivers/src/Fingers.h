#pragma once
// The fingers on the board: touches held by a test, one moving gesture (a button press or a
// slide over the slider) and, in a demo run, a finger that touches the board now and then on
// its own. Every query is a function of the time asked for, so the board may evaluate the
// fingers at past sequence times while it catches up.

#include <array>
#include <cstdint>

#include "Random.h"

namespace simboard {

inline constexpr int kSliderSegments = 8;
inline constexpr int kFirstButtonSensor = 8;
inline constexpr int kButtonCount = 5;

struct Gesture {
    enum Kind { kNone, kButton, kSlide } kind = kNone;
    std::int64_t startUs = 0;
    std::int64_t endUs = 0;
    int button = 0;
    int from = 0;  // slider positions 0-255
    int to = 0;
};

class Fingers {
public:
    void Reset(std::uint32_t seed, bool demoFinger, std::int64_t nowUs);

    void Hold(int sensor, int perMille);
    void ReleaseAll();
    void Start(const Gesture& gesture);
    // Lets the demo finger start the gestures it has planned up to this time.
    void AdvanceTo(std::int64_t timeUs);

    // Touch strength of a sensor input, 0 (none) to 1000 (full).
    int Strength(int sensor, std::int64_t timeUs) const;
    // BUTTON_REGISTER and SLIDER_REGISTER as the fingers make them, without the go commands
    // (the firmware adds those).
    std::uint16_t ButtonWord(std::int64_t timeUs) const;
    std::uint16_t SliderWord(std::int64_t timeUs) const;

private:
    int GestureStrength(int sensor, std::int64_t timeUs) const;
    int SlidePosition(std::int64_t timeUs) const;
    void PlanDemoGesture(std::int64_t startUs);

    std::array<int, 13> held_{};
    Gesture gesture_;
    bool demoFinger_ = false;
    std::int64_t nextDemoUs_ = 0;
    Random random_{1};
};

}  // namespace simboard
