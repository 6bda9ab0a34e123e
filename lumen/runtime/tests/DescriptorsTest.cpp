// A host started with its standard streams closed: the store's lock and temporary file must not
// take descriptors 0 to 2, or whatever the host prints meanwhile lands in them; and where no
// descriptor above them can be had, the cause is the descriptor limit.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/Descriptors.h"
#include "runtime/Registry.h"

namespace {

TEST(StoreDescriptors, WhatAHostPrintsWithItsStandardStreamsClosedReachesNoStoreFile) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("lumen-descriptors-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto store = folder / "registry";
    ::setenv("LUMEN_REGISTRY", store.c_str(), 1);

    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) ::close(fd);
        const HRESULT hr = updateRegistry([](RegistryTree& tree) {
            // As another thread of the host would print while the edit holds the lock.
            for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
                [[maybe_unused]] const ssize_t written = ::write(fd, "printed\n", 8);
            }
            tree.setValue("Key", "", "value");
        });
        ::_exit(hr == S_OK ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    EXPECT_EQ(std::filesystem::file_size(store.string() + ".lock"), 0u);
    RegistryTree tree;
    EXPECT_EQ(readRegistry(tree), S_OK);
    EXPECT_EQ(tree.value("Key"), "value");
    ::unsetenv("LUMEN_REGISTRY");
    std::filesystem::remove_all(folder);
}

// The kernel answers "Invalid argument" when asked for a descriptor at 3 or above under a limit of
// 3; the user must hear that the limit is at fault. A child with its standard streams closed and
// that limit says what it sees on a pipe it opened before.
TEST(StoreDescriptors, UnderALimitOfThreeTheCauseIsTooManyOpenFiles) {
    const auto store = std::filesystem::temp_directory_path() /
                       ("lumen-descriptors-limit-" + std::to_string(::getpid()));
    std::ofstream(store) << "[Key]\n";
    ::setenv("LUMEN_REGISTRY", store.c_str(), 1);
    int report[2];
    ASSERT_EQ(::pipe(report), 0);

    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) ::close(fd);
        const struct rlimit three { 3, 3 };
        ::setrlimit(RLIMIT_NOFILE, &three);
        const int moved = aboveStandardStreams(::open("/dev/null", O_RDONLY));
        std::string seen = moved < 0 ? std::strerror(errno) : "moved";
        seen += '\n' + registryReadProblem();
        const bool written =
            ::write(report[1], seen.data(), seen.size()) == static_cast<ssize_t>(seen.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(report[1]);
    std::string seen;
    char chunk[256];
    for (ssize_t count; (count = ::read(report[0], chunk, sizeof chunk)) > 0;) {
        seen.append(chunk, static_cast<std::size_t>(count));
    }
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string tooMany = std::strerror(EMFILE);
    EXPECT_EQ(seen,
              tooMany + "\nregistration store " + store.string() + " cannot be opened: " + tooMany);
    ::unsetenv("LUMEN_REGISTRY");
    std::filesystem::remove(store);
}

}  // namespace
