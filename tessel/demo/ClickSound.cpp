#include "ClickSound.h"

namespace tessel {

namespace {

std::function<void()>& Player() {
    static std::function<void()> player;
    return player;
}

}  // namespace

void PlayClickSound() {
    if (Player()) Player()();
}

void SetClickPlayer(std::function<void()> player) {
    Player() = std::move(player);
}

}  // namespace tessel
