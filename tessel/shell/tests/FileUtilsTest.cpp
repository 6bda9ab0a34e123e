/*
 * Tests the tree search and the NUL cutting of the shell's file helpers on real folders made under
 * a temporary root. Each FileUtilsTree test builds files and folders through File and Folder, runs
 * FindFiles, and checks the file count, the folder count and the first file name it fills in. The
 * unreadable-folder case runs the search in a forked child without root's rights, and the two
 * counts come back through a pipe. TearDown reopens every folder a test locked, so that the whole
 * root can be removed.
 */
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "FileUtils.h"
#include "TmpFolder.h"

namespace tessel {
namespace {

namespace fs = std::filesystem;

struct SearchResult {
    int fileCount = 0;
    int folderCount = 0;
    std::string firstFile;
};

// FindFiles takes the path by non-const reference and appends a slash to it, so the search runs on
// a copy and the caller's string stays as it was.
SearchResult Search(const std::string& start) {
    SearchResult result;
    std::string path = start;
    FindFiles(path, "*.hex", result.fileCount, result.folderCount, result.firstFile);
    return result;
}

class FileUtilsTree : public ::testing::Test {
protected:
    // The tree is made with the common umask, whatever the tester's, so that the folders it
    // leaves open are open to the other user that searches them.
    void SetUp() override {
        // umask changes the mask for the whole process, so the old one is kept and put back in
        // TearDown.
        umask_ = umask(022);
        root_ = testing::MakeTmpFolder("fileutils-");
        ASSERT_FALSE(root_.empty());
        // The root is opened for others whatever mode it was made with, so the unprivileged child
        // can enter it.
        fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
    }
    void TearDown() override {
        // A folder with no rights, or with read but no search right, would stop remove_all, so
        // each real folder gets the owner's rights back first. The iterator enters a folder only
        // after visiting its entry, so the rights are back before it is listed. Links are skipped:
        // setting permissions through one would change its target.
        for (const auto& entry : fs::recursive_directory_iterator(root_)) {
            if (entry.is_directory() && !entry.is_symlink()) {
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
            }
        }
        fs::remove_all(root_);
        umask(umask_);
    }
    void File(const std::string& relative) {
        fs::create_directories((root_ / relative).parent_path());
        std::ofstream(root_ / relative) << ":00000001FF\n";
    }
    void Folder(const std::string& relative) { fs::create_directories(root_ / relative); }

    fs::path root_;
    mode_t umask_ = 0;
};

TEST(StripNulls, CutsAtTheFirstNulInTheCallersVariableToo) {
    std::string text("abc\0def\0", 8);
    EXPECT_EQ(StripNulls(text), "abc");
    EXPECT_EQ(text, "abc");

    std::string leading("\0abc", 4);
    EXPECT_EQ(StripNulls(leading), "");

    std::string plain = "image.hex";
    EXPECT_EQ(StripNulls(plain), "image.hex");
}

TEST_F(FileUtilsTree, CountsTheWholeTreeAndTakesFirstFileFromTheStartFolderOnly) {
    File("a.hex");
    File("notes.txt");
    File("sub1/b.HEX");
    File("sub1/c.hex");
    File("sub1/deeper/d.Hex");
    Folder("sub2");
    Folder("folder.hex");

    // The root goes in without a trailing slash and comes back with one.
    std::string path = root_.string();
    SearchResult result;
    FindFiles(path, "*.hex", result.fileCount, result.folderCount, result.firstFile);

    EXPECT_EQ(path, root_.string() + "/");
    // Matching ignores case, so b.HEX and d.Hex count. folder.hex is counted as a folder, not as a
    // file.
    EXPECT_EQ(result.fileCount, 4);
    EXPECT_EQ(result.folderCount, 4);  // sub1, sub2, folder.hex, deeper
    // Of the four matches only a.hex lies in the start folder, so only it can become firstFile.
    EXPECT_EQ(result.firstFile, "a.hex");
}

TEST_F(FileUtilsTree, FirstFileStaysEmptyWhenOnlySubFoldersHoldMatches) {
    File("notes.txt");
    File("sub/image.hex");
    File("sub/other.hex");

    const SearchResult result = Search(root_.string() + "/");
    EXPECT_EQ(result.fileCount, 2);
    EXPECT_EQ(result.folderCount, 1);
    EXPECT_EQ(result.firstFile, "");
}

TEST_F(FileUtilsTree, ANameMatchesOnlyTheWholePattern) {
    File("image.hex.bak");
    File("imagehex");
    File(".hex");
    File("x.hex");

    // Only a name whose whole length fits *.hex matches: a trailing .bak or a missing dot fails.
    // ".hex" matches because the star may stand for nothing.
    const SearchResult result = Search(root_.string());
    EXPECT_EQ(result.fileCount, 2);  // ".hex" and "x.hex"
}

TEST_F(FileUtilsTree, FollowsNoFolderLinkSoALoopEnds) {
    File("a.hex");
    File("sub/b.hex");
    fs::create_directory_symlink(root_, root_ / "sub" / "loop");
    fs::create_directory_symlink(root_ / "sub", root_ / "sub.hex");
    fs::create_symlink(root_ / "a.hex", root_ / "sub" / "alias.hex");

    // sub/loop points back at the root and sub.hex at sub. Following either would count sub again
    // or never end. Neither link counts as a folder, and sub.hex does not count as a file, while
    // alias.hex, a link to a file, does.
    const SearchResult result = Search(root_.string());
    EXPECT_EQ(result.folderCount, 1);
    EXPECT_EQ(result.fileCount, 3);  // a.hex, b.hex and the link to a file
}

// The child reports that it could not enter the start folder with this status. It is kept apart
// from 2 (rights not dropped) and 3 (counts not fully written).
constexpr int kStartCannotBeReached = 4;

// Runs the search in a child process without root's right to read any folder, so that a
// folder without read permission cannot be listed. Nothing when that user cannot reach the start
// folder: the folders above it may be closed to others.
std::optional<SearchResult> SearchUnprivileged(const std::string& start) {
    int pipeEnds[2];
    // Counts of -1 match no expectation, so a failed pipe fails the test rather than skipping it.
    if (pipe(pipeEnds) != 0) return SearchResult{-1, -1, ""};
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        // Only a root process drops its rights. setgroups and setgid must come before setuid,
        // because a process that has given up root can no longer change its groups.
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
            // The forked child uses _exit so that it runs no exit handlers of the test framework
            // and flushes no buffers copied from the parent.
            _exit(2);
        }
        // The child checks as the new user before searching, so a start it cannot reach is told
        // apart from a search that finds nothing.
        if (access(start.c_str(), R_OK | X_OK) != 0) _exit(kStartCannotBeReached);
        const SearchResult result = Search(start);
        // firstFile is not sent, so the parent's result always has it empty.
        const int counts[2] = {result.fileCount, result.folderCount};
        const bool written = write(pipeEnds[1], counts, sizeof counts) == sizeof counts;
        _exit(written ? 0 : 3);
    }
    // The parent closes its copy of the write end, so a child that dies without writing gives a
    // short read instead of a blocked one.
    close(pipeEnds[1]);
    int counts[2] = {-1, -1};
    const bool read = ::read(pipeEnds[0], counts, sizeof counts) == sizeof counts;
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // This is checked before the read result: a child that cannot reach the start writes nothing,
    // and the test must be skipped, not failed.
    if (WIFEXITED(status) && WEXITSTATUS(status) == kStartCannotBeReached) return std::nullopt;
    if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return SearchResult{-1, -1, ""};
    return SearchResult{counts[0], counts[1], ""};
}

TEST_F(FileUtilsTree, SkipsAFolderThatCannotBeRead) {
    File("a.hex");
    File("locked/hidden.hex");
    File("open/b.hex");
    File("listOnly/unseen.hex");
    Folder("listOnly/inner");
    // With no rights at all, locked cannot be listed and hidden.hex is never seen, yet locked
    // itself is still counted as a folder.
    fs::permissions(root_ / "locked", fs::perms::none);
    // Names can be listed here, but nothing about the entries can be learnt.
    fs::permissions(root_ / "listOnly", fs::perms::owner_read | fs::perms::others_read);

    const std::optional<SearchResult> result = SearchUnprivileged(root_.string());
    if (!result) GTEST_SKIP() << "skipped: user 65534 cannot reach " << root_;
    // Only a.hex and open/b.hex count. Neither unseen.hex nor inner is counted, although
    // listOnly's names can be listed.
    EXPECT_EQ(result->fileCount, 2);
    EXPECT_EQ(result->folderCount, 3);
}

}  // namespace
}  // namespace tessel
