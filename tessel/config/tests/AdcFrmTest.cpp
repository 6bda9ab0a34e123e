/*
 * Tests the CDC converter dialog against a simulated board. Loading shows the chip's power-control
 * fields, and once a 400 ms ready timer has run, each list writes its own field. "Read Graph" runs
 * a loop that blocks until it ends: it shakes hands with the board, then in each pump pass either
 * polls or reads a twelve-word record, until the button is clicked again. The tests drive that
 * loop through the pump hook, counting passes from the handshake, and compare the request log, the
 * chart's traces and the results file against the records the board actually delivered. Failures
 * of the file, the board or the transfer each end logging, reading or the program in their own
 * way.
 */
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "AdcFrm.h"
#include "BoardFixture.h"
#include "BoardRegisters.h"
#include "CdcResultsFile.h"
#include "ChipRegisters.h"
#include "FileSizeLimit.h"
#include "NamedPipe.h"
#include "OrdinaryUser.h"

namespace tessel {
namespace {

using namespace testing;

// Power-control value each test starts from. By the layout the load test shows for 0xC2F0, its
// stage field (bits 7-4) holds 0xB, and its decimation, bias and low two bits are zero. The
// shutdown test ORs power modes 1 and 3 into those low bits.
constexpr int kFullPowerAllStages = 0x00B0;
// The close test finds 0x0F00 still in MODE_SELECT after the dialog is gone, so nothing undoes
// this write.
const Access kHandshakeWrite = BoardWrite(board::MODE_SELECT, 0x0F00);
const Access kHandshakeRead = BoardRead(board::MODE_SELECT);
// A poll and a record read both read RESULT_WINDOW. The record read passes 12, one word per stage,
// and its request's index is 1 where a poll's is 0.
const Access kPoll = BoardRead(board::RESULT_WINDOW);
const Access kRecordRead = BoardRead(board::RESULT_WINDOW, 12);
// Sent once when a stop click or a list edit lands mid-run, and once more as the loop ends.
const Access kStreamBreak = ChipRead(chip::PART_ID);

// Raw bytes, so the results file's CR LF line ends compare exactly; a file that cannot be opened
// reads as empty.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Checks direction, index and decoded access together, because a poll reads the same window and
// differs from a record read in its index.
bool IsRecordRead(const SimBoardRequest& r) {
    return r.direction == 1 && r.index == 1 && Decode(r) == kRecordRead;
}

// The words of a record read's reply, where its byte 1 says they begin.
ConverterRecord Words(const SimBoardRequest& r) {
    // If byte 1 is 8, offset is 2, so word 0 joins bytes 2 (high) and 3 (low), and word k joins
    // bytes 2+2k and 3+2k.
    const int offset = r.data[1] >> 2;
    ConverterRecord words{};
    for (int k = 0; k < 12; ++k)
        words[k] = r.data[offset + 2 * k] << 8 | r.data[offset + 2 * k + 1];
    return words;
}

// Fixture owning one dialog, frm, on the simulated board; its helpers turn the loop's pump passes
// into positions in the request log.
class AdcFrmTest : public BoardTest {
protected:
    AdcFrmTest() { sim().WriteChipRegister(chip::PWR_CONTROL, kFullPowerAllStages); }

    // Waits the full 400 ms so lists and buttons act, then empties the access log so expectations
    // start at the test's own first action.
    void LoadReady() {
        frm.Form_Load();
        seams.clock.Advance(400);
        ASSERT_TRUE(frm.FormReady());
        Forget();
    }
    // Clicks "Read Graph", and clicks it again at the loop's pump pass `stopAt`; `during` runs
    // at every pump pass before that click.
    void ReadUntil(int stopAt, const std::function<void(int)>& during = {}) {
        // Passes are counted from the pump's total before the click, so pass 1 is this run's first
        // yield even after earlier runs.
        const int before = seams.pump.Passes();
        // stopAt and during are captured by reference. That holds because the first click returns
        // only once the loop has ended, and the hook is cleared right after.
        seams.pump.SetHook([&, before](int pumped) {
            const int pass = pumped - before;
            if (during) during(pass);
            if (pass == stopAt) frm.ReadContQM4720Cmd->click();
        });
        frm.ReadContQM4720Cmd->click();
        seams.pump.SetHook({});
    }
    // The records the board delivered in the loop passes given, counted from the first pass
    // after the handshake (the request after its read-back).
    std::vector<ConverterRecord> RecordsOfPasses(const std::vector<int>& passes) {
        // Log entries 0 and 1 are the handshake write and its read-back, so pass p sits at 1 + p.
        // With a stop at pass 12, the records sit at passes 1, 4, 7 and 10.
        const auto log = Requests();
        std::vector<ConverterRecord> records;
        for (const int pass : passes) {
            const auto& r = log.at(1 + pass);
            EXPECT_TRUE(IsRecordRead(r)) << "pass " << pass << " read no record";
            records.push_back(Words(r));
        }
        return records;
    }
    // The passes from `first` on that read a record. A run that starts where an earlier one
    // left the board meets the board's sequences at another phase than a first run.
    std::vector<int> RecordPassesFrom(int first) {
        const auto log = Requests();
        std::vector<int> passes;
        // Inverse of RecordsOfPasses: log index i is pass i - 1, so starting at 1 + first skips
        // everything before pass first.
        for (std::size_t i = 1 + first; i < log.size(); ++i) {
            if (IsRecordRead(log[i])) passes.push_back(static_cast<int>(i) - 1);
        }
        return passes;
    }
    std::vector<double> TracePoints(int trace) {
        // Copies the ring's Count() points in At order, so a cleared trace gives an empty vector.
        const auto& ring = frm.AdcPlot->TracePoints(trace);
        std::vector<double> points;
        for (int i = 0; i < ring.Count(); ++i) points.push_back(ring.At(i));
        return points;
    }
    // Every trace holds exactly the words of the records, stage by stage.
    void ExpectCharted(const std::vector<ConverterRecord>& records) {
        for (int i = 0; i < 12; ++i) {
            std::vector<double> expected;
            for (const auto& record : records) expected.push_back(record[i]);
            EXPECT_EQ(TracePoints(i), expected) << "trace " << i;
        }
    }
    std::string ResultsFile(const std::vector<ConverterRecord>& records) {
        // Built with the same CdcHeaderLine and CdcRecordLine formatters as the dialog, so the
        // comparison checks which records were written rather than their format.
        std::string text = CdcHeaderLine() + "\r\n";
        for (const auto& record : records) text += CdcRecordLine(record) + "\r\n";
        return text;
    }
    // Ticks "Save Results" and answers the save dialog with a file in a fresh folder.
    std::string SaveResultsTo(const QTemporaryDir& dir) {
        const std::string path = dir.filePath("cdc.txt").toStdString();
        // The answer is queued before ticking, because ticking opens the save dialog at once. On
        // success the file is already open when setChecked returns.
        seams.files.Answer(path);
        frm.ChkSaveResults->setChecked(true);
        EXPECT_TRUE(frm.ResultsFileOpen());
        Forget();
        return path;
    }
    std::uint16_t pwrControl() { return sim().ReadChipRegister(chip::PWR_CONTROL); }

    AdcFrm frm;
};

// Load reads PWR_CONTROL twice, reads BOARD_CONTROL, writes it back with bit 1 cleared (0x000E
// becomes 0x000C) and reads PWR_CONTROL once more. The chip's register keeps its value.
TEST_F(AdcFrmTest, LoadShowsTheConverterFieldsAndSetsContinuousCapture) {
    sim().WriteChipRegister(chip::PWR_CONTROL, 0xC2F0);  // bias 3, decimation 2, stage 15
    sim().WriteBoardRegister(board::BOARD_CONTROL, 0x000E);
    frm.Form_Load();
    EXPECT_EQ(Accesses(), (std::vector<Access>{
                              ChipRead(0x000), ChipRead(0x000), BoardRead(board::BOARD_CONTROL),
                              BoardWrite(board::BOARD_CONTROL, 0x000C), ChipRead(0x000)}));
    EXPECT_EQ(pwrControl(), 0xC2F0);

    EXPECT_EQ(frm.windowTitle(), "CDC Converter ");
    EXPECT_EQ(frm.DecCmb->count(), 4);
    EXPECT_EQ(frm.DecCmb->itemText(3), "64");
    EXPECT_EQ(frm.DecCmb->currentIndex(), 2);
    EXPECT_EQ(frm.SeqStgCmb->count(), 12);
    EXPECT_EQ(frm.SeqStgCmb->itemText(0), " 0");
    EXPECT_EQ(frm.SeqStgCmb->currentText(), " 11");  // 15 in the chip
    EXPECT_EQ(frm.BiasCtrlCmb->currentText(), "150%");
    EXPECT_EQ(frm.findChild<QLabel*>("Lab1")->text(), "0xC2F0");
    // Cells are read from label 15 down to 0, so the string is the register MSB first: 0xC2F0 is
    // 1100 0010 1111 0000.
    QString cells;
    for (int k = 15; k >= 0; --k)
        cells += frm.findChild<QLabel*>(QString("PowContRegLbl_%1").arg(k))->text();
    EXPECT_EQ(cells, "1100001011110000");

    for (int i = 0; i < 12; ++i) EXPECT_TRUE(frm.StageChk[i]->isChecked());
    EXPECT_EQ(frm.StageChk[11]->text(), "Stage 11");
    EXPECT_FALSE(frm.ChkSaveResults->isChecked());
    EXPECT_EQ(frm.ReadContQM4720Cmd->Caption(), "Read Graph");
    EXPECT_TRUE(frm.ChipPowered());
    EXPECT_FALSE(frm.Reading());

    // Ready comes exactly 400 ms after load, not at 399.
    seams.clock.Advance(399);
    EXPECT_FALSE(frm.FormReady());
    seams.clock.Advance(1);
    EXPECT_TRUE(frm.FormReady());
}

TEST_F(AdcFrmTest, LoadWritesNoBoardControlItDidNotRead) {
    sim().InjectFault(SIM_FAULT_WRONG_ECHO, 3);  // the read of BOARD_CONTROL
    frm.Form_Load();
    // Without a value from the read, load skips the write-back but still does its last chip read.
    EXPECT_EQ(Accesses(), (std::vector<Access>{ChipRead(0x000), ChipRead(0x000),
                                               BoardRead(board::BOARD_CONTROL), ChipRead(0x000)}));
}

TEST_F(AdcFrmTest, EachListWritesItsOwnFieldOnceReady) {
    sim().WriteChipRegister(chip::PWR_CONTROL, 0xC2F0);
    frm.Form_Load();
    Forget();
    // Changed before the ready timer has run: no access, and the label keeps the loaded value.
    frm.DecCmb->setCurrentIndex(0);
    EXPECT_EQ(Accesses(), std::vector<Access>{});
    EXPECT_EQ(frm.findChild<QLabel*>("Lab1")->text(), "0xC2F0");
    seams.clock.Advance(400);

    struct Case {
        FieldList* list;
        int index;
        std::uint16_t written;
    };
    // SEQUENCE_STAGE_NUM 15 stays in the chip until its own list is changed.
    const Case cases[] = {{frm.DecCmb, 3, 0xC3F0},
                          {frm.DecCmb, 2, 0xC2F0},
                          {frm.BiasCtrlCmb, 1, 0x42F0},
                          {frm.SeqStgCmb, 5, 0xC250}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list->objectName().toStdString());
        sim().WriteChipRegister(chip::PWR_CONTROL, 0xC2F0);
        Forget();
        c.list->setCurrentIndex(c.index);
        EXPECT_EQ(Accesses(), (std::vector<Access>{ChipRead(0x000), ChipWrite(0x000, c.written),
                                                   ChipRead(0x000)}));
        EXPECT_EQ(seams.clock.Waits(), (std::vector<int>{5, 40, 5}));
        // The label shows the written value, read back from the chip, as uppercase hex without
        // padding.
        EXPECT_EQ(frm.findChild<QLabel*>("Lab1")->text(),
                  "0x" + QString::number(c.written, 16).toUpper());
    }
}

TEST_F(AdcFrmTest, AShutDownChipRefusesToStartReading) {
    struct Case {
        int powerMode;
        bool secondReadLost;  // its reply echoes another address and delivers nothing
    };
    // Power modes 1 and 3 in the low two bits both count as shut down. The third case loses load's
    // second PWR_CONTROL read and still counts as shut down.
    for (const auto [powerMode, secondReadLost] : {Case{1, false}, Case{3, false}, Case{3, true}}) {
        SCOPED_TRACE(::testing::Message() << powerMode << " " << secondReadLost);
        sim().WriteChipRegister(chip::PWR_CONTROL, kFullPowerAllStages | powerMode);
        if (secondReadLost) sim().InjectFault(SIM_FAULT_WRONG_ECHO, 2);
        // A fresh window per case, so each load sees the register written for that case.
        AdcFrm window;
        window.Form_Load();
        EXPECT_FALSE(window.ChipPowered());
        seams.clock.Advance(400);
        Forget();
        window.ReadContQM4720Cmd->click();
        // The refused click sends nothing to the board, not even a handshake, and shows one
        // message per case.
        EXPECT_EQ(Accesses(), std::vector<Access>{});
        EXPECT_FALSE(window.Reading());
        EXPECT_EQ(window.ReadContQM4720Cmd->Caption(), "Read Graph");
        ASSERT_FALSE(seams.boxes.Shown().empty());
        EXPECT_EQ(seams.boxes.Shown().back(),
                  (ShownMessage{"QM4720 is in Shutdown Mode. No Results Available", 0, "Tessel"}));
        // The lists stay editable.
        window.DecCmb->setCurrentIndex(1);
        // Decimation 1 lands in bits 9-8 and the power-mode bits are kept; for mode 3, 0x00B3
        // becomes 0x01B3.
        EXPECT_EQ(sim().ReadChipRegister(chip::PWR_CONTROL), 0x01B0 | powerMode);
    }
    EXPECT_EQ(seams.boxes.Shown().size(), 3u);
}

TEST_F(AdcFrmTest, ReadingIsAHandshakeThenPollsAndRecordReadsUntilTheSecondClick) {
    LoadReady();
    ReadUntil(12, [&](int pass) {
        // By pass 2 the caption has switched while the loop is still running.
        if (pass == 2) {
            EXPECT_EQ(frm.ReadContQM4720Cmd->Caption(), "Stop Reading");
        }
    });
    // The handshake's reply says a record waits, so the first pass reads one; a pass that
    // finds none polls and waits 50 ms. The stop sends one StreamBreak from the click and one
    // from the ending loop.
    EXPECT_EQ(Accesses(),
              (std::vector<Access>{kHandshakeWrite, kHandshakeRead, kRecordRead, kPoll, kPoll,
                                   kRecordRead, kPoll, kPoll, kRecordRead, kPoll, kPoll,
                                   kRecordRead, kPoll, kStreamBreak, kStreamBreak}));
    EXPECT_EQ(seams.clock.Waits(), (std::vector<int>{50, 5, 5,  5, 50, 5, 50, 5,  5, 50, 5, 50,
                                                     5,  5, 50, 5, 50, 5, 5,  50, 5, 20, 5}));
    // Whatever the timing, a record read follows exactly the replies whose status is 1.
    const auto log = Requests();
    // Starts at log index 2, the first pass, and stops before the two closing StreamBreaks. Entry
    // i-1 is the reply pass i acted on; for pass 1 that is the handshake read.
    for (std::size_t i = 2; i + 2 < log.size(); ++i) {
        EXPECT_EQ(Decode(log[i]), log[i - 1].data[2] == 1 ? kRecordRead : kPoll) << i;
    }
    EXPECT_EQ(log[2].index, 1);
    EXPECT_EQ(log[3].index, 0);
    EXPECT_FALSE(frm.Reading());
    EXPECT_EQ(frm.ReadContQM4720Cmd->Caption(), "Read Graph");
}

TEST_F(AdcFrmTest, ABoardThatRefusesTheModeStartsNoReading) {
    LoadReady();
    sim().InjectFault(SIM_FAULT_MODE_NOT_TAKEN, -1);
    frm.ReadContQM4720Cmd->click();
    // Only handshake accesses may appear, however often the dialog retries them.
    for (const Access& a : Accesses()) EXPECT_TRUE(a == kHandshakeWrite || a == kHandshakeRead);
    EXPECT_FALSE(frm.Reading());
    EXPECT_EQ(frm.ReadContQM4720Cmd->Caption(), "Read Graph");
    const ShownMessage refused{ModeNotTakenMessage(board::MODE_CDC_CONVERTER), 48, "Tessel"};
    EXPECT_EQ(seams.boxes.Shown(), std::vector<ShownMessage>{refused});
}

TEST_F(AdcFrmTest, RecordsFromTheThirdPassOnAreChartedInTheirStagesColours) {
    LoadReady();
    ReadUntil(12);
    // Pass 1 read a record too, but the first two passes show nothing.
    ExpectCharted(RecordsOfPasses({4, 7, 10}));
    constexpr std::uint32_t kColours[12] = {0xC0C0FF, 0x0000FF, 0x000080, 0x80C0FF,
                                            0x0080FF, 0x00C0C0, 0x008000, 0x808000,
                                            0xFFC0C0, 0xFF0000, 0xC00000, 0x800080};
    for (int i = 0; i < 12; ++i) {
        // Each stage's line border and its trace share one colour, and every trace uses axis 0.
        EXPECT_EQ(frm.StageLine[i]->BorderColor(), kColours[i]) << i;
        frm.AdcPlot->setCurrentTrace(i);
        EXPECT_EQ(frm.AdcPlot->TraceColor(), kColours[i]) << i;
        EXPECT_EQ(frm.AdcPlot->TraceAxis(i), 0);
    }
}

TEST_F(AdcFrmTest, ShownRecordsAreLoggedByteForByte) {
    LoadReady();
    QTemporaryDir dir;
    const std::string path = SaveResultsTo(dir);
    // The last file-dialog request is a save, with the filter, filter index and flags the dialog
    // passes.
    const auto& request = seams.files.Requests().back();
    EXPECT_TRUE(request.save);
    EXPECT_EQ(request.filter, "QM4730 Register Files(*.txt)|*.txt|All Files (*.*)|*.*");
    EXPECT_EQ(request.filterIndex, 1);
    EXPECT_EQ(request.flags, 4);
    // Opening writes the header line alone, before any reading.
    EXPECT_EQ(FileBytes(path), ResultsFile({}));

    ReadUntil(12);
    const auto shown = RecordsOfPasses({4, 7, 10});
    // The logged records are exactly the charted ones, from passes 4, 7 and 10; pass 1's record is
    // in neither.
    EXPECT_EQ(FileBytes(path), ResultsFile(shown));
    frm.ChkSaveResults->setChecked(false);
    EXPECT_FALSE(frm.ResultsFileOpen());
    ReadUntil(12);  // not kept: the box is unticked
    EXPECT_EQ(FileBytes(path), ResultsFile(shown));
}

TEST_F(AdcFrmTest, APausedChartOrUntickedStagesChartNothingWhileLoggingGoesOn) {
    // Two ways to chart nothing: pausing the plot, or unticking all twelve stage boxes.
    const std::function<void(AdcFrm&)> setups[] = {
        [](AdcFrm& window) { window.AdcPlot->setPaused(true); },
        [](AdcFrm& window) {
            for (auto* box : window.StageChk) box->setChecked(false);
        },
    };
    for (const auto& setUp : setups) {
        // Each round undoes the previous setup and reloads, so the second round starts with a live
        // chart and every stage ticked.
        frm.AdcPlot->setPaused(false);
        for (auto* box : frm.StageChk) box->setChecked(true);
        LoadReady();
        QTemporaryDir dir;
        const std::string path = SaveResultsTo(dir);
        setUp(frm);
        ReadUntil(12);
        // Pushed rather than Count: a stage box clears the chart, so an empty Count alone would
        // not show that nothing was pushed.
        for (int i = 0; i < 12; ++i) EXPECT_EQ(frm.AdcPlot->TracePoints(i).Pushed(), 0) << i;
        // The passes are found, not fixed, because the second round meets the board at another
        // phase.
        const std::vector<int> shown = RecordPassesFrom(3);
        EXPECT_GE(shown.size(), 3u);
        EXPECT_EQ(FileBytes(path), ResultsFile(RecordsOfPasses(shown)));
        // Unticked so the next round's SaveResultsTo opens a file of its own.
        frm.ChkSaveResults->setChecked(false);
    }
}

TEST_F(AdcFrmTest, AStageBoxClearsTheWholeChartAlsoWhileReading) {
    LoadReady();
    // Both sizes are set below 200 here, and both read 200 after the run.
    frm.AdcPlot->setViewPoints(50);
    frm.AdcPlot->setBufferPoints(80);
    // Records show at passes 4, 7 and 10; stage 0 is unticked before pass 7's.
    ReadUntil(12, [&](int pass) {
        // Unticking clears every trace, so pass 4's record is gone from all of them. Stage 0 then
        // stays empty while the other stages take passes 7 and 10.
        if (pass == 6) frm.StageChk[0]->setChecked(false);
    });
    EXPECT_EQ(frm.AdcPlot->ViewPoints(), 200);
    EXPECT_EQ(frm.AdcPlot->BufferPoints(), 200);
    const auto records = RecordsOfPasses({7, 10});
    EXPECT_EQ(TracePoints(0), std::vector<double>{});
    EXPECT_EQ(TracePoints(5), (std::vector<double>{double(records[0][5]), double(records[1][5])}));

    // Ticking the box again also empties all twelve traces.
    frm.StageChk[0]->setChecked(true);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(frm.AdcPlot->TracePoints(i).Count(), 0) << i;
    frm.ClearBtn->click();
    EXPECT_EQ(Accesses().back(), kStreamBreak);  // the buttons read nothing
}

TEST_F(AdcFrmTest, AListChangedWhileReadingBreaksTheStreamAndTheLoopGoesOn) {
    LoadReady();
    // The edit runs in the yield before pass 5, which still acts on pass 4's status: it polls,
    // and pass 6 reads the record that the poll announced.
    ReadUntil(7, [&](int pass) {
        if (pass == 5) frm.DecCmb->setCurrentIndex(1);
    });
    // The edit's StreamBreak comes first, then the chip read-modify-write. The loop goes on
    // polling without a new handshake, and the stop at pass 7 adds the usual two StreamBreaks.
    EXPECT_EQ(Accesses(), (std::vector<Access>{kHandshakeWrite, kHandshakeRead, kRecordRead, kPoll,
                                               kPoll, kRecordRead, kStreamBreak, ChipRead(0x000),
                                               ChipWrite(0x000, 0x01B0), ChipRead(0x000), kPoll,
                                               kRecordRead, kStreamBreak, kStreamBreak}));
    const auto& waits = seams.clock.Waits();
    // The last three waits match a list edit's 5, 40 and 5 ms; the 5 and 100 come before them.
    EXPECT_EQ(std::vector<int>(waits.begin() + 8, waits.begin() + 13),
              (std::vector<int>{5, 100, 5, 40, 5}));
    // 0x00B0 with decimation 1 in bits 9-8.
    EXPECT_EQ(pwrControl(), 0x01B0);
}

TEST_F(AdcFrmTest, ClosingWhileReadingStopsTheLoopWithoutTouchingTheDialog) {
    const std::function<void(AdcFrm&)> closers[] = {
        [](AdcFrm& window) { window.cmdClose->click(); },
        [](AdcFrm& window) { window.close(); },
    };
    for (const auto& closeIt : closers) {
        // A fresh window that is shown, so isVisible can tell whether the close took effect.
        AdcFrm window;
        window.Form_Load();
        window.show();
        seams.clock.Advance(400);
        QTemporaryDir dir;
        const std::string path = dir.filePath("cdc.txt").toStdString();
        seams.files.Answer(path);
        window.ChkSaveResults->setChecked(true);
        Forget();

        const int before = seams.pump.Passes();
        // Closes in the yield before pass 6, so only pass 4's record reaches the file.
        seams.pump.SetHook([&](int pumped) {
            if (pumped - before == 6) closeIt(window);
        });
        window.ReadContQM4720Cmd->click();
        seams.pump.SetHook({});

        EXPECT_FALSE(window.isVisible());
        EXPECT_FALSE(window.Reading());
        EXPECT_FALSE(window.ResultsFileOpen());
        const auto accesses = Accesses();
        ASSERT_GE(accesses.size(), 3u);
        EXPECT_EQ(std::vector<Access>(accesses.end() - 3, accesses.end()),
                  (std::vector<Access>{kPoll, kStreamBreak, kStreamBreak}));
        // Closing leaves the caption as it was, unlike a stop click.
        EXPECT_EQ(window.ReadContQM4720Cmd->Caption(), "Stop Reading");
        const std::vector<int> shown = RecordPassesFrom(3);
        EXPECT_EQ(shown.size(), 1u);
        EXPECT_EQ(FileBytes(path), ResultsFile(RecordsOfPasses(shown)));
        // Nothing is restored in the board.
        EXPECT_EQ(sim().ReadBoardRegister(board::MODE_SELECT), 0x0F00);
    }
}

TEST_F(AdcFrmTest, EveryStartShakesHandsAgainAndRestartsTheWarmUp) {
    LoadReady();
    // Pass 1's record is the only one read, and the first two passes show nothing.
    ReadUntil(3);  // stopped before the third pass: nothing shown
    for (int i = 0; i < 12; ++i) EXPECT_EQ(frm.AdcPlot->TracePoints(i).Count(), 0);
    Forget();
    ReadUntil(12);
    // Forget cleared the first run, so the log opens with the second run's handshake.
    EXPECT_EQ(Accesses().front(), kHandshakeWrite);
    const std::vector<int> shown = RecordPassesFrom(3);
    EXPECT_GE(shown.size(), 3u);
    ExpectCharted(RecordsOfPasses(shown));
}

TEST_F(AdcFrmTest, StoppedAndStartedWithinOneYieldOnlyOneLoopPolls) {
    LoadReady();
    const int before = seams.pump.Passes();
    int clicks = 0;
    // At pass 5 the first click stops and the second starts again within the same yield; at pass
    // 12 the third click stops.
    seams.pump.SetHook([&](int pumped) {
        const int pass = pumped - before;
        if (pass == 5 || pass == 12) {
            frm.ReadContQM4720Cmd->click();
            ++clicks;
        }
        if (pass == 5) {
            frm.ReadContQM4720Cmd->click();
            ++clicks;
        }
    });
    frm.ReadContQM4720Cmd->click();
    seams.pump.SetHook({});
    EXPECT_EQ(clicks, 3);
    EXPECT_FALSE(frm.Reading());
    const auto accesses = Accesses();
    // Accesses 0 to 5 are the first run's handshake and passes 1 to 4 (record, poll, poll,
    // record). The stop's single StreamBreak then comes straight before the new handshake, with no
    // break from the old loop.
    const std::vector<Access> start(accesses.begin() + 6, accesses.begin() + 9);
    EXPECT_EQ(start, (std::vector<Access>{kStreamBreak, kHandshakeWrite, kHandshakeRead}));
    // Passes 5 to 11 belong to the restarted stream; the stop ends it with two StreamBreaks.
    EXPECT_EQ(accesses.size(), 9u + 7u + 2u);
    // One break from the stop at pass 5 and two from the final stop.
    EXPECT_EQ(std::count(accesses.begin(), accesses.end(), kStreamBreak), 3);
    EXPECT_EQ(std::count(accesses.begin(), accesses.end(), kHandshakeWrite), 2);
    EXPECT_EQ(frm.ReadContQM4720Cmd->Caption(), "Read Graph");
}

TEST_F(AdcFrmTest, ARecordTheBoardDidNotDeliverIsNeitherChartedNorLogged) {
    LoadReady();
    QTemporaryDir dir;
    const std::string path = SaveResultsTo(dir);
    // Pass 7 reads a record; its reply echoes another address and so delivers nothing.
    ReadUntil(12, [&](int pass) {
        // Fault count 1 hits the very next request, which is pass 7's record read.
        if (pass == 7) sim().InjectFault(SIM_FAULT_WRONG_ECHO, 1);
    });
    const auto log = Requests();
    ASSERT_TRUE(IsRecordRead(log.at(1 + 7)));
    const auto shown = RecordsOfPasses({4, 10});
    ExpectCharted(shown);
    EXPECT_EQ(FileBytes(path), ResultsFile(shown));
}

TEST_F(AdcFrmTest, ASaveThatCannotStartShowsTheErrorAndLeavesTheBoxUnticked) {
    LoadReady();
    QTemporaryDir dir;
    // Cancelling, answering with a folder, and answering with a path in a folder that does not
    // exist each fail to open a file.
    const std::optional<std::string> answers[] = {std::nullopt, dir.path().toStdString(),
                                                  dir.filePath("no/such/folder.txt").toStdString()};
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.value_or("cancel"));
        seams.files.Answer(answer);
        frm.ChkSaveResults->setChecked(true);
        EXPECT_FALSE(frm.ChkSaveResults->isChecked());
        EXPECT_FALSE(frm.ResultsFileOpen());
        ASSERT_FALSE(seams.boxes.Shown().empty());
        EXPECT_EQ(seams.boxes.Shown().back(),
                  (ShownMessage{"Error: Cannot Save Values to File", 0, "Tessel"}));
    }
    // One message and one dialog request per answer.
    EXPECT_EQ(seams.boxes.Shown().size(), 3u);
    EXPECT_EQ(seams.files.Requests().size(), 3u);
}

TEST_F(AdcFrmTest, AResultsFileTheUserMayNotWriteIsRefusedAndKept) {
    const OrdinaryUser user;
    // Skipped when the helper reports it cannot set up this case.
    if (!user.Failure().empty()) GTEST_SKIP() << user.Failure();
    LoadReady();
    const std::filesystem::path path = user.ReadOnlyFile("results.txt", "old results\r\n");
    seams.files.Answer(path.string());
    frm.ChkSaveResults->setChecked(true);
    EXPECT_FALSE(frm.ChkSaveResults->isChecked());
    EXPECT_EQ(seams.boxes.Shown(),
              (std::vector<ShownMessage>{{"Error: Cannot Save Values to File", 0, "Tessel"}}));
    // The refused open leaves the file's old content untouched.
    EXPECT_EQ(FileBytes(path.string()), "old results\r\n");
}

TEST_F(AdcFrmTest, ANamedPipeIsRefusedAtOnce) {
    LoadReady();
    QTemporaryDir dir;
    const NamedPipe pipe(dir.filePath("cdc results.txt").toStdString());
    if (!pipe.Failure().empty()) GTEST_SKIP() << pipe.Failure();
    seams.files.Answer(pipe.Path().string());
    frm.ChkSaveResults->click();
    // The dialog does not wait on the pipe, so the click returns with the box unticked.
    EXPECT_FALSE(pipe.Waited());
    EXPECT_FALSE(frm.ChkSaveResults->isChecked());
    EXPECT_FALSE(frm.ResultsFileOpen());
    EXPECT_EQ(seams.boxes.Shown(),
              (std::vector<ShownMessage>{{"Error: Cannot Save Values to File", 0, "Tessel"}}));
}

TEST_F(AdcFrmTest, ALineThatDoesNotReachTheFileStopsLoggingButNotReading) {
    LoadReady();
    QTemporaryDir dir;
    const std::string path = SaveResultsTo(dir);
    // Held in an optional so the limit can start mid-run and be lifted before the file is read
    // back.
    std::optional<FileSizeLimit> full;
    // The disk fills up after pass 4's line and 12 bytes of pass 7's.
    ReadUntil(12, [&](int pass) {
        // The limit is measured from the file as it stands at pass 5: the header plus pass 4's
        // line.
        if (pass == 5) full.emplace(FileBytes(path).size() + 12);
    });
    full.reset();
    // No end status, so the program keeps running.
    EXPECT_FALSE(seams.end.Status().has_value());
    EXPECT_EQ(seams.boxes.Shown(),
              (std::vector<ShownMessage>{{"Error: Cannot Save Values to File", 0, "Tessel"}}));
    EXPECT_FALSE(frm.ChkSaveResults->isChecked());
    EXPECT_FALSE(frm.ResultsFileOpen());
    // The file ends with the last whole line.
    EXPECT_EQ(FileBytes(path), ResultsFile(RecordsOfPasses({4})));
    // Reading and charting go on through pass 10 after logging has stopped.
    ExpectCharted(RecordsOfPasses({4, 7, 10}));
}

TEST_F(AdcFrmTest, AResultsFileDeletedWhileLoggingStopsLoggingButNotReading) {
    LoadReady();
    QTemporaryDir dir;
    const std::string path = SaveResultsTo(dir);
    ReadUntil(12, [&](int pass) {
        // Removed between pass 4's line and pass 7's, so pass 7's write finds no file.
        if (pass == 5) std::filesystem::remove(path);
    });
    EXPECT_FALSE(seams.end.Status().has_value());
    EXPECT_EQ(seams.boxes.Shown(),
              (std::vector<ShownMessage>{{"Error: Cannot Save Values to File", 0, "Tessel"}}));
    EXPECT_FALSE(frm.ChkSaveResults->isChecked());
    EXPECT_FALSE(frm.ResultsFileOpen());
    // The dialog does not create the file again.
    EXPECT_FALSE(std::filesystem::exists(path));
    ExpectCharted(RecordsOfPasses({4, 7, 10}));
}

TEST_F(AdcFrmTest, AFailedTransferWhileReadingEndsTheProgramWithTheResultsFileClosed) {
    LoadReady();
    QTemporaryDir dir;
    const std::string path = SaveResultsTo(dir);
    const int before = seams.pump.Passes();
    seams.pump.SetHook([&](int pumped) {
        // Fires in the yield before pass 8, a poll, so that request fails after the records of
        // passes 4 and 7 have been logged.
        if (pumped - before == 8) sim().InjectFault(SIM_FAULT_FAIL_REQUEST, 1);
    });
    // The failure escapes the click as ProgramEnded, after a message and a nonzero end status.
    EXPECT_THROW(frm.ReadContQM4720Cmd->click(), ProgramEnded);
    seams.pump.SetHook({});
    EXPECT_NE(seams.end.Status().value_or(0), 0);
    EXPECT_EQ(seams.boxes.Shown().back().text, "USB communication failed");
    EXPECT_FALSE(frm.ResultsFileOpen());
    EXPECT_EQ(FileBytes(path), ResultsFile(RecordsOfPasses({4, 7})));
}

TEST_F(AdcFrmTest, PictureWithRecordsCharted) {
    frm.Form_Load();
    frm.show();
    seams.clock.Advance(400);
    ReadUntil(90, [&](int pass) {
        // Touching and releasing sensors changes what the board reports while the loop runs; trace
        // 3 needs more than 20 points for the picture.
        if (pass == 20) sim().TouchSensor(3, 100);
        if (pass == 45) sim().ReleaseSensor(3);
        if (pass == 55) sim().TouchSensor(9, 60);
        if (pass == 75) sim().ReleaseSensor(9);
    });
    EXPECT_GT(frm.AdcPlot->TracePoints(3).Count(), 20);
    frm.adjustSize();
    const QPixmap picture = frm.grab();
    EXPECT_FALSE(picture.isNull());
    // The picture is saved only when TESSEL_SCREENSHOT_DIR names a folder; otherwise the test
    // checks only that grabbing works.
    const QString folder = qEnvironmentVariable("TESSEL_SCREENSHOT_DIR");
    if (!folder.isEmpty()) picture.save(QDir(folder).filePath("AdcFrm.png"));
}

}  // namespace
}  // namespace tessel
