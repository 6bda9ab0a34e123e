// A failed vendor request at each request of the stage results window's stream, on both tabs,
// from "Read Continuously" through the first two shown records, with "Save Results" ticked:
// each ends the program with the transfer message alone, the results file closed and holding
// the lines of the records shown before the failure, whole. A wrong echo at each of those
// requests ends nothing and shows or writes nothing the board did not deliver.

#include <QTemporaryDir>
#include <algorithm>

#include "RequestSweep.h"
#include "StageWindowFixture.h"

namespace tessel {
namespace {

using namespace testing;

template <class Record>
TracedValues TracedOf(const std::vector<int>& words) {
    Record record;
    std::copy(words.begin(), words.end(), record.words.begin());
    return record.Traced();
}

struct Stream {
    const char* name;
    int tab;
    int recordWords;
    TracedValues (*traced)(const std::vector<int>& words);
    int passes;    // the stream's passes swept
    int requests;  // what those passes ask of the board
};

// A pass polls or reads a record, in one piece on tab 0 and in three on tab 1. Records show
// from the third of a run on: the passes swept end with the fourth record's.
const std::vector<Stream> kStreams{
    {"InitialSetup", 0, CompactStageRecord::kWords, TracedOf<CompactStageRecord>, 14, 14},
    {"RamData", 1, StageRecord::kWords, TracedOf<StageRecord>, 11, 19},
};

constexpr std::size_t kUnshownRecords = 2;

class StageWindowSweep : public StageWindowTest,
                         public ::testing::WithParamInterface<FailedRequest<Stream>> {
protected:
    // Clicks "Read Continuously" and, after the passes swept, clicks it again.
    std::optional<int> Read(int passes) {
        return StreamFor(
            seams.pump, passes, [&] { frm.ReadContQM4720Cmd->click(); },
            [&] {
                requestsMade_ = static_cast<int>(Requests().size());
                frm.ReadContQM4720Cmd->click();
            });
    }
    std::vector<std::vector<int>> ShownRecords() const {
        auto records = Records(GetParam().step.recordWords);
        records.erase(records.begin(), records.begin() + std::min(kUnshownRecords, records.size()));
        return records;
    }
    // The header, then the line of every record the board delivered that the window shows.
    std::string ShownRecordsFile() const {
        std::string text = StageResultsFile::HeaderLine();
        for (const auto& record : ShownRecords())
            text += StageResultsFile::RecordLine(GetParam().step.traced(record));
        return text;
    }

    // Opens stage 3 on the step's tab with "Save Results" ticked, the board's log cleared and
    // the fault armed at the case's request; the results file's path.
    std::string OpenSavingWithFault(SimBoardFault fault) {
        const FailedRequest<Stream>& c = GetParam();
        OpenReady(3);
        frm.SSTab1->setCurrentTab(c.step.tab);
        const std::string path = dir_.filePath("stage3.txt").toStdString();
        seams.files.Answer(path);
        frm.ChkSaveResults->setChecked(true);
        EXPECT_TRUE(frm.ChkSaveResults->isChecked());
        Forget();
        if (c.Fails()) sim().InjectFault(fault, c.failing);
        return path;
    }

    int requestsMade_ = 0;
    QTemporaryDir dir_;
};

TEST_P(StageWindowSweep, AFailedRequestEndsTheProgramWithTheResultsFileClosedAndWhole) {
    const FailedRequest<Stream>& c = GetParam();
    const std::string path = OpenSavingWithFault(SIM_FAULT_FAIL_REQUEST);

    const std::optional<int> status = Read(c.step.passes);

    if (c.Fails()) {
        ExpectEndedAtFailedRequest(seams, Requests(), c.failing);
        EXPECT_FALSE(HeldOpen(path));
    } else {
        EXPECT_EQ(status, std::nullopt);
        EXPECT_EQ(requestsMade_, c.step.requests);
        EXPECT_EQ(ShownRecords().size(), 2u);
    }
    EXPECT_EQ(FileText(path), ShownRecordsFile());
}

// A reply that echoes another address delivers nothing: the window goes on reading without a
// message, and neither shows nor writes a record the board did not deliver whole.
TEST_P(StageWindowSweep, AWrongEchoIsNeitherShownNorWrittenAndReadingGoesOn) {
    const FailedRequest<Stream>& c = GetParam();
    const std::string path = OpenSavingWithFault(SIM_FAULT_WRONG_ECHO);

    const std::optional<int> status = Read(c.step.passes + 4);

    EXPECT_EQ(status, std::nullopt);
    EXPECT_TRUE(seams.boxes.Shown().empty());
    EXPECT_GE(ShownRecords().size(), 2u);
    frm.ChkSaveResults->setChecked(false);
    EXPECT_EQ(FileText(path), ShownRecordsFile());
}

INSTANTIATE_TEST_SUITE_P(EveryRequest, StageWindowSweep,
                         ::testing::ValuesIn(EveryRequestOf(kStreams)), SweepCaseName());

}  // namespace
}  // namespace tessel
