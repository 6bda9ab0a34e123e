/*
 * Gives the touch strength of each sensor at a requested time as the larger of a held touch and
 * the current gesture, and derives the button and slider words from those strengths. A test sets
 * held touches and starts gestures. In a demo run, AdvanceTo replaces the gesture with ones
 * planned from the seeded Random, so the same seed gives the same finger. Start postpones the demo
 * finger so that it does not cut into a gesture a test has started.
 */
#include "Fingers.h"

#include <algorithm>
#include <cstdlib>

#include "ControlWords.h"

namespace simboard {

namespace {

constexpr std::int64_t kMs = 1000;
constexpr int kTouched = 500;         // strength from which a button or the slider counts
constexpr int kSegmentTouched = 300;  // strength from which a slider segment counts
// A slide that lasts at most 300 ms counts as a tap, and the tap flag shows for 200 ms after it
// ends.
constexpr std::int64_t kTapLongest = 300 * kMs;
constexpr std::int64_t kTapShown = 200 * kMs;

}  // namespace

void Fingers::Reset(std::uint32_t seed, bool demoFinger, std::int64_t nowUs) {
    held_.fill(0);
    gesture_ = {};
    demoFinger_ = demoFinger;
    random_ = Random(seed);
    // The first demo gesture comes 1 to 3 s after the reset.
    nextDemoUs_ = nowUs + random_.Between(1000, 3000) * kMs;
}

void Fingers::Hold(int sensor, int perMille) {
    // The value is clamped to 0 to 1000, but the sensor index is used as given and must be 0 to
    // 12.
    held_[sensor] = std::clamp(perMille, 0, 1000);
}

void Fingers::ReleaseAll() {
    held_.fill(0);
    gesture_ = {};
}

void Fingers::Start(const Gesture& gesture) {
    gesture_ = gesture;
    // The next demo gesture may come no sooner than 1 s after the started gesture ends.
    nextDemoUs_ = std::max(nextDemoUs_, gesture.endUs + 1000 * kMs);
}

// Loops because each planned gesture moves nextDemoUs_ past its own end, so a long time step plans
// several in turn and only the last stays in gesture_.
void Fingers::AdvanceTo(std::int64_t timeUs) {
    while (demoFinger_ && nextDemoUs_ <= timeUs) PlanDemoGesture(nextDemoUs_);
}

void Fingers::PlanDemoGesture(std::int64_t startUs) {
    Gesture g;
    g.startUs = startUs;
    switch (random_.Between(0, 2)) {
        case 0:
            g.kind = Gesture::kButton;
            g.button = random_.Between(0, kButtonCount - 1);
            g.endUs = startUs + random_.Between(200, 800) * kMs;
            break;
        case 1:
            g.kind = Gesture::kSlide;
            g.from = random_.Between(0, 255);
            g.to = random_.Between(0, 255);
            g.endUs = startUs + random_.Between(400, 1200) * kMs;
            break;
        default:
            g.kind = Gesture::kSlide;
            // A still finger for 120 ms is short enough to count as a tap.
            g.from = g.to = random_.Between(0, 255);
            g.endUs = startUs + 120 * kMs;
            break;
    }
    gesture_ = g;
    nextDemoUs_ = g.endUs + random_.Between(2000, 6000) * kMs;
}

int Fingers::SlidePosition(std::int64_t timeUs) const {
    // A span of at least 1 keeps a zero-length gesture from dividing by zero. For example, a slide
    // from 0 to 255 over 1000 ms is at 127 after 500 ms.
    const std::int64_t span = std::max<std::int64_t>(1, gesture_.endUs - gesture_.startUs);
    const std::int64_t done = std::clamp<std::int64_t>(timeUs - gesture_.startUs, 0, span);
    return gesture_.from + static_cast<int>((gesture_.to - gesture_.from) * done / span);
}

int Fingers::GestureStrength(int sensor, std::int64_t timeUs) const {
    // The end time is exclusive.
    if (gesture_.kind == Gesture::kNone || timeUs < gesture_.startUs || timeUs >= gesture_.endUs) {
        return 0;
    }
    if (gesture_.kind == Gesture::kButton) {
        return sensor == kFirstButtonSensor + gesture_.button ? 1000 : 0;
    }
    if (sensor >= kSliderSegments) return 0;
    // The finger covers the segment under it and, between two segments, part of each.
    const int place = SlidePosition(timeUs) * 7000 / 255;
    return std::max(0, 1000 - std::abs(place - 1000 * sensor));
}

int Fingers::Strength(int sensor, std::int64_t timeUs) const {
    return std::max(held_[sensor], GestureStrength(sensor, timeUs));
}

std::uint16_t Fingers::ButtonWord(std::int64_t timeUs) const {
    std::uint16_t word = 0;
    for (int b = 0; b < kButtonCount; ++b) {
        // Button b lands in bit b, giving bits 0 to 4 in the order Down, Up, Left, Right, Centre.
        if (Strength(kFirstButtonSensor + b, timeUs) >= kTouched) word |= DOWN_BUTTON << b;
    }
    return word;
}

std::uint16_t Fingers::SliderWord(std::int64_t timeUs) const {
    std::uint16_t word = 0;
    if (gesture_.kind == Gesture::kSlide && gesture_.endUs - gesture_.startUs <= kTapLongest &&
        timeUs >= gesture_.endUs && timeUs < gesture_.endUs + kTapShown) {
        word |= SLIDER_TAP;
    }
    int total = 0;
    int weighted = 0;
    int touched = 0;
    int first = -1;
    int last = -1;
    for (int i = 0; i < kSliderSegments; ++i) {
        const int s = Strength(i, timeUs);
        total += s;
        weighted += i * s;
        if (s >= kSegmentTouched) {
            ++touched;
            if (first < 0) first = i;
            last = i;
        }
    }
    // Below 500 in all, the slider is not touched, and only the tap flag may be set.
    if (total < kTouched) return word;
    // The strength-weighted mean segment is scaled from 0 to 7 onto 0 to 255. For the example
    // above, weighted is 3513 and total is 1000, giving 3513 * 255 / 7000 = 127.
    word |= SLIDER_ACTIVATION | static_cast<std::uint16_t>(weighted * 255 / (7 * total));
    if (touched > 2) word |= LARGE_FINGER_ACROSS;
    // A gap among the touched segments, so that the span from first to last exceeds their number,
    // means two separate fingers.
    if (touched > 0 && last - first + 1 > touched) word |= TWO_FINGERS_TOUCHING;
    return word;
}

}  // namespace simboard
