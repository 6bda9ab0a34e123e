#pragma once

#include <cstdint>

namespace tessel {

// The stage (0 to 11) that the block diagram last opened a stage window for or calibrated.
extern std::int16_t CurrentStage;

}  // namespace tessel
