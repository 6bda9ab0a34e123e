#pragma once

#include "Platform.h"

namespace tessel {

// Message boxes of a program without windows: the text goes to the standard error stream and
// every box is answered OK.
class ConsoleMessageBoxes : public platform::MessageBoxes {
public:
    int Show(const std::string& text, int flags, const std::string& title) override;
};

}  // namespace tessel
