// The growing files of the user's, as an ordinary user meets them: files and folders the user
// may or may not write, links, modes and other names of one file, a full disk (a file-size
// limit, and a small disk filled to its last block) and a file deleted while open.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "FileSizeLimit.h"
#include "FullDiskFixture.h"
#include "LineFile.h"
#include "UserFilesFixture.h"

namespace tessel::platform {
namespace {

namespace fs = std::filesystem;
using namespace testing;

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

// A line that does not fit a really full disk: the file ends with the last whole line.
enum FullDiskFailure : int {
    kLineClaimed = 1,
    kLineLeftCut = 2,
};

int FullDiskChecks(const fs::path& disk) {
    LineFile results;
    results.Open((disk / "results.txt").string());
    results.Append("header\r\n");
    if (!Fill(disk)) return kDiskNotFilled;

    int failures = 0;
    // The line's first part fits in the block the header began.
    if (results.Append(std::string(6000, 'x') + "\r\n")) failures |= kLineClaimed;
    if (Bytes(disk / "results.txt") != "header\r\n") failures |= kLineLeftCut;
    return failures;
}

TEST_F(FullDiskTest, ALineThatDoesNotFitLeavesTheFileAsItWas) {
    ASSERT_NO_FATAL_FAILURE(RunOnASmallDisk(FullDiskChecks));
    if (IsSkipped()) return;
    EXPECT_EQ(failures_ & kLineClaimed, 0) << "a line that did not fit was taken";
    EXPECT_EQ(failures_ & kLineLeftCut, 0) << "a line that did not fit left a cut line";
}

}  // namespace
}  // namespace tessel::platform
