// The saves, loads and growing files of the user's files, as an ordinary user meets them: files
// and folders the user may or may not write, links, modes and other names of one file, paths
// that name no plain file, a full disk (a file-size limit) and a file deleted while open.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "FileLoad.h"
#include "FileSave.h"
#include "FileSizeLimit.h"
#include "LineFile.h"
#include "NamedPipe.h"
#include "OrdinaryUser.h"

namespace tessel::platform {
namespace {

namespace fs = std::filesystem;

constexpr fs::perms kReadOnly = fs::perms::owner_read | fs::perms::group_read;
// A mode no umask gives a new file, so that keeping it shows.
constexpr fs::perms kOddMode =
    fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read;
constexpr fs::perms kReadOnlyFolder = fs::perms::owner_read | fs::perms::owner_exec;
// What the loads below read at most, far more than any file they meet.
constexpr std::int64_t kLargestLoad = 1 << 20;

std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void Put(const fs::path& file, const std::string& content, fs::perms mode) {
    std::ofstream(file, std::ios::binary) << content;
    fs::permissions(file, mode);
}

class UserFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!user_.Failure().empty()) GTEST_SKIP() << user_.Failure();
        folder_ = user_.Folder();
    }

    std::vector<std::string> Entries(const fs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    tessel::testing::OrdinaryUser user_;
    fs::path folder_;
};

// One situation of the user's files: what the user names, the file that holds the content, and
// what the file must hold and how, after a save of "new".
struct FileCase {
    const char* what;
    // Prepares the folder; returns the path the user names.
    std::function<fs::path(const fs::path& folder)> prepare;
    const char* file;  // relative to the folder
    bool written;
    const char* content;
    fs::perms mode;
};

const std::vector<FileCase>& Cases() {
    static const std::vector<FileCase> cases{
        {"a new file", [](const fs::path& d) { return d / "new.txt"; }, "new.txt", true, "new",
         fs::perms::unknown},
        {"a file the user may write, in its mode",
         [](const fs::path& d) {
             Put(d / "setup.txt", "old content", kOddMode);
             return d / "setup.txt";
         },
         "setup.txt", true, "new", kOddMode},
        {"a read-only file, left byte for byte",
         [](const fs::path& d) {
             Put(d / "setup.txt", "old\r\ncontent", kReadOnly);
             return d / "setup.txt";
         },
         "setup.txt", false, "old\r\ncontent", kReadOnly},
        {"a writable file in a folder the user may not write",
         [](const fs::path& d) {
             fs::create_directory(d / "locked");
             Put(d / "locked" / "setup.txt", "old content", kOddMode);
             fs::permissions(d / "locked", kReadOnlyFolder);
             return d / "locked" / "setup.txt";
         },
         "locked/setup.txt", true, "new", kOddMode},
        {"a new file in a folder the user may not write",
         [](const fs::path& d) {
             fs::create_directory(d / "locked");
             fs::permissions(d / "locked", kReadOnlyFolder);
             return d / "locked" / "setup.txt";
         },
         "locked/setup.txt", false, "", fs::perms::unknown},
        {"a link, written through to its file",
         [](const fs::path& d) {
             fs::create_directory(d / "real");
             Put(d / "real" / "setup.txt", "old content", kOddMode);
             fs::create_symlink("real/setup.txt", d / "link.txt");
             return d / "link.txt";
         },
         "real/setup.txt", true, "new", kOddMode},
        {"a link to a read-only file",
         [](const fs::path& d) {
             Put(d / "setup.txt", "old", kReadOnly);
             fs::create_symlink("setup.txt", d / "link.txt");
             return d / "link.txt";
         },
         "setup.txt", false, "old", kReadOnly},
        {"a file of two names",
         [](const fs::path& d) {
             Put(d / "setup.txt", "old content", kOddMode);
             fs::create_hard_link(d / "setup.txt", d / "other.txt");
             return d / "setup.txt";
         },
         "other.txt", true, "new", kOddMode},
        {"a link to a file still to be made",
         [](const fs::path& d) {
             fs::create_directory(d / "real");
             fs::create_symlink("real/setup.txt", d / "link.txt");
             return d / "link.txt";
         },
         "real/setup.txt", true, "new", fs::perms::unknown},
    };
    return cases;
}

void ExpectFile(const FileCase& c, const fs::path& folder, const fs::path& named) {
    const fs::path file = folder / c.file;
    if (c.content[0] == '\0' && !c.written) {
        EXPECT_FALSE(fs::exists(file)) << c.what;
        return;
    }
    EXPECT_EQ(Bytes(file), c.content) << c.what;
    if (c.mode != fs::perms::unknown) {
        EXPECT_EQ(fs::status(file).permissions(), c.mode) << c.what;
    }
    if (named.filename() == "link.txt") {
        EXPECT_TRUE(fs::is_symlink(named)) << c.what << ": the link stays a link";
    }
}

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

TEST_F(UserFilesTest, OpeningAFileToGrowEmptiesOnlyWhatTheUserMayWrite) {
    for (const FileCase& c : Cases()) {
        const fs::path folder = folder_ / std::to_string(&c - Cases().data());
        fs::create_directory(folder);
        const fs::path named = c.prepare(folder);
        LineFile file;
        EXPECT_EQ(file.Open(named.string()), c.written) << c.what;
        EXPECT_EQ(file.Append("new"), c.written) << c.what;
        file.Close();
        ExpectFile(c, folder, named);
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

// Paths that name no plain file. Each is refused at once by the save, the growing file and
// the load alike: nothing waits for a pipe's other end, nothing is written.
struct NoPlainFile {
    const char* what;
    std::function<fs::path(const fs::path& folder)> prepare;
};

fs::path Socket(const fs::path& file) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", file.c_str());
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    return file;
}

TEST_F(UserFilesTest, APathThatNamesNoPlainFileIsRefusedAtOnce) {
    std::optional<tessel::testing::NamedPipe> pipe;
    const std::vector<NoPlainFile> cases{
        {"a named pipe",
         [&](const fs::path& d) {
             pipe.emplace(d / "named pipe.txt");
             return d / "named pipe.txt";
         }},
        {"a link to a named pipe",
         [&](const fs::path& d) {
             pipe.emplace(d / "pipe");
             fs::create_symlink("pipe", d / "link.txt");
             return d / "link.txt";
         }},
        {"a socket", [](const fs::path& d) { return Socket(d / "socket.txt"); }},
        {"a device", [](const fs::path&) { return fs::path("/dev/null"); }},
        {"a folder",
         [](const fs::path& d) {
             fs::create_directory(d / "folder.txt");
             return d / "folder.txt";
         }},
    };
    for (const NoPlainFile& c : cases) {
        const fs::path folder = folder_ / std::to_string(&c - cases.data());
        fs::create_directory(folder);
        const fs::path named = c.prepare(folder);
        if (pipe && !pipe->Failure().empty()) GTEST_SKIP() << pipe->Failure();
        const fs::file_type type = fs::status(named).type();
        const std::vector<std::string> before = Entries(folder);

        EXPECT_FALSE(SaveFile(named.string(), "new")) << c.what;
        LineFile grown;
        EXPECT_FALSE(grown.Open(named.string())) << c.what;
        EXPECT_FALSE(grown.Append("new\r\n")) << c.what;
        const FileLoad loaded(named.string(), kLargestLoad);
        EXPECT_FALSE(loaded.IsOpen()) << c.what;

        EXPECT_EQ(fs::status(named).type(), type) << c.what;
        EXPECT_EQ(Entries(folder), before) << c.what;
        if (pipe) {
            EXPECT_FALSE(pipe->Waited()) << c.what << ": waited for the other end";
            const int reader = ::open(pipe->Path().c_str(), O_RDONLY | O_NONBLOCK);
            char byte = 0;
            EXPECT_EQ(::read(reader, &byte, 1), 0) << c.what << ": wrote into the pipe";
            ::close(reader);
            pipe.reset();
        }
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

TEST_F(UserFilesTest, AGrowingFileEndsWithWholeLinesWhenTheDiskIsFull) {
    const fs::path path = folder_ / "results.txt";
    LineFile file;
    ASSERT_TRUE(file.Open(path.string()));
    ASSERT_TRUE(file.Append("header\r\n"));
    {
        // Room for 12 bytes of the next line.
        const tessel::testing::FileSizeLimit full(8 + 12);
        EXPECT_FALSE(file.Append("a line longer than the room left\r\n"));
    }
    EXPECT_EQ(Bytes(path), "header\r\n");
    // The next line follows the last whole one.
    EXPECT_TRUE(file.Append("next\r\n"));
    EXPECT_EQ(Bytes(path), "header\r\nnext\r\n");
}

TEST_F(UserFilesTest, AGrowingFileThatIsGoneTakesNoMoreLines) {
    const std::vector<std::pair<const char*, std::function<void(const fs::path&)>>> removals{
        {"the file deleted", [](const fs::path& file) { fs::remove(file); }},
        {"its folder removed", [](const fs::path& file) { fs::remove_all(file.parent_path()); }},
    };
    for (const auto& [what, remove] : removals) {
        SCOPED_TRACE(what);
        fs::create_directory(folder_ / "run");
        LineFile file;
        ASSERT_TRUE(file.Open((folder_ / "run" / "results.txt").string()));
        ASSERT_TRUE(file.Append("header\r\n"));
        remove(folder_ / "run" / "results.txt");
        EXPECT_FALSE(file.Append("line\r\n"));
        fs::remove_all(folder_ / "run");
    }
}

TEST_F(UserFilesTest, ALoadReadsAPlainFileToItsEnd) {
    Put(folder_ / "setup.txt", "1\r\n2\r\n", kReadOnly);
    FileLoad file((folder_ / "setup.txt").string(), kLargestLoad);
    ASSERT_TRUE(file.IsOpen());
    const std::string read{std::istreambuf_iterator<char>(file.Stream()), {}};
    EXPECT_EQ(read, "1\r\n2\r\n");
    EXPECT_FALSE(file.Failed());
    EXPECT_FALSE(FileLoad((folder_ / "absent.txt").string(), kLargestLoad).IsOpen());
}

// A file larger than its reader reads is refused before a byte of it is read: a 2 GiB file
// of nothing (a hole) among them. One of exactly the largest size is read whole.
TEST_F(UserFilesTest, ALoadRefusesAFileLargerThanItsReaderReads) {
    struct SizeCase {
        const char* what;
        std::int64_t size;
        std::int64_t largest;
        bool opened;
    };
    const SizeCase cases[] = {
        {"exactly the largest", 11, 11, true},
        {"one byte more", 12, 11, false},
        {"2 GiB", std::int64_t{2} << 30, kLargestLoad, false},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = folder_ / "setup.txt";
        Put(path, std::string(11, 'x'), kOddMode);
        fs::resize_file(path, static_cast<std::uintmax_t>(c.size));
        FileLoad file(path.string(), c.largest);
        EXPECT_EQ(file.IsOpen(), c.opened);
        const std::string read{std::istreambuf_iterator<char>(file.Stream()), {}};
        EXPECT_EQ(read.size(), c.opened ? static_cast<std::size_t>(c.size) : 0u);
        EXPECT_FALSE(file.Failed());
        fs::remove(path);
    }
}

// A file whose size the system does not tell, or one that grows while it is read: what passes
// the largest size ends the read as a failure, not as the file's end.
TEST(FileLoadTest, AReadPastTheLargestSizeFails) {
    FileLoad file("/proc/self/status", 16);
    ASSERT_TRUE(file.IsOpen());
    const std::string read{std::istreambuf_iterator<char>(file.Stream()), {}};
    EXPECT_TRUE(file.Failed());
    EXPECT_LE(read.size(), 16u);
}

// A disk that is really full: a small file system that a child process mounts in a user and
// mount namespace of its own, seen by no one else. The child runs the checks and reports each
// that failed as a bit of its exit status.
enum FullDiskFailure : int {
    kInPlaceSaveClaimed = 1,
    kInPlaceFileChanged = 2,
    kBesideSaveClaimed = 4,
    kBesideFileChanged = 8,
    kLineClaimed = 16,
    kLineLeftCut = 32,
    kDiskNotFilled = 64,
    kNoDiskOfItsOwn = 128,
};

bool WriteText(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
    return static_cast<bool>(out.flush());
}

// Takes every block left on the disk.
bool Fill(const fs::path& disk) {
    const int fd = ::open((disk / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    const bool full = errno == ENOSPC && ::write(fd, "f", 1) < 0;
    ::close(fd);
    return full;
}

int FullDiskChecks(const fs::path& disk) {
    const std::string old(100, 'o');
    const std::string larger(20000, 'n');
    WriteText(disk / "linked.txt", old);
    fs::create_hard_link(disk / "linked.txt", disk / "other name.txt");
    WriteText(disk / "plain.txt", old);
    LineFile results;
    results.Open((disk / "results.txt").string());
    results.Append("header\r\n");
    if (!Fill(disk)) return kDiskNotFilled;

    int failures = 0;
    if (SaveFile((disk / "linked.txt").string(), larger)) failures |= kInPlaceSaveClaimed;
    if (Bytes(disk / "other name.txt") != old) failures |= kInPlaceFileChanged;
    if (SaveFile((disk / "plain.txt").string(), larger)) failures |= kBesideSaveClaimed;
    if (Bytes(disk / "plain.txt") != old) failures |= kBesideFileChanged;
    // The line's first part fits in the block the header began.
    if (results.Append(std::string(6000, 'x') + "\r\n")) failures |= kLineClaimed;
    if (Bytes(disk / "results.txt") != "header\r\n") failures |= kLineLeftCut;
    return failures;
}

bool WriteProcFile(const char* file, const std::string& text) {
    const int fd = ::open(file, O_WRONLY);
    const bool written =
        fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (fd >= 0) ::close(fd);
    return written;
}

// In the child: a namespace of its own, the small disk mounted on the folder, the checks.
[[noreturn]] void RunOnASmallDisk(const fs::path& disk) {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    const bool mounted = ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 &&
                         WriteProcFile("/proc/self/setgroups", "deny") &&
                         WriteProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
                         WriteProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1") &&
                         ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                         ::mount("tessel-full-disk", disk.c_str(), "tmpfs", 0, "size=64k") == 0;
    std::_Exit(mounted ? FullDiskChecks(disk) : kNoDiskOfItsOwn);
}

TEST(FullDiskTest, ASaveOrALineThatDoesNotFitLeavesEveryFileAsItWas) {
    char name[] = "/tmp/tessel-disk-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    const fs::path disk = name;
    const pid_t child = ::fork();
    if (child == 0) RunOnASmallDisk(disk);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    fs::remove_all(disk);
    ASSERT_TRUE(WIFEXITED(status)) << "the checks ended by signal " << WTERMSIG(status);
    const int failures = WEXITSTATUS(status);
    if (failures == kNoDiskOfItsOwn) GTEST_SKIP() << "no small file system can be mounted here";
    EXPECT_EQ(failures & kDiskNotFilled, 0) << "the small disk could not be filled";
    EXPECT_EQ(failures & kInPlaceSaveClaimed, 0) << "a save in place that did not fit succeeded";
    EXPECT_EQ(failures & kInPlaceFileChanged, 0) << "a save in place that did not fit cut the file";
    EXPECT_EQ(failures & kBesideSaveClaimed, 0) << "a save beside that did not fit succeeded";
    EXPECT_EQ(failures & kBesideFileChanged, 0)
        << "a save beside that did not fit changed the file";
    EXPECT_EQ(failures & kLineClaimed, 0) << "a line that did not fit was taken";
    EXPECT_EQ(failures & kLineLeftCut, 0) << "a line that did not fit left a cut line";
}

// A plain file whose first read fails: the process's own memory at address 0.
TEST(FileLoadTest, AReadThatFailsIsNoEndOfTheFile) {
    FileLoad file("/proc/self/mem", kLargestLoad);
    if (!file.IsOpen()) GTEST_SKIP() << "the process's memory cannot be opened here";
    const std::string read{std::istreambuf_iterator<char>(file.Stream()), {}};
    EXPECT_TRUE(read.empty());
    EXPECT_TRUE(file.Failed());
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
