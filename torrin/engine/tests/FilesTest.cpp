/*
 * Tests the checking and parsing of hex and data text files, the code image built from hex
 * records, and the reading of text files. Parameterized tables pair each input with whether it is
 * accepted and which warning dialogs are shown, in their order. HexLine builds data records with
 * correct checksums, so boundary cases can vary the address alone. The last test uses FailingReads
 * and special files to show when a text file counts as read.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <tuple>

#include "CodeImage.h"
#include "DataFile.h"
#include "FailingReads.h"
#include "HexFile.h"
#include "TestSupport.h"
#include "TextLines.h"

namespace torrin {
namespace {

using test::RecordingMessages;
using test::ShownMessage;
using test::TempFolder;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A data record with a correct checksum.
std::string HexLine(unsigned address, const std::vector<unsigned>& bytes) {
    // The checksum byte makes count, address bytes, type (zero here) and data sum to 0 modulo 256.
    // For example, address 0 with 02 00 30 sums to 3 + 0x32 = 53, giving 256 - 53 = 203, or CB, as
    // in kGood.
    unsigned sum = static_cast<unsigned>(bytes.size()) + (address >> 8) + (address & 0xFF);
    std::string line(16, '\0');
    // The header is nine characters (colon, count, address, type). The string is cut to the length
    // snprintf reports.
    line.resize(
        std::snprintf(line.data(), line.size(), ":%02X%04X00", unsigned(bytes.size()), address));
    for (auto b : bytes) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", b);
        line += digits;
        sum += b;
    }
    char check[3];
    // The outer % 256 turns a sum that is already a multiple of 256 into 00 rather than 100.
    std::snprintf(check, sizeof check, "%02X", (256 - sum % 256) % 256);
    return line + check;
}

// Sixteen bytes from 0xF7F0 end exactly at 0xF800, or 63488. From 0xF3F8 they run past 62464. From
// 0xF7F8 they end at 0xF808.
std::string SixteenBytesAt(unsigned address) {
    return HexLine(address, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
}

CodeImage ImageOf(const std::string& path) {
    return BuildCodeImage(ReadHexFile(path, kCodeBytes));
}

const ShownMessage kInvalid{"Invalid Hex File", "Warning"};
const ShownMessage kTooBig{"Hex File too big", "Warning Hex File"};

struct HexCase {
    const char* name;
    std::string text;
    std::int32_t codeSize;
    bool accepted;
    std::vector<ShownMessage> messages;
};

class CheckHexFileTest : public ::testing::TestWithParam<HexCase> {};

TEST_P(CheckHexFileTest, AcceptsOrRefusesWithItsMessages) {
    TempFolder folder;
    RecordingMessages messages;
    const auto& c = GetParam();
    const auto file = ReadHexFile(folder.Write("code.hex", c.text), c.codeSize);
    EXPECT_EQ(CheckHexFile(file, messages), c.accepted);
    EXPECT_EQ(messages.shown, c.messages);
}

const std::string kEnd = ":00000001FF\r\n";
const std::string kGood = ":03000000020030CB\r\n";

// When one line has several problems, they are shown in this order: the missing colon, then the
// address range, then the record type or checksum. A code size of 0 refuses even a good file as
// too big.
INSTANTIATE_TEST_SUITE_P(
    Files, CheckHexFileTest,
    ::testing::Values(
        HexCase{"Good", kGood + kEnd, 63488, true, {}},
        HexCase{"LowerCaseDigits", ":03000000020030cb\r\n" + kEnd, 63488, true, {}},
        HexCase{"NoColon", "03000000020030CB\r\n" + kEnd, 63488, false, {kInvalid}},
        HexCase{"BadChecksum", ":03000000020030CC\r\n" + kEnd, 63488, false, {kInvalid}},
        HexCase{"EndsAtCodeSize", SixteenBytesAt(0xF7F0) + "\r\n" + kEnd, 63488, true, {}},
        HexCase{
            "EndsBeyondCodeSize", SixteenBytesAt(0xF3F8) + "\r\n" + kEnd, 62464, false, {kTooBig}},
        HexCase{"EndsBeyondImage", SixteenBytesAt(0xF7F8) + "\r\n" + kEnd, 65536, false, {kTooBig}},
        HexCase{
            "TooBigAndBadChecksum", ":01FFFF0000FF\r\n" + kEnd, 63488, false, {kTooBig, kInvalid}},
        HexCase{"NoColonTooBigAndBadChecksum",
                "X01FFFF0000FF\r\n" + kEnd,
                63488,
                false,
                {kInvalid, kTooBig, kInvalid}},
        HexCase{"TooShort", ":0300\r\n" + kEnd, 63488, false, {kInvalid}},
        HexCase{"OddDataDigits", ":03000000020030CB0\r\n" + kEnd, 63488, false, {kInvalid}},
        HexCase{
            "CountDisagreesWithLength", ":0200000002003030CB\r\n" + kEnd, 63488, false, {kInvalid}},
        HexCase{"NonHexDigit", ":030000000200G0CB\r\n" + kEnd, 63488, false, {kInvalid}},
        HexCase{"MoreThanOneFrameCarries",
                ":FC000000" + std::string(504, '0') + "04\r\n" + kEnd,
                63488,
                false,
                {kInvalid}},
        HexCase{"LastLineIsChecked", kGood + ":03000000020030CC", 63488, false, {kInvalid}},
        HexCase{"LinesAfterTheEndRecordAreChecked",
                kGood + kEnd + "junk\r\n",
                63488,
                false,
                {kInvalid}},
        HexCase{"EmptyLastLineAllowed", kGood + kEnd + "\r\n", 63488, true, {}},
        HexCase{"EmptyLineInTheMiddle", kGood + "\r\n" + kEnd, 63488, false, {kInvalid}},
        HexCase{"FirstBadLineStopsTheCheck", "x\r\ny\r\n" + kEnd, 63488, false, {kInvalid}},
        HexCase{"ZeroExtendedAddressesPass",
                ":020000040000FA\r\n:020000020000FC\r\n" + kGood + kEnd,
                63488,
                true,
                {}},
        HexCase{
            "ExtendedLinearAddressIsTooBig", ":020000040001F9\r\n" + kEnd, 63488, false, {kTooBig}},
        HexCase{"ExtendedSegmentAddressIsTooBig",
                ":020000021000EC\r\n" + kEnd,
                63488,
                false,
                {kTooBig}},
        HexCase{"StartAddressesPass",
                kGood + ":0400000300000000F9\r\n:04000005000000CD2A\r\n" + kEnd,
                63488,
                true,
                {}},
        HexCase{"StartAddressIsSummed", ":04000005000000CD2B\r\n" + kEnd, 63488, false, {kInvalid}},
        HexCase{"UnknownType", ":0100000600F9\r\n" + kEnd, 63488, false, {kInvalid}},
        HexCase{"UnknownTypeWithBadChecksum",
                ":0100000600FA\r\n" + kEnd,
                63488,
                false,
                {kInvalid, kInvalid}},
        HexCase{"LowerCaseEndRecord", kGood + ":00000001ff\r\n", 63488, true, {}},
        HexCase{"NoPartIdentifiedYet", kGood + kEnd, 0, false, {kTooBig}}),
    [](const auto& info) { return std::string(info.param.name); });

// A file that cannot be opened gives exactly one Invalid message.
TEST(CheckHexFile, UnreadableFileIsInvalid) {
    RecordingMessages messages;
    EXPECT_FALSE(CheckHexFile(ReadHexFile("/nonexistent/code.hex", 63488), messages));
    EXPECT_THAT(messages.shown, ElementsAre(kInvalid));
}

TEST(CodeImage, RecordAcrossAPageBoundaryContinuesOnTheNextPage) {
    TempFolder folder;
    // The record starts at 0xF8 with 16 bytes. Bytes 1 to 8 fill page 0 up to 0xFF, and 9 to 16
    // start page 1, so two pages become non-blank.
    const auto image = ImageOf(folder.Write("code.hex", SixteenBytesAt(0x00F8) + "\n"));
    EXPECT_EQ(image.PageAt(0)[0xF7], 0xFF);
    EXPECT_EQ(image.PageAt(0)[0xF8], 1);
    EXPECT_EQ(image.PageAt(0)[0xFF], 8);
    EXPECT_EQ(image.PageAt(1)[0x00], 9);
    EXPECT_EQ(image.PageAt(1)[0x07], 16);
    EXPECT_EQ(image.PageAt(1)[0x08], 0xFF);
    EXPECT_EQ(image.NonBlankPages(), 2);
}

TEST(CodeImage, LaterRecordOverwritesAndLinesAfterTheEndRecordCount) {
    TempFolder folder;
    // Records after the end record are applied. The byte at 0x1001 overwrites 0x22 with 0x99, and
    // 0xF7FF is the last byte of page 247.
    const auto text = HexLine(0x1000, {0x11, 0x22, 0x33}) + "\r\n" + kEnd +
                      HexLine(0x1001, {0x99}) + "\r\n" + HexLine(0xF7FF, {0x5A}) + "\r\n";
    const auto image = ImageOf(folder.Write("code.hex", text));
    EXPECT_EQ(image.PageAt(0x10)[0], 0x11);
    EXPECT_EQ(image.PageAt(0x10)[1], 0x99);
    EXPECT_EQ(image.PageAt(0x10)[2], 0x33);
    EXPECT_EQ(image.PageAt(247)[255], 0x5A);
    EXPECT_TRUE(image.IsBlank(0));
    EXPECT_EQ(image.NonBlankPages(), 2);
}

TEST(CodeImage, HoldsOnlyTheDataRecords) {
    TempFolder folder;
    // The final line is an end record carrying one data byte, and that byte does not reach the
    // image.
    const auto text = ":020000040000FA\r\n:020000020000FC\r\n" + kGood +
                      ":0400000300000000F9\r\n:04000005000000CD2A\r\n:01000001AA54\r\n";
    const auto image = ImageOf(folder.Write("code.hex", text));
    EXPECT_THAT(std::vector(image.PageAt(0).begin(), image.PageAt(0).begin() + 4),
                ElementsAre(0x02, 0x00, 0x30, 0xFF));
    EXPECT_EQ(image.NonBlankPages(), 1);
}

TEST(HexFile, KeepsEachRecordWithItsLineAndKind) {
    TempFolder folder;
    const auto file = ReadHexFile(
        folder.Write("code.hex", ":020000040000FA\r\n" + kGood + ":04000005000000CD2A\r\n" + kEnd),
        63488);
    EXPECT_TRUE(file.problems.empty());
    std::vector<std::tuple<int, RecordKind, unsigned>> seen;
    for (const auto& entry : file.records) {
        seen.emplace_back(entry.line, entry.kind, entry.record.type);
    }
    // Line numbers start at 1, and each record keeps its line number and its raw type byte next to
    // the kind it was given.
    EXPECT_THAT(seen, ElementsAre(std::tuple(1, RecordKind::NoEffect, 0x04u),
                                  std::tuple(2, RecordKind::Data, 0x00u),
                                  std::tuple(3, RecordKind::NoEffect, 0x05u),
                                  std::tuple(4, RecordKind::End, 0x01u)));
    EXPECT_THAT(file.records[1].record.data, ElementsAre(0x02, 0x00, 0x30));
}

// Reading stops at the first refused line: its problems are kept with its number, and only the
// lines before it are records.
TEST(HexFile, KeepsTheProblemsOfTheFirstRefusedLine) {
    struct Case {
        std::string bad;
        std::vector<HexProblem> problems;
    };
    using enum HexProblem;
    const std::vector<Case> cases = {
        {":03000000", {Invalid}},
        {":020000040001F9", {TooBig}},
        {":0100000600FA", {Invalid, Invalid}},
        {"X01FFFF0000FF", {Invalid, TooBig, Invalid}},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bad);
        const auto file = ReadHexFile(
            folder.Write("code.hex", kGood + kGood + c.bad + "\r\n" + kGood + kEnd), 63488);
        EXPECT_FALSE(file.Accepted());
        ASSERT_EQ(file.problems.size(), c.problems.size());
        for (std::size_t k = 0; k < c.problems.size(); ++k) {
            EXPECT_EQ(file.problems[k].line, 3);
            EXPECT_EQ(file.problems[k].problem, c.problems[k]);
        }
        EXPECT_EQ(file.records.size(), 2u);
    }
    // A file that cannot be read gives no records and a single problem.
    const auto missing = ReadHexFile("/nonexistent/code.hex", 63488);
    EXPECT_TRUE(missing.records.empty());
    EXPECT_EQ(missing.problems.size(), 1u);
}

const ShownMessage kPageTooLarge{
    "A data flash memory address specified in the text file is larger than that allowed for "
    "this Vantor",
    "Torrin"};

struct DataCase {
    const char* name;
    std::string text;
    bool accepted;
    std::vector<ShownMessage> messages;
};

class CheckDataFileTest : public ::testing::TestWithParam<DataCase> {};

TEST_P(CheckDataFileTest, AcceptsOrRefusesWithItsMessages) {
    TempFolder folder;
    RecordingMessages messages;
    const auto& c = GetParam();
    EXPECT_EQ(CheckDataFile(ReadDataFile(folder.Write("data.txt", c.text), 255), messages),
              c.accepted);
    EXPECT_EQ(messages.shown, c.messages);
}

// Only a page above the limit (255 here) shows a message. Every other refused line fails silently.
// A page check is reported even when the data on that line is also bad.
INSTANTIATE_TEST_SUITE_P(
    Files, CheckDataFileTest,
    ::testing::Values(
        DataCase{"Good", "0,12-34-56-78\r\n255,aa bb cc dd\r\n", true, {}},
        DataCase{"EmptyLastLineAllowed", "0,12-34-56-78\r\n\r\n", true, {}},
        DataCase{"PageAboveDataSize", "300,12-34-56-78\r\n", false, {kPageTooLarge}},
        DataCase{"PageAboveDataSizeWithBadData", "300,12-34\r\n", false, {kPageTooLarge}},
        DataCase{"PageBeyondSixteenBits", "70000,12-34-56-78\r\n", false, {kPageTooLarge}},
        DataCase{"NoComma", "0 12-34-56-78\r\n", false, {}},
        DataCase{"EmptyLineInTheMiddle", "0,12-34-56-78\r\n\r\n1,00-00-00-00\r\n", false, {}},
        DataCase{"PageNotANumber", "1x,12-34-56-78\r\n", false, {}},
        DataCase{"NegativePage", "-1,12-34-56-78\r\n", false, {}},
        DataCase{"DataNotHex", "0,12-34-5G-78\r\n", false, {}},
        DataCase{"DataTooShort", "0,12-34-56\r\n", false, {}},
        DataCase{"LastLineIsChecked", "0,12-34-56-78\r\n1,zz", false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DataFile, LineGivesPageAndBytes) {
    // Spaces around the page number are accepted.
    const auto line = ParseDataLine(" 300 ,12-34-56-78");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->page, 300);
    EXPECT_THAT(line->bytes, ElementsAre(0x12, 0x34, 0x56, 0x78));
}

// Reading stops at the first refused line, with why it was refused; the lines before it are
// kept, and only empty lines at the end are left out.
TEST(DataFile, KeepsItsLinesUpToTheFirstRefusedOne) {
    struct Case {
        const char* text;
        std::vector<std::int32_t> pages;
        std::optional<DataProblem> problem;
    };
    using enum DataProblem;
    TempFolder folder;
    // Empty lines at the end are dropped. An empty line before other lines, even the first line,
    // refuses the file at that point.
    for (const auto& c : {Case{"7,01-02-03-04\r\n8,01-02-03-04\r\n\r\n", {7, 8}, {}},
                          Case{"7,01-02-03-04\r\n\r\n8,01-02-03-04\r\n", {7}, Invalid},
                          Case{"\r\n7,01-02-03-04\r\n", {}, Invalid},
                          Case{"7,01-02-03-04\r\n256,01-02-03-04\r\n", {7}, PageTooLarge},
                          Case{"7,01-02-03-0x\r\n", {}, Invalid}}) {
        SCOPED_TRACE(c.text);
        const auto file = ReadDataFile(folder.Write("data.txt", c.text), 255);
        std::vector<std::int32_t> pages;
        for (const auto& line : file.lines) pages.push_back(line.page);
        EXPECT_EQ(pages, c.pages);
        EXPECT_EQ(file.problem, c.problem);
    }
    // A file that cannot be read counts as Invalid.
    EXPECT_EQ(ReadDataFile("/nonexistent/data.txt", 255).problem, Invalid);
}

// A file counts as read only at a clean end. What could make the open wait or never end is
// refused before it is opened, a file far larger than any image at once, and a read that fails
// part way is no end of the file.
TEST(TextFiles, OnlyARegularFileReadToItsEndIsRead) {
    TempFolder folder;
    const auto hex = folder.Write("code.hex", test::FullImageHex());
    ASSERT_GT(std::filesystem::file_size(hex), 150'000u);
    const auto whole = ReadTextLines(hex);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->size(), 3873u);
    {
        // The read that reaches 20 KiB fails once. ReadTextLines gives up on that first failure
        // rather than returning the lines before it.
        const test::FailingReads failing(hex, 20 * 1024);
        EXPECT_EQ(ReadTextLines(hex), std::nullopt);
        EXPECT_EQ(failing.Failures(), 1);
    }

    const auto pipe = (folder.Path() / "pipe.hex").string();
    // A FIFO with no writer would block the open, so it must be refused before opening. /dev/zero
    // never ends, and a directory is not a regular file.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(ReadTextLines(pipe), std::nullopt);
    EXPECT_EQ(ReadTextLines("/dev/zero"), std::nullopt);
    EXPECT_EQ(ReadTextLines(folder.Path().string()), std::nullopt);

    const auto large = folder.Write("large.hex", "");
    // The limit is inclusive. A file of exactly kLargestTextFile bytes, all zero, is read; one
    // byte more is refused.
    std::filesystem::resize_file(large, kLargestTextFile + 1);
    EXPECT_EQ(ReadTextLines(large), std::nullopt);
    std::filesystem::resize_file(large, kLargestTextFile);
    EXPECT_NE(ReadTextLines(large), std::nullopt);
}

}  // namespace
}  // namespace torrin
