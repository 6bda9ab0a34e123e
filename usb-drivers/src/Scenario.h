#pragma once
// The scenarios the board powers up in: the default board, the ID EEPROM contents a board can
// carry, and the scenario of a plain run, chosen by SIMBOARD_* environment variables.

#include <cstdint>
#include <ostream>

#include "SimBoardControl.h"

namespace simboard {

// What the ID EEPROM holds: the record that matches the chip's PART_ID, the record of another
// product ID, or nothing at all (every byte 0xFF).
enum class EepromContent { kMatch, kOther, kBlank };

SimBoardScenario DefaultScenario();
void FillEeprom(SimBoardScenario& scenario, EepromContent content);

// Reads the SIMBOARD_* variables through lookup (a getenv). A variable that is unset keeps its
// default; one with a value that is not accepted keeps it too, and gets one line on warnings
// naming the variable, the accepted values and the default.
using EnvironmentLookup = const char* (*)(const char* name);
SimBoardScenario ScenarioFromEnvironment(EnvironmentLookup lookup, std::ostream& warnings);

}  // namespace simboard
