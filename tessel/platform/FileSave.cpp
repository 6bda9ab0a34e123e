#include "FileSave.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "RegularFile.h"

namespace tessel::platform {

namespace {

// The file a link names, so that the new content takes its place and the link stays.
std::string FileBehindLinks(const std::string& path) {
    std::error_code error;
    const std::filesystem::path file = std::filesystem::canonical(path, error);
    return error ? path : file.string();
}

// Opens the file the user names for writing, creating it where there is none; created says
// whether it did. Opening it is what asks the system whether the user may write it.
int OpenForSaving(const std::string& path, bool& created) {
    created = false;
    int fd = OpenRegularFile(path, O_WRONLY | O_CREAT | O_EXCL);
    if (fd >= 0) {
        created = true;
        return fd;
    }
    // An existing file, or a link whose file is still to be made.
    if (errno == EEXIST) fd = OpenRegularFile(path, O_WRONLY | O_CREAT);
    return fd;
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
// target's owner, or when the target has other names: a rename would lose what only the file
// itself keeps.
Replacement ReplaceBeside(const std::string& target, const struct stat& old,
                          std::string_view content) {
    if (old.st_nlink != 1) return Replacement::kNotBeside;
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

// A write past the process's file-size limit fails part way, also inside a file already
// longer than the limit, where no reservation is asked for.
bool WithinSizeLimit(off_t size) {
    rlimit limit{};
    return ::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
           static_cast<rlim_t>(size) <= limit.rlim_cur;
}

// The blocks past the old end are taken before the old content is touched; a disk too full
// for them, or a file-size limit, refuses them here.
bool ReserveRoom(int fd, const struct stat& old, off_t size) {
    if (size > old.st_size && ::posix_fallocate(fd, old.st_size, size - old.st_size) != 0) {
        return false;
    }
    return WithinSizeLimit(size);
}

// Makes sure the new content fits before the old is touched; a failed reservation gives back
// what it took. Only then is the new content written over the old and the rest of the old cut
// off.
bool WriteInPlace(int fd, const struct stat& old, std::string_view content) {
    const auto size = static_cast<off_t>(content.size());
    if (!ReserveRoom(fd, old, size)) {
        if (size > old.st_size) ::ftruncate(fd, old.st_size);
        return false;
    }
    return WriteAll(fd, content) && ::ftruncate(fd, size) == 0 && ::fsync(fd) == 0;
}

bool Save(int fd, const std::string& target, std::string_view content) {
    struct stat old {};
    if (::fstat(fd, &old) != 0) return false;
    switch (ReplaceBeside(target, old, content)) {
        case Replacement::kDone:
            return true;
        case Replacement::kFailed:
            return false;
        case Replacement::kNotBeside:
            break;
    }
    return WriteInPlace(fd, old, content);
}

}  // namespace

bool SaveFile(const std::string& path, std::string_view content) {
    bool created = false;
    const int fd = OpenForSaving(path, created);
    if (fd < 0) return false;
    const std::string target = FileBehindLinks(path);
    const bool saved = Save(fd, target, content);
    const bool closed = ::close(fd) == 0;
    if (!saved && created) ::unlink(target.c_str());
    return saved && closed;
}

}  // namespace tessel::platform
