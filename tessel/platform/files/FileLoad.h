#pragma once
// Reading a file of the user's. Only a plain file is opened: a named pipe, a device, a socket
// or a folder is refused before anything could wait for its other end, and so is a file larger
// than its reader ever reads, before a byte of it is read. A read that fails part way ends the
// stream there and is told apart from the file's end, so that a file counts as read only when
// the reader stopped by choice or met the clean end.

#include <array>
#include <cstdint>
#include <istream>
#include <streambuf>
#include <string>

namespace tessel::platform {

class FileLoad {
public:
    // largest: the most bytes the reader reads. A larger file is not opened; one that grows
    // past it while read (or a file whose size the system does not tell) fails there.
    FileLoad(const std::string& path, std::int64_t largest);
    ~FileLoad();
    FileLoad(const FileLoad&) = delete;
    FileLoad& operator=(const FileLoad&) = delete;

    // False when the path names no plain file, a file larger than the reader reads, or one
    // the user may not read.
    bool IsOpen() const { return buffer_.fd >= 0; }
    std::istream& Stream() { return stream_; }
    // A read failed: the stream ended there, not at the end of the file.
    bool Failed() const { return buffer_.failed; }

private:
    struct Buffer : std::streambuf {
        int_type underflow() override;
        int fd = -1;
        std::int64_t left = 0;  // bytes the reader may still read
        bool failed = false;
        std::array<char, 4096> chars{};
    };

    Buffer buffer_;
    std::istream stream_{&buffer_};
};

}  // namespace tessel::platform
