/*
 * Builds the word lists of each record kind from the chip's registers, the board's button and
 * slider words and the slider parameters. BuildRecord picks a builder by kind and board type, and
 * RecordLength gives the word count each kind is expected to have. Only Qm4730Model::Read is used,
 * so building a record changes no chip state. Board types 58 and 70 compute slider positions from
 * the segment values; other boards pass the slider word on instead.
 */
#include "Records.h"

#include <algorithm>

namespace simboard {

using namespace chip;

namespace {

using Words = std::vector<std::uint16_t>;
// The slider algorithms work in 64 bits: their parameters (board registers 60-64) reach 65535,
// and their products with the segment sums would overflow 32 bits.
using Wide = std::int64_t;

std::uint16_t signMagnitude(Wide value) {
    // Bit 15 holds the sign and the magnitude saturates: -5 gives 0x8005 and -40000 gives 0xFFFF.
    const Wide magnitude = std::min<Wide>(value < 0 ? -value : value, 0x7FFF);
    return static_cast<std::uint16_t>(value < 0 ? 0x8000 | magnitude : magnitude);
}

std::uint16_t word(Wide value) {
    // Negative values become 0.
    return static_cast<std::uint16_t>(std::clamp<Wide>(value, 0, 65535));
}

Words converterRecord(const Qm4730Model& chip) {
    Words w;
    for (int s = 0; s < kStageCount; ++s) w.push_back(chip.Read(CDC_RESULT_S0 + s));
    return w;
}

Words stageRecord(const Qm4730Model& chip, int stage) {
    Words w;
    // Every result register of the stage, in offset order, followed by the three status words
    // shared by all stages.
    for (int k = 0; k < kResultRegisters; ++k) w.push_back(chip.Read(ResultAddress(stage, k)));
    w.push_back(chip.Read(STAGE_LOW_INT_STATUS));
    w.push_back(chip.Read(STAGE_HIGH_INT_STATUS));
    w.push_back(chip.Read(PROXIMITY_STATUS));
    return w;
}

Words compactStageRecord(const Qm4730Model& chip, int stage) {
    auto result = [&](int offset) { return chip.Read(ResultAddress(stage, offset)); };
    return {result(CONV_DATA),
            result(SF_AMB),
            result(MAX_AVG),
            result(MAX_THRESHOLD),
            result(MIN_AVG),
            result(MIN_THRESHOLD),
            chip.Read(PROXIMITY_STATUS),
            chip.Read(STAGE_LOW_INT_STATUS),
            chip.Read(STAGE_HIGH_INT_STATUS)};
}

// A segment's value: how far its stage's result stands above the ambient.
std::array<int, kSliderSegments> segmentValues(const Qm4730Model& chip) {
    std::array<int, kSliderSegments> values{};
    for (int i = 0; i < kSliderSegments; ++i) {
        // The registers are unsigned, so a result below the ambient would give a negative
        // difference; it is floored at 0.
        values[i] = std::max(
            0, chip.Read(ResultAddress(i, CONV_DATA)) - chip.Read(ResultAddress(i, SF_AMB)));
    }
    return values;
}

// The segments as the slider algorithms take them: only those whose stage reports a proximity,
// so that the noise of an untouched slider moves none of the computed words.
std::array<int, kSliderSegments> nearSegments(const Qm4730Model& chip,
                                              std::array<int, kSliderSegments> values) {
    const std::uint16_t near = chip.Read(PROXIMITY_STATUS);
    for (int i = 0; i < kSliderSegments; ++i) {
        // Segment i is judged by proximity bit i.
        if ((near & (1u << i)) == 0) values[i] = 0;
    }
    return values;
}

std::uint16_t touchFlags(const Qm4730Model& chip) {
    return chip.Read(STAGE_HIGH_INT_STATUS) & 0x0FFF;
}

Words slider1Record(const CaptureSource& src) {
    const Qm4730Model& chip = src.chip;
    // Starts with the slider word, then the low status, each segment's raw conversion, and the
    // high and proximity status.
    Words w{src.sliderWord, chip.Read(STAGE_LOW_INT_STATUS)};
    for (int i = 0; i < kSliderSegments; ++i) w.push_back(chip.Read(ResultAddress(i, CONV_DATA)));
    w.push_back(chip.Read(STAGE_HIGH_INT_STATUS));
    w.push_back(chip.Read(PROXIMITY_STATUS));
    return w;
}

// Variant 58 shows the steps of its slider algorithm: two weighted means of the segments (from
// either end), the displacement between them and the position it scales to.
Words slider58Record(const CaptureSource& src) {
    const auto shown = segmentValues(src.chip);
    const auto values = nearSegments(src.chip, shown);
    const SliderParameters& p = src.slider;
    Wide total = 0;
    Wide forward = 0;
    Wide reverse = 0;
    for (int i = 0; i < kSliderSegments; ++i) {
        total += values[i];
        forward += Wide{i + 1} * values[i];
        reverse += Wide{kSliderSegments - i} * values[i];
    }
    // Example: with weight 5, mean 30 and reverseMean 15, the ratio is 15 * 1000 / 45 = 333 and
    // unscaled is 15 * 40 / 35 = 17.
    const Wide mean = total > 0 ? p.weight * forward / total : 0;
    const Wide reverseMean = total > 0 ? p.weight * reverse / total : 0;
    const Wide spread = mean + reverseMean;
    const Wide ratio = spread > 0 ? (mean - reverseMean) * 1000 / spread : 0;
    const Wide unscaled =
        p.weight > 0 ? (mean - reverseMean) * p.displacementFactor / (Wide{7} * p.weight) : 0;
    const Wide displacement = unscaled + p.displacementOffset;
    const Wide positive = std::max<Wide>(0, displacement + p.displacementFactor);
    Wide position = 0;
    if (p.displacementFactor > 0 && total > 0) {
        // Continuing with the default parameters: positive 57 gives 50 + 17 * 100 * 150 / 8000 =
        // 81.
        position = p.positions / 2 + (positive - p.displacementFactor) * p.positions *
                                         p.positionRatio / (Wide{2} * p.displacementFactor * 100);
        position = std::clamp<Wide>(position, 0, std::max(0, p.positions));
    }
    // The record shows the unfiltered segment values, even though the computation used only the
    // near ones.
    Words w(shown.begin(), shown.end());
    w.push_back(word(mean));
    w.push_back(word(reverseMean));
    w.push_back(signMagnitude(ratio));
    w.push_back(signMagnitude(displacement));
    w.push_back(word(positive));
    w.push_back(word(position));
    w.push_back(touchFlags(src.chip));
    return w;
}

// Variant 70 reports the centroid of the segments and the position it scales to.
Words slider70Record(const CaptureSource& src) {
    const auto shown = segmentValues(src.chip);
    const auto values = nearSegments(src.chip, shown);
    const SliderParameters& p = src.slider;
    Wide total = 0;
    Wide weighted = 0;
    for (int i = 0; i < kSliderSegments; ++i) {
        total += values[i];
        weighted += Wide{i} * values[i];
    }
    constexpr Wide kUnscaledSpan = 7 * 128;
    // The centroid index is scaled by 128: 50 counts each at indices 2 and 3 give 250 * 128 / 100
    // = 320, and so position 320 * 100 / 896 = 35.
    const Wide unscaled = total > 0 ? weighted * 128 / total : 0;
    const Wide position =
        total > 0
            ? std::clamp<Wide>((unscaled - p.displacementOffset) * p.positions / kUnscaledSpan, 0,
                               std::max(0, p.positions))
            : 0;
    Words w(shown.begin(), shown.end());
    w.push_back(touchFlags(src.chip));
    w.push_back(word(position));
    // The offset as the register holds it: a negative offset is its 16-bit pattern.
    w.push_back(static_cast<std::uint16_t>(p.displacementOffset));
    w.push_back(word(p.positions));
    w.push_back(word(unscaled));
    // A padding word.
    w.push_back(0);
    return w;
}

}  // namespace

int RecordLength(RecordKind kind, int boardType) {
    switch (kind) {
        case RecordKind::kConverter:
            return 12;
        case RecordKind::kStage:
            return 39;
        case RecordKind::kCompactStage:
            return 9;
        case RecordKind::kDemo:
            return 6;
        case RecordKind::kJoyPad:
            return 2;
        case RecordKind::kSlider:
            // The slider record's length depends on the board type, because types 58 and 70 have
            // their own layouts.
            return boardType == 58 ? 15 : boardType == 70 ? 14 : 12;
        case RecordKind::kNone:
            break;
    }
    // kNone has no record, so its length is 0.
    return 0;
}

bool CarriesButtonWord(RecordKind kind) {
    return kind == RecordKind::kDemo || kind == RecordKind::kJoyPad;
}

bool CarriesSliderWord(RecordKind kind, int boardType) {
    // The generic slider record carries the slider word first; the 58 and 70 layouts replace it
    // with computed words.
    return CarriesButtonWord(kind) ||
           (kind == RecordKind::kSlider && boardType != 58 && boardType != 70);
}

// stage is used only by the stage and compact stage kinds; kNone gives an empty record.
std::vector<std::uint16_t> BuildRecord(RecordKind kind, int stage, const CaptureSource& source) {
    const Qm4730Model& chip = source.chip;
    const std::uint16_t buttons = source.buttonWord;
    const std::uint16_t slider = source.sliderWord;
    switch (kind) {
        case RecordKind::kConverter:
            return converterRecord(chip);
        case RecordKind::kStage:
            return stageRecord(chip, stage);
        case RecordKind::kCompactStage:
            return compactStageRecord(chip, stage);
        case RecordKind::kDemo:
            return {buttons,
                    slider,
                    chip.Read(PROXIMITY_STATUS),
                    chip.Read(STAGE_HIGH_INT_STATUS),
                    chip.Read(STAGE_LOW_INT_STATUS),
                    0};
        case RecordKind::kJoyPad:
            return {buttons, slider};
        case RecordKind::kSlider:
            if (source.boardType == 58) return slider58Record(source);
            if (source.boardType == 70) return slider70Record(source);
            return slider1Record(source);
        case RecordKind::kNone:
            break;
    }
    return {};
}

}  // namespace simboard
