#pragma once
// The go commands that the board firmware derives from the buttons and the slider at the end of
// every conversion sequence. A command waits until a record that carries it has been read, so
// each command reaches the program in exactly one record, however its reads fall among the
// captures; a newer capture carries the commands that an unread one held.

#include <array>
#include <cstdint>

namespace simboard {

// The board registers the commands follow, and what the mode's record carries.
struct CommandSettings {
    int boardType = 1;
    bool buttonsCarried = false;       // the record carries BUTTON_REGISTER
    bool sliderCarried = false;        // the record carries SLIDER_REGISTER
    bool joyPad = false;               // the record is the JoyPadRecord
    std::uint16_t scrollSetting = 0;   // SCROLL_SETTING
    std::uint16_t itemResolution = 0;  // ITEM_RESOLUTION
    std::uint16_t boardControl = 0;    // BOARD_CONTROL
    std::uint16_t positions = 0;       // NUMBER_OF_POSITIONS
};

class GoCommands {
public:
    // Power-up: no command waits, no finger is known.
    void Reset();
    // A new mode: the commands that wait are dropped; held fingers stay held.
    void DropWaiting();

    // The end of a sequence at timeUs with the buttons (bits 0-4) and the slider word as the
    // fingers give them.
    void OnSequence(std::int64_t timeUs, std::uint16_t buttons, std::uint16_t slider,
                    const CommandSettings& settings);

    // The words as the next record carries them: the fingers' words and the commands that wait.
    // In variant 1 a slider command that waits after the finger has lifted keeps the activation
    // and the position of the touch that made it; variants 58 and 70 end their slider commands
    // when the finger lifts.
    std::uint16_t ButtonWord(std::uint16_t buttons) const;
    std::uint16_t SliderWord(std::uint16_t slider, const CommandSettings& settings) const;

    bool Waiting() const;

    // A record with these words has been read: the commands it carried are delivered.
    void Delivered(std::uint16_t buttonWord, std::uint16_t sliderWord);

private:
    static constexpr int kDirections = 4;  // Down, Up, Left, Right

    void FollowButtons(std::int64_t timeUs, std::uint16_t buttons, const CommandSettings& settings);
    void FollowSlider(std::int64_t timeUs, std::uint16_t slider, const CommandSettings& settings);
    void Travel(int delta, std::int64_t elapsedUs, const CommandSettings& settings);
    void Autoscroll(std::int64_t timeUs, int position, const CommandSettings& settings);
    void AddSlide(int direction);

    std::array<int, kDirections> waiting_{};  // button commands not yet delivered
    std::array<std::int64_t, kDirections> nextRepeatUs_{-1, -1, -1, -1};  // -1: not held
    int waitingSlide_ = 0;  // slider commands not yet delivered: > 0 go down, < 0 go up
    bool touching_ = false;
    int lastPosition_ = 0;  // the position of the last sequence with a touch
    std::int64_t lastUs_ = 0;
    std::int64_t travel_ = 0;  // slider travel not yet turned into commands
    int zone_ = 0;             // -1 top end, 1 bottom end, 0 between
    std::int64_t nextAutoscrollUs_ = 0;
};

}  // namespace simboard
