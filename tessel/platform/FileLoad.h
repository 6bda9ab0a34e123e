#pragma once
// Reading a file of the user's. Only a plain file is opened: a named pipe, a device, a socket
// or a folder is refused before anything could wait for its other end. A read that fails part
// way ends the stream there and is told apart from the file's end, so that a file counts as
// read only when the reader stopped by choice or met the clean end.

#include <array>
#include <istream>
#include <streambuf>
#include <string>

namespace tessel::platform {

class FileLoad {
public:
    explicit FileLoad(const std::string& path);
    ~FileLoad();
    FileLoad(const FileLoad&) = delete;
    FileLoad& operator=(const FileLoad&) = delete;

    // False when the path names no plain file or the user may not read it.
    bool IsOpen() const { return buffer_.fd >= 0; }
    std::istream& Stream() { return stream_; }
    // A read failed: the stream ended there, not at the end of the file.
    bool Failed() const { return buffer_.failed; }

private:
    struct Buffer : std::streambuf {
        int_type underflow() override;
        int fd = -1;
        bool failed = false;
        std::array<char, 4096> chars{};
    };

    Buffer buffer_;
    std::istream stream_{&buffer_};
};

}  // namespace tessel::platform
