#pragma once
// The records the board firmware captures into RESULT_WINDOW, one builder per kind, each word
// in the order the program reads it.

#include <cstdint>
#include <vector>

#include "Fingers.h"
#include "Qm4730Model.h"

namespace simboard {

enum class RecordKind { kNone, kConverter, kStage, kCompactStage, kDemo, kSlider, kJoyPad };

// Board registers 60-64: the slider algorithm's parameters.
struct SliderParameters {
    int positions = 100;
    int weight = 5;
    int displacementFactor = 40;
    int displacementOffset = 0;
    int positionRatio = 150;  // times 100
};

struct CaptureSource {
    const Qm4730Model& chip;
    std::uint16_t buttonWord;  // BUTTON_REGISTER and SLIDER_REGISTER as the record carries them
    std::uint16_t sliderWord;
    int boardType;
    SliderParameters slider;
};

// Whether the record of a kind carries the button word and the slider word.
bool CarriesButtonWord(RecordKind kind);
bool CarriesSliderWord(RecordKind kind, int boardType);

int RecordLength(RecordKind kind, int boardType);
std::vector<std::uint16_t> BuildRecord(RecordKind kind, int stage, const CaptureSource& source);

}  // namespace simboard
