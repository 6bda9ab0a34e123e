// The reading loop of RRTabStageFrm: polls the board firmware for the selected stage's
// records, shows them, ranges the chart around the stage's averages and, on the setup tab,
// re-estimates the offsets from quiet records.

#include <algorithm>
#include <utility>

#include "BoardRegisters.h"
#include "GeneralFormDef.h"
#include "NumberText.h"
#include "Platform.h"
#include "RRTabStageFrm.h"
#include "USB_Utils.h"

namespace tessel {

namespace {

constexpr std::uint32_t kRed = 0x000000FF;
constexpr std::uint32_t kWhite = 0x00FFFFFF;
// The first record of a run is ignored, the second ranges the chart, the third on are shown.
constexpr int kRangingRecord = 1;
constexpr int kShownRecord = 2;
constexpr int kWarmUpTop = 3;
constexpr int kQuietRecordsPerEstimate = 15;
constexpr int kChartMargin = 500;
constexpr int kScaleBeyondView = 10000;
constexpr int kViewSlack = 1000;

QString Signed(std::int32_t value) {
    return QString::fromStdString(SignedForm(value));
}

}  // namespace

// The loop runs inside this handler and pumps events, so a later click arrives while the loop is
// still on the stack and only clears reading_; the loop sees that at its next pass.
void RRTabStageFrm::ReadContQM4720Cmd_Click() {
    if (reading_) {
        StopReading();
        return;
    }
    // A loop still on the stack (stopped, not yet ended) starts the new run itself once it has
    // ended, so that two loops never poll at once.
    if (loopOnStack_) {
        restartPending_ = true;
        return;
    }
    RunReading();
}

void RRTabStageFrm::StopReading() {
    reading_ = false;
    StreamBreak();
    platform::Sleep(20);
    ReadContQM4720Cmd->setCaption("Read continuously");
}

// Each restart goes through StartRun, which resets the Run and the warm-up count. The controls
// stay disabled across a restart and are enabled only when reading ends without one.
void RRTabStageFrm::RunReading() {
    loopOnStack_ = true;
    Run run;
    while (StartRun(run)) {
        RunPasses(run);
        StreamBreak();
        if (unloaded_) break;
        ReadContQM4720Cmd->setCaption("Read Continuously");
        if (!std::exchange(restartPending_, false)) {
            SetRunControlsEnabled(true);
            break;
        }
    }
    loopOnStack_ = false;
}

// On a powered-down chip it reports, clears reading_ and leaves the controls untouched, which ends
// RunReading.
bool RRTabStageFrm::StartRun(Run& run) {
    reading_ = true;
    warmUp_ = 0;
    run = Run{};
    if (!ChipPowered) {
        platform::MsgBox("QM4720 is in Shutdown Mode. No Results Available");
        reading_ = false;
        return false;
    }
    ReadContQM4720Cmd->setCaption("Stop Reading");
    SetRunControlsEnabled(false);
    return true;
}

void RRTabStageFrm::SetRunControlsEnabled(bool enabled) {
    CmdForceCal->setEnabled(enabled);
    BtnIntEnModeChk->setEnabled(enabled);
    BtnIntEnModeLbl->setEnabled(enabled);
}

// The tab is checked on every pass, so switching tabs mid-run switches the record form while the
// warm-up count carries over; only passes that read a record advance it.
void RRTabStageFrm::RunPasses(Run& run) {
    while (true) {
        platform::DoEvents();
        if (!reading_) return;
        const bool record =
            SSTab1->CurrentTab() == 1 ? FullRecordPass(run) : CompactRecordPass(run);
        if (record && warmUp_ < kWarmUpTop) ++warmUp_;
    }
}

// Until a poll of RESULT_WINDOW returns 1, a pass only polls and waits 20 ms. The read stores its
// own status, so the next pass polls again unless that status is 1.
bool RRTabStageFrm::FullRecordPass(Run& run) {
    if (run.status != 1) {
        if (warmUp_ >= 1) InterrruptModeStatusShp->setFillColor(kWhite);
        run.status = StatusPoll(board::RESULT_WINDOW, 1);
        platform::Sleep(20);
        return false;
    }
    StageRecord record;
    run.status = RecordRead(StageRecord::kPieces, record.words);
    const auto& w = record.words;
    const bool shown = warmUp_ >= kShownRecord;
    if (shown) {
        InterrruptModeStatusShp->setFillColor(kRed);
        ShowResultWords(record, 0, StageRecord::kSecondPiece - 1);
        run.traced[0] = w[StageRecord::CONV_DATA];
    }
    // Limits are set outright on the ranging record; on shown records they only widen.
    if (warmUp_ == kRangingRecord) {
        SetUpperLimit(run, w[StageRecord::MAX_AVG]);
        LastAmbient = w[StageRecord::SF_AMB];
        SetLowerLimit(run, w[StageRecord::MIN_AVG]);
    }
    if (shown) {
        ShowResultWords(record, StageRecord::kSecondPiece, StageRecord::kThirdPiece - 1);
        LastAmbient = w[StageRecord::SF_AMB];
        run.traced[1] = w[StageRecord::SF_AMB];
        run.traced[2] = w[StageRecord::MAX_AVG];
        if (w[StageRecord::MAX_AVG] > run.upper) SetUpperLimit(run, w[StageRecord::MAX_AVG]);
        run.traced[3] = w[StageRecord::MAX_THRESHOLD];
        ShowResultWords(record, StageRecord::kThirdPiece, StageRecord::kResultWords - 1);
        run.traced[4] = w[StageRecord::MIN_AVG];
        if (w[StageRecord::MIN_AVG] < run.lower) SetLowerLimit(run, w[StageRecord::MIN_AVG]);
        run.traced[5] = w[StageRecord::MIN_THRESHOLD];
    }
    // Status words show for every record read, warm-up records included; ShowTraces adds points
    // only from shown records.
    ShowStatusWords(record.Status());
    ShowTraces(run);
    return true;
}

// Unlike the full form, this form comes in one piece, waits 5 ms, sets red on every record read,
// shows status words only from the shown records on, and moves the limits with the averages both
// ways.
bool RRTabStageFrm::CompactRecordPass(Run& run) {
    if (run.status != 1) {
        run.status = StatusPoll(board::RESULT_WINDOW, 1);
        if (warmUp_ >= 1) InterrruptModeStatusShp->setFillColor(kWhite);
        platform::Sleep(5);
        return false;
    }
    InterrruptModeStatusShp->setFillColor(kRed);
    CompactStageRecord record;
    run.status = RecordRead(CompactStageRecord::kPieces, record.words);
    const auto& w = record.words;
    run.traced = record.Traced();
    if (warmUp_ == kRangingRecord) {
        SetUpperLimit(run, w[CompactStageRecord::MAX_AVG]);
        SetLowerLimit(run, w[CompactStageRecord::MIN_AVG]);
        LastAmbient = w[CompactStageRecord::SF_AMB];
    }
    if (warmUp_ >= kShownRecord) {
        LastAmbient = w[CompactStageRecord::SF_AMB];
        IdleReestimate(run, record);
        const std::int32_t maxAvg = w[CompactStageRecord::MAX_AVG];
        const std::int32_t minAvg = w[CompactStageRecord::MIN_AVG];
        // kViewSlack lets a limit drift inward: with the top at 20500, a maximum average of 19400
        // re-ranges it and one of 19600 does not.
        if (maxAvg > run.upper || maxAvg < run.upper - kViewSlack) SetUpperLimit(run, maxAvg);
        if (minAvg < run.lower || minAvg > run.lower + kViewSlack) SetLowerLimit(run, minAvg);
        ShowStatusWords(record.Status());
    }
    ShowTraces(run);
    // warmUp_ equals 2 on one record-reading pass per run, so thresholds refresh at most once per
    // run, and not at all if that pass read a full record.
    if (warmUp_ == kShownRecord) RefreshThresholds();
    return true;
}

// A non-quiet record sets the count to the top, so the first quiet record after activity updates
// the boxes and resets the count to 0; then 15 quiet records are counted and the next one updates.
// Example: ambient 30000, maximum average 30800 and minimum average 29500 give offset high 800 and
// offset low 500.
void RRTabStageFrm::IdleReestimate(Run& run, const CompactStageRecord& record) {
    if (!IsQuiet(record.Status())) {
        run.idle = kQuietRecordsPerEstimate;
        return;
    }
    if (run.idle < kQuietRecordsPerEstimate) {
        ++run.idle;
        return;
    }
    const auto& w = record.words;
    const std::int32_t ambient = w[CompactStageRecord::SF_AMB];
    OffsetLowTxt->setText(Signed(ambient - w[CompactStageRecord::MIN_AVG]));
    OffsetHighTxt->setText(Signed(w[CompactStageRecord::MAX_AVG] - ambient));
    AmbTxt->setText(Signed(ambient));
    run.idle = 0;
}

// The margin is the high offset capped at 500: a maximum average of 20000 with OffsetHighValue
// 1600 gives a view top of 20500 and a scale top of 30500; with 300 the view top is 20300.
void RRTabStageFrm::SetUpperLimit(Run& run, std::int32_t value) {
    run.upper = value + std::min(OffsetHighValue, kChartMargin);
    RegisterPlot->setCurrentAxis(0);
    RegisterPlot->setScaleMax(run.upper + kScaleBeyondView);
    RegisterPlot->setViewMax(run.upper);
}

void RRTabStageFrm::SetLowerLimit(Run& run, std::int32_t value) {
    run.lower = value - std::min(OffsetLowValue, kChartMargin);
    RegisterPlot->setCurrentAxis(0);
    RegisterPlot->setScaleMin(run.lower - kScaleBeyondView);
    RegisterPlot->setViewMin(run.lower);
}

// Trace colours are copied from the lamps on every call, so a lamp colour change shows at the next
// pass, even during warm-up.
void RRTabStageFrm::ShowTraces(const Run& run) {
    const bool shown = warmUp_ >= kShownRecord;
    for (int i = 0; i < 6; ++i) {
        RegisterPlot->setCurrentAxis(0);
        RegisterPlot->setCurrentTrace(i);
        RegisterPlot->setTraceColor(GraphLed[i]->LampColor());
        if (!shown) continue;
        RegisterPlot->AddPoint(i, static_cast<double>(run.traced[i]));
        TxtReg[i]->setText(Signed(run.traced[i]));
    }
    if (shown && ChkSaveResults->isChecked()) SaveResultsLine(run.traced);
}

void RRTabStageFrm::ShowResultWords(const StageRecord& record, int first, int last) {
    for (int k = first; k <= last; ++k) resultBoxes_[k]->setText(Signed(record.words[k]));
}

// Each status word fills one row: its lamp takes the bit entry at the selected stage's index, the
// twelve labels show entries 0-11, and the hex box shows the word's low 12 bits.
void RRTabStageFrm::ShowStatusWords(const StatusWords& words) {
    const int stage = StageSeqInfo.Stage;
    const std::array<std::array<QLabel*, 16>*, 3> rows{&IntStat1Lbl, &IntStat2Lbl, &IntStat3Lbl};
    const std::array<QLineEdit*, 3> hexBoxes{IntStat1Txt, IntStat2Txt, IntStat3Txt};
    for (int r = 0; r < 3; ++r) {
        std::array<std::int16_t, 16> bits{};
        WordToBits(words[r], bits);
        LED1[r]->setValue(bits[stage]);
        for (int k = 0; k < 12; ++k) (*rows[r])[k]->setText(bits[k] != 0 ? "1" : "0");
        hexBoxes[r]->setText(QString::fromStdString(HexForm(words[r] & 0x0FFF)));
    }
}

// When ShowSave returns false or the file cannot be created, RefuseResultsFile unticks the box
// again.
void RRTabStageFrm::ChkSaveResults_Click() {
    if (!ChkSaveResults->isChecked()) {
        resultsFile_.Close();
        return;
    }
    RegisterFileDialog->setCancelError(true);
    RegisterFileDialog->setFlags(4);
    RegisterFileDialog->setFilter("QM4720 Register Files(*.txt)|*.txt|All Files (*.*)|*.*");
    RegisterFileDialog->setFilterIndex(1);
    if (!RegisterFileDialog->ShowSave() ||
        !resultsFile_.Create(RegisterFileDialog->FileName().toStdString())) {
        RefuseResultsFile();
    }
}

void RRTabStageFrm::SaveResultsLine(const TracedValues& values) {
    // A line that does not reach the file (disk full, file gone) ends the recording as a
    // failed start would, so the box never claims a file that is not being written.
    if (!resultsFile_.WriteRecord(values)) RefuseResultsFile();
}

// Close on a file that never opened does nothing, so a failed create also ends here.
void RRTabStageFrm::RefuseResultsFile() {
    platform::MsgBox("Error: Cannot Save Values to File");
    ChkSaveResults->setChecked(false);
    resultsFile_.Close();
}

}  // namespace tessel
