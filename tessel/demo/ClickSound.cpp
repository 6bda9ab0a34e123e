#include "ClickSound.h"

#include "Platform.h"

namespace tessel {

namespace {

std::function<void()>& Player() {
    static std::function<void()> player;
    return player;
}

void PlayClickFile() {
    static PulseAudioOutput output;
    PlayWaveFile(platform::ProgramFolder() + "/" + kClickFile, output);
}

}  // namespace

void PlayClickSound() {
    if (Player()) {
        Player()();
    } else {
        PlayClickFile();
    }
}

void SetClickPlayer(std::function<void()> player) {
    Player() = std::move(player);
}

bool PlayWaveFile(const std::string& path, AudioOutput& output) {
    const auto sound = ReadWaveFile(path);
    if (!sound || !output.Play(*sound)) return false;
    platform::Sleep(sound->DurationMs());
    return true;
}

}  // namespace tessel
