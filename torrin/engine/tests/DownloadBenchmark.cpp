#include <benchmark/benchmark.h>

#include <cstdio>

#include "Download_Module.h"
#include "SimulatedSerialPort.h"
#include "TestSupport.h"

namespace torrin {
namespace {

// A HEX file that fills 62 KB (248 pages less the top 6) with 16-byte records.
std::string FullImageHex() {
    std::string text;
    for (unsigned address = 0; address < 242 * 256; address += 16) {
        char line[64];
        unsigned sum = 16 + (address >> 8) + (address & 0xFF);
        int length = std::snprintf(line, sizeof line, ":10%04X00", address);
        for (unsigned k = 0; k < 16; ++k) {
            const unsigned byte = (address + k * 7) & 0xFF;
            length += std::snprintf(line + length, sizeof line - length, "%02X", byte);
            sum += byte;
        }
        std::snprintf(line + length, sizeof line - length, "%02X\r\n", (256 - sum % 256) % 256);
        text += line;
    }
    return text + ":00000001FF\r\n";
}

class NoProgress : public ProgressBar {
public:
    void SetVisible(bool) override {}
    void SetMin(float) override {}
    void SetMax(float) override {}
    void SetValue(float) override {}
    float Min() const override { return 0; }
};

// Host cost of a quick download and a verification of a 62 KB image, per page sent.
void QuickDownloadAndVerify(benchmark::State& state) {
    test::TempFolder folder;
    GlobalVariables g;
    g.HexFileName = folder.Write("code.hex", FullImageHex());
    NoProgress progress;
    for (auto _ : state) {
        sim::VantorPart part;
        sim::SimulatedSerialPort port{part};
        Link link{g, port, progress};
        g.PortHandle = port.Open(9600, 1);
        g.CommandOK = true;
        const bool ok = QuickDownloadCode(link, g.HexFileName) && VerifyCode(link);
        if (!ok) state.SkipWithError("download or verification failed");
    }
    state.SetItemsProcessed(state.iterations() * 242);
}
BENCHMARK(QuickDownloadAndVerify)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace torrin

BENCHMARK_MAIN();
