#include "runtime/StoreFile.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <utility>
#include <vector>

#include "runtime/Descriptors.h"

namespace {

// A descriptor of ours, closed with the object; closing keeps errno, which may still hold the
// cause of a failure.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(aboveStandardStreams(fd)) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            close();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~Descriptor() { close(); }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // The folder that a path given to an *at call starts from: this one, or while there is none,
    // the working folder, which an absolute path leaves at once.
    int folder() const { return fd_ >= 0 ? fd_ : AT_FDCWD; }

private:
    void close() {
        if (fd_ < 0) return;
        const int cause = errno;
        ::close(fd_);
        errno = cause;
        fd_ = -1;
    }

    int fd_ = -1;
};

constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

Descriptor openFolder(int folder, const std::string& name) {
    return Descriptor(::openat(folder, name.c_str(), kFolderFlags));
}

struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId&) const = default;
};

FileId idOf(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return {};
    return {status.st_dev, status.st_ino};
}

std::optional<std::string> linkTarget(int folder, const std::string& name) {
    char target[4096];
    const ssize_t length = ::readlinkat(folder, name.c_str(), target, sizeof target);
    if (length < 0 || static_cast<std::size_t>(length) == sizeof target) return std::nullopt;
    return std::string(target, static_cast<std::size_t>(length));
}

// The parts of a path as the kernel reads it: split at slashes, a run of slashes counting as one;
// a leading slash is a part of its own, the root, and a trailing slash stays on the last part,
// which the kernel then takes for a folder only.
std::deque<std::string> partsOf(const std::string& path) {
    std::deque<std::string> parts;
    if (path.starts_with('/')) parts.emplace_back("/");
    for (std::size_t start = 0; start < path.size();) {
        const auto end = std::min(path.find('/', start), path.size());
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    if (path.size() > 1 && path.ends_with('/')) parts.back() += '/';
    return parts;
}

std::string withoutTrailingSlashes(std::string part) {
    while (part.size() > 1 && part.ends_with('/')) part.pop_back();
    return part;
}

// Where a folder we hold lies, as the kernel names it; for messages only.
std::string pathOf(int folder) {
    return linkTarget(AT_FDCWD, "/proc/self/fd/" + std::to_string(folder)).value_or("?");
}

std::string below(std::string folder, const std::deque<std::string>& parts) {
    for (const auto& part : parts) {
        if (!folder.ends_with('/')) folder += '/';
        folder += part;
    }
    return folder;
}

// An empty folder that is already removed. The kernel answers in it as in a folder an edit has
// just made, and creates nothing there: no name is found, "." leads to the folder itself and ".."
// to the one it lay in, and a file opened with O_CREAT is refused with the cause an edit would
// meet, or with ENOENT where an edit would create it. Made in the user's runtime folder (else the
// temporary folder) and removed at once.
class RemovedFolder {
public:
    RemovedFolder() {
        std::string pattern;
        for (const std::string& scratch : scratchFolders()) {
            pattern = scratch + "/lumen-walk-XXXXXX";
            if (::mkdtemp(pattern.data()) != nullptr) break;
            pattern.clear();
        }
        if (pattern.empty()) return;
        const std::string inner = pattern + "/new";
        if (::mkdir(inner.c_str(), 0700) == 0) {
            above_ = Descriptor(::open(pattern.c_str(), kFolderFlags));
            folder_ = Descriptor(::open(inner.c_str(), kFolderFlags));
            ::rmdir(inner.c_str());
        }
        ::rmdir(pattern.c_str());
    }
    bool usable() const { return folder_.valid() && above_.valid(); }
    int folder() const { return folder_.get(); }
    int above() const { return above_.get(); }

    // The kernel's cause for refusing to create a file of this name in a new folder; 0 when it
    // would create it, and where no removed folder could be had, when only the edit can tell.
    int creationRefusal(const std::string& name) const {
        if (!usable()) return 0;
        const Descriptor probe(::openat(folder(), name.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0));
        return probe.valid() || errno == ENOENT ? 0 : errno;
    }

private:
    // The user's runtime folder, the temporary folder, /tmp: the first this user may write in.
    static std::vector<std::string> scratchFolders() {
        std::vector<std::string> folders;
        for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
            const char* value = std::getenv(variable);
            if (value != nullptr && value[0] == '/') folders.emplace_back(value);
        }
        folders.emplace_back("/tmp");
        return folders;
    }

    Descriptor folder_;
    Descriptor above_;
};

// Where the store's path leads, as the kernel finds it.
struct StorePath {
    Descriptor folder;  // the folder the store lies in, or the last folder on the way that is there
    std::string name;   // the store's name in `folder`
    std::deque<std::string>
        toMake;         // past `folder`, the parts an edit makes, the store's name last
    std::string shown;  // the path as followed, for a message where a link was
    bool throughLink = false;
    int error = 0;            // the kernel's cause when it refuses the path
    bool notRegular = false;  // something other than a regular file is in the store's place
    bool exists = false;      // the store is there
};

StorePath refusedAt(StorePath found, const std::deque<std::string>& rest, int error) {
    found.shown = below(pathOf(found.folder.folder()), rest);
    found.error = error;
    return found;
}

StorePath refusedAt(StorePath found, const std::string& part, std::deque<std::string> rest,
                    int error) {
    rest.push_front(part);
    return refusedAt(std::move(found), rest, error);
}

// The store's own name, looked up in the folder the walk reached.
StorePath atStoreName(StorePath found, const std::string& name) {
    found.name = name;
    found.shown = below(pathOf(found.folder.folder()), {name});
    struct stat status {};
    if (::fstatat(found.folder.folder(), name.c_str(), &status, 0) == 0) {
        found.exists = S_ISREG(status.st_mode);
        found.notRegular = !found.exists;
        return found;
    }
    if (errno != ENOENT) return refusedAt(std::move(found), name, {}, errno);
    // Not there: the folder has no file of that name, as a new folder has none.
    if (const int refusal = RemovedFolder().creationRefusal(name); refusal != 0) {
        return refusedAt(std::move(found), name, {}, refusal);
    }
    return found;
}

// Past a folder that is not there, the rest is looked up in a removed folder, which answers as the
// folders an edit would make. `depth` counts those folders: ".." out of the first leads back to a
// folder that is there, which the kernel cannot reach through one that is not; so it is refused
// with the kernel's cause, and readers and the edit never find the store in different places.
StorePath pastMissingFolder(StorePath found, std::deque<std::string> rest) {
    const RemovedFolder newFolder;
    found.shown = below(pathOf(found.folder.folder()), rest);
    found.toMake = rest;
    if (!newFolder.usable()) return found;
    const FileId above = idOf(newFolder.above());
    int depth = 0;
    for (std::size_t i = 0; i + 1 < rest.size(); ++i) {
        const Descriptor next = openFolder(newFolder.folder(), rest[i]);
        if (!next.valid()) {
            if (errno != ENOENT) return refusedAt(std::move(found), rest, errno);
            ++depth;
        } else if (idOf(next.get()) == above && --depth == 0) {
            return refusedAt(std::move(found), rest, ENOENT);
        }
    }
    if (const int refusal = newFolder.creationRefusal(rest.back()); refusal != 0) {
        return refusedAt(std::move(found), rest, refusal);
    }
    return found;
}

// The store as the kernel finds it, making nothing: each part is looked up in the folder above
// it; a link is read to be followed from the folder it lies in, since its text, the folder the
// store lies in, and a message that names the file it leads to depend on it.
StorePath walkStorePath(const std::filesystem::path& location) {
    constexpr int kMostLinks = 40;  // as many as the kernel follows in a path
    StorePath found;
    std::deque<std::string> parts = partsOf(location.string());
    for (int links = 0; !parts.empty();) {
        std::string part = std::move(parts.front());
        parts.pop_front();
        if (const auto target = linkTarget(found.folder.folder(), withoutTrailingSlashes(part))) {
            if (++links > kMostLinks) return refusedAt(std::move(found), part, parts, ELOOP);
            found.throughLink = true;
            auto followed = partsOf(*target);
            if (part.ends_with('/') && !followed.empty() && !followed.back().ends_with('/')) {
                followed.back() += '/';
            }
            parts.insert(parts.begin(), followed.begin(), followed.end());
            continue;
        }
        if (parts.empty()) return atStoreName(std::move(found), part);
        Descriptor next = openFolder(found.folder.folder(), part);
        if (!next.valid()) {
            if (errno != ENOENT) return refusedAt(std::move(found), part, parts, errno);
            parts.push_front(part);
            return pastMissingFolder(std::move(found), std::move(parts));
        }
        found.folder = std::move(next);
    }
    return refusedAt(std::move(found), parts, ENOENT);
}

// Root edits a user's store on the user's behalf: what it makes for the store takes the owner and
// group of `owner` (the store, or the folder while there is no store yet), so that the user's next
// edit finds it the user's own. Any other editor can give a file to no one else.
bool giveTo(int fd, const struct stat& owner) {
    return ::geteuid() != 0 || ::fchown(fd, owner.st_uid, owner.st_gid) == 0;
}

bool giveToStoreOwner(int fd, const StorePath& path) {
    struct stat owner {};
    if (::fstatat(path.folder.get(), path.name.c_str(), &owner, 0) != 0 &&
        ::fstat(path.folder.get(), &owner) != 0) {
        return true;
    }
    return giveTo(fd, owner);
}

bool giveToFolderOwner(int fd, int folder) {
    struct stat owner {};
    return ::fstat(folder, &owner) != 0 || giveTo(fd, owner);
}

// A folder made for the store, given as the folder it lies in is.
bool giveMadeFolder(int folder, const std::string& name) {
    struct stat owner {};
    if (::geteuid() != 0 || ::fstat(folder, &owner) != 0) return true;
    return ::fchownat(folder, name.c_str(), owner.st_uid, owner.st_gid, AT_SYMLINK_NOFOLLOW) == 0;
}

// What an edit made on the way, the folders and an empty store, removed again unless the edit
// is done: an edit that fails leaves nothing of its own.
class MadeForEdit {
public:
    MadeForEdit() = default;
    MadeForEdit(const MadeForEdit&) = delete;
    MadeForEdit& operator=(const MadeForEdit&) = delete;
    ~MadeForEdit() {
        if (done_) return;
        const int cause = errno;
        if (store_) {
            struct stat status {};
            if (::fstatat(store_->first, store_->second.c_str(), &status, AT_SYMLINK_NOFOLLOW) ==
                    0 &&
                status.st_size == 0) {
                ::unlinkat(store_->first, store_->second.c_str(), 0);
            }
        }
        for (auto made = folders_.rbegin(); made != folders_.rend(); ++made) {
            ::unlinkat(made->first.get(), made->second.c_str(), AT_REMOVEDIR);
        }
        errno = cause;
    }
    void folder(Descriptor in, std::string name) {
        folders_.emplace_back(std::move(in), std::move(name));
    }
    void store(int folder, std::string name) { store_.emplace(folder, std::move(name)); }
    void keep() { done_ = true; }

private:
    std::vector<std::pair<Descriptor, std::string>> folders_;
    std::optional<std::pair<int, std::string>> store_;
    bool done_ = false;
};

// Makes the folders that the walk found missing, each in the folder above it, so that the store's
// name lies in the last. False with errno when the kernel refuses one.
bool makeMissingFolders(StorePath& path, MadeForEdit& made) {
    for (std::size_t i = 0; i + 1 < path.toMake.size(); ++i) {
        const std::string& part = path.toMake[i];
        Descriptor next = openFolder(path.folder.get(), part);
        if (!next.valid() && errno == ENOENT) {
            if (::mkdirat(path.folder.get(), part.c_str(), 0777) == 0) {
                made.folder(Descriptor(::fcntl(path.folder.get(), F_DUPFD_CLOEXEC, 3)), part);
                if (!giveMadeFolder(path.folder.get(), part)) return false;
            } else if (errno != EEXIST) {
                return false;  // else another edit made it meanwhile
            }
            next = openFolder(path.folder.get(), part);
        }
        if (!next.valid()) return false;
        path.folder = std::move(next);
    }
    path.name = path.toMake.back();
    return true;
}

// Creates the store where there is none: the kernel takes or refuses its name here.
bool createStore(const StorePath& path, MadeForEdit& made) {
    const Descriptor file(::openat(path.folder.get(), path.name.c_str(),
                                   O_RDONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC, 0666));
    if (!file.valid()) return errno == EEXIST;  // another edit made it meanwhile
    made.store(path.folder.get(), path.name);
    return giveToFolderOwner(file.get(), path.folder.get());
}

enum class StoreRead { Read, Missing, Unreadable };

// Only a store that is not there is empty; one that is there and cannot be read must never be
// taken for empty, or the next edit would write away every key it holds. Non-blocking, so that a
// pipe put in the store's place after the walk cannot hold us. `why` says what stops the reading.
StoreRead readStoreFile(const StorePath& path, std::string& text, std::string& why) {
    const Descriptor fd(
        ::openat(path.folder.get(), path.name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
        why = std::string("cannot be read: ") + std::strerror(errno);
        return errno == ENOENT ? StoreRead::Missing : StoreRead::Unreadable;
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        why = "is not a regular file";
        return StoreRead::Unreadable;
    }
    char chunk[1 << 16];
    for (;;) {
        const ssize_t count = ::read(fd.get(), chunk, sizeof chunk);
        if (count == 0) return StoreRead::Read;
        if (count > 0) {
            text.append(chunk, static_cast<std::size_t>(count));
        } else if (errno != EINTR) {
            why = std::string("cannot be read: ") + std::strerror(errno);
            return StoreRead::Unreadable;
        }
    }
}

// Reads the store where its path leads; a path the kernel refuses is refused with its cause.
StoreVerdict readStoreAt(const StorePath& path, std::string& text) {
    text.clear();
    if (path.error != 0) {
        return {REGDB_E_READREGDB, std::string("cannot be opened: ") + std::strerror(path.error)};
    }
    if (path.notRegular) return {REGDB_E_READREGDB, "is not a regular file"};
    if (!path.exists) return {};
    std::string why;
    switch (readStoreFile(path, text, why)) {
        case StoreRead::Missing:
            text.clear();
            return {};
        case StoreRead::Unreadable:
            return {REGDB_E_READREGDB, why};
        case StoreRead::Read:
            break;
    }
    return {};
}

// The errno that keeps this user from writing the store, 0 when nothing does. Root may write any
// file, so for root the owner's write bit decides: root edits a user's store on the user's
// behalf, and a store its owner made read-only stays so.
int writeDenial(const StorePath& path, const struct stat& status) {
    if (::faccessat(path.folder.get(), path.name.c_str(), W_OK, AT_EACCESS) != 0) return errno;
    return ::geteuid() == 0 && (status.st_mode & S_IWUSR) == 0 ? EACCES : 0;
}

// Why a store that this user may not write is refused, from the errno that says so.
std::string denialReason(int denial, const struct stat& status) {
    if (denial != EACCES) return std::string("cannot be written: ") + std::strerror(denial);
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
    if ((status.st_mode & 0222) == 0 || ::geteuid() == 0) {
        return std::string("is read-only (mode ") + mode + ")";
    }
    return "cannot be written by user " + std::to_string(::geteuid()) + ": it belongs to user " +
           std::to_string(status.st_uid) + " and has mode " + mode;
}

// A store that this user may not write stays as it is, though its folder would let a rename
// replace it: its mode is the owner's word that it is not to be changed.
StoreVerdict writeRefusal(const StorePath& path) {
    struct stat status {};
    if (::fstatat(path.folder.get(), path.name.c_str(), &status, 0) == 0) {
        if (const int denial = writeDenial(path, status); denial != 0) {
            return {REGDB_E_WRITEREGDB, denialReason(denial, status)};
        }
    }
    if (::faccessat(path.folder.get(), ".", W_OK | X_OK, AT_EACCESS) != 0) {
        const std::string folder = pathOf(path.folder.get());
        const std::string what =
            path.toMake.empty() ? "lies in folder " : "would be made in folder ";
        return {REGDB_E_WRITEREGDB,
                what + folder + ", which cannot be written: " + std::strerror(errno)};
    }
    return {};
}

// The store read whole for an edit, in the store's form, and its file and folder writable.
StoreVerdict readForEdit(const StorePath& path, std::string& text, const StoreForm& form) {
    if (StoreVerdict verdict = readStoreAt(path, text); FAILED(verdict.hr)) return verdict;
    if (std::string why = form(text); !why.empty()) return {REGDB_E_READREGDB, why};
    return writeRefusal(path);
}

std::string nameBeside(const StorePath& path, const char* suffix) {
    return path.name + suffix;
}

enum class LockWait { UntilFree, NotAtAll };

// Holds an exclusive lock on the store's lock file, beside the store, for as long as it lives;
// `error` says what refused it.
class StoreLock {
public:
    StoreLock(const StorePath& path, LockWait wait)
        : fd_(::openat(path.folder.get(), nameBeside(path, ".lock").c_str(),
                       O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (!fd_.valid() || !giveToStoreOwner(fd_.get(), path)) {
            release();
            return;
        }
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        const int command = wait == LockWait::UntilFree ? F_OFD_SETLKW : F_OFD_SETLK;
        while (::fcntl(fd_.get(), command, &lock) != 0) {
            if (errno != EINTR) {
                release();
                return;
            }
        }
    }
    bool held() const { return fd_.valid(); }
    int error() const { return error_; }

private:
    // Gives up a lock that was refused, keeping the reason.
    void release() {
        error_ = errno;
        fd_ = Descriptor();
    }

    Descriptor fd_;
    int error_ = 0;
};

// The store's file as a message names it: the path it was given, or where a link was followed,
// the file the path leads to.
std::string shownFile(const std::filesystem::path& location, const StorePath& path) {
    return path.throughLink ? path.shown : location.string();
}

// What refuses the store's lock for good, empty when nothing does: a lock file that exists and
// cannot be opened or locked. A lock held by another editor is no refusal; the edit waits.
std::string lockProblem(const std::filesystem::path& location, const StorePath& path) {
    struct stat status {};
    const std::string lockName = nameBeside(path, ".lock");
    if (::fstatat(path.folder.get(), lockName.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return {};
    }
    const StoreLock trial(path, LockWait::NotAtAll);
    if (trial.held() || trial.error() == EAGAIN) return {};
    return "its lock " + shownFile(location, path) +
           ".lock cannot be taken: " + std::strerror(trial.error());
}

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t count = ::write(fd, text.data() + done, text.size() - done);
        if (count < 0 && errno != EINTR) return false;
        if (count > 0) done += static_cast<std::size_t>(count);
    }
    return true;
}

// The new text goes to a file beside the store, on disk before it replaces the store in one
// rename, with the store's mode. On a failure, errno says why.
bool writeAtomically(const StorePath& path, const std::string& text) {
    const int folder = path.folder.get();
    struct stat existing {};
    const bool exists = ::fstatat(folder, path.name.c_str(), &existing, 0) == 0;
    const std::string temporary = nameBeside(path, ".new");
    ::unlinkat(folder, temporary.c_str(), 0);
    bool done = false;
    {
        const Descriptor fd(
            ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!fd.valid()) return false;
        done = giveToStoreOwner(fd.get(), path) &&
               (!exists || ::fchmod(fd.get(), existing.st_mode & 07777) == 0) &&
               writeAll(fd.get(), text) && ::fsync(fd.get()) == 0;
    }
    done = done && ::renameat(folder, temporary.c_str(), folder, path.name.c_str()) == 0;
    if (!done) {
        const int cause = errno;
        ::unlinkat(folder, temporary.c_str(), 0);
        errno = cause;
    }
    return done;
}

// Why an edit failed while writing or replacing the store, from its errno.
std::string writeFailure(int error) {
    const std::string reason = std::strerror(error);
    if (error == EBUSY) {
        return "could not be replaced, as a file is mounted in its place: " + reason;
    }
    struct rlimit limit {};
    if (error == EFBIG && ::getrlimit(RLIMIT_FSIZE, &limit) == 0 &&
        limit.rlim_cur != RLIM_INFINITY) {
        return "could not be edited: " + reason + " (files of this process are limited to " +
               std::to_string(limit.rlim_cur) + " bytes)";
    }
    return "could not be edited: " + reason;
}

// The store named for a message: its path, and the file it leads to where a link was followed.
std::string storeName(const std::filesystem::path& location, const StorePath& path) {
    const std::string named = "registration store " + location.string();
    return path.throughLink ? named + " (a link to " + path.shown + ')' : named;
}

std::optional<std::filesystem::path> absolutePathIn(const char* variable) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') return std::nullopt;
    std::filesystem::path path(value);
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

}  // namespace

std::optional<std::filesystem::path> registryLocation(std::string* problem) {
    if (const char* store = std::getenv("LUMEN_REGISTRY"); store != nullptr && *store != '\0') {
        if (std::filesystem::path(store).is_absolute()) return store;
        if (problem != nullptr) {
            *problem = std::string("LUMEN_REGISTRY is not an absolute path: ") + store;
        }
        return std::nullopt;
    }
    if (const auto config = absolutePathIn("XDG_CONFIG_HOME")) {
        return *config / "lumen" / "registry";
    }
    if (const auto home = absolutePathIn("HOME")) return *home / ".config" / "lumen" / "registry";
    if (problem != nullptr) {
        *problem =
            "no registration store: neither HOME nor XDG_CONFIG_HOME is set to an absolute folder";
    }
    return std::nullopt;
}

StoreVerdict readStoreText(std::string& text) {
    std::string why;
    const auto location = registryLocation(&why);
    if (!location) return {REGDB_E_READREGDB, why};
    return readStoreAt(walkStorePath(*location), text);
}

HRESULT editStoreText(const StoreEdit& edit) {
    const auto location = registryLocation();
    if (!location) return REGDB_E_WRITEREGDB;
    // Refused before anything is made for it.
    StorePath path = walkStorePath(*location);
    if (path.error != 0 || path.notRegular) return REGDB_E_READREGDB;
    MadeForEdit made;
    if (!path.toMake.empty() && !makeMissingFolders(path, made)) return REGDB_E_WRITEREGDB;
    if (!path.exists && !createStore(path, made)) return REGDB_E_WRITEREGDB;
    const StoreLock lock(path, LockWait::UntilFree);
    if (!lock.held()) {
        errno = lock.error();
        return REGDB_E_WRITEREGDB;
    }
    path.exists = true;
    std::string text;
    if (const HRESULT hr = readForEdit(path, text, [](const std::string&) { return ""; }).hr;
        FAILED(hr)) {
        return hr;
    }
    const auto edited = edit(text);
    if (!edited) return REGDB_E_READREGDB;
    if (!writeAtomically(path, *edited)) return REGDB_E_WRITEREGDB;
    made.keep();
    return S_OK;
}

std::string storeReadProblem(const StoreForm& form) {
    std::string why;
    const auto location = registryLocation(&why);
    if (!location) return why;
    const StorePath path = walkStorePath(*location);
    std::string text;
    StoreVerdict verdict = readStoreAt(path, text);
    if (SUCCEEDED(verdict.hr)) verdict.why = form(text);
    return verdict.why.empty() ? std::string() : storeName(*location, path) + ' ' + verdict.why;
}

std::string storeEditProblem(int failure, const StoreForm& form) {
    std::string why;
    const auto location = registryLocation(&why);
    if (!location) return why;
    const StorePath path = walkStorePath(*location);
    const std::string shown = storeName(*location, path);
    std::string text;
    if (const StoreVerdict verdict = readForEdit(path, text, form); FAILED(verdict.hr)) {
        return shown + ' ' + verdict.why;
    }
    if (path.toMake.empty()) {
        if (const std::string lock = lockProblem(*location, path); !lock.empty()) {
            return shown + ": " + lock;
        }
    }
    return failure != 0 ? shown + ' ' + writeFailure(failure) : std::string();
}
