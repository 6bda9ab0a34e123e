#pragma once
// A disk that is really full: a small file system that a child process mounts in a user and
// mount namespace of its own, seen by no one else. The child runs a test's checks and reports
// each that failed as a bit of its exit status.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace tessel::testing {

// The bits of the exit status the disk itself takes; a test's checks report in the bits below.
enum FullDiskEnd : int {
    kDiskNotFilled = 64,
    kNoDiskOfItsOwn = 128,
};

// Takes every block left on the disk.
inline bool Fill(const std::filesystem::path& disk) {
    const int fd = ::open((disk / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    const bool full = errno == ENOSPC && ::write(fd, "f", 1) < 0;
    ::close(fd);
    return full;
}

inline bool WriteProcFile(const char* file, const std::string& text) {
    const int fd = ::open(file, O_WRONLY);
    const bool written =
        fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (fd >= 0) ::close(fd);
    return written;
}

class FullDiskTest : public ::testing::Test {
protected:
    // What a test runs on the small disk: it makes its files, fills the disk (kDiskNotFilled
    // where it cannot) and returns the bits of the checks that failed.
    using Checks = int (*)(const std::filesystem::path& disk);

    // Runs the checks in a child process on a small disk of its own; the bits of those that
    // failed are left in failures_. Skips the test where no small disk can be mounted.
    void RunOnASmallDisk(Checks checks) {
        // In the tests' own temporary folder, which the next run clears should this one be killed.
        std::string name = std::filesystem::temp_directory_path() / "tessel-disk-XXXXXX";
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        const std::filesystem::path disk = name;
        const pid_t child = ::fork();
        if (child == 0) MountAndCheck(disk, checks);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        std::filesystem::remove_all(disk);
        ASSERT_TRUE(WIFEXITED(status)) << "the checks ended by signal " << WTERMSIG(status);
        failures_ = WEXITSTATUS(status);
        if (failures_ == kNoDiskOfItsOwn)
            GTEST_SKIP() << "no small file system can be mounted here";
        EXPECT_EQ(failures_ & kDiskNotFilled, 0) << "the small disk could not be filled";
    }

    int failures_ = 0;

private:
    // In the child: a namespace of its own, the small disk mounted on the folder, the checks.
    [[noreturn]] static void MountAndCheck(const std::filesystem::path& disk, Checks checks) {
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        const bool mounted =
            ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 &&
            WriteProcFile("/proc/self/setgroups", "deny") &&
            WriteProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
            WriteProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1") &&
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            ::mount("tessel-full-disk", disk.c_str(), "tmpfs", 0, "size=64k") == 0;
        std::_Exit(mounted ? checks(disk) : kNoDiskOfItsOwn);
    }
};

}  // namespace tessel::testing
