/*
 * Plays the click file in the program folder through the platform's wave player.
 */
#include "ClickSound.h"

#include "Platform.h"

namespace tessel {

void PlayClickSound() {
    platform::PlayWaveFile(platform::ProgramFolder() + "/" + kClickFile);
}

}  // namespace tessel
