#include "StageReadingEngine.h"

#include <algorithm>
#include <utility>

#include "BoardRegisters.h"
#include "Platform.h"
#include "USB_Utils.h"

namespace tessel {

namespace {

// The first record of a run is ignored, the second ranges the chart, the third on are shown.
constexpr int kRangingRecord = 1;
constexpr int kShownRecord = 2;
constexpr int kWarmUpTop = 3;
constexpr int kQuietRecordsPerEstimate = 15;
constexpr int kChartMargin = 500;
constexpr int kScaleBeyondView = 10000;
constexpr int kViewSlack = 1000;

}  // namespace

void StageReadingEngine::Toggle() {
    if (reading_) {
        Stop();
        return;
    }
    // A run still on the stack (stopped, not yet ended) starts the new run itself once it has
    // ended, so that two runs never poll at once.
    if (loopOnStack_) {
        restartPending_ = true;
        return;
    }
    RunReading();
}

void StageReadingEngine::ChangeRecord(const std::function<void()>& selectRecord) {
    const bool wasReading = reading_;
    if (wasReading) Toggle();
    selectRecord();
    if (wasReading) Toggle();
}

void StageReadingEngine::Halt() {
    if (!reading_) return;
    reading_ = false;
    StreamBreak();
}

void StageReadingEngine::Unload() {
    reading_ = false;
    restartPending_ = false;
    unloaded_ = true;
    StreamBreak();
}

void StageReadingEngine::Stop() {
    reading_ = false;
    StreamBreak();
    platform::Sleep(20);
    view_.ShowRunCaption("Read continuously");
}

void StageReadingEngine::RunReading() {
    loopOnStack_ = true;
    // A record is shown while the next read waits, so that showing it costs the run no time.
    const PacedReads paced;
    Run run;
    while (StartRun(run)) {
        RunPasses(run);
        StreamBreak();
        if (unloaded_) break;
        view_.ShowRunCaption("Read Continuously");
        if (!std::exchange(restartPending_, false)) {
            view_.EnableRunControls(true);
            break;
        }
    }
    loopOnStack_ = false;
}

bool StageReadingEngine::StartRun(Run& run) {
    reading_ = true;
    run = Run{};
    if (!view_.ChipIsPowered()) {
        platform::MsgBox("QM4720 is in Shutdown Mode. No Results Available");
        reading_ = false;
        return false;
    }
    view_.ShowRunCaption("Stop Reading");
    view_.EnableRunControls(false);
    return true;
}

void StageReadingEngine::RunPasses(Run& run) {
    while (true) {
        platform::DoEvents();
        if (!reading_) return;
        const bool record = view_.ShownTab() == 1 ? FullRecordPass(run) : CompactRecordPass(run);
        if (record && run.warmUp < kWarmUpTop) ++run.warmUp;
    }
}

bool StageReadingEngine::FullRecordPass(Run& run) {
    if (run.status != 1) {
        if (run.warmUp >= 1) view_.ShowActivity(kActivityWhite);
        run.status = StatusPoll(board::RESULT_WINDOW, 1);
        platform::Sleep(20);
        return false;
    }
    StageRecord record;
    run.status = RecordRead(StageRecord::kPieces, record.words);
    if (!record.Whole()) return false;
    const auto& w = record.words;
    const bool shown = run.warmUp >= kShownRecord;
    if (shown) {
        view_.ShowActivity(kActivityRed);
        view_.ShowResultWords(record, 0, StageRecord::kSecondPiece - 1);
        run.traced[0] = w[StageRecord::CONV_DATA];
    }
    if (run.warmUp == kRangingRecord) {
        SetUpperLimit(run, w[StageRecord::MAX_AVG]);
        view_.TakeAmbient(w[StageRecord::SF_AMB]);
        SetLowerLimit(run, w[StageRecord::MIN_AVG]);
    }
    if (shown) {
        view_.ShowResultWords(record, StageRecord::kSecondPiece, StageRecord::kThirdPiece - 1);
        view_.TakeAmbient(w[StageRecord::SF_AMB]);
        run.traced[1] = w[StageRecord::SF_AMB];
        run.traced[2] = w[StageRecord::MAX_AVG];
        if (w[StageRecord::MAX_AVG] > run.upper) SetUpperLimit(run, w[StageRecord::MAX_AVG]);
        run.traced[3] = w[StageRecord::MAX_THRESHOLD];
        view_.ShowResultWords(record, StageRecord::kThirdPiece, StageRecord::kResultWords - 1);
        run.traced[4] = w[StageRecord::MIN_AVG];
        if (w[StageRecord::MIN_AVG] < run.lower) SetLowerLimit(run, w[StageRecord::MIN_AVG]);
        run.traced[5] = w[StageRecord::MIN_THRESHOLD];
    }
    view_.ShowStatusWords(record.Status());
    ShowTraces(run);
    return true;
}

bool StageReadingEngine::CompactRecordPass(Run& run) {
    if (run.status != 1) {
        run.status = StatusPoll(board::RESULT_WINDOW, 1);
        if (run.warmUp >= 1) view_.ShowActivity(kActivityWhite);
        platform::Sleep(5);
        return false;
    }
    view_.ShowActivity(kActivityRed);
    CompactStageRecord record;
    run.status = RecordRead(CompactStageRecord::kPieces, record.words);
    if (!record.Whole()) return false;
    const auto& w = record.words;
    run.traced = record.Traced();
    if (run.warmUp == kRangingRecord) {
        SetUpperLimit(run, w[CompactStageRecord::MAX_AVG]);
        SetLowerLimit(run, w[CompactStageRecord::MIN_AVG]);
        view_.TakeAmbient(w[CompactStageRecord::SF_AMB]);
    }
    if (run.warmUp >= kShownRecord) {
        view_.TakeAmbient(w[CompactStageRecord::SF_AMB]);
        IdleReestimate(run, record);
        const std::int32_t maxAvg = w[CompactStageRecord::MAX_AVG];
        const std::int32_t minAvg = w[CompactStageRecord::MIN_AVG];
        if (maxAvg > run.upper || maxAvg < run.upper - kViewSlack) SetUpperLimit(run, maxAvg);
        if (minAvg < run.lower || minAvg > run.lower + kViewSlack) SetLowerLimit(run, minAvg);
        view_.ShowStatusWords(record.Status());
    }
    ShowTraces(run);
    if (run.warmUp == kShownRecord) view_.RefreshThresholds();
    return true;
}

// Quiet records (no status bit of any stage) refill the setup boxes on the sixteenth in a row,
// and at the first one after a record with a status bit.
void StageReadingEngine::IdleReestimate(Run& run, const CompactStageRecord& record) {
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
    // A chip's averages may meet or cross its ambient: an offset the boxes would refuse is held
    // to their range, so that no later refresh while reading refuses the estimate.
    const auto held = [](std::int32_t offset) {
        return std::clamp(offset, kSetupBoxMin, kSetupBoxMax);
    };
    view_.ShowEstimates(held(ambient - w[CompactStageRecord::MIN_AVG]),
                        held(w[CompactStageRecord::MAX_AVG] - ambient), ambient);
    run.idle = 0;
}

// The view follows the stage's averages with a margin of at most 500 counts, inside an outer
// scale 10000 counts wider.
void StageReadingEngine::SetUpperLimit(Run& run, std::int32_t value) {
    run.upper = value + std::min(view_.Offsets().high, kChartMargin);
    view_.RangeChartTop(run.upper + kScaleBeyondView, run.upper);
}

void StageReadingEngine::SetLowerLimit(Run& run, std::int32_t value) {
    run.lower = value - std::min(view_.Offsets().low, kChartMargin);
    view_.RangeChartBottom(run.lower - kScaleBeyondView, run.lower);
}

void StageReadingEngine::ShowTraces(const Run& run) {
    const bool shown = run.warmUp >= kShownRecord;
    view_.ShowTraces(run.traced, shown);
    if (shown) view_.KeepRecord(run.traced);
}

}  // namespace tessel
