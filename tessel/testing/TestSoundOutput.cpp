/*
 * Records every sound, played or refused, and reports whether it played.
 */
#include "TestSoundOutput.h"

namespace tessel::testing {

bool TestSoundOutput::Play(const platform::WaveSound& sound) {
    played_.push_back(sound);
    return playing_;
}

}  // namespace tessel::testing
