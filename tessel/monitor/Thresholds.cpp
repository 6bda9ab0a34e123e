/*
 * Computes both thresholds in double arithmetic, rounding each with NearestInt32, and builds the
 * texts that explain them. Each worked line restates the inputs in the formula's shape and ends
 * with the threshold it is given.
 */
#include "Thresholds.h"

#include "NumberText.h"
#include "Saturated.h"

namespace tessel {

namespace {

// This is offset/4 plus a sixteenth of the other three quarters per step: offset 1600 at index 5
// gives 400 + 75 x 5 = 775, so an ambient of 30000 yields 30775.
double Distance(double offset, int index) {
    return offset / 4 + ((offset - offset / 4) / 16) * index;
}

std::string WorkedLine(const char* head, const char* sign, const ThresholdInputs& in,
                       std::int32_t offset, int index, std::int32_t thresh) {
    const std::string o = SignedForm(offset);
    // The offset's terms are written out here, not evaluated.
    return std::string(head) + SignedForm(in.ambient) + " " + sign + " (" + o + "/4) " + sign +
           " ((" + o + "-" + o + "/4)/16) x " + SignedForm(index) + " = " + SignedForm(thresh);
}

}  // namespace

Thresholds ComputeThresholds(const ThresholdInputs& in) {
    return {NearestInt32(in.ambient + Distance(in.offsetHigh, in.posSensIndex)),
            NearestInt32(in.ambient - Distance(in.offsetLow, in.negSensIndex))};
}

FormulaTexts MaxThresholdFormula(const ThresholdInputs& in, std::int32_t posThresh) {
    return {"Maximum Threshold Calculation",
            "Max Thresh = Ambient + (Offset High/4) + ((Offset High - (Offset High/4))/16) x Pos "
            "Sens",
            WorkedLine("Max Threshold = ", "+", in, in.offsetHigh, in.posSensIndex, posThresh)};
}

// The minimum threshold subtracts its sensitivity term as well, so the texts show "-" there:
// with "+" the worked line would not add up to the threshold it shows.
FormulaTexts MinThresholdFormula(const ThresholdInputs& in, std::int32_t negThresh) {
    return {"Minimum Threshold Calculation",
            "Min Thresh = Ambient - (Offset Low/4) - ((Offset Low - (Offset Low/4))/16) x Neg Sens",
            WorkedLine("Min Threshold = ", "-", in, in.offsetLow, in.negSensIndex, negThresh)};
}

}  // namespace tessel
