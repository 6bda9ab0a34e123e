// A failed vendor request at each request of the converter dialog's stream, from "Read Graph"
// through its first two shown records, with "Save Results" ticked: each ends the program with
// the transfer message alone, the results file closed and holding the lines of the records
// shown before the failure, whole.

#include <QTemporaryDir>

#include "AdcFrm.h"
#include "BoardFixture.h"
#include "BoardRegisters.h"
#include "ChipRegisters.h"
#include "RequestSweep.h"

namespace tessel {
namespace {

using namespace testing;

struct Stream {
    const char* name;
    int passes;    // the stream's passes swept
    int requests;  // what the handshake and those passes ask of the board
};

// The handshake's write and read-back, then one request a pass. Records show from the third
// pass on: passes 4 and 7 show one each.
const std::vector<Stream> kStreams{{"ReadGraph", 7, 2 + 7}};

constexpr int kFirstShownPass = 3;

class AdcFrmStreamTest : public BoardTest {
protected:
    AdcFrmStreamTest() { sim().WriteChipRegister(chip::PWR_CONTROL, 0x00B0); }

    // The dialog loaded and ready, "Save Results" ticked on a file in dir; the log cleared.
    std::string ReadyToSaveIn(const QTemporaryDir& dir) {
        frm.Form_Load();
        seams.clock.Advance(400);
        const std::string path = dir.filePath("cdc.txt").toStdString();
        seams.files.Answer(path);
        frm.ChkSaveResults->setChecked(true);
        EXPECT_TRUE(frm.ResultsFileOpen());
        Forget();
        return path;
    }

    // Clicks "Read Graph" and, after the passes swept, clicks it again. Notes how many records
    // the board delivered before the shown ones and how many requests the passes made.
    std::optional<int> Read(int passes) {
        return StreamFor(
            seams.pump, passes, [&] { frm.ReadContQM4720Cmd->click(); },
            [&] {
                requestsMade_ = static_cast<int>(Requests().size());
                frm.ReadContQM4720Cmd->click();
            },
            [&](int pass) {
                if (pass == kFirstShownPass)
                    unshownRecords_ = Records(kConverterRecordWords).size();
            });
    }
    // The header, then the line of every record the board delivered that the dialog shows.
    std::string ShownRecordsFile() const {
        std::string text = CdcHeaderLine() + "\r\n";
        const auto records = Records(kConverterRecordWords);
        // A stream that ended before its third pass showed none.
        for (std::size_t i = unshownRecords_.value_or(records.size()); i < records.size(); ++i) {
            ConverterRecord record{};
            std::copy(records[i].begin(), records[i].end(), record.begin());
            text += CdcRecordLine(record) + "\r\n";
        }
        return text;
    }

    AdcFrm frm;
    std::optional<std::size_t> unshownRecords_;
    int requestsMade_ = 0;
};

class AdcFrmSweep : public AdcFrmStreamTest,
                    public ::testing::WithParamInterface<FailedRequest<Stream>> {};

TEST_P(AdcFrmSweep, AFailedRequestEndsTheProgramWithTheResultsFileClosedAndWhole) {
    const FailedRequest<Stream>& c = GetParam();
    QTemporaryDir dir;
    const std::string path = ReadyToSaveIn(dir);
    if (c.Fails()) sim().InjectFault(SIM_FAULT_FAIL_REQUEST, c.failing);

    const std::optional<int> status = Read(c.step.passes);

    if (c.Fails()) {
        ExpectEndedAtFailedRequest(seams, Requests(), c.failing);
        EXPECT_FALSE(frm.ResultsFileOpen());
        EXPECT_FALSE(HeldOpen(path));
    } else {
        EXPECT_EQ(status, std::nullopt);
        EXPECT_EQ(requestsMade_, c.step.requests);
        EXPECT_EQ(Records(kConverterRecordWords).size() - unshownRecords_.value_or(0), 2u);
    }
    EXPECT_EQ(FileText(path), ShownRecordsFile());
}

// A reply that echoes another address delivers nothing: the stream goes on, and only records
// the board delivered are written.
TEST_P(AdcFrmSweep, AWrongEchoWritesNothingInventedAndReadingGoesOn) {
    const FailedRequest<Stream>& c = GetParam();
    QTemporaryDir dir;
    const std::string path = ReadyToSaveIn(dir);
    if (c.Fails()) sim().InjectFault(SIM_FAULT_WRONG_ECHO, c.failing);

    EXPECT_EQ(Read(c.step.passes), std::nullopt);

    EXPECT_TRUE(seams.boxes.Shown().empty());
    EXPECT_FALSE(frm.Reading());
    EXPECT_EQ(frm.ReadContQM4720Cmd->Caption(), "Read Graph");
    EXPECT_EQ(FileText(path), ShownRecordsFile());
}

INSTANTIATE_TEST_SUITE_P(EveryRequest, AdcFrmSweep, ::testing::ValuesIn(EveryRequestOf(kStreams)),
                         SweepCaseName());

}  // namespace
}  // namespace tessel

namespace tessel {
namespace {

using namespace testing;

// A firmware that never takes the mode word: the dialog gives up with its message, reads and
// writes nothing, and reads once the firmware takes the word.
TEST_F(AdcFrmStreamTest, AModeWordNeverTakenLeavesTheDialogUsable) {
    QTemporaryDir dir;
    const std::string path = ReadyToSaveIn(dir);
    sim().InjectFault(SIM_FAULT_MODE_NOT_TAKEN, -1);
    const std::int64_t start = seams.clock.NowMs();

    EXPECT_EQ(EndStatus([&] { frm.ReadContQM4720Cmd->click(); }), std::nullopt);

    EXPECT_LT(seams.clock.NowMs() - start, 2000);
    const ShownMessage refused{ModeNotTakenMessage(board::MODE_CDC_CONVERTER), 48, "Tessel"};
    EXPECT_EQ(seams.boxes.Shown(), std::vector<ShownMessage>{refused});
    EXPECT_TRUE(Records(kConverterRecordWords).empty());
    EXPECT_EQ(FileText(path), ShownRecordsFile());
    EXPECT_EQ(frm.ReadContQM4720Cmd->Caption(), "Read Graph");

    sim().ClearFaults();
    Forget();
    EXPECT_EQ(Read(kStreams[0].passes), std::nullopt);
    EXPECT_EQ(requestsMade_, kStreams[0].requests);
    EXPECT_EQ(FileText(path), ShownRecordsFile());
}

}  // namespace
}  // namespace tessel
