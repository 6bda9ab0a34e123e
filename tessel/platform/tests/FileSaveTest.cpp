// The saves of the user's files, as an ordinary user meets them: files and folders the user may
// or may not write, links, modes and other names of one file.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "FileSave.h"
#include "OrdinaryUser.h"

namespace tessel::platform {
namespace {

namespace fs = std::filesystem;

constexpr fs::perms kReadOnly = fs::perms::owner_read | fs::perms::group_read;
// A mode no umask gives a new file, so that keeping it shows.
constexpr fs::perms kOddMode =
    fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read;
constexpr fs::perms kReadOnlyFolder = fs::perms::owner_read | fs::perms::owner_exec;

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
        std::FILE* file = OpenEmptied(named.string());
        EXPECT_EQ(file != nullptr, c.written) << c.what;
        if (file != nullptr) {
            std::fputs("new", file);
            std::fclose(file);
        }
        ExpectFile(c, folder, named);
    }
}

TEST_F(UserFilesTest, ASaveThatCannotWriteLeavesTheOldContent) {
    fs::create_directory(folder_ / "setup.txt");
    EXPECT_FALSE(SaveFile((folder_ / "setup.txt").string(), "new"));
    EXPECT_TRUE(fs::is_directory(folder_ / "setup.txt"));
    EXPECT_FALSE(SaveFile((folder_ / "missing" / "setup.txt").string(), "new"));
    EXPECT_EQ(Entries(folder_), std::vector<std::string>{"setup.txt"});
}

}  // namespace
}  // namespace tessel::platform
