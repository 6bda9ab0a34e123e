#include "RegMap.h"

namespace tessel {

std::int16_t CurrentStage = 0;

}  // namespace tessel
