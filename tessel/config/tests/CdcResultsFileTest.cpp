/*
 * Checks the CDC results writer. The header is twelve stage names separated by tabs, and each
 * record line follows a fixed pattern of leading spaces per column. Open empties the file and
 * writes the header, and Write adds one CRLF-ended line only while the file is open.
 * platform::CloseOpenFiles closes a file still open when the program ends, and this holds again
 * for a file that was reopened after Close.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <iterator>
#include <sstream>

#include "CdcResultsFile.h"
#include "Platform.h"

namespace tessel {
namespace {

// Binary mode keeps the CRLF endings byte for byte.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

constexpr ConverterRecord kOneToTwelve{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

TEST(CdcResultsFileTest, HeaderNamesTheTwelveStagesBetweenTabs) {
    EXPECT_EQ(CdcHeaderLine(),
              "Stage 0\tStage 1\tStage 2\tStage 3\tStage 4\tStage 5\tStage 6\tStage 7\tStage "
              "8\tStage 9\tStage 10\tStage 11");
}

// Columns 0, 3 and 8 get one leading space and the rest get two, whatever the value's width, as
// the second case with 65535 and 32768 shows.
TEST(CdcResultsFileTest, RecordLineKeepsItsUnevenSpacing) {
    EXPECT_EQ(CdcRecordLine(kOneToTwelve),
              " 1\t  2\t  3\t 4\t  5\t  6\t  7\t  8\t 9\t  10\t  11\t  12");
    EXPECT_EQ(CdcRecordLine({0, 65535, 512, 32768, 0, 0, 0, 40000, 0, 0, 0, 7}),
              " 0\t  65535\t  512\t 32768\t  0\t  0\t  0\t  40000\t 0\t  0\t  0\t  7");
}

TEST(CdcResultsFileTest, FileIsTheHeaderThenOneLinePerRecordEndedByCrLf) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("results.txt").toStdString();
    {
        // Content left by an earlier run must be gone after Open.
        std::ofstream old(path);
        old << "an older file that is emptied\n";
    }
    CdcResultsFile file;
    ASSERT_TRUE(file.Open(path));
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(FileBytes(path), CdcHeaderLine() + "\r\n");
    EXPECT_TRUE(file.Write(kOneToTwelve));
    // A value-initialised record is written as twelve zeros with the same spacing.
    EXPECT_TRUE(file.Write({}));
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.Write(kOneToTwelve));
    EXPECT_EQ(FileBytes(path), CdcHeaderLine() + "\r\n" + CdcRecordLine(kOneToTwelve) + "\r\n" +
                                   " 0\t  0\t  0\t 0\t  0\t  0\t  0\t  0\t 0\t  0\t  0\t  0\r\n");
}

TEST(CdcResultsFileTest, AFileThatCannotBeCreatedOrTakeTheHeaderIsNotLeftOpen) {
    QTemporaryDir dir;
    // /dev/full opens but fails the header write, so Open must report that failure too.
    for (const std::string& path : {dir.filePath("missing/results.txt").toStdString(),
                                    dir.path().toStdString(), std::string("/dev/full")}) {
        SCOPED_TRACE(path);
        CdcResultsFile file;
        EXPECT_FALSE(file.Open(path));
        EXPECT_FALSE(file.IsOpen());
    }
}

TEST(CdcResultsFileTest, TheProgramsEndClosesAnOpenFile) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("results.txt").toStdString();
    CdcResultsFile file;
    ASSERT_TRUE(file.Open(path));
    platform::CloseOpenFiles();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(FileBytes(path), CdcHeaderLine() + "\r\n");
    // Opened again, it is again closed by the program's end, not twice by a stale closer.
    ASSERT_TRUE(file.Open(path));
    file.Close();
    platform::CloseOpenFiles();
    EXPECT_FALSE(file.IsOpen());
}

}  // namespace
}  // namespace tessel
