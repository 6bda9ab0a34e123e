#pragma once
// Opening the user's files. Only a plain file (or, where the flags create one, no file) is
// opened: a named pipe, a device, a socket or a folder is refused before anything could wait
// for its other end, and nothing is read from it or written to it.

#include <string>
#include <string_view>

namespace tessel::platform {

// Opens the file at path, through any link, with the open flags given (O_RDONLY, O_WRONLY,
// O_CREAT, O_TRUNC, ...). The descriptor, or -1 when the path names no plain file or the user
// may not open it so.
int OpenRegularFile(const std::string& path, int flags);

// Writes all of content at the descriptor's offset; false at the first failed write, with
// what went before it written.
bool WriteAll(int fd, std::string_view content);

}  // namespace tessel::platform
