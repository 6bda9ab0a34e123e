// The loads of the user's files: a plain file read to its end, a file larger than its reader
// reads refused before a byte of it is read, a read that fails or passes the largest size told
// apart from the file's end.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>

#include "FileLoad.h"
#include "UserFilesFixture.h"

namespace tessel::platform {
namespace {

namespace fs = std::filesystem;
using namespace testing;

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

// A plain file whose first read fails: the process's own memory at address 0.
TEST(FileLoadTest, AReadThatFailsIsNoEndOfTheFile) {
    FileLoad file("/proc/self/mem", kLargestLoad);
    if (!file.IsOpen()) GTEST_SKIP() << "the process's memory cannot be opened here";
    const std::string read{std::istreambuf_iterator<char>(file.Stream()), {}};
    EXPECT_TRUE(read.empty());
    EXPECT_TRUE(file.Failed());
}

}  // namespace
}  // namespace tessel::platform
