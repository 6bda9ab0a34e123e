#pragma once
// Saving the user's files. A save replaces a file only where the user may write that file: a
// file the user may not write, or a path that names no plain file (a named pipe, a device, a
// socket, a folder), is refused at once and left as it was; a link stays a link and its target
// is written; the file keeps its mode and its owner.

#include <string>
#include <string_view>

namespace tessel::platform {

// Makes content the whole of the file at path, creating it where there is none. The new
// content is written beside the file, as "<name>.~PID-N", and put in its place in one step;
// where that cannot be done for a file that is there (a folder the user may not write, a file
// of another owner or with other links) it is written into the file itself, once the room for
// it is sure. False when the save was refused or failed; the file is then as it was before, and
// a new name stays free. A save killed part way leaves a new name free too, and its temporary
// is removed by the next save into that folder, once its process is gone.
bool SaveFile(const std::string& path, std::string_view content);

}  // namespace tessel::platform
