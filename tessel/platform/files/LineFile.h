#pragma once
// A file of the user's that grows by whole lines while it stays open, such as a results file.
// A line that does not reach the file whole (a full disk, a file-size limit) is taken back, so
// the file always ends at the end of a line; a file that is gone (deleted, its folder removed)
// takes no more lines. While open it is registered with the program's end, which closes it.

#include <sys/types.h>

#include <string>
#include <string_view>

namespace tessel::platform {

class LineFile {
public:
    LineFile() = default;
    ~LineFile() { Close(); }
    LineFile(const LineFile&) = delete;
    LineFile& operator=(const LineFile&) = delete;

    // Creates the file, or empties it. False when the user may not write it or the path names
    // no plain file; the file is then left as it was.
    bool Open(const std::string& path);
    bool IsOpen() const { return fd_ >= 0; }
    // Appends the line, its end included. False when it did not reach the file whole, or the
    // file has no name left; the file then ends where it ended before.
    bool Append(std::string_view line);
    // Closing a file that is not open does nothing.
    void Close();

private:
    bool StillNamed() const;

    int fd_ = -1;
    off_t end_ = 0;
    int closerId_ = -1;
};

}  // namespace tessel::platform
