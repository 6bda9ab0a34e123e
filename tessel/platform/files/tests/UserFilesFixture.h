#pragma once
// The user's files as an ordinary user meets them, for the tests of the saves, loads and growing
// files: a folder of the user's, files put there in a mode, and the situations a save or a
// growing file meets (files and folders the user may or may not write, links, modes and other
// names of one file) with what each must leave.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "OrdinaryUser.h"

namespace tessel::testing {

constexpr std::filesystem::perms kReadOnly =
    std::filesystem::perms::owner_read | std::filesystem::perms::group_read;
// A mode no umask gives a new file, so that keeping it shows.
constexpr std::filesystem::perms kOddMode = std::filesystem::perms::owner_read |
                                            std::filesystem::perms::owner_write |
                                            std::filesystem::perms::others_read;
constexpr std::filesystem::perms kReadOnlyFolder =
    std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec;
// What the loads read at most, far more than any file they meet.
constexpr std::int64_t kLargestLoad = 1 << 20;

inline std::string Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void Put(const std::filesystem::path& file, const std::string& content,
                std::filesystem::perms mode) {
    std::ofstream(file, std::ios::binary) << content;
    std::filesystem::permissions(file, mode);
}

class UserFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!user_.Failure().empty()) GTEST_SKIP() << user_.Failure();
        folder_ = user_.Folder();
    }

    std::vector<std::string> Entries(const std::filesystem::path& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    OrdinaryUser user_;
    std::filesystem::path folder_;
};

// One situation of the user's files: what the user names, the file that holds the content, and
// what the file must hold and how, after a save of "new".
struct FileCase {
    const char* what;
    // Prepares the folder; returns the path the user names.
    std::function<std::filesystem::path(const std::filesystem::path& folder)> prepare;
    const char* file;  // relative to the folder
    bool written;
    const char* content;
    std::filesystem::perms mode;
};

inline const std::vector<FileCase>& Cases() {
    namespace fs = std::filesystem;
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

inline void ExpectFile(const FileCase& c, const std::filesystem::path& folder,
                       const std::filesystem::path& named) {
    const std::filesystem::path file = folder / c.file;
    if (c.content[0] == '\0' && !c.written) {
        EXPECT_FALSE(std::filesystem::exists(file)) << c.what;
        return;
    }
    EXPECT_EQ(Bytes(file), c.content) << c.what;
    if (c.mode != std::filesystem::perms::unknown) {
        EXPECT_EQ(std::filesystem::status(file).permissions(), c.mode) << c.what;
    }
    if (named.filename() == "link.txt") {
        EXPECT_TRUE(std::filesystem::is_symlink(named)) << c.what << ": the link stays a link";
    }
}

}  // namespace tessel::testing
