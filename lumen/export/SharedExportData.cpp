#include "export/SharedExportData.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "runtime/Descriptors.h"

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
    // The process whose hold `fd` is. A forked child gets a hold of its own; one that could not
    // shares its parent's open file description, and with it the locks that count the parent.
    pid_t attachedBy = 0;
    // Set in that parent: its leaving must not unlock what the child still counts on.
    bool sharedWithChild = false;
};

// Attaching, detaching and forking take turns, so that a fork never copies half a step.
std::mutex attachmentSteps;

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

// Every descriptor we keep of the object sits above the standard streams, so that nothing the
// host prints can land in the block.
int openObject(const std::string& name, int flags, mode_t mode) {
    return aboveStandardStreams(::shm_open(name.c_str(), flags | O_CLOEXEC, mode));
}

// The object under `name`, or a new one made exclusively: an existing object is never taken
// over by creating it. -1 with errno when neither can be had before the deadline.
int openOrCreate(const std::string& name, Clock::time_point deadline) {
    for (;;) {
        int fd = openObject(name, O_RDWR, 0);
        if (fd >= 0 || errno != ENOENT) return fd;
        fd = openObject(name, O_RDWR | O_CREAT | O_EXCL, kBlockMode);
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

void closeKeepingErrno(int fd) {
    const int error = errno;
    ::close(fd);
    errno = error;
}

// A descriptor with an open file description of its own for the object `fd` has open, when
// `name` still names that object. -1 otherwise, with errno ENOENT when the name is gone or names
// another object, and any other errno when we could not look (no descriptor free, say).
int reopenWhileNamed(int fd, const std::string& name) {
    const int current = openObject(name, O_RDWR, 0);
    if (current < 0) return -1;
    struct stat ours {};
    struct stat named {};
    if (::fstat(fd, &ours) != 0 || ::fstat(current, &named) != 0) {
        closeKeepingErrno(current);
        return -1;
    }
    if (ours.st_dev == named.st_dev && ours.st_ino == named.st_ino) return current;
    ::close(current);
    errno = ENOENT;
    return -1;
}

enum class Naming { Ours, Another, Unknown };

// Whether `name` still names the object `fd` has open; Unknown, with errno, when we could not
// look. The name may have been removed and made again since we opened it: by a detaching last
// process, or from outside (a session's clean-up, a user emptying /dev/shm).
Naming namingOf(int fd, const std::string& name) {
    const int current = reopenWhileNamed(fd, name);
    if (current >= 0) {
        ::close(current);
        return Naming::Ours;
    }
    return errno == ENOENT ? Naming::Another : Naming::Unknown;
}

// Removes the name only while it names our object: after a removal from outside it may name a
// block that other processes made and hold. Without a look, the object is left behind. The look
// and the removal are two steps; only a second removal from outside between them can fall in.
void unlinkIfOurs(int fd, const std::string& name) {
    if (namingOf(fd, name) == Naming::Ours) ::shm_unlink(name.c_str());
}

// Our own object under `name`, with its gate held; -1, told on standard error, otherwise. Every
// turn looks at the deadline: the name may be replaced again and again.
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
        Naming naming = Naming::Unknown;
        if (refusal.empty()) {
            naming = namingOf(fd, name);
            if (naming == Naming::Unknown) {
                refusal = std::string("cannot be examined: ") + std::strerror(errno);
            } else if (naming == Naming::Another && Clock::now() >= deadline) {
                refusal = "kept being replaced for 2 seconds";
            }
        }
        if (naming == Naming::Ours) return fd;
        ::close(fd);
        if (!refusal.empty()) {
            report(name, refusal);
            return -1;
        }
    }
}

// Maps the block through a description of its own that never holds a lock. A mapping keeps the
// description it was made through open, and a forked child inherits the mapping: made through
// our locked description, it would keep our locks alive in the child after we die.
SharedExportData* mapBlock(int fd, const std::string& name) {
    const int unlocked = reopenWhileNamed(fd, name);
    if (unlocked < 0) return nullptr;
    void* address =
        ::mmap(nullptr, sizeof(SharedExportData), PROT_READ | PROT_WRITE, MAP_SHARED, unlocked, 0);
    const int error = errno;
    ::close(unlocked);
    errno = error;
    return address == MAP_FAILED ? nullptr : static_cast<SharedExportData*>(address);
}

// Reserves the block's page before anything touches it: on a full tmpfs the first store into
// a page that was never given would kill the host with SIGBUS.
std::string reservationRefusal(int fd) {
    const int error = ::posix_fallocate(fd, 0, sizeof(SharedExportData));
    return error == 0 ? std::string() : std::string("cannot be created: ") + std::strerror(error);
}

void writeInitialValues(SharedExportData& data) {
    for (unsigned slot = 0; slot < 16; ++slot) {
        storeExportSlot(data, static_cast<ExportSlot>(slot), kInitialValues[slot]);
    }
}

// `first` only with the attached byte write-locked: no other process has the block attached, so
// a block we cannot start is ours to remove. An object of another size is not ours at all.
SharedExportData* mapAttached(int fd, const std::string& name, bool first) {
    if (const std::string refusal = sizeRefusal(fd, first); !refusal.empty()) {
        report(name, refusal);
        return nullptr;
    }
    std::string refusal = first ? reservationRefusal(fd) : std::string();
    SharedExportData* data = refusal.empty() ? mapBlock(fd, name) : nullptr;
    if (data == nullptr) {
        if (refusal.empty()) refusal = std::string("cannot be mapped: ") + std::strerror(errno);
        report(name, refusal);
        if (first) unlinkIfOurs(fd, name);
        return nullptr;
    }
    if (first) writeInitialValues(*data);
    return data;
}

// Drops every lock of our open file description at once: a child that still has a copy of our
// descriptor (one between fork and exec, say) must not keep our locks after we leave.
void unlockAll(int fd) {
    setLock(fd, kAttachedByte, F_UNLCK);
    setLock(fd, kGateByte, F_UNLCK);
}

// Ends our hold, and the last holder removes the block. Without the gate the block stays named;
// the next first process starts it afresh.
void release(const Attachment& current) {
    if (lockGateBefore(current.fd, Clock::now() + kLockPatience)) {
        setLock(current.fd, kAttachedByte, F_UNLCK);
        if (setLock(current.fd, kAttachedByte, F_WRLCK)) unlinkIfOurs(current.fd, current.name);
    } else {
        report(current.name, "stayed locked by another process for 2 seconds; left behind");
    }
    unlockAll(current.fd);
}

// A forked child without exec shares our open file description, so our leaving would take its
// hold with us and our gate would stay locked on its copy. Before the fork we open a second
// description with its own read lock, which only the child keeps: the child is then a holder in
// its own right and its copy of ours is closed. The lock needs no gate: ours is held meanwhile,
// so no process can find itself the last. Both descriptors close on exec, so a child that execs
// holds nothing.
int forkHold = -1;

void prepareFork() {
    attachmentSteps.lock();
    const Attachment& current = attachment();
    if (current.data == nullptr) return;
    forkHold = reopenWhileNamed(current.fd, current.name);
    if (forkHold >= 0 && !setLock(forkHold, kAttachedByte, F_RDLCK)) {
        ::close(forkHold);
        forkHold = -1;
    }
    if (forkHold < 0) report(current.name, "cannot be held by a forked child of its own");
}

void afterForkInParent() {
    if (forkHold >= 0) {
        ::close(forkHold);
    } else if (attachment().data != nullptr) {
        attachment().sharedWithChild = true;
    }
    forkHold = -1;
    attachmentSteps.unlock();
}

void afterForkInChild() {
    Attachment& current = attachment();
    if (current.data != nullptr && forkHold >= 0) {
        ::close(current.fd);
        current.fd = forkHold;
        current.attachedBy = ::getpid();
    }
    forkHold = -1;
    attachmentSteps.unlock();
}

// Once for each load of the library: the C library forgets the handlers when it unloads us.
void watchForks() {
    static const bool watching =
        ::pthread_atfork(prepareFork, afterForkInParent, afterForkInChild) == 0;
    (void)watching;
}

}  // namespace

std::string sharedExportDataName() {
    const char* name = std::getenv("LUMEN_SHM_NAME");
    std::string base = name != nullptr && *name != '\0' ? name : "/lumen-shared-export-data";
    if (base.front() != '/') base.insert(0, 1, '/');
    return base + '-' + std::to_string(::geteuid());
}

SharedExportData* attachSharedExportData() {
    std::lock_guard turn(attachmentSteps);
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
    watchForks();
    return data;
}

void detachSharedExportData() {
    std::lock_guard turn(attachmentSteps);
    Attachment& current = attachment();
    if (current.data == nullptr) return;
    // A parent and a child that share one hold (the child could not have one of its own) leave
    // its lock alone: it goes with the last of them to close the description, and the block is
    // left behind for the next first process to start afresh.
    if (current.attachedBy == ::getpid() && !current.sharedWithChild) release(current);
    ::munmap(current.data, sizeof(SharedExportData));
    ::close(current.fd);
    current = Attachment{};
}
