#pragma once
// A sound output that records every sound the program plays, as a sound server would take it,
// or takes none, as where no sound server answers.

#include <vector>

#include "Platform.h"
#include "WaveFile.h"

namespace tessel::testing {

class TestSoundOutput : public platform::SoundOutput {
public:
    // Whether the sounds play from now on; they do until told otherwise.
    void SetPlaying(bool playing) { playing_ = playing; }
    bool Play(const platform::WaveSound& sound) override;
    // Every sound the program played or tried to play, in order.
    const std::vector<platform::WaveSound>& Played() const { return played_; }

private:
    bool playing_ = true;
    std::vector<platform::WaveSound> played_;
};

}  // namespace tessel::testing
