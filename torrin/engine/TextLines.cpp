#include "TextLines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string_view>

namespace torrin {

namespace {

// A regular file no larger than the largest the downloader reads.
bool MayBeRead(const struct stat& status) {
    return S_ISREG(status.st_mode) && status.st_size <= kLargestTextFile;
}

// Looks at the path before opening it: an open of a pipe waits for a writer, and one of a
// device may wait or act on the device. The opened file is looked at again, since the path may
// have been replaced in between; the open itself does not wait (O_NONBLOCK).
int OpenRegularFile(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !MayBeRead(status)) return -1;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::fstat(fd, &status) != 0 || !MayBeRead(status)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Everything up to the end of the file; nothing after a read error, or once the content
// outgrows the largest file (a file that grows while it is read).
std::optional<std::string> ReadToTheEnd(int fd) {
    std::string content;
    std::array<char, 65536> chunk;
    for (;;) {
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got == 0) return content;
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        content.append(chunk.data(), static_cast<std::size_t>(got));
        if (static_cast<std::int64_t>(content.size()) > kLargestTextFile) return std::nullopt;
    }
}

std::vector<std::string> SplitLines(std::string_view content) {
    std::vector<std::string> lines;
    while (!content.empty()) {
        const auto end = content.find('\n');
        auto line = content.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.emplace_back(line);
        content = end == std::string_view::npos ? std::string_view{} : content.substr(end + 1);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

}  // namespace

std::optional<std::vector<std::string>> ReadTextLines(const std::string& path) {
    const int fd = OpenRegularFile(path);
    if (fd < 0) return std::nullopt;
    const auto content = ReadToTheEnd(fd);
    ::close(fd);
    if (!content) return std::nullopt;
    return SplitLines(*content);
}

}  // namespace torrin
