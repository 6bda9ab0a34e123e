#include "export/SharedExportData.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

constexpr std::int32_t kInitialValues[16] = {0, 0, 0, 0, 1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 6, 7};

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

bool setLock(int fd, off_t byte, short type, bool wait) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    while (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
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

int openBehindGate(const std::string& name) {
    for (;;) {
        const int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return -1;
        if (!setLock(fd, kGateByte, F_WRLCK, true)) {
            ::close(fd);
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

SharedExportData* joinBlock(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0 || status.st_size < off_t{sizeof(SharedExportData)}) {
        return nullptr;
    }
    return mapBlock(fd);
}

}  // namespace

std::string sharedExportDataName() {
    const char* name = std::getenv("LUMEN_SHM_NAME");
    if (name == nullptr || *name == '\0') return "/lumen-shared-export-data";
    return *name == '/' ? std::string(name) : '/' + std::string(name);
}

SharedExportData* attachSharedExportData() {
    if (attachment().data != nullptr) return attachment().data;
    const std::string name = sharedExportDataName();
    const int fd = openBehindGate(name);
    if (fd < 0) return nullptr;
    const bool first = setLock(fd, kAttachedByte, F_WRLCK, false);
    SharedExportData* data = first ? createBlock(fd) : joinBlock(fd);
    if (data == nullptr || !setLock(fd, kAttachedByte, F_RDLCK, false)) {
        if (data != nullptr) ::munmap(data, sizeof(SharedExportData));
        if (first) ::shm_unlink(name.c_str());
        ::close(fd);
        return nullptr;
    }
    setLock(fd, kGateByte, F_UNLCK, false);
    attachment() = Attachment{fd, data, name, ::getpid()};
    return data;
}

void detachSharedExportData() {
    Attachment& current = attachment();
    if (current.data == nullptr) return;
    // A forked child leaving must neither drop the locks its parent still counts on nor remove
    // the block under it; closing its descriptor releases nothing while the parent holds one.
    if (current.attachedBy == ::getpid()) {
        setLock(current.fd, kGateByte, F_WRLCK, true);
        setLock(current.fd, kAttachedByte, F_UNLCK, false);
        if (setLock(current.fd, kAttachedByte, F_WRLCK, false)) ::shm_unlink(current.name.c_str());
    }
    ::munmap(current.data, sizeof(SharedExportData));
    // Closing the only descriptor of our open file description drops both locks.
    ::close(current.fd);
    current = Attachment{};
}
