#include <benchmark/benchmark.h>

#include <filesystem>

#include "CodeImage.h"
#include "Download_Module.h"
#include "HexFile.h"
#include "PosixSerialPort.h"
#include "PtyPart.h"
#include "SimulatedSerialPort.h"
#include "TestSupport.h"

namespace torrin {
namespace {

constexpr std::int32_t kRate = 115200;

// Counts the bytes that cross the line: every frame written and every reply read in full.
class CountingPort : public test::ForwardingPort {
public:
    using ForwardingPort::ForwardingPort;

    std::int16_t Read(std::int32_t handle, std::uint8_t* buffer, std::int32_t count,
                      std::int32_t timeout) override {
        const auto result = ForwardingPort::Read(handle, buffer, count, timeout);
        if (result == 1) bytes += count;
        return result;
    }
    void Write(std::int32_t handle, const std::uint8_t* frame, std::int32_t count) override {
        bytes += count;
        ForwardingPort::Write(handle, frame, count);
    }

    std::int64_t bytes = 0;
};

double Seconds(LineClock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// Erase, quick download and verification of a 62 KB image at 115200 baud, to a part that keeps
// the line's pace. Reports the time they took against the time their bytes take on the wire
// (x_wire = took / wire).
void EraseQuickDownloadAndVerify(benchmark::State& state, SerialPort& line) {
    test::TempFolder folder;
    CountingPort port{line};
    GlobalVariables g;
    const auto file = ReadHexFile(folder.Write("code.hex", test::FullImageHex()), kCodeBytes);
    g.EraseCodeAndData = true;
    test::NoProgress progress;
    Link link{g, port, progress};
    LineClock::duration took{};
    for (auto _ : state) {
        g.PortHandle = port.Open(kRate, 1);
        const auto start = LineClock::now();
        const bool ok = EraseFlash(link) && QuickDownloadCode(link, file) && VerifyCode(link, file);
        took += LineClock::now() - start;
        port.Close(g.PortHandle);
        if (!ok) state.SkipWithError("erase, download or verification failed");
    }
    const auto runs = static_cast<double>(state.iterations());
    const double wire = Seconds(WireTime(port.bytes, kRate));
    state.counters["took_s"] = Seconds(took) / runs;
    state.counters["wire_s"] = wire / runs;
    state.counters["x_wire"] = Seconds(took) / wire;
}

// Through Torrin's serial layer on a pseudo-terminal: the path of a real port.
void OnPty(benchmark::State& state) {
    test::TempFolder folder;
    sim::PtyPart part{{}, sim::LinePace::LineRate};
    std::filesystem::create_directory(folder.Path() / "Ports");
    std::filesystem::create_symlink(part.DevicePath(), folder.Path() / "Ports" / "Com1");
    PosixSerialPort port{folder.Path() / "Ports"};
    EraseQuickDownloadAndVerify(state, port);
}
BENCHMARK(OnPty)->Unit(benchmark::kSecond)->UseRealTime();

// In-process: what the host adds, without the pseudo-terminal's own delivery.
void InProcess(benchmark::State& state) {
    sim::VantorPart part;
    sim::SimulatedSerialPort port{part, 1, sim::LinePace::LineRate};
    EraseQuickDownloadAndVerify(state, port);
}
BENCHMARK(InProcess)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace torrin

BENCHMARK_MAIN();
