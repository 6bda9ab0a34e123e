// The shared block where the host or the machine is not an ordinary desktop session: a host
// started with standard output or error closed, a full /dev/shm, a host with almost no free
// descriptor, and a block whose name was removed from outside while processes held it.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "LumenSandbox.h"

namespace {

constexpr const char* kCreateFailed = "lumen-client: cannot create Export: 0x80004005\n";

std::vector<std::string> followedBy(std::vector<std::string> first,
                                    const std::vector<std::string>& rest) {
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
}

std::vector<std::string> clientCommand(const std::vector<std::string>& arguments) {
    return followedBy({LUMEN_CLIENT_PATH}, arguments);
}

// A shell script run in a mount namespace of its own, with its arguments as $0, $1 and so on.
std::vector<std::string> inMountNamespace(const std::string& script,
                                          const std::vector<std::string>& arguments) {
    return followedBy(
        {"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c", script},
        arguments);
}

bool installed(const char* program) {
    return std::filesystem::exists(program);
}

class SharedBlockHost : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(runProgram({LUMEN_REGSVR_PATH, LUMEN_LIBRARY_PATH}), 0); }

    // lumen-client's exit status, with what it writes on both its outputs.
    static int client(const std::vector<std::string>& arguments, std::string& output) {
        return runProgram(clientCommand(arguments), &output, ChildErrors::InOutput);
    }

    LumenSandbox sandbox_;
};

// Each run prints while the library is loaded: the values on standard output, or the refusal of
// a name, longer than the block, on standard error. None of it may land in the block; output
// that is lost fails the client.
TEST_F(SharedBlockHost, WhatAHostPrintsWithAStandardStreamClosedNeverReachesTheBlock) {
    ChildProcess holder({LUMEN_CLIENT_PATH, "--hold", "X_AxisSensorValue0=100", "NewUpdate=7"});
    ASSERT_EQ(holder.readLine(), "holding");
    const std::string longName(80, 'Q');
    struct Case {
        const char* redirection;
        std::vector<std::string> arguments;
        int status;
    };
    const Case cases[] = {
        {">&-", {"X_AxisSensorValue0", "NewUpdate"}, 1},
        {"2>&-", {longName}, 1},
        {">&- 2>&-", {"NewUpdate", longName}, 1},
    };
    auto expected = kInitialBlock;
    expected[3] = 7;
    expected[4] = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.redirection);
        EXPECT_EQ(runProgram(withRedirection(c.redirection, clientCommand(c.arguments))), c.status);
        EXPECT_EQ(sandbox_.rawBlock(), expected);
        std::string output;
        EXPECT_EQ(client({"X_AxisSensorValue0", "NewUpdate"}, output), 0);
        EXPECT_EQ(output, "X_AxisSensorValue0=100\nNewUpdate=7\n");
    }
    holder.closeInput();
    EXPECT_EQ(holder.wait(), 0);
}

// Every program that loads the library lives through a full /dev/shm: the load fails with one
// line, a program that needs no block (the registration) still works, and no object is left
// behind to fail the next load once there is room again. The tmpfs is a small one of our own,
// mounted in a private mount namespace.
TEST_F(SharedBlockHost, AFullDevShmFailsTheLoadWithOneLineAndLeavesNothingBehind) {
    if (::geteuid() != 0 || !installed("/usr/bin/unshare")) {
        GTEST_SKIP() << "skipped: a tmpfs of our own on /dev/shm needs root and unshare";
    }
    const std::string mount = "mount -t tmpfs -o size=16k lumen-test /dev/shm";
    std::string output;
    if (runProgram(inMountNamespace(mount, {}), &output, ChildErrors::InOutput) != 0) {
        GTEST_SKIP() << "skipped: cannot mount a tmpfs in a mount namespace: " << output;
    }
    const std::string script = mount + R"(
dd if=/dev/zero of=/dev/shm/filler bs=4096 2>/dev/null
"$0" X_AxisSensorValue0; echo "status $?"
"$1" "$2"; echo "status $?"
ls /dev/shm
rm /dev/shm/filler
"$0" X_AxisSensorValue0; echo "status $?"
ls /dev/shm
)";
    EXPECT_EQ(runProgram(inMountNamespace(
                             script, {LUMEN_CLIENT_PATH, LUMEN_REGSVR_PATH, LUMEN_LIBRARY_PATH}),
                         &output, ChildErrors::InOutput),
              0);
    const std::string full = "lumen: shared block " + sandbox_.blockName() +
                             " cannot be created: " + std::strerror(ENOSPC) + '\n';
    EXPECT_EQ(output, full + kCreateFailed + "status 1\n" + full + "DllRegisterServer in " +
                          LUMEN_LIBRARY_PATH + " succeeded.\nstatus 0\nfiller\n" +
                          "X_AxisSensorValue0=1\nstatus 0\n");
}

// However few descriptors are free, a load either works or fails at once with one line; it never
// spins. A load that hangs is ended by `timeout`, and its status fails the test.
TEST_F(SharedBlockHost, ALoadWithAlmostNoDescriptorFreeWorksOrFailsAtOnce) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' own checks take descriptors (a pipe to probe memory for a vptr check):
    // with none free they fail where the library does not.
    GTEST_SKIP()
        << "skipped: the sanitizers need descriptors of their own; runs in the plain build";
#endif
    if (!installed("/usr/bin/prlimit") || !installed("/usr/bin/timeout")) {
        GTEST_SKIP() << "skipped: needs prlimit and timeout";
    }
    // Walking the store's path takes a descriptor or two; the block's takes its own.
    const std::string tooMany = std::strerror(EMFILE);
    const std::string blockRefusal = "lumen: shared block " + sandbox_.blockName() + " cannot be ";
    const std::string blockCause = ": " + tooMany + '\n' + kCreateFailed;
    const std::string storeRefusal = "lumen-client: ";
    const std::string storeCause = "registration store " + sandbox_.registryFile().string() +
                                   " cannot be opened: " + tooMany + ": 0x80040150\n";
    bool refused = false;
    bool loaded = false;
    for (int limit = 4; limit <= 16 && !loaded; ++limit) {
        SCOPED_TRACE("at most " + std::to_string(limit) + " descriptors");
        std::string output;
        const int status = runProgram(
            {"/usr/bin/timeout", "20", "/usr/bin/prlimit", "--nofile=" + std::to_string(limit),
             LUMEN_CLIENT_PATH, "X_AxisSensorValue0"},
            &output, ChildErrors::InOutput);
        // Too few for the program to start at all: the library is not loaded yet.
        if (status == 127 && !refused) continue;
        if (status == 0) {
            EXPECT_EQ(output, "X_AxisSensorValue0=1\n");
            loaded = true;
            continue;
        }
        EXPECT_EQ(status, 1) << output;
        const bool block = output.starts_with(blockRefusal) && output.ends_with(blockCause) &&
                           std::ranges::count(output, '\n') == 2;
        const bool store = output.starts_with(storeRefusal) && output.ends_with(storeCause) &&
                           std::ranges::count(output, '\n') == 1;
        EXPECT_TRUE(block || store) << output;
        refused = true;
    }
    EXPECT_TRUE(refused) << "no limit left the load too few descriptors";
    EXPECT_TRUE(loaded);
}

// With standard input and output closed and a descriptor limit of 3, no descriptor above the
// standard streams can be had: the client names the limit, not the kernel's "Invalid argument".
TEST_F(SharedBlockHost, UnderALimitOfThreeWithStreamsClosedTheCauseIsTheLimit) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP()
        << "skipped: the sanitizers need descriptors of their own; runs in the plain build";
#endif
    if (!installed("/usr/bin/prlimit")) GTEST_SKIP() << "skipped: needs prlimit";
    std::string output;
    EXPECT_EQ(runProgram(withRedirection("<&- >&-", {"/usr/bin/prlimit", "--nofile=3",
                                                     LUMEN_CLIENT_PATH, "X_AxisSensorValue0"}),
                         &output, ChildErrors::InOutput),
              1);
    EXPECT_EQ(output, "lumen-client: cannot look up ProgID Lumen.Export: registration store " +
                          sandbox_.registryFile().string() +
                          " cannot be opened: " + std::strerror(EMFILE) + ": 0x80040150\n");
}

// A session's clean-up or a user emptying /dev/shm removes the name while a process holds the
// block; the next holder makes a new one, and the old holder's leaving must not remove it.
TEST_F(SharedBlockHost, AnOldHolderLeavingKeepsTheBlockThatReplacedItsOwn) {
    ChildProcess old({LUMEN_CLIENT_PATH, "--hold", "X_AxisStatus=5"});
    ASSERT_EQ(old.readLine(), "holding");
    ASSERT_EQ(::shm_unlink(sandbox_.blockName().c_str()), 0);
    ChildProcess next({LUMEN_CLIENT_PATH, "--hold", "Y_AxisStatus=6"});
    ASSERT_EQ(next.readLine(), "holding");
    old.closeInput();
    EXPECT_EQ(old.wait(), 0);

    std::string output;
    EXPECT_EQ(client({"X_AxisStatus", "Y_AxisStatus"}, output), 0);
    EXPECT_EQ(output, "X_AxisStatus=0\nY_AxisStatus=6\n");
    next.closeInput();
    EXPECT_EQ(next.wait(), 0);
    EXPECT_FALSE(sandbox_.rawBlock().has_value()) << "the new holder removes its own block";
}

}  // namespace
