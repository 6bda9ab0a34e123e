// What one full stage record costs the stage results window: the real window, shown offscreen
// at its natural size on "RAM Data" with "Save Results" ticked, reads records from the
// simulated board on the virtual clock and shows each one (36 boxes, status rows, chart, file
// line, and the paint that follows). The same reading loop without a window gives the share of
// the reading itself (polls and records on the simulated board); the difference between the
// two figures is what showing a record costs.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include "BoardRegisters.h"
#include "GeneralFormDef.h"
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

struct Board {
    testing::TestServices seams;
    testing::SimulatedBoard board{seams.clock};
    Board() {
        BoardHandle = board.BringUp();
        CurrentStage = kStage;
        WriteRegister(board::MODE_SELECT, board::STAGE_SELECT(kStage), BoardSpace);
    }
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

void FullRecordsThroughTheWindow(benchmark::State& state) {
    Board bench;
    StageSeqInfoRecord record;
    SetStageSeqAddresses(record, kStage);
    for (std::size_t slot = 0; slot < record.Captions.size(); ++slot)
        record.Captions[slot] = "STAGE3_RESULT_" + std::to_string(slot);
    SetStageSeqInfo(record);

    RRTabStageFrm frm;
    frm.Form_Load();
    bench.seams.clock.Advance(150);
    frm.show();
    frm.SSTab1->setCurrentTab(1);
    QTemporaryDir dir;
    bench.seams.files.Answer(dir.filePath("stage3.txt").toStdString());
    frm.ChkSaveResults->setChecked(true);
    QCoreApplication::processEvents();

    RecordCounter counter(state);
    bench.ReadWhile([&] { return counter.Next(frm.RegisterPlot->TracePoints(0).Pushed()); },
                    [&] { frm.ReadContQM4720Cmd_Click(); });
    frm.ChkSaveResults->setChecked(false);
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
