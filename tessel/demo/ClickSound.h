#pragma once
// The click that the Demo page plays for a new press ("click.Wav" in the program folder,
// played to its end before the page goes on). This build has no audio output, so the click
// plays nothing unless a player is installed; tests install one to count the clicks.

#include <functional>

namespace tessel {

void PlayClickSound();
// An empty player restores the silent default.
void SetClickPlayer(std::function<void()> player);

}  // namespace tessel
