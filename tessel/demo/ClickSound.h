#pragma once
// The click that the Demo and JoyPad pages play for a new press: "click.Wav" in the program
// folder, played to its end before the page goes on. Without a readable click file nothing
// plays and nothing is reported; without a sound server nothing plays, and standard error has
// one line on it while the clicks stay silent.

#include <functional>
#include <string>

#include "AudioOutput.h"

namespace tessel {

inline constexpr const char* kClickFile = "click.Wav";

void PlayClickSound();
// Tests install a player to count the clicks; an empty player restores the sound.
void SetClickPlayer(std::function<void()> player);

// Plays a wave file on output and waits as long as it sounds; true when it played.
bool PlayWaveFile(const std::string& path, AudioOutput& output);

}  // namespace tessel
