#pragma once
// Reading a text file as lines, one way for the HEX, data-flash and part configuration files.

#include <optional>
#include <string>
#include <vector>

namespace torrin {

// Reads a text file as lines without their CR LF (or LF) endings. Empty lines at the end of the
// file are dropped, so a file ending in a line break has no phantom last line. Returns nothing
// when the file cannot be opened.
std::optional<std::vector<std::string>> ReadTextLines(const std::string& path);

}  // namespace torrin
