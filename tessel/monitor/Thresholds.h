#pragma once
// The stage's two adaptive thresholds, from its ambient value, offsets and sensitivity indexes,
// and the formula texts that explain them.

#include <cstdint>
#include <string>

namespace tessel {

struct ThresholdInputs {
    std::int32_t ambient = 0;
    std::int32_t offsetHigh = 0;
    std::int32_t offsetLow = 0;
    int posSensIndex = 0;  // 0-15: the list index, not the percentage it shows
    int negSensIndex = 0;
};

struct Thresholds {
    std::int32_t pos = 0;
    std::int32_t neg = 0;
};

// Each threshold lies a quarter of its offset plus 3/64 of the offset per sensitivity step
// away from the ambient value; halves round to the even neighbour.
Thresholds ComputeThresholds(const ThresholdInputs& in);

struct FormulaTexts {
    std::string caption;
    std::string formula;
    std::string worked;
};

FormulaTexts MaxThresholdFormula(const ThresholdInputs& in, std::int32_t posThresh);
FormulaTexts MinThresholdFormula(const ThresholdInputs& in, std::int32_t negThresh);

}  // namespace tessel
