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
    const Fingers& fingers;
    std::int64_t timeUs;
    int boardType;
    SliderParameters slider;
};

int RecordLength(RecordKind kind, int boardType);
std::vector<std::uint16_t> BuildRecord(RecordKind kind, int stage, const CaptureSource& source);

}  // namespace simboard
