#include "FileSave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace tessel::platform {

namespace {

// Opens the file the user names, through any link, for writing. Opening it is what asks the
// system whether the user may write it.
int OpenForWriting(const std::string& path, int flags) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0666);
}

bool WriteAll(int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return false;
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The file a link names, so that the new content takes its place and the link stays.
std::string FileBehindLinks(const std::string& path) {
    std::error_code error;
    const std::filesystem::path file = std::filesystem::canonical(path, error);
    return error ? path : file.string();
}

enum class Replacement { kDone, kFailed, kNotBeside };

// Opens a new file beside the target; its name is handed back in tempPath.
int CreateTemporaryBeside(const std::string& target, std::string& tempPath) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = target + ".~" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Writes the content to a new file beside the target, with the target's owner and mode, and
// renames it over the target. Not beside when the new file cannot be made or cannot take the
// target's owner, or when the target is no plain file of one name: a rename would lose what
// only the file itself keeps.
Replacement ReplaceBeside(const std::string& target, const struct stat& old,
                          std::string_view content) {
    if (!S_ISREG(old.st_mode) || old.st_nlink != 1) return Replacement::kNotBeside;
    std::string tempPath;
    const int fd = CreateTemporaryBeside(target, tempPath);
    if (fd < 0) return Replacement::kNotBeside;
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 || ::fchmod(fd, old.st_mode & 07777) != 0) {
        ::close(fd);
        ::unlink(tempPath.c_str());
        return Replacement::kNotBeside;
    }
    const bool written = WriteAll(fd, content) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (written && closed && ::rename(tempPath.c_str(), target.c_str()) == 0) {
        return Replacement::kDone;
    }
    ::unlink(tempPath.c_str());
    return Replacement::kFailed;
}

bool WriteInPlace(int fd, std::string_view content) {
    return ::ftruncate(fd, 0) == 0 && WriteAll(fd, content) && ::fsync(fd) == 0;
}

}  // namespace

bool SaveFile(const std::string& path, std::string_view content) {
    const int fd = OpenForWriting(path, 0);
    if (fd < 0) return false;
    struct stat old {};
    bool saved = false;
    if (::fstat(fd, &old) == 0) {
        switch (ReplaceBeside(FileBehindLinks(path), old, content)) {
            case Replacement::kDone:
                saved = true;
                break;
            case Replacement::kFailed:
                break;
            case Replacement::kNotBeside:
                saved = WriteInPlace(fd, content);
                break;
        }
    }
    const bool closed = ::close(fd) == 0;
    return saved && closed;
}

std::FILE* OpenEmptied(const std::string& path) {
    const int fd = OpenForWriting(path, O_TRUNC);
    if (fd < 0) return nullptr;
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) ::close(fd);
    return file;
}

}  // namespace tessel::platform
