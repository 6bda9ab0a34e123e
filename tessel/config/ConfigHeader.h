#pragma once
// The configuration header: a C header whose function ConfigQM4730 loads the chip's current
// setup into a QM4730 from a host controller, through a WriteToQM4730 routine that the host
// firmware provides. The text is 223 ASCII lines, each ended by CR LF.

#include <array>
#include <cstdint>
#include <string>

#include "ChipRegisters.h"
#include "ClassifyStageInputs.h"

namespace tessel {

namespace platform {
class CommonDialog;
}

inline constexpr int kConfigHeaderLineCount = 223;

// What the header holds: POWER_UP_INTERRUPT, each stage's setup block (0x080 + 8 x stage,
// registers +0 to +7) and the control registers 0x000 to 0x007.
struct ConfigHeaderValues {
    std::uint32_t powerUpInterrupt = 0;
    std::array<std::array<std::uint16_t, chip::STAGE_SETUP_SIZE>, chip::STAGE_COUNT> stageSetup{};
    std::array<std::uint16_t, 8> control{};
};

// Exactly one side has inputs: no input floats, and all inputs off bias are "+ Input" or all
// are "- Input". Such a stage gets its bit in POWER_UP_INTERRUPT.
bool IsSingleEnded(const StageInputs& inputs);

// The whole header text, CR LF after every line.
std::string ConfigHeaderText(const ConfigHeaderValues& values);

// The "Create Config File" step: classifies every stage's inputs (warning when one floats),
// asks for the file with RegisterFileDialog, reads the setup and writes the header. The file
// is replaced in one step, so a failure leaves any old file as it was; every failure shows
// "Error in writing to file". Nothing on the board is changed.
void CreateConfigFile(platform::CommonDialog& RegisterFileDialog);

}  // namespace tessel
