// The saves of the user's files, as an ordinary user meets them: files and folders the user may
// or may not write, links, modes and other names of one file, a save killed part way, a full
// disk (a file-size limit, and a small disk filled to its last block).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FileSave.h"
#include "FileSizeLimit.h"
#include "FullDiskFixture.h"
#include "UserFilesFixture.h"

namespace tessel::platform {
namespace {

namespace fs = std::filesystem;
using namespace testing;

TEST_F(UserFilesTest, SaveReplacesOnlyWhatTheUserMayWriteAndKeepsLinksAndModes) {
    for (const FileCase& c : Cases()) {
        const fs::path folder = folder_ / std::to_string(&c - Cases().data());
        fs::create_directory(folder);
        const fs::path named = c.prepare(folder);
        EXPECT_EQ(SaveFile(named.string(), "new"), c.written) << c.what;
        ExpectFile(c, folder, named);
        // No temporary file stays behind.
        for (const fs::path& f : {folder, folder / "locked", folder / "real"}) {
            if (!fs::is_directory(f)) continue;
            for (const std::string& name : Entries(f))
                EXPECT_EQ(name.find(".~"), std::string::npos) << c.what << ": " << name;
        }
    }
}

// A save held at its rename: a child process saves, and its rename is trapped (a seccomp
// filter turns it into a signal) so that the child tells the parent and waits there to be
// killed, its content written whole beside the file.
class SaveHeldAtTheRename {
public:
    SaveHeldAtTheRename(const fs::path& path, const std::string& content) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            failure_ = "no pipe";
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) SaveAndHold(ends[1], path, content);
        ::close(ends[1]);
        WaitForTheRename(ends[0]);
        ::close(ends[0]);
    }
    ~SaveHeldAtTheRename() { Kill(); }
    SaveHeldAtTheRename(const SaveHeldAtTheRename&) = delete;
    SaveHeldAtTheRename& operator=(const SaveHeldAtTheRename&) = delete;

    // Empty while the child is held at the rename; else why it is not.
    const std::string& Failure() const { return failure_; }
    pid_t Pid() const { return pid_; }

    // Kills the child at once and waits until it is gone.
    void Kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    enum ChildEnd : int { kNoTrap = 1, kSavedWithoutRename = 2, kRefused = 3 };

    static inline int renameReached_ = -1;

    static void OnRename(int) {
        const char reached = 'r';
        [[maybe_unused]] const ssize_t told = ::write(renameReached_, &reached, 1);
        for (;;) ::pause();
    }

    // Every rename call of the child raises SIGSYS instead of renaming.
    static bool TrapRenames() {
        sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
#ifdef __NR_rename
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_rename, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
#endif
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
        return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
               ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
    }

    [[noreturn]] static void SaveAndHold(int renameReached, const fs::path& path,
                                         const std::string& content) {
        renameReached_ = renameReached;
        struct sigaction action {};
        action.sa_handler = OnRename;
        ::sigaction(SIGSYS, &action, nullptr);
        sigset_t sys;
        ::sigemptyset(&sys);
        ::sigaddset(&sys, SIGSYS);
        ::sigprocmask(SIG_UNBLOCK, &sys, nullptr);
        if (!TrapRenames()) std::_Exit(kNoTrap);
        std::_Exit(SaveFile(path.string(), content) ? kSavedWithoutRename : kRefused);
    }

    void WaitForTheRename(int renameReached) {
        pollfd reached{renameReached, POLLIN, 0};
        char byte = 0;
        if (::poll(&reached, 1, 10000) == 1 && ::read(renameReached, &byte, 1) == 1) return;
        int status = 0;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        failure_ = !WIFEXITED(status)               ? "the save never reached its rename"
                   : WEXITSTATUS(status) == kNoTrap ? "no seccomp filter can be set here"
                                                    : "the save ended without being held";
    }

    pid_t pid_ = -1;
    std::string failure_;
};

// A save killed at its rename, to a new name and over a file that is there: the name holds
// nothing or what it held, a save meanwhile leaves the living save's temporary alone, and the
// next save once the process is gone removes it.
TEST_F(UserFilesTest, ASaveKilledAtTheRenameLeavesNoFileUnderANewNameAndNoTemporaryForLong) {
    const mode_t umask = ::umask(0);
    ::umask(umask);
    const auto newFileMode = static_cast<fs::perms>(0666 & ~umask);
    struct KilledCase {
        const char* what;
        const char* old;  // nothing: a new name
        fs::perms mode;
    };
    const KilledCase cases[] = {
        {"a new name", nullptr, newFileMode},
        {"a file that is there", "old content", kOddMode},
    };
    const std::string content(5000, 'n');
    for (const KilledCase& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = folder_ / std::to_string(&c - cases);
        fs::create_directory(folder);
        const fs::path setup = folder / "register setup.txt";
        if (c.old) Put(setup, c.old, kOddMode);

        SaveHeldAtTheRename held(setup, content);
        if (!held.Failure().empty()) GTEST_SKIP() << held.Failure();
        const std::string temporary =
            setup.filename().string() + ".~" + std::to_string(held.Pid()) + "-0";
        EXPECT_EQ(Bytes(folder / temporary), content);
        EXPECT_TRUE(SaveFile((folder / "other.txt").string(), "other"));
        EXPECT_TRUE(fs::exists(folder / temporary)) << "a living save's temporary was removed";

        held.Kill();
        if (c.old) {
            EXPECT_EQ(Bytes(setup), c.old);
        } else {
            EXPECT_FALSE(fs::exists(fs::symlink_status(setup))) << "a file under the new name";
        }

        // What only looks like a dead save's temporary stays: the first process lives on.
        Put(folder / "notes.txt.~1-0", "living", kOddMode);
        Put(folder / "notes.~draft", "mine", kOddMode);
        EXPECT_TRUE(SaveFile(setup.string(), content));
        EXPECT_EQ(Entries(folder), (std::vector<std::string>{"notes.txt.~1-0", "notes.~draft",
                                                             "other.txt", "register setup.txt"}));
        EXPECT_EQ(Bytes(setup), content);
        EXPECT_EQ(fs::status(setup).permissions(), c.mode);
    }
}

// A name as long as a folder takes: its temporary gives up the name's end, and the file is
// saved beside, new and again.
TEST_F(UserFilesTest, ASaveToTheLongestNameIsWritten) {
    const fs::path path = folder_ / (std::string(NAME_MAX - 4, 'a') + ".txt");
    for (const std::string content : {"first", "second"}) {
        EXPECT_TRUE(SaveFile(path.string(), content));
        EXPECT_EQ(Bytes(path), content);
        EXPECT_EQ(Entries(folder_), std::vector<std::string>{path.filename().string()});
    }
}

// A save that must write into the file itself, under a file-size limit that the new content
// would pass: the file keeps every byte. One that fits is saved.
struct InPlaceCase {
    const char* what;
    std::string old;
    std::string content;
    bool saved;
};

TEST_F(UserFilesTest, ASaveInPlaceThatWouldPassTheLimitLeavesTheFileAsItWas) {
    constexpr rlim_t kLimit = 50;
    const std::vector<InPlaceCase> sizes{
        {"growing past the limit", std::string(10, 'o'), std::string(100, 'n'), false},
        {"shorter, in a file already past the limit", std::string(100, 'o'), std::string(80, 'n'),
         false},
        {"growing within the limit", std::string(10, 'o'), std::string(40, 'n'), true},
        {"shrinking within the limit", std::string(40, 'o'), std::string(10, 'n'), true},
    };
    // Where the file is written in place: it has a second name, or its folder is locked.
    struct Place {
        const char* what;
        bool secondName;
        bool locked;
    };
    const Place places[] = {{"a file of two names", true, false},
                            {"a file in a folder the user may not write", false, true}};
    int n = 0;
    for (const Place& place : places) {
        for (const InPlaceCase& c : sizes) {
            SCOPED_TRACE(std::string(place.what) + ", " + c.what);
            const fs::path folder = folder_ / std::to_string(n++);
            fs::create_directory(folder);
            Put(folder / "setup.txt", c.old, kOddMode);
            if (place.secondName) fs::create_hard_link(folder / "setup.txt", folder / "other.txt");
            if (place.locked) fs::permissions(folder, kReadOnlyFolder);
            bool saved = false;
            {
                const tessel::testing::FileSizeLimit full(kLimit);
                saved = SaveFile((folder / "setup.txt").string(), c.content);
            }
            fs::permissions(folder, fs::perms::owner_all);
            EXPECT_EQ(saved, c.saved);
            EXPECT_EQ(Bytes(folder / "setup.txt"), c.saved ? c.content : c.old);
            EXPECT_EQ(fs::status(folder / "setup.txt").permissions(), kOddMode);
            if (place.secondName) {
                EXPECT_EQ(Bytes(folder / "other.txt"), c.saved ? c.content : c.old);
            }
        }
    }
}

TEST_F(UserFilesTest, ASaveBesideThatPassesTheLimitLeavesTheOldFileAndNoOther) {
    Put(folder_ / "setup.txt", "old content", kOddMode);
    {
        const tessel::testing::FileSizeLimit full(50);
        EXPECT_FALSE(SaveFile((folder_ / "setup.txt").string(), std::string(100, 'n')));
        EXPECT_FALSE(SaveFile((folder_ / "new.txt").string(), std::string(100, 'n')));
    }
    EXPECT_EQ(Bytes(folder_ / "setup.txt"), "old content");
    EXPECT_EQ(fs::status(folder_ / "setup.txt").permissions(), kOddMode);
    EXPECT_EQ(Entries(folder_), std::vector<std::string>{"setup.txt"});
}

// A save that does not fit a really full disk, in place and beside: each file keeps its bytes.
enum FullDiskFailure : int {
    kInPlaceSaveClaimed = 1,
    kInPlaceFileChanged = 2,
    kBesideSaveClaimed = 4,
    kBesideFileChanged = 8,
};

bool WriteText(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
    return static_cast<bool>(out.flush());
}

int FullDiskChecks(const fs::path& disk) {
    const std::string old(100, 'o');
    const std::string larger(20000, 'n');
    WriteText(disk / "linked.txt", old);
    fs::create_hard_link(disk / "linked.txt", disk / "other name.txt");
    WriteText(disk / "plain.txt", old);
    if (!Fill(disk)) return kDiskNotFilled;

    int failures = 0;
    if (SaveFile((disk / "linked.txt").string(), larger)) failures |= kInPlaceSaveClaimed;
    if (Bytes(disk / "other name.txt") != old) failures |= kInPlaceFileChanged;
    if (SaveFile((disk / "plain.txt").string(), larger)) failures |= kBesideSaveClaimed;
    if (Bytes(disk / "plain.txt") != old) failures |= kBesideFileChanged;
    return failures;
}

TEST_F(FullDiskTest, ASaveThatDoesNotFitLeavesEveryFileAsItWas) {
    ASSERT_NO_FATAL_FAILURE(RunOnASmallDisk(FullDiskChecks));
    if (IsSkipped()) return;
    EXPECT_EQ(failures_ & kInPlaceSaveClaimed, 0) << "a save in place that did not fit succeeded";
    EXPECT_EQ(failures_ & kInPlaceFileChanged, 0)
        << "a save in place that did not fit cut the file";
    EXPECT_EQ(failures_ & kBesideSaveClaimed, 0) << "a save beside that did not fit succeeded";
    EXPECT_EQ(failures_ & kBesideFileChanged, 0)
        << "a save beside that did not fit changed the file";
}

TEST_F(UserFilesTest, ASaveThatCannotWriteLeavesTheOldContent) {
    fs::create_directory(folder_ / "setup.txt");
    EXPECT_FALSE(SaveFile((folder_ / "setup.txt").string(), "new"));
    EXPECT_TRUE(fs::is_directory(folder_ / "setup.txt"));
    EXPECT_FALSE(SaveFile((folder_ / "missing" / "setup.txt").string(), "new"));
    // Names the kernel would not create, though their text folds to one it would.
    EXPECT_FALSE(SaveFile((folder_ / "missing" / ".." / "new.txt").string(), "new"));
    EXPECT_FALSE(SaveFile((folder_ / "new.txt/").string(), "new"));
    EXPECT_EQ(Entries(folder_), std::vector<std::string>{"setup.txt"});
}

}  // namespace
}  // namespace tessel::platform
