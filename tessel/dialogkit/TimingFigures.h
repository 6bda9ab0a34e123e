#pragma once
// The full-power and low-power timing figures of the chip's conversion sequence and ambient
// compensation, computed from registers 0x000-0x004. The ambient compensation dialog and the
// demo windows' control tab show the same nine texts, so the rules live here once.

#include <array>
#include <cstdint>
#include <string>

namespace tessel {

// The nine texts in the order the dialogs fill their boxes.
struct TimingFigures {
    std::string NMFastUp;
    std::string NMSlowUp;
    std::string NMProxTim;
    std::string NMRecalTim;
    std::string NMPowDown;
    std::string LPFastUp;
    std::string LPSlowUp;
    std::string LPProxTim;
    std::string LPRecalTim;
};

// registers holds PWR_CONTROL, STAGE_CAL_EN, AMB_COMP_CTRL0, AMB_COMP_CTRL1 and
// AMB_COMP_CTRL2 in that order; AMB_COMP_CTRL1 plays no part.
TimingFigures ComputeTimingFigures(const std::array<std::int32_t, 5>& registers);

// A number laid out with a fixed count of decimals after passing through its 15-digit decimal
// text, halves rounded away from zero ("###0.00" style: no grouping, at least one digit).
std::string FormatFixed(double value, int decimals);

}  // namespace tessel
