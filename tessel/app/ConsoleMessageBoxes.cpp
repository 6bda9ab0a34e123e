/*
 * Writes each box's title and text to standard error, ignores the flags and answers OK.
 */
#include "ConsoleMessageBoxes.h"

#include <iostream>

namespace tessel {

int ConsoleMessageBoxes::Show(const std::string& text, int, const std::string& title) {
    std::cerr << title << ": " << text << std::endl;
    return platform::kOk;
}

}  // namespace tessel
