#pragma once
// The click that the Demo and JoyPad pages play for a new press: "click.Wav" in the program
// folder, played on the sound output to its end before the page goes on. Without a readable
// click file nothing plays and nothing is reported; without a sound server nothing plays, and
// standard error has one line on it while the clicks stay silent.

namespace tessel {

inline constexpr const char* kClickFile = "click.Wav";

void PlayClickSound();

}  // namespace tessel
