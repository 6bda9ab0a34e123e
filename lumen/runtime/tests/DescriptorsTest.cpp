// A host started with its standard streams closed: the store's lock and temporary file must not
// take descriptors 0 to 2, or whatever the host prints meanwhile lands in them.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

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

}  // namespace
