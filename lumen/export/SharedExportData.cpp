#include "export/SharedExportData.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int32_t kInitialValues[16] = {0, 0, 0, 0, 1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 6, 7};
constexpr mode_t kBlockMode = 0600;

// Attaching or detaching holds the gate for microseconds; a holder that keeps it for seconds is
// stuck, and waiting for it longer would hang our client.
constexpr auto kLockPatience = std::chrono::seconds(2);

// Byte 0 of the object is read-locked by every attached process; byte 1 is a gate held
// exclusively while a process attaches or detaches, so those steps never interleave.
constexpr off_t kAttachedByte = 0;
constexpr off_t kGateByte = 1;

struct Attachment {
    int fd = -1;
    SharedExportData* data = nullptr;
    std::string name;
    // A forked child shares our open file description, and with it the locks that count us.
    pid_t attachedBy = 0;
};

// Local so that it exists when the module attaches during the library's static initialisation.
Attachment& attachment() {
    static Attachment current;
    return current;
}

void report(const std::string& name, const std::string& what) {
    std::fprintf(stderr, "lumen: shared block %s %s\n", name.c_str(), what.c_str());
}

// Never waits; false with errno set when the lock is held elsewhere or cannot be taken.
bool setLock(int fd, off_t byte, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    while (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

// Polls instead of blocking, so that a stuck holder costs us the deadline and no more.
bool lockGateBefore(int fd, Clock::time_point deadline) {
    while (!setLock(fd, kGateByte, F_WRLCK)) {
        if ((errno != EAGAIN && errno != EACCES) || Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The object under `name`, or a new one made exclusively: an existing object is never taken
// over by creating it. -1 with errno when neither can be had before the deadline.
int openOrCreate(const std::string& name, Clock::time_point deadline) {
    for (;;) {
        int fd = ::shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
        if (fd >= 0 || errno != ENOENT) return fd;
        fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, kBlockMode);
        if (fd >= 0) {
            // The umask may have taken bits away; the owner must still read and write.
            ::fchmod(fd, kBlockMode);
            return fd;
        }
        if (errno != EEXIST) return -1;
        if (Clock::now() >= deadline) {
            errno = ETIMEDOUT;
            return -1;
        }
    }
}

// Why an object under our name is not ours to use; empty when it is.
std::string ownershipRefusal(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return std::string("cannot be examined: ") + std::strerror(errno);
    if (status.st_uid != ::geteuid()) {
        return "belongs to user " + std::to_string(status.st_uid) + ", not to user " +
               std::to_string(::geteuid());
    }
    if ((status.st_mode & 07777) != kBlockMode) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
        return std::string("has mode ") + mode + ", not 0600";
    }
    return {};
}

// A block being created is still empty; any size but that and the block's is not our block.
std::string sizeRefusal(int fd, bool mayBeEmpty) {
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return std::string("cannot be examined: ") + std::strerror(errno);
    const auto size = static_cast<std::size_t>(status.st_size);
    if (size == sizeof(SharedExportData) || (mayBeEmpty && size == 0)) return {};
    return "has " + std::to_string(size) + " bytes, not " +
           std::to_string(sizeof(SharedExportData));
}

// A detaching last process may have removed the name between our open and our gate; the object
// we opened is then an orphan, and we must open the name afresh.
bool stillNamed(int fd, const std::string& name) {
    const int current = ::shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (current < 0) return false;
    struct stat ours {};
    struct stat named {};
    const bool same = ::fstat(fd, &ours) == 0 && ::fstat(current, &named) == 0 &&
                      ours.st_dev == named.st_dev && ours.st_ino == named.st_ino;
    ::close(current);
    return same;
}

// Our own object under `name`, with its gate held; -1, told on standard error, otherwise.
int openOwnBehindGate(const std::string& name, Clock::time_point deadline) {
    for (;;) {
        const int fd = openOrCreate(name, deadline);
        if (fd < 0) {
            report(name, std::string("cannot be opened: ") + std::strerror(errno));
            return -1;
        }
        std::string refusal = ownershipRefusal(fd);
        if (refusal.empty() && !lockGateBefore(fd, deadline)) {
            refusal = "stayed locked by another process for 2 seconds";
        }
        if (!refusal.empty()) {
            ::close(fd);
            report(name, refusal);
            return -1;
        }
        if (stillNamed(fd, name)) return fd;
        ::close(fd);
    }
}

SharedExportData* mapBlock(int fd) {
    void* address =
        ::mmap(nullptr, sizeof(SharedExportData), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return address == MAP_FAILED ? nullptr : static_cast<SharedExportData*>(address);
}

// Only called with the attached byte write-locked: no other process has the block attached.
SharedExportData* createBlock(int fd) {
    if (::ftruncate(fd, sizeof(SharedExportData)) != 0) return nullptr;
    SharedExportData* data = mapBlock(fd);
    if (data == nullptr) return nullptr;
    for (unsigned slot = 0; slot < 16; ++slot) {
        storeExportSlot(*data, static_cast<ExportSlot>(slot), kInitialValues[slot]);
    }
    return data;
}

SharedExportData* mapAttached(int fd, const std::string& name, bool first) {
    if (const std::string refusal = sizeRefusal(fd, first); !refusal.empty()) {
        report(name, refusal);
        return nullptr;
    }
    SharedExportData* data = first ? createBlock(fd) : mapBlock(fd);
    if (data == nullptr) {
        report(name, std::string("cannot be mapped: ") + std::strerror(errno));
        if (first) ::shm_unlink(name.c_str());
    }
    return data;
}

}  // namespace

std::string sharedExportDataName() {
    const char* name = std::getenv("LUMEN_SHM_NAME");
    std::string base = name != nullptr && *name != '\0' ? name : "/lumen-shared-export-data";
    if (base.front() != '/') base.insert(0, 1, '/');
    return base + '-' + std::to_string(::geteuid());
}

SharedExportData* attachSharedExportData() {
    if (attachment().data != nullptr) return attachment().data;
    const std::string name = sharedExportDataName();
    const int fd = openOwnBehindGate(name, Clock::now() + kLockPatience);
    if (fd < 0) return nullptr;
    const bool first = setLock(fd, kAttachedByte, F_WRLCK);
    SharedExportData* data = mapAttached(fd, name, first);
    if (data != nullptr && !setLock(fd, kAttachedByte, F_RDLCK)) {
        report(name, std::string("cannot be locked: ") + std::strerror(errno));
        ::munmap(data, sizeof(SharedExportData));
        data = nullptr;
    }
    if (data == nullptr) {
        ::close(fd);
        return nullptr;
    }
    setLock(fd, kGateByte, F_UNLCK);
    attachment() = Attachment{fd, data, name, ::getpid()};
    return data;
}

void detachSharedExportData() {
    Attachment& current = attachment();
    if (current.data == nullptr) return;
    // A forked child leaving must neither drop the locks its parent still counts on nor remove
    // the block under it; closing its descriptor releases nothing while the parent holds one.
    // Without the gate the block stays named; the next first process starts it afresh.
    if (current.attachedBy == ::getpid()) {
        if (lockGateBefore(current.fd, Clock::now() + kLockPatience)) {
            setLock(current.fd, kAttachedByte, F_UNLCK);
            if (setLock(current.fd, kAttachedByte, F_WRLCK)) {
                ::shm_unlink(current.name.c_str());
            }
        } else {
            report(current.name, "stayed locked by another process for 2 seconds; left behind");
        }
    }
    ::munmap(current.data, sizeof(SharedExportData));
    // Closing the only descriptor of our open file description drops both locks.
    ::close(current.fd);
    current = Attachment{};
}
