#include "PortLink.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace torrin::sim {

namespace {

namespace fs = std::filesystem;

std::string LinkText(const fs::path& link) {
    std::error_code ignored;
    return fs::read_symlink(link, ignored).string();
}

// The device that the part which held the lock last wrote down.
std::string Recorded(int lock) {
    std::string text;
    char chunk[256];
    off_t at = 0;
    for (ssize_t count; (count = pread(lock, chunk, sizeof chunk, at)) > 0; at += count) {
        text.append(chunk, static_cast<std::size_t>(count));
    }
    return text;
}

bool IsFileAt(int fd, const fs::path& path) {
    struct stat held {};
    struct stat named {};
    return fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace

PortLink::PortLink(fs::path link, fs::path device)
    : link_(std::move(link)), device_(std::move(device)), lockFile_(link_.string() + ".lock") {
    std::error_code error;
    fs::create_directories(link_.parent_path(), error);
    if (error) {
        problem_ =
            "cannot make the ports folder " + link_.parent_path().string() + ": " + error.message();
        return;
    }
    if (Lock()) Link();
}

PortLink::~PortLink() {
    if (lock_ < 0) return;
    if (problem_.empty() && LinkText(link_) == device_.string()) {
        std::error_code ignored;
        fs::remove(link_, ignored);
    }
    unlink(lockFile_.c_str());
    close(lock_);
}

// Takes the lock beside the link; false, with Problem() saying why, where it cannot be had or
// another part holds it.
bool PortLink::Lock() {
    for (;;) {
        lock_ = open(lockFile_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (lock_ < 0) {
            problem_ = "cannot link " + link_.string() + ": its lock " + lockFile_.string() +
                       " cannot be made: " + std::strerror(errno);
            return false;
        }
        if (flock(lock_, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            close(lock_);
            lock_ = -1;
            const std::string used = LinkText(link_);
            problem_ = error == EWOULDBLOCK
                           ? link_.string() + " is taken" + (used.empty() ? "" : " by " + used) +
                                 ": end the part that uses it, or choose another --port"
                           : "cannot link " + link_.string() + ": its lock " + lockFile_.string() +
                                 " cannot be taken: " + std::strerror(error);
            return false;
        }
        // A part that ends removes the file; one locked just as it went is taken anew.
        if (IsFileAt(lock_, lockFile_)) return true;
        close(lock_);
        lock_ = -1;
    }
}

// Links the port, with the lock held: a link already there is replaced where it was left by a
// part that ended (it leads where the lock file says) or its device is gone.
void PortLink::Link() {
    std::error_code error;
    const auto status = fs::symlink_status(link_, error);
    error.clear();  // a link not there is no failure
    if (fs::is_symlink(status)) {
        const std::string used = LinkText(link_);
        const std::string recorded = Recorded(lock_);
        if (!recorded.empty() && used == recorded) {
            replaced_ = "replaced " + link_.string() + ", left by a part that ended (it led to " +
                        used + ")";
        } else if (std::error_code gone; !fs::exists(link_, gone)) {
            replaced_ = "replaced " + link_.string() + ", whose device " + used + " is gone";
        } else {
            problem_ = link_.string() + " leads to " + used +
                       ", which no simulated part holds: remove the link, or choose another --port";
            return;
        }
        fs::remove(link_, error);
    } else if (fs::exists(status)) {
        problem_ =
            link_.string() + " is in the way and not a link: remove it, or choose another --port";
        return;
    }
    // Written down before it is linked: a part killed in between leaves no link that would look
    // like someone else's.
    const std::string device = device_.string();
    if (!error && (ftruncate(lock_, 0) != 0 || pwrite(lock_, device.data(), device.size(), 0) !=
                                                   static_cast<ssize_t>(device.size()))) {
        error = std::error_code(errno, std::generic_category());
    }
    if (!error) fs::create_symlink(device_, link_, error);
    if (error) {
        problem_ = "cannot link " + link_.string() + " to " + device + ": " + error.message();
    }
}

}  // namespace torrin::sim
