#include <benchmark/benchmark.h>

#include "CodeImage.h"
#include "Download_Module.h"
#include "HexFile.h"
#include "SimulatedSerialPort.h"
#include "TestSupport.h"

namespace torrin {
namespace {

// Host cost of a quick download and a verification of a 62 KB image, per page sent.
void QuickDownloadAndVerify(benchmark::State& state) {
    test::TempFolder folder;
    GlobalVariables g;
    const auto file = ReadHexFile(folder.Write("code.hex", test::FullImageHex()), kCodeBytes);
    test::NoProgress progress;
    for (auto _ : state) {
        sim::VantorPart part;
        sim::SimulatedSerialPort port{part};
        Link link{g, port, progress};
        g.PortHandle = port.Open(9600, 1);
        const bool ok = QuickDownloadCode(link, file) && VerifyCode(link, file);
        if (!ok) state.SkipWithError("download or verification failed");
    }
    state.SetItemsProcessed(state.iterations() * 242);
}
BENCHMARK(QuickDownloadAndVerify)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace torrin

BENCHMARK_MAIN();
