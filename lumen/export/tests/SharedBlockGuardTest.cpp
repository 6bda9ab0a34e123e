// The shared block on a machine with several users and stuck processes: each user has a block of
// their own that no other user can read, write or hold up; an object under our name that is not
// ours is refused and left alone; a lock that stays busy costs a load or an unload about two
// seconds, never a hang.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "LumenSandbox.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Expected outputs are the block's own reason, a newline, then this line, which the client prints
// when it cannot create Export.
constexpr const char* kCreateFailed = "lumen-client: cannot create Export: 0x80004005\n";

// A write lock on an object's bytes from `first` on, as a stuck or hostile process holds it.
class ObjectLock {
public:
    // The object is opened without O_CREAT, so a missing object leaves fd_ negative and held()
    // false. F_OFD_SETLK does not wait: a lock held elsewhere also makes held() false. With l_len
    // zero, the lock reaches from `first` to the end of the object and past it. It belongs to this
    // open file description, so it holds until the destructor closes fd_.
    ObjectLock(const std::string& name, off_t first) : fd_(::shm_open(name.c_str(), O_RDWR, 0)) {
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = first;
        held_ = fd_ >= 0 && ::fcntl(fd_, F_OFD_SETLK, &lock) == 0;
    }
    ~ObjectLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    ObjectLock(const ObjectLock&) = delete;
    ObjectLock& operator=(const ObjectLock&) = delete;
    bool held() const { return held_; }

private:
    int fd_;
    bool held_ = false;
};

// What the guard tests compare before and after a client runs: owner, permission bits, size in
// bytes and the first int32; the defaulted == compares all four.
struct ObjectState {
    uid_t owner;
    mode_t mode;
    off_t size;
    std::int32_t first;
    friend bool operator==(const ObjectState&, const ObjectState&) = default;
};

// Returns nullopt when the object cannot be opened for reading, which is how tests see that a
// block was removed. The mode is masked with 07777 so that only permission bits are compared, e.g.
// 0600 rather than the file-type bits around it.
std::optional<ObjectState> stateOf(const std::string& name) {
    const int fd = ::shm_open(name.c_str(), O_RDONLY, 0);
    if (fd < 0) return std::nullopt;
    struct stat status {};
    ::fstat(fd, &status);
    std::int32_t first = 0;
    ::pread(fd, &first, sizeof first, 0);
    ::close(fd);
    return ObjectState{status.st_uid, status.st_mode & 07777, status.st_size, first};
}

// O_EXCL makes this fail when the name is already taken; the ASSERT then returns from this helper
// only. fchmod sets the exact mode, such as 0666, that the umask could have narrowed at creation.
// The gid of -1 leaves the group as it is.
void createObject(const std::string& name, const ObjectState& state) {
    const int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0) << name;
    EXPECT_EQ(::ftruncate(fd, state.size), 0);
    EXPECT_EQ(::pwrite(fd, &state.first, sizeof state.first, 0), ssize_t{sizeof state.first});
    EXPECT_EQ(::fchmod(fd, state.mode), 0);
    EXPECT_EQ(::fchown(fd, state.owner, static_cast<gid_t>(-1)), 0);
    ::close(fd);
}

milliseconds since(Clock::time_point start) {
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

// The sandbox member is built before SetUp runs, so the library is registered in this test's own
// store.
class SharedBlockGuard : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(runProgram({LUMEN_REGSVR_PATH, LUMEN_LIBRARY_PATH}), 0); }

    // lumen-client's exit status, with what it writes on both its outputs.
    static int client(const std::vector<std::string>& arguments, std::string& output) {
        // InOutput merges standard error into the output, so a block's refusal line and
        // kCreateFailed arrive in one string, in order.
        std::vector<std::string> command{LUMEN_CLIENT_PATH};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return runProgram(command, &output, ChildErrors::InOutput);
    }

    LumenSandbox sandbox_;
};

TEST_F(SharedBlockGuard, AnObjectUnderOurNameThatIsNotOursIsRefusedAndLeftAlone) {
    const uid_t self = ::geteuid();
    struct Case {
        const char* name;
        ObjectState object;
        std::string why;
    };
    const Case cases[] = {
        {"open to all", {self, 0666, 64, 4242}, "has mode 0666, not 0600"},
        {"of another size", {self, 0600, 128, 4242}, "has 128 bytes, not 64"},
        {"another user's",
         {61002, 0600, 64, 4242},
         "belongs to user 61002, not to user " + std::to_string(self)},
    };
    // This process's block name within the sandbox; each case makes an impostor under it before
    // the client attaches.
    const std::string name = sandbox_.blockName();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only root can give an object away.
        if (c.object.owner != self && self != 0) continue;
        createObject(name, c.object);
        std::string output;
        EXPECT_EQ(client({"X_AxisStatus"}, output), 1);
        EXPECT_EQ(output, "lumen: shared block " + name + ' ' + c.why + '\n' + kCreateFailed);
        // The impostor must come through untouched, down to its value 4242. It is then unlinked so
        // that the next case's O_EXCL create succeeds.
        EXPECT_EQ(stateOf(name), c.object);
        ::shm_unlink(name.c_str());
    }
}

// The lock is taken on every byte that attached processes do not hold, as a process stuck while
// attaching would hold it.
TEST_F(SharedBlockGuard, ALockThatStaysBusyCostsALoadOrAnUnloadAboutTwoSeconds) {
    // The holder attaches, sets its value and prints "holding"; reading that line makes sure it is
    // attached before the lock is taken.
    ChildProcess holder({LUMEN_CLIENT_PATH, "--hold", "X_AxisStatus=5"}, ChildErrors::InOutput);
    ASSERT_EQ(holder.readLine(), "holding");
    const std::string name = sandbox_.blockName();
    const std::string busy =
        "lumen: shared block " + name + " stayed locked by another process for 2 seconds";
    {
        // Starting at byte 1 leaves byte 0 alone, as the comment above the test describes.
        ObjectLock stuck(name, 1);
        ASSERT_TRUE(stuck.held());

        std::string output;
        auto start = Clock::now();
        EXPECT_EQ(client({"X_AxisStatus"}, output), 1);
        // About two seconds: 1900 ms allows for timer slack, and 10000 ms catches a hang.
        EXPECT_GE(since(start), milliseconds(1900));
        EXPECT_LT(since(start), milliseconds(10000));
        EXPECT_EQ(output, busy + '\n' + kCreateFailed);

        start = Clock::now();
        // Closing its input ends the hold. The holder's unload meets the same busy lock, gives up
        // after the same wait, reports the block as left behind, and still exits 0.
        holder.closeInput();
        EXPECT_EQ(holder.readAll(), busy + "; left behind\n");
        EXPECT_EQ(holder.wait(), 0);
        EXPECT_GE(since(start), milliseconds(1900));
        EXPECT_LT(since(start), milliseconds(10000));
    }
    // Once the stuck lock is gone, index 1 still holding 5 shows the block outlived its last
    // holder.
    EXPECT_EQ((*sandbox_.rawBlock())[1], 5) << "the holder could not remove the block";
    std::string output;
    // With the holder gone, the next client starts from a fresh block, reads 0, and removes the
    // block as it leaves.
    EXPECT_EQ(client({"X_AxisStatus"}, output), 0);
    EXPECT_EQ(output, "X_AxisStatus=0\n") << "the next first process starts the block afresh";
    EXPECT_FALSE(sandbox_.rawBlock().has_value());
}

// 0 when `user` can open the object, 1 when refused for permissions, 2 for anything else.
int openAs(uid_t user, const std::string& name, int flags) {
    // The child drops supplementary groups, then the gid, then the uid: once the uid is no longer
    // root, the gid could not be changed. If any step fails, it exits with 3.
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(user, user, user) != 0 ||
            ::setresuid(user, user, user) != 0) {
            ::_exit(3);
        }
        const int fd = ::shm_open(name.c_str(), flags, 0);
        ::_exit(fd >= 0 ? 0 : errno == EACCES ? 1 : 2);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // -1 when a signal ended the child.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class SharedBlockUsers : public ::testing::Test {
protected:
    // Two uids that run the copied client through asUser; the fixture needs root.
    static constexpr uid_t kFirst = 61001;
    static constexpr uid_t kSecond = 61002;

    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "skipped: only root can run clients as two users";
        library_ = sandbox_.copyForEveryone(LUMEN_LIBRARY_PATH);
        client_ = sandbox_.copyForEveryone(LUMEN_CLIENT_PATH);
        if (!canRun(kFirst, client_)) {
            GTEST_SKIP() << "skipped: user " << kFirst << " cannot reach "
                         << sandbox_.programsFolder();
        }
        // Registered with the copy's path, so the store names a library that the other users can
        // load.
        ASSERT_EQ(runProgram({LUMEN_REGSVR_PATH, library_.string()}), 0);
        // Both users read the store, whatever the umask its folder was made under.
        std::filesystem::permissions(sandbox_.directory(), std::filesystem::perms(0755));
        std::filesystem::permissions(sandbox_.registryFile(), std::filesystem::perms(0644));
    }

    void TearDown() override {
        // Both users' blocks are unlinked even when a test stops partway, so no object outlives
        // the test.
        for (const uid_t user : {kFirst, kSecond}) ::shm_unlink(sandbox_.blockName(user).c_str());
    }

    std::vector<std::string> clientAs(uid_t user, const std::vector<std::string>& arguments) {
        std::vector<std::string> command{client_.string()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return asUser(user, command);
    }

    LumenSandbox sandbox_;
    std::filesystem::path library_;
    std::filesystem::path client_;
};

TEST_F(SharedBlockUsers, EachUserHasABlockNoOtherUserCanReadWriteOrHoldUp) {
    const std::string firstBlock = sandbox_.blockName(kFirst);
    {
        // The second user took the first user's name first, open to all, and holds it locked.
        createObject(firstBlock, {kSecond, 0666, 64, 0});
        ObjectLock hostile(firstBlock, 0);
        ASSERT_TRUE(hostile.held());
        std::string output;
        const auto start = Clock::now();
        EXPECT_EQ(runProgram(clientAs(kFirst, {"X_AxisStatus"}), &output, ChildErrors::InOutput),
                  1);
        // Refused in under 1900 ms, so the ownership check comes before any wait on the hostile
        // lock at byte 0.
        EXPECT_LT(since(start), milliseconds(1900)) << "refused before any wait for the lock";
        EXPECT_EQ(output, "lumen: shared block " + firstBlock + " belongs to user 61002, not to " +
                              "user 61001\n" + kCreateFailed);
        ::shm_unlink(firstBlock.c_str());
    }

    ChildProcess first(clientAs(kFirst, {"--hold", "X_AxisStatus=111"}));
    ASSERT_EQ(first.readLine(), "holding");
    std::string output;
    // The second user's write of 222 goes into the second user's own block only.
    EXPECT_EQ(runProgram(clientAs(kSecond, {"X_AxisStatus", "Y_AxisStatus=222"}), &output), 0);
    EXPECT_EQ(output, "X_AxisStatus=0\n") << "the second user has a block of their own";
    // The first user still sees 111 and a Y of 0, so the second user's write never reached this
    // block.
    EXPECT_EQ(runProgram(clientAs(kFirst, {"X_AxisStatus", "Y_AxisStatus"}), &output), 0);
    EXPECT_EQ(output, "X_AxisStatus=111\nY_AxisStatus=0\n");

    // While held, the first block belongs to the first user with mode 0600 and 64 bytes; 1 from
    // openAs means EACCES.
    EXPECT_EQ(stateOf(firstBlock), (ObjectState{kFirst, 0600, 64, 0}));
    EXPECT_EQ(openAs(kSecond, firstBlock, O_RDONLY), 1) << "read";
    EXPECT_EQ(openAs(kSecond, firstBlock, O_RDWR), 1) << "write, or lock";
    first.closeInput();
    EXPECT_EQ(first.wait(), 0);
    // When its only holder exits, the first user's block is removed.
    EXPECT_FALSE(stateOf(firstBlock).has_value());
}

}  // namespace
