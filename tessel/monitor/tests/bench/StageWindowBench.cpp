// What one full stage record costs the stage results window: the real window, shown offscreen
// at its natural size on "RAM Data" with "Save Results" ticked, reads records from the
// simulated board on the virtual clock and shows each one (36 boxes, status rows, chart, file
// line, and the paint that follows). The same reading loop without a window gives the share of
// the reading itself (polls and records on the simulated board); the difference between the
// two figures is what showing a record costs.
//
// FullRecordRate sets the window's full-record rate against the rate its waits allow: the same
// window reads for some seconds on the virtual clock, where only the waits take time, and then
// in real time on the machine's clock with the board on its own, where the transfers and the
// showing of every record take theirs too. Its counters give both rates and their share.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include "BoardRegisters.h"
#include "GeneralFormDef.h"
#include "ProductionServices.h"
#include "RRTabStageFrm.h"
#include "RegMap.h"
#include "SimulatedBoard.h"
#include "StageReadingEngine.h"
#include "TestServices.h"
#include "USB_Utils.h"
#include "UsbTransfer.h"

namespace {

using namespace tessel;

constexpr int kStage = 3;

// Brings the board up with the stage selected, as the block diagram leaves it.
void BringUpOnStage(testing::SimulatedBoard& board) {
    BoardHandle = board.BringUp();
    CurrentStage = kStage;
    WriteRegister(board::MODE_SELECT, board::STAGE_SELECT(kStage), BoardSpace);
}

struct Board {
    testing::TestServices seams;
    testing::SimulatedBoard board{seams.clock};
    Board() { BringUpOnStage(board); }
    // Starts reading with toggle and asks more at every pass of the loop; toggle again stops
    // it. The logs of the fixture are emptied on the way, so that a long run stays flat.
    void ReadWhile(const std::function<bool()>& more, const std::function<void()>& toggle) {
        seams.pump.SetHook([&](int) {
            board.Control().ClearLog();
            seams.clock.ClearWaits();
            if (!more()) toggle();
        });
        toggle();
        seams.pump.SetHook({});
    }
};

// Asks the benchmark for one more iteration at every record shown since the last pass.
class RecordCounter {
public:
    explicit RecordCounter(benchmark::State& state) : state_(state) {}
    bool Next(long long shown) {
        for (; counted_ < shown; ++counted_) {
            if (!state_.KeepRunning()) return false;
        }
        return true;
    }

private:
    benchmark::State& state_;
    long long counted_ = 0;
};

void SetStageRecord() {
    StageSeqInfoRecord record;
    SetStageSeqAddresses(record, kStage);
    for (std::size_t slot = 0; slot < record.Captions.size(); ++slot)
        record.Captions[slot] = "STAGE3_RESULT_" + std::to_string(slot);
    SetStageSeqInfo(record);
}

// The window on "RAM Data" with "Save Results" ticked into a file of dir; `loaded` lets its
// ready timer run after the load step.
void ShowRamData(RRTabStageFrm& frm, testing::TestFileDialogs& files, const QTemporaryDir& dir,
                 const std::function<void()>& loaded) {
    frm.Form_Load();
    loaded();
    frm.show();
    frm.SSTab1->setCurrentTab(1);
    files.Answer(dir.filePath("stage3.txt").toStdString());
    frm.ChkSaveResults->setChecked(true);
    QCoreApplication::processEvents();
}

long long Shown(RRTabStageFrm& frm) {
    return frm.RegisterPlot->TracePoints(0).Pushed();
}

void FullRecordsThroughTheWindow(benchmark::State& state) {
    Board bench;
    SetStageRecord();
    RRTabStageFrm frm;
    QTemporaryDir dir;
    ShowRamData(frm, bench.seams.files, dir, [&] { bench.seams.clock.Advance(150); });

    RecordCounter counter(state);
    bench.ReadWhile([&] { return counter.Next(Shown(frm)); },
                    [&] { frm.ReadContQM4720Cmd_Click(); });
    frm.ChkSaveResults->setChecked(false);
}

// Records a second that the waits allow: the window reading for durationMs of the virtual
// clock, which only the waits move.
double RateTheWaitsAllow(int durationMs) {
    Board bench;
    SetStageRecord();
    RRTabStageFrm frm;
    QTemporaryDir dir;
    ShowRamData(frm, bench.seams.files, dir, [&] { bench.seams.clock.Advance(150); });
    const std::int64_t start = bench.seams.clock.NowMs();
    const long long before = Shown(frm);
    bench.ReadWhile([&] { return bench.seams.clock.NowMs() - start < durationMs; },
                    [&] { frm.ReadContQM4720Cmd_Click(); });
    const double seconds = (bench.seams.clock.NowMs() - start) / 1000.0;
    frm.ChkSaveResults->setChecked(false);
    return (Shown(frm) - before) / seconds;
}

// Records a second in real time: the production clock and event loop, the simulated board on
// the machine's clock, and a timer that stops the reading after durationMs.
double RateInRealTime(int durationMs) {
    const platform::Services previous = platform::Current();
    platform::QtClock clock;
    platform::QtEventPump pump;
    testing::TestMessageBoxes boxes;
    testing::TestFileDialogs files;
    testing::TestProgramEnd end;
    platform::Install({&clock, &pump, &boxes, &files, &end});
    double rate = 0;
    {
        testing::VirtualClock unused;
        testing::SimulatedBoard board{unused};
        board.Control().UseClock(nullptr, nullptr);
        BringUpOnStage(board);
        SetStageRecord();
        RRTabStageFrm frm;
        QTemporaryDir dir;
        ShowRamData(frm, files, dir, [] {
            QElapsedTimer loading;
            loading.start();
            while (loading.elapsed() < 150) QCoreApplication::processEvents();
        });
        const long long before = Shown(frm);
        QElapsedTimer reading;
        reading.start();
        QTimer::singleShot(durationMs, &frm, [&] { frm.ReadContQM4720Cmd_Click(); });
        frm.ReadContQM4720Cmd_Click();
        rate = (Shown(frm) - before) / (reading.nsecsElapsed() / 1e9);
        frm.ChkSaveResults->setChecked(false);
    }
    platform::Install(previous);
    return rate;
}

void FullRecordRate(benchmark::State& state) {
    const int durationMs = static_cast<int>(state.range(0));
    double waits = 0;
    double real = 0;
    for (auto _ : state) {
        waits = RateTheWaitsAllow(durationMs);
        real = RateInRealTime(durationMs);
    }
    state.counters["waits_allow_per_s"] = waits;
    state.counters["real_time_per_s"] = real;
    state.counters["share_percent"] = 100 * real / waits;
}

// The engine reading the same records into a view that shows nothing.
class NoWindow : public StageReadingView {
public:
    int ShownTab() const override { return 1; }
    bool ChipIsPowered() const override { return true; }
    ChartOffsets Offsets() const override { return {1600, 1600}; }
    void ShowRunCaption(const char*) override {}
    void EnableRunControls(bool) override {}
    void ShowActivity(std::uint32_t) override {}
    void ShowResultWords(const StageRecord&, int, int) override {}
    void ShowStatusWords(const StatusWords&) override {}
    void RangeChartTop(std::int32_t, std::int32_t) override {}
    void RangeChartBottom(std::int32_t, std::int32_t) override {}
    void ShowTraces(const TracedValues&, bool) override {}
    void KeepRecord(const TracedValues&) override { ++kept; }
    void TakeAmbient(std::int32_t) override {}
    void ShowEstimates(std::int32_t, std::int32_t, std::int32_t) override {}
    bool RefreshThresholds() override { return true; }

    long long kept = 0;
};

void FullRecordsWithoutAWindow(benchmark::State& state) {
    Board bench;
    NoWindow view;
    StageReadingEngine engine(view);
    RecordCounter counter(state);
    bench.ReadWhile([&] { return counter.Next(view.kept); }, [&] { engine.Toggle(); });
}

BENCHMARK(FullRecordsThroughTheWindow)->Unit(benchmark::kMicrosecond);
BENCHMARK(FullRecordsWithoutAWindow)->Unit(benchmark::kMicrosecond);
BENCHMARK(FullRecordRate)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
