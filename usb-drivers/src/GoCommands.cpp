#include "GoCommands.h"

#include <algorithm>
#include <cstdlib>

#include "ControlWords.h"

namespace simboard {

namespace {

constexpr std::int64_t kMs = 1000;
// A held button repeats its command at this steady rate, the first repeat one period after the
// press.
constexpr std::int64_t kRepeatUs = 400 * kMs;
// More commands than this waiting in one direction are dropped: a program that reads no record
// would otherwise find a long queue when it starts reading again.
constexpr int kMostWaiting = 32;
// The ends of the slider where autoscroll acts: its first and last 32 positions.
constexpr int kEndZone = 32;
// With acceleration, every 256 positions a second of finger speed count the travel once more,
// up to four times.
constexpr std::int64_t kAccelerationSpeed = 256;
constexpr int kMostAcceleration = 4;

constexpr std::uint16_t ACCELERATION_ENABLE = 1u << 2;
constexpr std::uint16_t AUTOSCROLL_ENABLE = 1u << 3;

// Variants 58 and 70 count the slider in the items of their position scale; the others in
// positions of the slider word.
bool countsItems(const CommandSettings& settings) {
    return settings.boardType == 58 || settings.boardType == 70;
}

}  // namespace

void GoCommands::Reset() {
    *this = GoCommands();
}

void GoCommands::DropWaiting() {
    waiting_.fill(0);
    waitingSlide_ = 0;
}

void GoCommands::OnSequence(std::int64_t timeUs, std::uint16_t buttons, std::uint16_t slider,
                            const CommandSettings& settings) {
    FollowButtons(timeUs, buttons, settings);
    FollowSlider(timeUs, slider, settings);
}

// A press makes one command and a held button one more every repeat period. On the JoyPad page
// of variants 58 and 70 the page moves the cursor on the press itself, so the firmware sends
// only the repeats there.
void GoCommands::FollowButtons(std::int64_t timeUs, std::uint16_t buttons,
                               const CommandSettings& settings) {
    const bool pageTakesThePress = settings.joyPad && countsItems(settings);
    for (int b = 0; b < kDirections; ++b) {
        std::int64_t& next = nextRepeatUs_[b];
        bool command = false;
        if ((buttons & (DOWN_BUTTON << b)) == 0) {
            next = -1;
        } else if (next < 0) {
            command = !pageTakesThePress;
            next = timeUs + kRepeatUs;
        } else if (timeUs >= next) {
            command = true;
            next = std::max(next + kRepeatUs, timeUs + 1);
        }
        if (command && settings.buttonsCarried)
            waiting_[b] = std::min(waiting_[b] + 1, kMostWaiting);
    }
}

void GoCommands::FollowSlider(std::int64_t timeUs, std::uint16_t slider,
                              const CommandSettings& settings) {
    if ((slider & SLIDER_ACTIVATION) == 0) {
        if (countsItems(settings)) waitingSlide_ = 0;  // the commands end with the touch
        touching_ = false;
        travel_ = 0;
        zone_ = 0;
        return;
    }
    const int position = slider & ABSOLUTE_POSITION;
    if (!touching_) {
        touching_ = true;
        lastPosition_ = position;
        lastUs_ = timeUs;
    }
    const int delta = position - lastPosition_;
    const std::int64_t elapsedUs = timeUs - lastUs_;
    lastPosition_ = position;
    lastUs_ = timeUs;
    if (!settings.sliderCarried) return;
    Travel(delta, elapsedUs, settings);
    Autoscroll(timeUs, position, settings);
}

// Travel towards higher positions (down the slider) makes go-down commands: one per
// SCROLL_SETTING positions (the relative movement) in variant 1, one per ITEM_RESOLUTION items
// of the NUMBER_OF_POSITIONS scale in variants 58 and 70, where acceleration multiplies the
// travel of a fast finger.
void GoCommands::Travel(int delta, std::int64_t elapsedUs, const CommandSettings& settings) {
    std::int64_t scale = 1;
    std::int64_t step = std::max<std::int64_t>(1, settings.scrollSetting);
    if (countsItems(settings)) {
        scale = settings.positions;
        step = std::max<std::int64_t>(1, settings.itemResolution) * ABSOLUTE_POSITION;
        if ((settings.boardControl & ACCELERATION_ENABLE) && elapsedUs > 0) {
            const std::int64_t speed = std::abs(delta) * 1'000'000 / elapsedUs;
            scale *= 1 + std::min<std::int64_t>(kMostAcceleration - 1, speed / kAccelerationSpeed);
        }
    }
    travel_ += delta * scale;
    for (; travel_ >= step; travel_ -= step) AddSlide(1);
    for (; travel_ <= -step; travel_ += step) AddSlide(-1);
}

// Variants 58 and 70 with autoscroll: a finger that stays at an end of the slider makes a
// command towards that end every SCROLL_SETTING ms, the first once it has stayed that long.
void GoCommands::Autoscroll(std::int64_t timeUs, int position, const CommandSettings& settings) {
    const int zone = position < kEndZone ? -1 : position > ABSOLUTE_POSITION - kEndZone ? 1 : 0;
    const std::int64_t periodUs = std::max<std::int64_t>(1, settings.scrollSetting) * kMs;
    if (zone != zone_) {
        zone_ = zone;
        nextAutoscrollUs_ = timeUs + periodUs;
        return;
    }
    if (zone == 0 || !countsItems(settings) || !(settings.boardControl & AUTOSCROLL_ENABLE)) return;
    if (timeUs < nextAutoscrollUs_) return;
    AddSlide(zone);
    nextAutoscrollUs_ = std::max(nextAutoscrollUs_ + periodUs, timeUs + 1);
}

void GoCommands::AddSlide(int direction) {
    waitingSlide_ = std::clamp(waitingSlide_ + direction, -kMostWaiting, kMostWaiting);
}

std::uint16_t GoCommands::ButtonWord(std::uint16_t buttons) const {
    for (int b = 0; b < kDirections; ++b) {
        if (waiting_[b] > 0) buttons |= GO_DOWN_COMMAND << b;
    }
    return buttons;
}

std::uint16_t GoCommands::SliderWord(std::uint16_t slider, const CommandSettings& settings) const {
    if (waitingSlide_ == 0) return slider;
    if ((slider & SLIDER_ACTIVATION) == 0) {
        // Lifted since the last sequence: variants 58 and 70 drop the commands at its end.
        if (countsItems(settings)) return slider;
        slider |= SLIDER_ACTIVATION | lastPosition_;
    }
    return slider | (waitingSlide_ > 0 ? SLIDER_GO_DOWN_COMMAND : SLIDER_GO_UP_COMMAND);
}

bool GoCommands::Waiting() const {
    return waitingSlide_ != 0 ||
           std::any_of(waiting_.begin(), waiting_.end(), [](int count) { return count > 0; });
}

void GoCommands::Delivered(std::uint16_t buttonWord, std::uint16_t sliderWord) {
    for (int b = 0; b < kDirections; ++b) {
        if ((buttonWord & (GO_DOWN_COMMAND << b)) && waiting_[b] > 0) --waiting_[b];
    }
    if ((sliderWord & SLIDER_GO_DOWN_COMMAND) && waitingSlide_ > 0) --waitingSlide_;
    if ((sliderWord & SLIDER_GO_UP_COMMAND) && waitingSlide_ < 0) ++waitingSlide_;
}

}  // namespace simboard
