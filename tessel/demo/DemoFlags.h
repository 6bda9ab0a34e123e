#pragma once
// The demonstration window's three flags, shared by the window and the parts of it that must
// not write while it loads, that keep the chip's power state, or that stop a running page.

namespace tessel {

struct DemoFlags {
    // The window's change and click procedures may write to the board.
    bool FormReady = false;
    // POWER_MODE is neither of the two shutdown modes; the streaming pages start only then.
    bool ChipPowered = false;
    // A page loop runs; clearing it ends the loop on its next pass.
    bool PollRunning = false;
};

}  // namespace tessel
