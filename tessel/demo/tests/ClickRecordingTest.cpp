// The click as a user hears it: the demo window of variant 1 with "Audible Feedback" ticked
// plays through a private sound server on real time, while a finger presses the simulated
// board's Centre button at spacings from 0.3 s to 3 s, then touches two buttons at once. The
// server's null sink is recorded from its monitor, and the recording must hold one click per
// press, spaced as the presses were, and two clicks one after the other for the two buttons.
// Where no sound server can start, the test is skipped with a line saying why.

#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <vector>

#include "DemoFixture.h"
#include "EvalBoard2Frm.h"
#include "ProductionServices.h"

namespace tessel {
namespace {

using namespace testing;

constexpr int kRate = 44100;
constexpr int kFrameSamples = kRate / 1000;  // 1 ms
// A click peaks near full scale; the silence of a null sink is zero.
constexpr int kClickLevel = 2000;
// Quiet this long before a loud frame makes it the start of another click; a click fades
// below the level within 5 ms.
constexpr int kQuietBeforeOnsetMs = 10;
constexpr int kHoldMs = 150;
// The spacings of the presses that click, one press more than spacings. The shortest comes
// last: the first click opens the output stream, which holds the page for a moment.
const std::vector<int> kSpacingsMs{3000, 1500, 700, 300};
// How far the time between two heard clicks may stray from the time between their presses:
// the page polls every 50 ms and the sound server adds its own latency.
constexpr int kSpacingToleranceMs = 150;
// Two buttons touched in one record click one after the other, the second behind no more than
// the first click and the output's short buffer.
constexpr int kOneAfterAnotherMs = 100;

// Should the test die, a process it started ends with it instead of holding on to the other.
void EndWithTheTest(QProcess& process) {
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

// A sound server of the test's own: its runtime folder and home in a temporary folder, a null
// sink "clicks" as its only output, gone with the object (and by itself once idle, should the
// test die). The sink does not rewind: a sink that rewinds renders again what its monitor has
// already recorded, and a short sound mixed in then may never reach the recording at all.
class PrivateSoundServer {
public:
    // Empty when the server runs; else why it could not start.
    QString Start() {
        if (!dir_.isValid()) return "no temporary folder";
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME"})
            environment.insert(name, dir_.path());
        server_.setProcessEnvironment(environment);
        EndWithTheTest(server_);
        server_.setProcessChannelMode(QProcess::MergedChannels);
        server_.start("pulseaudio",
                      {"-n", "--daemonize=no", "--use-pid-file=no", "--exit-idle-time=10",
                       "--disable-shm=yes", "--log-target=stderr", "-L",
                       "module-native-protocol-unix auth-anonymous=1 socket=" + Socket(), "-L",
                       QString("module-null-sink sink_name=clicks channels=1 rate=%1 norewinds=1")
                           .arg(kRate)});
        if (!server_.waitForStarted()) return "pulseaudio does not start: " + server_.errorString();
        for (int tries = 0; tries < 50; ++tries) {
            if (server_.state() != QProcess::Running) break;
            if (Answers()) return {};
            QThread::msleep(100);
        }
        return "pulseaudio did not come up: " + QString::fromLocal8Bit(server_.readAll());
    }

    ~PrivateSoundServer() {
        server_.terminate();
        if (!server_.waitForFinished(3000)) server_.kill();
        server_.waitForFinished(1000);
    }

    QString Address() const { return "unix:" + Socket(); }

    // Records the sink's monitor as 16-bit mono samples into a file until Stop.
    bool StartRecording() {
        recorder_.setStandardOutputFile(RecordingPath());
        EndWithTheTest(recorder_);
        recorder_.start(
            "parec", {"--server=" + Address(), "--device=clicks.monitor", "--raw", "--format=s16le",
                      "--channels=1", QString("--rate=%1").arg(kRate), "--latency-msec=10"});
        if (!recorder_.waitForStarted()) return false;
        // The recording runs once the monitor's silence arrives.
        for (int tries = 0; tries < 50 && QFile(RecordingPath()).size() == 0; ++tries)
            QThread::msleep(100);
        return QFile(RecordingPath()).size() > 0;
    }

    std::vector<std::int16_t> StopRecording() {
        recorder_.terminate();
        if (!recorder_.waitForFinished(3000)) recorder_.kill();
        QFile file(RecordingPath());
        std::vector<std::int16_t> samples;
        if (!file.open(QIODevice::ReadOnly)) return samples;
        const QByteArray bytes = file.readAll();
        samples.resize(static_cast<std::size_t>(bytes.size()) / 2);
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
        return samples;
    }

private:
    QString Socket() const { return dir_.filePath("native"); }
    QString RecordingPath() const { return dir_.filePath("monitor.raw"); }

    bool Answers() const {
        QProcess info;
        info.start("pactl", {"--server=" + Address(), "info"});
        return info.waitForFinished(2000) && info.exitStatus() == QProcess::NormalExit &&
               info.exitCode() == 0;
    }

    QTemporaryDir dir_;
    QProcess server_;
    QProcess recorder_;
};

// Where clicks start in a recording, in milliseconds: a millisecond louder than a click's
// level after a quiet stretch.
std::vector<int> ClickOnsetsMs(const std::vector<std::int16_t>& samples) {
    std::vector<int> onsets;
    int quietMs = kQuietBeforeOnsetMs;
    for (std::size_t start = 0; start + kFrameSamples <= samples.size(); start += kFrameSamples) {
        int peak = 0;
        for (std::size_t i = start; i < start + kFrameSamples; ++i)
            peak = std::max(peak, std::abs(int{samples[i]}));
        if (peak < kClickLevel) {
            ++quietMs;
            continue;
        }
        if (quietMs >= kQuietBeforeOnsetMs)
            onsets.push_back(static_cast<int>(start / kFrameSamples));
        quietMs = 0;
    }
    return onsets;
}

// Coarse timers may fire a twentieth of their time early or late: a press and its release
// would meet.
void After(int ms, QObject& context, std::function<void()> step) {
    QTimer::singleShot(ms, Qt::PreciseTimer, &context, std::move(step));
}

TEST(ClickRecording, EveryPressOfAnArmedButtonIsHeardOnce) {
#if defined(__SANITIZE_ADDRESS__)
    // The presses are timed as a user's; under the address sanitizer a pass of the page can take
    // longer than a release lasts, and the page never sees the button let go.
    GTEST_SKIP() << "the click test times presses as a user does: it runs in the plain build";
#endif
    PrivateSoundServer server;
    const QString why = server.Start();
    if (!why.isEmpty()) GTEST_SKIP() << "no sound server for the click test: " << why.toStdString();
    // The window's sound goes to the private server; nothing of Qt Multimedia has run yet in
    // this test's process.
    qputenv("PULSE_SERVER", server.Address().toLocal8Bit());
    ASSERT_TRUE(server.StartRecording()) << "parec records nothing";

    TestServices seams;
    platform::QtClock clock;
    platform::QtEventPump pump;
    platform::Install({&clock, &pump, &seams.boxes, &seams.files, &seams.end});
    platform::SetProgramFolder(kProgramFolder);
    SimulatedBoard board(seams.clock, ScenarioOfBoardType(1));
    BoardHandle = board.BringUp();
    board.Control().UseClock(nullptr, nullptr);

    EvalBoard2Frm frm;
    frm.Form_Load();
    frm.PlaySoundEnableChk->setChecked(true);
    frm.show();

    // In threshold capture the board sends records only around a touch, so the page first sees
    // the buttons idle after a first press: that press arms them and does not click. The
    // presses that count follow, each release and the next press timed from the press itself;
    // a second after the last, Left and Right are touched together, and the window closes a
    // second after that.
    std::vector<std::int64_t> pressedAtMs;
    const auto touch = [&](std::vector<SimBoardButton> buttons) {
        for (const SimBoardButton b : buttons) board.Control().PressButton(b);
        After(kHoldMs, frm, [&board, buttons] {
            for (const SimBoardButton b : buttons) board.Control().ReleaseButton(b);
        });
    };
    std::int64_t pairAtMs = 0;
    std::function<void(std::size_t)> press = [&](std::size_t n) {
        if (n > 0) pressedAtMs.push_back(clock.NowMs());
        touch({SIM_BUTTON_CENTRE});
        if (n <= kSpacingsMs.size()) {
            After(n == 0 ? 1000 : kSpacingsMs[n - 1], frm, [&press, n] { press(n + 1); });
            return;
        }
        After(1000, frm, [&] {
            pairAtMs = clock.NowMs();
            touch({SIM_BUTTON_LEFT, SIM_BUTTON_RIGHT});
            After(1000, frm, [&] { frm.cmdClose_Click(); });
        });
    };
    After(1000, frm, [&] { press(0); });
    QEventLoop loop;
    QObject::connect(&frm, &QDialog::finished, &loop, &QEventLoop::quit);
    loop.exec();
    QThread::msleep(300);  // the last click's way through the server

    const std::vector<int> onsets = ClickOnsetsMs(server.StopRecording());
    std::cout << "clicks heard for " << pressedAtMs.size()
              << " presses and two buttons touched together: " << onsets.size() << " (at ms";
    for (const int ms : onsets) std::cout << ' ' << ms;
    std::cout << " of the recording)\n";
    ASSERT_EQ(pressedAtMs.size(), kSpacingsMs.size() + 1);
    ASSERT_EQ(onsets.size(), pressedAtMs.size() + 2);
    pressedAtMs.push_back(pairAtMs);
    for (std::size_t i = 0; i + 1 < pressedAtMs.size(); ++i)
        EXPECT_NEAR(onsets[i + 1] - onsets[i], pressedAtMs[i + 1] - pressedAtMs[i],
                    kSpacingToleranceMs)
            << "between clicks " << i << " and " << i + 1;
    EXPECT_LT(onsets.back() - onsets[onsets.size() - 2], kOneAfterAnotherMs);
    EXPECT_TRUE(seams.boxes.Shown().empty());
    platform::SetProgramFolder("");
}

}  // namespace
}  // namespace tessel
