#pragma once
// Reading a text file as lines, one way for the HEX, data-flash and part configuration files.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "CodeImage.h"

namespace torrin {

// No file the downloader reads comes near this size. The largest is a HEX file that writes the
// whole code flash one byte to a record (":01AAAA00DDCC" and CR LF, 15 characters a byte):
// 930 KB. Eight times that leaves room for blanks and records written over, and refuses at once
// a file chosen by mistake (a disk image, a log) before it takes the host's memory.
inline constexpr std::int64_t kLargestTextFile = 8 * std::int64_t{kCodeBytes} * 15;

// Reads a text file as lines without their CR LF (or LF) endings. Empty lines at the end of the
// file are dropped, so a file ending in a line break has no phantom last line. Returns nothing
// when the path is not a regular file (a pipe or a device is refused before it is opened, so the
// open cannot wait), when the file is larger than kLargestTextFile, or when it cannot be opened
// or read to its end: a read that fails part way never counts as the end of the file.
std::optional<std::vector<std::string>> ReadTextLines(const std::string& path);

}  // namespace torrin
