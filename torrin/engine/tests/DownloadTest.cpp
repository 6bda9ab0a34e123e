/*
 * Runs the engine's erase, download, verify and run commands against a simulated part behind a
 * simulated serial port. Each test then checks three things: what reached the part's memory, which
 * frames went out, and what the progress recorder saw. Faults are planned per frame with FailFrame
 * before the call under test. Letters() turns the written frames into a short trace of command
 * letters, so the order of commands can be checked as a string. VerifyTest first loads the file
 * with a quick download, so its read-backs have code to compare against.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DataFile.h"
#include "Download_Module.h"
#include "HexFile.h"
#include "Run_Module.h"
#include "SimulatedSerialPort.h"
#include "TestSupport.h"

namespace torrin {
namespace {

using sim::Fault;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Three records: two on page 0 (one of them crossing into page 1) and one on page 16.
const char* const kCode =
    ":03000000020030CB\r\n"
    ":0400FE00A1B2C3D414\r\n"
    ":02100000ABCD76\r\n"
    ":00000001FF\r\n";

// Reads the simulated part's code memory one byte at a time, covering the addresses from, from+1,
// up to but not including from+count.
std::vector<std::uint8_t> CodeOf(const sim::VantorPart& part, std::uint32_t from,
                                 std::uint32_t count) {
    std::vector<std::uint8_t> bytes;
    for (auto a = from; a < from + count; ++a) bytes.push_back(part.CodeByte(a));
    return bytes;
}

// The members are built in declaration order. The part comes before the port wired to it, and the
// settings and recorder come before the Link that holds them.
class DownloadTest : public ::testing::Test {
protected:
    // Every test starts with an open port. BootloadOption starts true, so SetBootloadMode is
    // accepted unless a test clears it.
    void SetUp() override {
        g.PortHandle = port.Open(9600, 1);
        g.BootloadOption = true;
    }
    // Each test also fails if the simulated part met a frame it could not decode.
    void TearDown() override { EXPECT_THAT(part.FrameErrors(), IsEmpty()); }

    // Frames whose second byte is 'Q' count as 'Q'; every other frame counts by its fourth byte,
    // which holds the command letter. For example, the record frame 07 0E 07 57 ... gives 'W'.
    std::string Letters() const {
        std::string letters;
        for (const auto& frame : port.Written())
            letters += static_cast<char>(frame[1] == 'Q' ? 'Q' : frame[3]);
        return letters;
    }

    HexFile Hex(const std::string& text) const {
        return ReadHexFile(folder.Write("code.hex", text), kCodeBytes);
    }

    std::vector<std::uint8_t> Code(std::uint32_t from, std::uint32_t count) const {
        return CodeOf(part, from, count);
    }

    // These bytes follow kCode. Page 0 starts 02 00 30. Four bytes cross from 0x00FE into page 1,
    // with blank 0xFF on each side. 0x1000 gets AB CD.
    void ExpectCodeOfTheFile() const {
        EXPECT_THAT(Code(0x0000, 4), ElementsAre(0x02, 0x00, 0x30, 0xFF));
        EXPECT_THAT(Code(0x00FD, 6), ElementsAre(0xFF, 0xA1, 0xB2, 0xC3, 0xD4, 0xFF));
        EXPECT_THAT(Code(0x1000, 3), ElementsAre(0xAB, 0xCD, 0xFF));
    }

    sim::VantorPart part;
    sim::SimulatedSerialPort port{part};
    GlobalVariables g;
    test::RecordingProgress progress;
    Link link{g, port, progress};
    test::TempFolder folder;
};

TEST_F(DownloadTest, EraseChoosesCodeAndDataOrCodeOnly) {
    // This writes data page 3 directly, so the first frame of the trace is the 'E' in "ECA".
    ASSERT_TRUE(link.Acknowledged(DataPageFrame(3, {1, 2, 3, 4})));
    g.EraseCodeAndData = false;
    EXPECT_TRUE(EraseFlash(link));
    EXPECT_THAT(part.DataPage(3), ElementsAre(1, 2, 3, 4));
    g.EraseCodeAndData = true;
    EXPECT_TRUE(EraseFlash(link));
    EXPECT_THAT(part.DataPage(3), ElementsAre(0xFF, 0xFF, 0xFF, 0xFF));
    EXPECT_EQ(Letters(), "ECA");
    // The earlier 'A' frame was the part's first, so this refuses the next erase-all. The silence
    // then hits the one after it.
    part.FailFrame('A', 2, Fault::Nak);
    EXPECT_FALSE(EraseFlash(link));
    part.FailFrame('A', 3, Fault::Silence);
    EXPECT_FALSE(EraseFlash(link));
}

TEST_F(DownloadTest, QuickDownloadSendsNonBlankPagesOnly) {
    // kCode touches pages 0, 1 and 16, so three pages go out. The bar runs Value 0 to Value 3, one
    // step per page after the initial zero.
    EXPECT_TRUE(QuickDownloadCode(link, Hex(kCode)));
    ExpectCodeOfTheFile();
    EXPECT_EQ(Letters(), "QQQ");
    EXPECT_THAT(progress.steps, ElementsAre("Visible 1", "Min 0", "Max 3", "Value 0", "Value 1",
                                            "Value 2", "Value 3", "Visible 0"));
}

TEST_F(DownloadTest, QuickDownloadStopsSendingAtTheFirstRefusedPage) {
    // The second page is refused, so the third is never sent. The bar is still hidden at the end,
    // without reaching Value 3.
    part.FailFrame('Q', 2, Fault::Nak);
    EXPECT_FALSE(QuickDownloadCode(link, Hex(kCode)));
    EXPECT_EQ(Letters(), "QQ");
    EXPECT_THAT(progress.steps, ElementsAre("Visible 1", "Min 0", "Max 3", "Value 0", "Value 1",
                                            "Value 2", "Visible 0"));
}

// The outcome is the result alone: the settings' CommandOK is the caller's to write.
TEST_F(DownloadTest, CodeDownloadsNeitherReadNorWriteCommandOK) {
    // Per iteration: three Q frames, then three W frames that pass, then one refused W. The
    // refusals land on the 4th and 8th W overall, which gives "QQQWWWW" twice.
    part.FailFrame('W', 4, Fault::Nak);
    part.FailFrame('W', 8, Fault::Nak);
    const auto file = Hex(kCode);
    // Running once with CommandOK false and once with it true shows that neither outcome is
    // written into it.
    for (const bool before : {false, true}) {
        g.CommandOK = before;
        EXPECT_TRUE(QuickDownloadCode(link, file));
        EXPECT_TRUE(DownloadCode(link, file));
        EXPECT_EQ(g.CommandOK, before);
        EXPECT_FALSE(DownloadCode(link, file));
        EXPECT_EQ(g.CommandOK, before);
    }
    EXPECT_EQ(Letters(), "QQQWWWWQQQWWWW");
}

TEST_F(DownloadTest, EndRecordAloneSendsNothingAndSucceeds) {
    // A file holding only an end record succeeds with zero frames written.
    const auto file = Hex(":00000001FF\r\n");
    EXPECT_TRUE(QuickDownloadCode(link, file));
    EXPECT_TRUE(DownloadCode(link, file));
    EXPECT_THAT(port.Written(), IsEmpty());
}

TEST_F(DownloadTest, RecordDownloadSendsEveryRecordTheLastOneIncluded) {
    // There is no end record and no trailing line break here, yet the last record is still sent.
    // Each frame carries a length byte (7 = 'W' plus three address bytes plus three data bytes),
    // the address as three bytes (00 10 00 for 0x1000), the data, and a final byte.
    EXPECT_TRUE(DownloadCode(link, Hex(":03000000020030CB\r\n:02100000ABCD76")));
    EXPECT_THAT(
        port.Written(),
        ElementsAre(ElementsAre(0x07, 0x0E, 0x07, 0x57, 0x00, 0x00, 0x00, 0x02, 0x00, 0x30, 0x70),
                    ElementsAre(0x07, 0x0E, 0x06, 0x57, 0x00, 0x10, 0x00, 0xAB, 0xCD, 0x1B)));
    EXPECT_THAT(Code(0x1000, 2), ElementsAre(0xAB, 0xCD));
}

TEST_F(DownloadTest, RecordDownloadWritesTheFileAndShowsEveryLinePassed) {
    // Four lines give the bar Value 0 through Value 3, one step per line passed, whether or not
    // the line was sent.
    EXPECT_TRUE(DownloadCode(link, Hex(kCode)));
    ExpectCodeOfTheFile();
    EXPECT_EQ(Letters(), "WWW");
    EXPECT_THAT(progress.steps, ElementsAre("Visible 1", "Min 0", "Max 3", "Value 0", "Value 1",
                                            "Value 2", "Value 3", "Visible 0"));
}

TEST_F(DownloadTest, RecordDownloadCountsAnEndRecordBeforeTheLastLineAsPassed) {
    // The first end record does not stop the download. The record after it is still sent, so two W
    // frames go out.
    const auto file = Hex(":03000000020030CB\r\n:00000001FF\r\n:02100000ABCD76\r\n:00000001FF\r\n");
    EXPECT_TRUE(DownloadCode(link, file));
    EXPECT_EQ(Letters(), "WW");
    EXPECT_THAT(progress.steps, ElementsAre("Visible 1", "Min 0", "Max 3", "Value 0", "Value 1",
                                            "Value 2", "Value 3", "Visible 0"));
}

// As toolchains write it: a zero extended address first, a start address before the end.
const char* const kCodeWithAddressRecords =
    ":020000040000FA\r\n"
    ":03000000020030CB\r\n"
    ":04000005000000CD2A\r\n"
    ":00000001FF\r\n";

// A fresh part per mode keeps the quick run's code from hiding a failure in the record run. Only
// the one data record produces a frame.
TEST_F(DownloadTest, AddressRecordsAreNeitherWrittenNorSentInEitherMode) {
    for (const bool quick : {true, false}) {
        SCOPED_TRACE(quick ? "quick" : "record");
        sim::VantorPart fresh;
        sim::SimulatedSerialPort freshPort{fresh};
        Link freshLink{g, freshPort, progress};
        g.PortHandle = freshPort.Open(9600, 1);
        const auto file = Hex(kCodeWithAddressRecords);
        progress.steps.clear();
        EXPECT_TRUE(quick ? QuickDownloadCode(freshLink, file) : DownloadCode(freshLink, file));
        EXPECT_EQ(freshPort.Written().size(), 1u);
        EXPECT_THAT(CodeOf(fresh, 0x0000, 4), ElementsAre(0x02, 0x00, 0x30, 0xFF));
        EXPECT_TRUE(VerifyCode(freshLink, file));
        EXPECT_THAT(fresh.FrameErrors(), IsEmpty());
    }
}

TEST_F(DownloadTest, RecordDownloadCountsAddressRecordsAsLinesPassed) {
    // The extended-address, start-address and end lines send nothing but still advance the bar, so
    // four lines still reach Value 3.
    EXPECT_TRUE(DownloadCode(link, Hex(kCodeWithAddressRecords)));
    EXPECT_EQ(Letters(), "W");
    EXPECT_THAT(progress.steps, ElementsAre("Visible 1", "Min 0", "Max 3", "Value 0", "Value 1",
                                            "Value 2", "Value 3", "Visible 0"));
}

TEST_F(DownloadTest, NothingIsSentOrVerifiedFromAFileWithProblems) {
    // Each bad line is appended after kCode's end record. That shows lines after the end are
    // checked before anything is sent, by all three commands.
    for (const auto* bad : {":020000040001F9", ":03000000020030CC"}) {
        const auto file = Hex(std::string(kCode) + bad + "\r\n");
        EXPECT_FALSE(QuickDownloadCode(link, file));
        EXPECT_FALSE(DownloadCode(link, file));
        EXPECT_FALSE(VerifyCode(link, file));
    }
    EXPECT_THAT(port.Written(), IsEmpty());
}

TEST_F(DownloadTest, RecordDownloadStopsSendingButKeepsCountingAfterARefusal) {
    // The first W gets no answer, so no more records go out. The bar still steps once per line up
    // to Value 3.
    part.FailFrame('W', 1, Fault::Silence);
    EXPECT_FALSE(DownloadCode(link, Hex(kCode)));
    EXPECT_EQ(Letters(), "W");
    EXPECT_THAT(progress.steps, ElementsAre("Visible 1", "Min 0", "Max 3", "Value 0", "Value 1",
                                            "Value 2", "Value 3", "Visible 0"));
}

class VerifyTest : public DownloadTest {
protected:
    // QuickDownloadCode must succeed so the part holds the file. The recorder is cleared so the
    // tests see only VerifyCode's steps.
    void SetUp() override {
        DownloadTest::SetUp();
        ASSERT_TRUE(QuickDownloadCode(link, file));
        progress.steps.clear();
    }
    // This is initialized while the fixture is constructed, before SetUp. It relies on the base's
    // folder already existing.
    HexFile file = Hex(kCode);
    int ReadBacks() const {
        const auto letters = Letters();
        return static_cast<int>(std::count(letters.begin(), letters.end(), 'V'));
    }
};

TEST_F(VerifyTest, ComparesAll248PagesBlankOnesIncluded) {
    // Every one of the 248 pages is read back once, blank ones included. The bar runs from Min 0
    // to Max 247.
    EXPECT_TRUE(VerifyCode(link, file));
    EXPECT_EQ(ReadBacks(), 248);
    EXPECT_EQ(progress.steps.front(), "Visible 1");
    EXPECT_EQ(progress.steps[2], "Max 247");
    EXPECT_EQ(progress.steps[progress.steps.size() - 2], "Value 247");
    EXPECT_EQ(progress.steps.back(), "Visible 0");
}

TEST_F(VerifyTest, RetriesAFailedPageUntil20FailuresInAll) {
    struct Case {
        int corruptions;
        bool result;
        int readBacks;
    };
    // The limit of 20 failures counts across the whole run. With 19 corruptions every page is read
    // once, plus one retry per failure, for 267 read-backs, and verify passes. With 20, pages 0 to
    // 4 read once and then twenty failing reads stop it: 25 read-backs, and verify fails.
    for (const auto c : {Case{19, true, 248 + 19}, Case{20, false, 5 + 20}}) {
        SCOPED_TRACE(c.corruptions);
        sim::VantorPart fresh;
        sim::SimulatedSerialPort freshPort{fresh};
        Link freshLink{g, freshPort, progress};
        g.PortHandle = freshPort.Open(9600, 1);
        ASSERT_TRUE(QuickDownloadCode(freshLink, file));
        fresh.CorruptReadBack(5, 17, c.corruptions);
        progress.steps.clear();
        EXPECT_EQ(VerifyCode(freshLink, file), c.result);
        int readBacks = 0;
        for (const auto& frame : freshPort.Written()) readBacks += frame[3] == 'V' ? 1 : 0;
        EXPECT_EQ(readBacks, c.readBacks);
        // Even when verify stops early, the bar is set to its last value before it is hidden.
        EXPECT_THAT(std::vector(progress.steps.end() - 2, progress.steps.end()),
                    ElementsAre("Value 247", "Visible 0"));
    }
}

TEST_F(VerifyTest, ShortOrMissingReadBackCountsAsAFailure) {
    // A short reply and a silent one each cost one extra read-back, 248 + 2 = 250. Both stay well
    // under the limit, so verify passes.
    part.FailFrame('V', 1, Fault::ShortReply);
    part.FailFrame('V', 2, Fault::Silence);
    EXPECT_TRUE(VerifyCode(link, file));
    EXPECT_EQ(ReadBacks(), 250);
}

TEST_F(VerifyTest, DetectsCodeThePartDoesNotHold) {
    // Erasing code only leaves page 0 blank on the part. Its read-back mismatches every time, so
    // all twenty failures fall on that one page.
    g.EraseCodeAndData = false;
    ASSERT_TRUE(EraseFlash(link));
    EXPECT_FALSE(VerifyCode(link, file));
    EXPECT_EQ(ReadBacks(), 20);
}

TEST_F(DownloadTest, DataDownloadSendsEveryLineEvenAfterARefusal) {
    part.FailFrame('E', 2, Fault::Nak);
    // The highest page allowed here is 1023, so page 300 passes the check. The refused second line
    // leaves page 5 blank, but the third line is still sent.
    const auto file = ReadDataFile(
        folder.Write("data.txt", "0,12-34-56-78\r\n5,AA-BB-CC-DD\r\n300,01-02-03-04\r\n"), 1023);
    EXPECT_FALSE(DownloadData(link, file));
    EXPECT_THAT(part.DataPage(0), ElementsAre(0x12, 0x34, 0x56, 0x78));
    EXPECT_THAT(part.DataPage(5), ElementsAre(0xFF, 0xFF, 0xFF, 0xFF));
    EXPECT_THAT(part.DataPage(300), ElementsAre(0x01, 0x02, 0x03, 0x04));
    EXPECT_EQ(Letters(), "EEE");
    // Unlike the code downloads, the range and the first value are set before the bar is made
    // visible.
    EXPECT_THAT(progress.steps, ElementsAre("Min 0", "Max 3", "Value 0", "Visible 1", "Value 1",
                                            "Value 2", "Value 3", "Visible 0"));
}

// What the check refuses is never sent: a bad line, an empty one before the end, a page above
// the part's highest.
TEST_F(DownloadTest, DataDownloadSendsNothingFromARefusedFile) {
    // The highest page allowed is 255. The three files have a short data field, an empty line
    // before the end, and page 256.
    for (const char* text :
         {"0,12-34-56-78\r\n1,00-00-00\r\n", "0,12-34-56-78\r\n\r\n1,00-00-00-00\r\n",
          "0,12-34-56-78\r\n256,00-00-00-00\r\n"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(DownloadData(link, ReadDataFile(folder.Write("data.txt", text), 255)));
        EXPECT_THAT(port.Written(), IsEmpty());
    }
}

TEST_F(DownloadTest, SecurityBitsClearDataPage0ThenProgramTheByte) {
    // A refused page-0 clear does not stop the security write; the 'S' frame still follows with
    // the byte 6.
    part.FailFrame('E', 1, Fault::Nak);
    EXPECT_TRUE(DownloadSecurityBits(link, 6));
    EXPECT_EQ(part.SecurityByte(), 6);
    EXPECT_THAT(port.Written(),
                ElementsAre(ElementsAreArray(DataPageFrame(0, {0xFF, 0xFF, 0xFF, 0xFF})),
                            ElementsAre(0x07, 0x0E, 0x02, 0x53, 0x06, 0xA5)));
}

TEST_F(DownloadTest, SecurityBitsStopWhenThePageWriteIsNotAnswered) {
    // An unanswered clear of page 0 ends the command before the 'S' frame, leaving the security
    // byte as it was, 7.
    part.FailFrame('E', 1, Fault::Silence);
    EXPECT_FALSE(DownloadSecurityBits(link, 6));
    EXPECT_EQ(Letters(), "E");
    EXPECT_EQ(part.SecurityByte(), 7);
}

TEST_F(DownloadTest, BootloadModeIsSentOnlyForPartsThatHaveIt) {
    EXPECT_TRUE(SetBootloadMode(link, 0xFE));
    EXPECT_EQ(part.BootloadByte(), 0xFE);
    g.BootloadOption = false;
    // With BootloadOption cleared, the call fails without writing a frame, so the trace holds only
    // the first 'F'.
    EXPECT_FALSE(SetBootloadMode(link, 0xFF));
    EXPECT_EQ(Letters(), "F");
}

TEST_F(DownloadTest, RunUserCodeStartsAtTheRunAddress) {
    g.RunAddress = 0xE000;
    EXPECT_TRUE(RunUserCode(link));
    EXPECT_EQ(part.StartedAt(), 0xE000);
    // The part's second 'U' frame is refused, so RunUserCode reports failure.
    part.FailFrame('U', 2, Fault::Nak);
    EXPECT_FALSE(RunUserCode(link));
}

TEST_F(DownloadTest, LateReplyIsNotTakenAsTheNextAcknowledgement) {
    // The erase fails on its late answer. Then the next command's silent 'U' must also fail, which
    // shows the late reply was not consumed as its acknowledgement.
    part.FailFrame('A', 1, Fault::Late);
    g.EraseCodeAndData = true;
    EXPECT_FALSE(EraseFlash(link));
    part.FailFrame('U', 1, Fault::Silence);
    EXPECT_FALSE(RunUserCode(link));
}

}  // namespace
}  // namespace torrin
