#include "runtime/Registry.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <set>

#include "runtime/Descriptors.h"

namespace {

char lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char a, char b) { return lower(a) == lower(b); });
}

std::string parentOf(const std::string& path) {
    const auto slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string quote(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') quoted += '\\';
        if (c == '\n') {
            quoted += "\\n";
            continue;
        }
        quoted += c;
    }
    return quoted + '"';
}

// Reads a quoted text at the start of `line`; returns it and the rest after the closing quote.
std::optional<std::pair<std::string, std::string_view>> unquote(std::string_view line) {
    if (line.empty() || line[0] != '"') return std::nullopt;
    std::string text;
    for (std::size_t i = 1; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') return std::make_pair(text, line.substr(i + 1));
        if (c == '\\') {
            if (++i == line.size()) return std::nullopt;
            text += line[i] == 'n' ? '\n' : line[i];
            continue;
        }
        text += c;
    }
    return std::nullopt;
}

// One "name"=value or @=value line.
bool parseValueLine(std::string_view line, std::string& name, std::string& value) {
    std::string_view rest;
    if (line.starts_with("@=")) {
        name.clear();
        rest = line.substr(2);
    } else {
        const auto quotedName = unquote(line);
        if (!quotedName || !quotedName->second.starts_with('=')) return false;
        name = quotedName->first;
        rest = quotedName->second.substr(1);
    }
    const auto quotedValue = unquote(rest);
    if (!quotedValue || !quotedValue->second.empty()) return false;
    value = quotedValue->first;
    return true;
}

// The next line of `text` without its LF or CR LF end; `text` keeps what follows.
std::string_view takeLine(std::string_view& text) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
}

std::optional<std::filesystem::path> absolutePathIn(const char* variable) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') return std::nullopt;
    std::filesystem::path path(value);
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

// Where the store's path leads, found as the kernel finds it.
struct StorePath {
    std::filesystem::path file;  // the file it names; where the kernel stops, when it refuses
    bool throughLink = false;    // a link was followed on the way
    int error = 0;               // the kernel's cause when it refuses the path
};

// A path refused at `stop`, with what follows it as text, so that a message shows it.
StorePath refusedAt(StorePath found, const std::filesystem::path& stop,
                    const std::deque<std::filesystem::path>& rest, int error) {
    found.file = stop;
    for (const auto& part : rest) found.file /= part;
    found.error = error;
    return found;
}

// The rest of a path past its first part that does not exist. An edit makes the folders it
// names, so plain names lead where the kernel will find them once made; ".." cannot climb out of
// a folder that is not there, and a name ending in a slash cannot be made a file.
StorePath pastMissingPart(StorePath found, const std::filesystem::path& missing,
                          const std::deque<std::filesystem::path>& rest) {
    found.file = missing;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == "..") return refusedAt(found, missing, rest, ENOENT);
        if (rest[i].empty() && i + 1 == rest.size()) return refusedAt(found, missing, rest, EISDIR);
        if (!rest[i].empty() && rest[i] != ".") found.file /= rest[i];
    }
    return found;
}

// The file a path names as the kernel finds it, which need not exist yet: each link is read from
// the folder it really lies in, so a relative link that climbs out of a linked folder climbs
// from where that folder's link leads, whatever the path's text says; a name that follows a
// file, a trailing slash on a file among them, is refused. An edit rewrites this file, so a
// store kept as a link stays one; readers read the same file, so the two never part.
StorePath physicalPath(const std::filesystem::path& location) {
    constexpr int kMostLinks = 40;  // as many as the system follows in a path
    std::deque<std::filesystem::path> rest(location.begin(), location.end());
    StorePath found{"/"};
    bool folder = true;  // whether found.file is a folder, which a name may follow
    for (int links = 0; !rest.empty();) {
        const std::filesystem::path name = std::move(rest.front());
        rest.pop_front();
        if (name == "/") {
            found.file = name;
            folder = true;
            continue;
        }
        if (!folder) {
            rest.push_front(name);
            return refusedAt(found, found.file, rest, ENOTDIR);
        }
        if (name.empty() || name == ".") continue;
        if (name == "..") {
            found.file = found.file.parent_path();
            continue;
        }
        const auto candidate = found.file / name;
        struct stat status {};
        if (::lstat(candidate.c_str(), &status) != 0) {
            if (errno == ENOENT) return pastMissingPart(found, candidate, rest);
            return refusedAt(found, candidate, rest, errno);
        }
        if (!S_ISLNK(status.st_mode)) {
            found.file = candidate;
            folder = S_ISDIR(status.st_mode);
            continue;
        }
        std::error_code error;
        const auto target = std::filesystem::read_symlink(candidate, error);
        if (error || ++links > kMostLinks) {
            return refusedAt(found, candidate, rest, error ? error.value() : ELOOP);
        }
        found.throughLink = true;
        rest.insert(rest.begin(), target.begin(), target.end());
    }
    return found;
}

enum class StoreFile { Read, Missing, Unreadable };

// A device, a pipe or a folder in the store's place is refused as it is seen: before an open,
// which can act on a device, and before a lock file is made beside it.
bool regularOrMissing(const std::filesystem::path& file) {
    struct stat status {};
    return ::stat(file.c_str(), &status) != 0 || S_ISREG(status.st_mode);
}

// Only a store that is not there is empty; one that is there and cannot be read must never be
// taken for empty, or the next edit would write away every key it holds. `why` says what stops
// the reading.
StoreFile readStoreFile(const std::filesystem::path& path, std::string& text, std::string& why) {
    // Non-blocking, so that a pipe put in the store's place after this look cannot hold us.
    if (!regularOrMissing(path)) {
        why = "is not a regular file";
        return StoreFile::Unreadable;
    }
    const int fd = aboveStandardStreams(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd < 0) {
        why = std::string("cannot be read: ") + std::strerror(errno);
        return errno == ENOENT ? StoreFile::Missing : StoreFile::Unreadable;
    }
    struct stat status {};
    StoreFile result = StoreFile::Read;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        why = "is not a regular file";
        result = StoreFile::Unreadable;
    }
    char chunk[1 << 16];
    while (result == StoreFile::Read) {
        const ssize_t count = ::read(fd, chunk, sizeof chunk);
        if (count == 0) break;
        if (count > 0) {
            text.append(chunk, static_cast<std::size_t>(count));
        } else if (errno != EINTR) {
            why = std::string("cannot be read: ") + std::strerror(errno);
            result = StoreFile::Unreadable;
        }
    }
    ::close(fd);
    return result;
}

// The result of examining a store: S_OK, or the failure and why in words.
struct StoreVerdict {
    HRESULT hr = S_OK;
    std::string why;
};

// Reads the store where its path leads; a path the kernel refuses is refused with its cause.
StoreVerdict readStoreAt(const StorePath& path, RegistryTree& tree) {
    if (path.error != 0) {
        return {REGDB_E_READREGDB, std::string("cannot be opened: ") + std::strerror(path.error)};
    }
    std::string text;
    std::string why;
    switch (readStoreFile(path.file, text, why)) {
        case StoreFile::Missing:
            tree = RegistryTree();
            return {};
        case StoreFile::Unreadable:
            return {REGDB_E_READREGDB, why};
        case StoreFile::Read:
            break;
    }
    auto parsed = RegistryTree::parse(text);
    if (!parsed) return {REGDB_E_READREGDB, "does not hold keys and values in the store's form"};
    tree = std::move(*parsed);
    return {};
}

// The errno that keeps this user from writing the store, 0 when nothing does. Root may write any
// file, so for root the owner's write bit decides: root edits a user's store on the user's
// behalf, and a store its owner made read-only stays so.
int writeDenial(const std::filesystem::path& file, const struct stat& status) {
    if (::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0) return errno;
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
StoreVerdict writeRefusal(const std::filesystem::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) == 0) {
        if (const int denial = writeDenial(file, status); denial != 0) {
            return {REGDB_E_WRITEREGDB, denialReason(denial, status)};
        }
    }
    const auto folder = file.parent_path();
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        return {REGDB_E_WRITEREGDB, "lies in folder " + folder.string() +
                                        ", which cannot be written: " + std::strerror(errno)};
    }
    return {};
}

// The store read for an edit: it must be read whole and its file and folder writable.
StoreVerdict readForEdit(const StorePath& path, RegistryTree& tree) {
    if (StoreVerdict verdict = readStoreAt(path, tree); FAILED(verdict.hr)) return verdict;
    return writeRefusal(path.file);
}

std::filesystem::path lockPathOf(const std::filesystem::path& store) {
    return store.string() + ".lock";
}

// Root edits a user's store on the user's behalf: the files it makes for the store (the new text,
// the lock) take the owner and group of the store, or of its folder while there is no store yet,
// so that the user's next edit finds them the user's own. Any other editor can give a file to no
// one else, and its files stay its own.
bool giveToStoreOwner(int fd, const std::filesystem::path& store) {
    if (::geteuid() != 0) return true;
    struct stat owner {};
    if (::stat(store.c_str(), &owner) != 0 && ::stat(store.parent_path().c_str(), &owner) != 0) {
        return true;
    }
    return ::fchown(fd, owner.st_uid, owner.st_gid) == 0;
}

enum class LockWait { UntilFree, NotAtAll };

// Holds an exclusive lock on the store's lock file for as long as it lives; `error` says what
// refused it.
class StoreLock {
public:
    StoreLock(const std::filesystem::path& store, LockWait wait)
        : fd_(aboveStandardStreams(
              ::open(lockPathOf(store).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))) {
        if (fd_ < 0 || !giveToStoreOwner(fd_, store)) {
            release();
            return;
        }
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        const int command = wait == LockWait::UntilFree ? F_OFD_SETLKW : F_OFD_SETLK;
        while (::fcntl(fd_, command, &lock) != 0) {
            if (errno != EINTR) {
                release();
                return;
            }
        }
    }
    ~StoreLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
    bool held() const { return fd_ >= 0; }
    int error() const { return error_; }

private:
    // Gives up a lock that was refused, keeping the reason.
    void release() {
        error_ = errno;
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    int fd_;
    int error_ = 0;
};

// What refuses the store's lock for good, empty when nothing does: a lock file that exists and
// cannot be opened or locked. A lock held by another editor is no refusal; the edit waits.
std::string lockProblem(const std::filesystem::path& file) {
    const auto lockFile = lockPathOf(file);
    struct stat status {};
    if (::lstat(lockFile.c_str(), &status) != 0) return {};
    const StoreLock trial(file, LockWait::NotAtAll);
    if (trial.held() || trial.error() == EAGAIN) return {};
    return "its lock " + lockFile.string() + " cannot be taken: " + std::strerror(trial.error());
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

// Closes `fd` after the steps before it; errno keeps the cause of the first step that failed.
bool closeAfter(int fd, bool done) {
    const int cause = errno;
    const bool closed = ::close(fd) == 0;
    if (!done) errno = cause;
    return done && closed;
}

void removeKeepingErrno(const std::string& file) {
    const int cause = errno;
    ::unlink(file.c_str());
    errno = cause;
}

// The new text goes to a file beside the store, on disk before it replaces the store in one
// rename, with the store's mode; a new store gets the mode the umask leaves. On a failure, errno
// says why.
bool writeAtomically(const std::filesystem::path& path, const std::string& text) {
    struct stat existing {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    const std::string temporary = path.string() + ".new";
    ::unlink(temporary.c_str());
    const int fd = aboveStandardStreams(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd < 0) return false;
    bool done = giveToStoreOwner(fd, path) &&
                (!exists || ::fchmod(fd, existing.st_mode & 07777) == 0) && writeAll(fd, text) &&
                ::fsync(fd) == 0;
    done = closeAfter(fd, done) && ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!done) removeKeepingErrno(temporary);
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
    return path.throughLink ? named + " (a link to " + path.file.string() + ')' : named;
}

}  // namespace

bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return lower(x) < lower(y); });
}

RegistryTree::Keys::const_iterator RegistryTree::firstBelow(const std::string& path) const {
    const std::string below = path + '\\';
    const auto first = keys_.lower_bound(below);
    if (first == keys_.end() || !startsWithIgnoringCase(first->first, below)) return keys_.end();
    return first;
}

void RegistryTree::createKey(const std::string& path) {
    if (!hasKey(path)) keys_[path];
}

void RegistryTree::setValue(const std::string& path, const std::string& name,
                            const std::string& value) {
    keys_[path][name] = value;
}

bool RegistryTree::hasKey(const std::string& path) const {
    return keys_.contains(path) || firstBelow(path) != keys_.end();
}

std::optional<std::string> RegistryTree::value(const std::string& path,
                                               const std::string& name) const {
    const auto key = keys_.find(path);
    if (key == keys_.end()) return std::nullopt;
    const auto found = key->second.find(name);
    if (found == key->second.end()) return std::nullopt;
    return found->second;
}

const RegistryTree::Values* RegistryTree::values(const std::string& path) const {
    static const Values none;
    const auto key = keys_.find(path);
    if (key != keys_.end()) return &key->second;
    return hasKey(path) ? &none : nullptr;
}

void RegistryTree::deleteTree(const std::string& path) {
    bool removed = keys_.erase(path) > 0;
    const std::string below = path + '\\';
    auto first = keys_.lower_bound(below);
    auto last = first;
    while (last != keys_.end() && startsWithIgnoringCase(last->first, below)) ++last;
    removed = removed || first != last;
    keys_.erase(first, last);
    // The parent may have existed only through what was just removed.
    if (removed && path.find('\\') != std::string::npos) createKey(parentOf(path));
}

std::vector<std::string> RegistryTree::subkeys(const std::string& path) const {
    const std::string prefix = path.empty() ? std::string() : path + '\\';
    std::set<std::string, CaseInsensitiveLess> names;
    for (auto key = keys_.lower_bound(prefix);
         key != keys_.end() && startsWithIgnoringCase(key->first, prefix); ++key) {
        const std::string_view rest = std::string_view(key->first).substr(prefix.size());
        names.emplace(rest.substr(0, rest.find('\\')));
    }
    return {names.begin(), names.end()};
}

std::vector<std::string> RegistryTree::keys() const {
    std::set<std::string, CaseInsensitiveLess> all;
    for (const auto& entry : keys_) {
        for (std::string key = entry.first; !key.empty() && all.insert(key).second;
             key = parentOf(key)) {
        }
    }
    return {all.begin(), all.end()};
}

std::string RegistryTree::serialize() const {
    std::string text;
    for (const auto& [key, values] : keys_) {
        text += '[' + key + "]\n";
        for (const auto& [name, value] : values) {
            text += (name.empty() ? std::string("@") : quote(name)) + '=' + quote(value) + '\n';
        }
    }
    return text;
}

std::optional<RegistryTree> RegistryTree::parse(std::string_view text) {
    RegistryTree tree;
    Values* current = nullptr;
    while (!text.empty()) {
        const std::string_view line = takeLine(text);
        if (line.empty()) continue;
        if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
            current = &tree.keys_[std::string(line.substr(1, line.size() - 2))];
            continue;
        }
        std::string name;
        std::string value;
        if (current == nullptr || !parseValueLine(line, name, value)) return std::nullopt;
        (*current)[name] = std::move(value);
    }
    return tree;
}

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

HRESULT readRegistry(RegistryTree& tree) {
    const auto location = registryLocation();
    if (!location) return REGDB_E_READREGDB;
    return readStoreAt(physicalPath(*location), tree).hr;
}

HRESULT updateRegistry(const std::function<void(RegistryTree&)>& edit) {
    const auto location = registryLocation();
    if (!location) return REGDB_E_WRITEREGDB;
    // Refused before any folder or lock is made for it.
    const StorePath path = physicalPath(*location);
    if (path.error != 0 || !regularOrMissing(path.file)) return REGDB_E_READREGDB;
    std::error_code error;
    std::filesystem::create_directories(path.file.parent_path(), error);
    const StoreLock lock(path.file, LockWait::UntilFree);
    if (!lock.held()) {
        errno = lock.error();
        return REGDB_E_WRITEREGDB;
    }
    RegistryTree tree;
    if (const HRESULT hr = readForEdit(path, tree).hr; FAILED(hr)) return hr;
    edit(tree);
    return writeAtomically(path.file, tree.serialize()) ? S_OK : REGDB_E_WRITEREGDB;
}

std::string registryReadProblem() {
    std::string why;
    const auto location = registryLocation(&why);
    if (!location) return why;
    const StorePath path = physicalPath(*location);
    RegistryTree tree;
    const StoreVerdict verdict = readStoreAt(path, tree);
    return FAILED(verdict.hr) ? storeName(*location, path) + ' ' + verdict.why : std::string();
}

std::string registryEditProblem(int failure) {
    std::string why;
    const auto location = registryLocation(&why);
    if (!location) return why;
    const StorePath path = physicalPath(*location);
    const std::string shown = storeName(*location, path);
    RegistryTree tree;
    StoreVerdict verdict = readForEdit(path, tree);
    if (FAILED(verdict.hr)) return shown + ' ' + verdict.why;
    if (const std::string lock = lockProblem(path.file); !lock.empty()) return shown + ": " + lock;
    return failure != 0 ? shown + ' ' + writeFailure(failure) : std::string();
}
