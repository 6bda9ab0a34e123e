/*
 * Tests the register-file text format. Each of the 104 register values is written as a line whose
 * text must match a golden fixture byte for byte, in address order: stage setup registers 0x080 to
 * 0x0DF, then control registers 0x000 to 0x007. The tests read values back from the first
 * characters of each line, check how lines end and load files from disk within a size bound. Tests
 * that touch the file system use RegisterFileFolderTest, which gives each test a private temporary
 * folder.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "RegisterFile.h"

namespace tessel {
namespace {

namespace fs = std::filesystem;

using RegisterValues = std::array<std::uint16_t, kRegisterFileLineCount>;

// The values the golden file was written from, in file order.
RegisterValues GoldenValues() {
    RegisterValues values{};
    for (int line = 0; line < kRegisterFileLineCount; ++line) {
        values[line] = static_cast<std::uint16_t>((line * 631 + line * line * 97) % 65536);
    }
    // These three overrides match the single-line cases tested below: 0x080 = FFFF, 0x083 = 2626
    // and the first control register 0x000 = 0.
    values[0] = 0xFFFF;
    values[3] = 0x2626;
    values[96] = 0;
    return values;
}

std::string FileBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// A folder of its own for each test, so that tests may run in parallel.
class RegisterFileFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process ID and test name keep folders apart across parallel processes as well as
        // tests.
        folder_ = fs::path(::testing::TempDir()) /
                  ("regfile-" + std::to_string(::getpid()) + "-" + info->name());
        // Clears whatever an earlier interrupted run left at the same path before the folder is
        // made afresh.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            names.push_back(entry.path().filename().string());
        }
        // Sorted so that comparisons do not depend on the order in which the directory is
        // iterated.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder_;
};

TEST(RegisterFileTest, TextMatchesTheGoldenFileByteForByte) {
    const std::string golden = FileBytes(fs::path(REGISTER_FILE_FIXTURES) / "golden-registers.txt");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(RegisterFileText(GoldenValues()), golden);
}

TEST(RegisterFileTest, LinesCarryTheValueInDecimalAndTheCommentInHex) {
    // The value comes first in decimal, then the register's comment with the value in hex; the
    // spelling of the address varies by register, as "0x(80)" against "(0x00)".
    EXPECT_EQ(RegisterFileLine(0x080, 0xFFFF), " 65535  - Connection Mem 0 0x(80) = FFFF");
    EXPECT_EQ(RegisterFileLine(0x083, 0x2626), " 9766  - Sens Control   0x(83)  = 2626");
    EXPECT_EQ(RegisterFileLine(0x000, 0), " 0  - Power Control (0x00) = 0");
    EXPECT_EQ(RegisterFileLine(0x0DF, 1), " 1  - Neg Maxim  Val 0x(DF)  = 1");
    EXPECT_EQ(RegisterFileLine(0x007, 0x1000), " 4096  - Interrupt Enable 2 (0x07) = 1000");
}

TEST(RegisterFileTest, LinesHoldStageRegistersFirstThenControlRegisters) {
    EXPECT_EQ(RegisterFileAddress(0), 0x080);
    EXPECT_EQ(RegisterFileAddress(95), 0x0DF);
    EXPECT_EQ(RegisterFileAddress(96), 0x000);
    EXPECT_EQ(RegisterFileAddress(103), 0x007);
}

TEST(RegisterFileTest, ValuesReadBackFromTheTextAreTheValuesWritten) {
    RegisterValues values = GoldenValues();
    values[10] = 65535;
    values[11] = 0;
    std::istringstream text(RegisterFileText(values));
    const std::vector<std::int32_t> read = RegisterFileValues(text);
    ASSERT_EQ(read.size(), kRegisterFileLineCount);
    for (int line = 0; line < kRegisterFileLineCount; ++line) {
        EXPECT_EQ(read[line], values[line]) << "line " << line + 1;
    }
}

std::vector<std::int32_t> ValuesOf(const std::string& text) {
    std::istringstream in(text);
    return RegisterFileValues(in);
}

TEST(RegisterFileTest, ShortAndLongFiles) {
    std::string text;
    // 110 lines are given, but only the first 104 are read, so the last value is 104.
    for (int line = 1; line <= 110; ++line) text += " " + std::to_string(line) + "  - x\r\n";
    const std::vector<std::int32_t> all = ValuesOf(text);
    ASSERT_EQ(all.size(), kRegisterFileLineCount);
    EXPECT_EQ(all.back(), 104);

    std::string shortText;
    // A file with fewer than 104 lines yields just as many values, with no padding.
    for (int line = 1; line <= 100; ++line) shortText += std::to_string(line) + "\r\n";
    const std::vector<std::int32_t> first100 = ValuesOf(shortText);
    ASSERT_EQ(first100.size(), 100u);
    EXPECT_EQ(first100.back(), 100);

    EXPECT_TRUE(ValuesOf("").empty());
}

TEST(RegisterFileTest, HandEditedLinesAreReadFromTheirFirstSevenCharacters) {
    EXPECT_EQ(RegisterLineValue("1234"), 1234);
    EXPECT_EQ(RegisterLineValue("junk 12 - Power Control"), 0);
    EXPECT_EQ(RegisterLineValue(""), 0);
    // Only the first seven characters " 123456" are read, giving 123456.
    EXPECT_EQ(RegisterLineValue(" 123456789"), 123456);
    // Spaces inside the first seven characters "  12  3" are skipped, giving 123.
    EXPECT_EQ(RegisterLineValue("  12  345"), 123);
    EXPECT_EQ(RegisterLineValue("-1"), -1);
    // Halves round to the even neighbour: 12.5 gives 12 and 13.5 gives 14.
    EXPECT_EQ(RegisterLineValue(" 12.5 "), 12);
    EXPECT_EQ(RegisterLineValue(" 13.5 "), 14);
    EXPECT_EQ(RegisterLineValue("-999999"), -999999);
    EXPECT_EQ(RegisterLineValue("9999999"), 9999999);
}

// A line is read as a decimal number and nothing else: no exponent, no "&H".
TEST(RegisterFileTest, ExponentsAndHexPrefixesAreNotPartOfTheNumber) {
    // Reading stops at the "e", so " 1e10" is 1, and "&H" is not a number, giving 0.
    EXPECT_EQ(RegisterLineValue(" 1e10"), 1);
    EXPECT_EQ(RegisterLineValue("25e-1"), 25);
    EXPECT_EQ(RegisterLineValue("&HFFFF"), 0);
    EXPECT_EQ(RegisterLineValue("&O17"), 0);
    EXPECT_EQ(ValuesOf("1\r\n2\r\n 1e10\r\n9e99 \r\n"), (std::vector<std::int32_t>{1, 2, 1, 9}));
}

std::vector<std::string> LineStarts(const std::string& text, std::size_t count = 10,
                                    std::size_t width = 7) {
    std::istringstream in(text);
    return ReadLineStarts(in, count, width);
}

TEST(RegisterFileTest, LinesEndAtCrLfLfOrCr) {
    using Lines = std::vector<std::string>;
    EXPECT_EQ(LineStarts("a\r\nb\nc\rd"), (Lines{"a", "b", "c", "d"}));
    EXPECT_EQ(LineStarts("a\r\n"), (Lines{"a"}));
    EXPECT_EQ(LineStarts("a\r\n\r\nb"), (Lines{"a", "", "b"}));
    // The LF ends "a" and the CR alone then ends an empty line.
    EXPECT_EQ(LineStarts("a\n\rb"), (Lines{"a", "", "b"}));
    // A width of 4 keeps "1234" and skips the rest of that line.
    EXPECT_EQ(LineStarts("123456789\r\nxy", 10, 4), (Lines{"1234", "xy"}));
    EXPECT_EQ(LineStarts("1\r\n2\r\n3\r\n4", 2), (Lines{"1", "2"}));
    EXPECT_TRUE(LineStarts("").empty());
}

TEST_F(RegisterFileFolderTest, LoadRegisterFileReadsASavedFileAndRefusesAMissingOne) {
    const fs::path target = folder_ / "setup.txt";
    std::ofstream(target, std::ios::binary) << RegisterFileText(GoldenValues());
    const auto values = LoadRegisterFile(target.string());
    ASSERT_TRUE(values);
    EXPECT_EQ(values->size(), kRegisterFileLineCount);
    EXPECT_EQ(values->front(), 0xFFFF);

    EXPECT_EQ(LoadRegisterFile((folder_ / "absent.txt").string()), std::nullopt);
    const auto ofFolder = LoadRegisterFile(folder_.string());
    // A folder path may either fail to load or load with no values; both are accepted.
    EXPECT_TRUE(!ofFolder || ofFolder->empty());
}

// The bound has a wide margin over every file the editor writes: a hand-edited file with long
// lines after the 104th loads up to the largest size, and a byte more is refused before it is
// read, though its 104 lines are there.
TEST_F(RegisterFileFolderTest, LoadRegisterFileRefusesAFileLargerThanAnyRegisterFile) {
    RegisterValues largest{};
    largest.fill(0xFFFF);
    const std::string written = RegisterFileText(largest);
    // The bound is more than 200 times the longest text the editor writes.
    EXPECT_LT(written.size() * 200, static_cast<std::size_t>(kLargestRegisterFile));

    const fs::path target = folder_ / "setup.txt";
    std::ofstream(target, std::ios::binary) << written;
    // resize_file pads the file with zero bytes after the 104 lines, which the loader never reads.
    fs::resize_file(target, static_cast<std::uintmax_t>(kLargestRegisterFile));
    const auto values = LoadRegisterFile(target.string());
    ASSERT_TRUE(values);
    EXPECT_EQ(*values, std::vector<std::int32_t>(kRegisterFileLineCount, 0xFFFF));

    // One byte over the bound is refused, though the same 104 lines are present.
    fs::resize_file(target, static_cast<std::uintmax_t>(kLargestRegisterFile) + 1);
    EXPECT_EQ(LoadRegisterFile(target.string()), std::nullopt);
}

}  // namespace
}  // namespace tessel
