#include "FileSave.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "RegularFile.h"

namespace tessel::platform {

namespace {

// The file a link names, so that the new content takes its place and the link stays.
std::string FileBehindLinks(const std::string& path) {
    std::error_code error;
    const std::filesystem::path file = std::filesystem::canonical(path, error);
    return error ? path : file.string();
}

// The name that creating a file at path makes, found as the kernel finds it: a link that names
// no file yet is followed to the name it gives, and the folder is what it resolves to. Nothing
// when the folder is missing, the name ends in a slash, or the links go round.
std::optional<std::string> NameToCreate(std::filesystem::path path) {
    for (int links = 0; links < 40; ++links) {
        struct stat named {};
        if (::lstat(path.c_str(), &named) != 0) {
            const std::filesystem::path name = path.filename();
            if (errno != ENOENT || name.empty() || name == "." || name == "..") return {};
            const std::filesystem::path folder = path.parent_path();
            const std::unique_ptr<char, decltype(&std::free)> real(
                ::realpath(folder.empty() ? "." : folder.c_str(), nullptr), &std::free);
            if (!real) return {};
            return (std::filesystem::path(real.get()) / name).string();
        }
        // Anything but a link was made there meanwhile.
        if (!S_ISLNK(named.st_mode)) return {};
        std::error_code error;
        const std::filesystem::path linked = std::filesystem::read_symlink(path, error);
        if (error) return {};
        path = path.parent_path() / linked;
    }
    return {};
}

constexpr std::string_view kTemporaryMark = ".~";

// The number that digits spell, all of them, without a sign.
std::optional<int> DigitsNumber(std::string_view digits) {
    int number = 0;
    const char* const end = digits.data() + digits.size();
    const auto [after, error] = std::from_chars(digits.data(), end, number);
    if (digits.empty() || digits.front() == '-' || error != std::errc{} || after != end) return {};
    return number;
}

// The process that made a temporary "<name>.~PID-N" beside a file; nothing for other names.
std::optional<pid_t> MakerOfTemporary(std::string_view name) {
    const std::size_t mark = name.rfind(kTemporaryMark);
    if (mark == std::string_view::npos) return {};
    const std::string_view suffix = name.substr(mark + kTemporaryMark.size());
    const std::size_t dash = suffix.find('-');
    if (dash == std::string_view::npos || !DigitsNumber(suffix.substr(dash + 1))) return {};
    return DigitsNumber(suffix.substr(0, dash));
}

// A save killed before its rename leaves its temporary behind. Those of processes that are gone
// are removed; one whose process lives, or may live under another user, is still being written.
void RemoveTemporariesOfTheDead(const std::string& folder) {
    DIR* const dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::optional<pid_t> maker = MakerOfTemporary(entry->d_name);
        if (!maker || *maker <= 0 || ::kill(*maker, 0) == 0 || errno != ESRCH) continue;
        struct stat temporary {};
        if (::fstatat(::dirfd(dir), entry->d_name, &temporary, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(temporary.st_mode)) {
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
        }
    }
    ::closedir(dir);
}

// "<name>.~PID-N" beside the target; a name too long to take the mark gives up its end, so that
// every name the user can save to has a temporary.
std::string TemporaryPath(const std::string& target, int attempt) {
    const std::filesystem::path path(target);
    const std::string mark =
        std::string(kTemporaryMark) + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    std::string name = path.filename().string();
    name.resize(std::min(name.size(), NAME_MAX - mark.size()));
    return (path.parent_path() / (name + mark)).string();
}

// Opens a new file beside the target, with the mode given less the umask, after clearing what
// dead saves left there; its name is handed back in tempPath.
int CreateTemporaryBeside(const std::string& target, mode_t mode, std::string& tempPath) {
    RemoveTemporariesOfTheDead(std::filesystem::path(target).parent_path().string());
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = TemporaryPath(target, attempt);
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Writes the content to the temporary and renames it over the target: the target holds either
// what it held or the whole of the content. The temporary is gone either way.
bool PutInPlaceOf(int fd, const std::string& tempPath, const std::string& target,
                  std::string_view content) {
    const bool written = WriteAll(fd, content) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (written && closed && ::rename(tempPath.c_str(), target.c_str()) == 0) return true;
    ::unlink(tempPath.c_str());
    return false;
}

enum class Replacement { kDone, kFailed, kNotBeside };

// Writes the content to a new file beside the target, with the target's owner and mode, and
// renames it over the target. Not beside when the new file cannot be made or cannot take the
// target's owner, or when the target has other names: a rename would lose what only the file
// itself keeps.
Replacement ReplaceBeside(const std::string& target, const struct stat& old,
                          std::string_view content) {
    if (old.st_nlink != 1) return Replacement::kNotBeside;
    std::string tempPath;
    const int fd = CreateTemporaryBeside(target, 0600, tempPath);
    if (fd < 0) return Replacement::kNotBeside;
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 || ::fchmod(fd, old.st_mode & 07777) != 0) {
        ::close(fd);
        ::unlink(tempPath.c_str());
        return Replacement::kNotBeside;
    }
    return PutInPlaceOf(fd, tempPath, target, content) ? Replacement::kDone : Replacement::kFailed;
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

// A new file is written whole under a name of its own and only then given the user's name, so
// that a save killed part way leaves no file under that name. It takes the mode that creating
// it under that name would give.
bool SaveNew(const std::string& path, std::string_view content) {
    const std::optional<std::string> target = NameToCreate(path);
    if (!target) return false;
    std::string tempPath;
    const int fd = CreateTemporaryBeside(*target, 0666, tempPath);
    return fd >= 0 && PutInPlaceOf(fd, tempPath, *target, content);
}

bool SaveExisting(int fd, const std::string& target, std::string_view content) {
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
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0) return errno == ENOENT && SaveNew(path, content);
    const int fd = OpenRegularFile(path, O_WRONLY);
    if (fd < 0) return false;
    const bool saved = SaveExisting(fd, FileBehindLinks(path), content);
    const bool closed = ::close(fd) == 0;
    return saved && closed;
}

}  // namespace tessel::platform
