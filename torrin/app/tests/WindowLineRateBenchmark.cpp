// The program as users run it: the window shown (offscreen), its progress bar and status log,
// Torrin's serial layer and a part on a pseudo-terminal that keeps the line's pace. A Download
// action erases, sends a 62 KB image page by page at 115200 baud and verifies it; the figure is
// the time from the erase frame to the last page read back, against the time its bytes take on
// the wire (x_wire = took / wire).

#include <benchmark/benchmark.h>
#include <time.h>

#include <QAbstractButton>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <filesystem>

#include "LineTime.h"
#include "PosixSerialPort.h"
#include "PtyPart.h"
#include "TestSupport.h"
#include "Torrin.h"

namespace torrin {
namespace {

constexpr std::int32_t kRate = 115200;

std::chrono::nanoseconds ThreadCpuTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

bool IsErase(const std::uint8_t* frame, std::int32_t count) {
    return count == 5 && frame[0] == 0x07 && frame[1] == 0x0E &&
           (frame[3] == 'A' || frame[3] == 'C');
}

bool IsReadBack(const std::uint8_t* frame, std::int32_t count) {
    return count == 6 && frame[0] == 0x07 && frame[1] == 0x0E && frame[3] == 'V';
}

// Times the stretch from the erase frame to the last page read back, and counts the bytes that
// cross the line in it: every frame written and every reply read in full. Also keeps the time
// the program spent between each reply and its next frame, on the clock and on the processor:
// its own share of the stretch, the second one whatever else the machine runs.
class StretchTimer : public test::ForwardingPort {
public:
    using ForwardingPort::ForwardingPort;

    void Write(std::int32_t handle, const std::uint8_t* frame, std::int32_t count) override {
        const auto now = LineClock::now();
        if (timing_) {
            own_ += now - replied_;
            ownCpu_ += ThreadCpuTime() - repliedCpu_;
        }
        if (IsErase(frame, count)) {
            start_ = now;
            bytes_ = 0;
            own_ = ownCpu_ = {};
            timing_ = true;
        }
        readBack_ = IsReadBack(frame, count);
        if (timing_) bytes_ += count;
        ForwardingPort::Write(handle, frame, count);
    }
    std::int16_t Read(std::int32_t handle, std::uint8_t* buffer, std::int32_t count,
                      std::int32_t timeout) override {
        const auto result = ForwardingPort::Read(handle, buffer, count, timeout);
        if (timing_ && result == 1) bytes_ += count;
        replied_ = LineClock::now();
        repliedCpu_ = ThreadCpuTime();
        if (timing_ && readBack_) {
            took_ = replied_ - start_;
            wire_ = WireTime(bytes_, kRate);
            ownInStretch_ = own_;
            ownCpuInStretch_ = ownCpu_;
        }
        return result;
    }

    struct Stretch {
        LineClock::duration took{};
        LineClock::duration wire{};
        LineClock::duration own{};
        std::chrono::nanoseconds ownCpu{};
    };

    // The stretch of the last action, and ready for the next one.
    Stretch Take() {
        const Stretch stretch{took_, wire_, ownInStretch_, ownCpuInStretch_};
        timing_ = false;
        took_ = wire_ = ownInStretch_ = {};
        ownCpuInStretch_ = {};
        return stretch;
    }

private:
    LineClock::time_point start_;
    std::int64_t bytes_ = 0;
    bool timing_ = false;
    bool readBack_ = false;
    LineClock::time_point replied_;
    std::chrono::nanoseconds repliedCpu_{};
    LineClock::duration own_{};
    std::chrono::nanoseconds ownCpu_{};
    LineClock::duration took_{};
    LineClock::duration wire_{};
    LineClock::duration ownInStretch_{};
    std::chrono::nanoseconds ownCpuInStretch_{};
};

class HexFileDialogs : public Dialogs {
public:
    explicit HexFileDialogs(std::string path) : path_(std::move(path)) {}
    void MsgBox(const std::string&, const std::string&) override { ++shown; }
    std::string OpenFile(const std::string&) override { return path_; }
    bool Confirm(const std::string&, const std::string&) override { return true; }

    int shown = 0;

private:
    std::string path_;
};

double Seconds(std::chrono::nanoseconds duration) {
    return std::chrono::duration<double>(duration).count();
}

void Click(const Torrin& window, const char* name) {
    window.findChild<QAbstractButton*>(name)->click();
}

void DownloadThroughTheWindow(benchmark::State& state) {
    test::TempFolder folder;
    folder.AddConfigurationFiles();
    sim::PtyPart part{{}, sim::LinePace::LineRate};
    std::filesystem::create_directory(folder.Path() / "Ports");
    std::filesystem::create_symlink(part.DevicePath(), folder.Path() / "Ports" / "Com1");
    PosixSerialPort line{folder.Path() / "Ports"};
    StretchTimer port{line};
    HexFileDialogs dialogs{folder.Write("code.hex", test::FullImageHex())};
    Torrin window(port, dialogs, folder.Path());
    window.Form_Load();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) state.SkipWithError("the window never showed");
    // Code only (the default), verified.
    Click(window, "ConfButton");
    Click(window, "VerifyAfterDownloadButton");
    Click(window, "OKButton");
    auto* status = window.findChild<QPlainTextEdit*>("Status");

    StretchTimer::Stretch sum;
    for (auto _ : state) {
        Click(window, "DownloadButton");
        const auto run = port.Take();
        sum.took += run.took;
        sum.wire += run.wire;
        sum.own += run.own;
        sum.ownCpu += run.ownCpu;
        // What the window does between two clicks: shows what the action left.
        QCoreApplication::processEvents();
        if (!status->toPlainText().endsWith(
                "VERIFYING USER CODE: ... OK\nBaudrate = 9600... OK\n")) {
            state.SkipWithError("the download or its verification failed");
        }
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["took_s"] = Seconds(sum.took) / runs;
    state.counters["wire_s"] = Seconds(sum.wire) / runs;
    state.counters["own_s"] = Seconds(sum.own) / runs;
    state.counters["own_cpu_s"] = Seconds(sum.ownCpu) / runs;
    state.counters["x_wire"] = Seconds(sum.took) / Seconds(sum.wire);
}
BENCHMARK(DownloadThroughTheWindow)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace torrin

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
