/*
 * Tests StageResultsFile: how RecordLine lays out six signed values, how Create writes the header
 * over any old content, how WriteRecord appends lines until Close, how a failed Create leaves
 * nothing open, and how platform::CloseOpenFiles closes a file left open.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <sstream>

#include "Platform.h"
#include "StageResultsFile.h"
#include "TestServices.h"

namespace tessel {
namespace {

// Reads the file in binary so that the "\r\n" endings are compared byte for byte.
std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// Create writes this header, tab-separated captions ending in CRLF, as the first line of every new
// file.
const char* kHeader = "CDC-Val\tAmb-Val\tMax-Avg Max-Thrsh Min-Avg Min-Thrsh\r\n";

TEST(StageResultsFileTest, RecordLineSeparatesTheSignedValuesByTabAndBlank) {
    // Each value gets a leading blank and each separator is a tab, so the second, third, fifth and
    // sixth fields show two blanks after the tab and the fourth only one.
    EXPECT_EQ(StageResultsFile::RecordLine({31000, 30000, 30500, 30600, 29500, 29400}),
              " 31000\t  30000\t  30500\t 30600\t  29500\t  29400\r\n");
    EXPECT_EQ(StageResultsFile::RecordLine({0, 0, 0, 0, 0, 65535}),
              " 0\t  0\t  0\t 0\t  0\t  65535\r\n");
}

TEST(StageResultsFileTest, ANewFileHoldsTheHeaderThenItsLinesAndEmptiesAnOldOne) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("results.txt").toStdString();
    // Content left from before, so the test can see Create empty the file instead of appending to
    // it.
    std::ofstream(path) << "old content that must go\n";

    StageResultsFile file;
    ASSERT_TRUE(file.Create(path));
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(Contents(path), kHeader);
    EXPECT_TRUE(file.WriteRecord({1, 2, 3, 4, 5, 6}));
    file.Close();
    file.Close();  // nothing more
    EXPECT_FALSE(file.IsOpen());
    // Once closed, a record is refused and the file keeps only the one line written before.
    EXPECT_FALSE(file.WriteRecord({1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(Contents(path), std::string(kHeader) + " 1\t  2\t  3\t 4\t  5\t  6\r\n");
}

TEST(StageResultsFileTest, AFileThatCannotBeMadeOrWrittenLeavesNothingOpen) {
    StageResultsFile file;
    EXPECT_FALSE(file.Create("/nonexistent-folder/results.txt"));
    EXPECT_FALSE(file.IsOpen());
    // /dev/full takes the open but refuses every byte.
    EXPECT_FALSE(file.Create("/dev/full"));
    EXPECT_FALSE(file.IsOpen());
}

TEST(StageResultsFileTest, TheProgramsEndClosesAnOpenFile) {
    // Installs the test seams, so CloseOpenFiles below runs without the production services.
    testing::TestServices seams;
    QTemporaryDir dir;
    StageResultsFile file;
    ASSERT_TRUE(file.Create(dir.filePath("r.txt").toStdString()));
    platform::CloseOpenFiles();
    EXPECT_FALSE(file.IsOpen());
}

}  // namespace
}  // namespace tessel
