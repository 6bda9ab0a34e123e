#pragma once
// Writing the user's files. A save replaces a file only where the user may write that file: a
// file the user may not write is refused and left as it was; a link stays a link and its
// target is written; the file keeps its mode and its owner.

#include <cstdio>
#include <string>
#include <string_view>

namespace tessel::platform {

// Makes content the whole of the file at path, creating it where there is none. The new
// content is written beside the file and put in its place in one step, so a failed write
// leaves the old content; where that cannot be done (a folder the user may not write, a file
// of another owner or with other links) it is written into the file itself. False when the
// user may not write the file or the content did not reach it.
bool SaveFile(const std::string& path, std::string_view content);

// Opens the file at path for writing from its start, emptied (created where there is none),
// for a file that grows while it stays open. Null when the user may not write it; it is then
// left as it was.
std::FILE* OpenEmptied(const std::string& path);

}  // namespace tessel::platform
