// Cost of the register path through the loaded simulated board, with the reads' waits on the
// virtual clock: what the program itself and the library spend per call.
#include <benchmark/benchmark.h>

#include "BoardRegisters.h"
#include "ChipRegisters.h"
#include "SimulatedBoard.h"
#include "TestServices.h"
#include "USB_Utils.h"
#include "UsbTransfer.h"

namespace {

using namespace tessel;

struct Bench {
    testing::TestServices seams;
    testing::SimulatedBoard board{seams.clock};
    Bench() { BoardHandle = board.BringUp(); }
};

void ReadRegisters_1(benchmark::State& state) {
    Bench bench;
    std::array<std::int32_t, 1> values{};
    std::int16_t status = 0;
    for (auto _ : state) {
        ReadRegisters(chip::PART_ID, 1, ChipSpace, 0, status, values);
        benchmark::DoNotOptimize(values);
    }
}

void ReadRegisters_28(benchmark::State& state) {
    Bench bench;
    std::array<std::int32_t, 28> values{};
    std::int16_t status = 0;
    for (auto _ : state) {
        ReadRegisters(chip::STAGE_SETUP_BASE, 28, ChipSpace, 0, status, values);
        benchmark::DoNotOptimize(values);
    }
}

// The 39-word stage record in its three pieces, with a fresh record captured before each.
void RecordRead_39(benchmark::State& state) {
    Bench bench;
    WriteRegister(board::MODE_SELECT, board::STAGE_SELECT(0), BoardSpace);
    const std::array<int, 3> pieces{15, 15, 9};
    std::array<std::int32_t, 39> record{};
    for (auto _ : state) {
        state.PauseTiming();
        bench.seams.clock.Advance(100);
        // Let the board catch up on its conversions outside the timed part.
        bench.board.Control().ReadBoardRegister(board::MODE_SELECT);
        state.ResumeTiming();
        benchmark::DoNotOptimize(RecordRead(pieces, record));
    }
}

BENCHMARK(ReadRegisters_1);
BENCHMARK(ReadRegisters_28);
BENCHMARK(RecordRead_39);

}  // namespace

BENCHMARK_MAIN();
