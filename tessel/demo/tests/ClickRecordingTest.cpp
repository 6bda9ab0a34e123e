// The click as a user hears it: the demo window of variant 1 with "Audible Feedback" ticked
// plays through a private sound server on real time, while a finger presses the simulated
// board's buttons. The server's null sink is recorded from its monitor. Every press must be
// heard once, spaced as the presses were, two buttons touched at once one after the other; and
// when the server is killed and a new one starts on the same socket, the presses meanwhile are
// shown without a sound and with one line on standard error, and those after it are heard again.
// Where no sound server can start, the tests are skipped with a line saying why.

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/un.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <vector>

#include "CaughtWarnings.h"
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
// Presses before the server is killed, while it is gone, and after a new one has started.
constexpr int kPressesEach = 3;
constexpr int kRestartSpacingMs = 700;
// The page shows a touch within a few passes of its loop.
constexpr int kLongestToShowMs = 1000;
constexpr int kLookMs = 5;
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
        // A socket's address holds a path of so many bytes: the server would bind a longer one
        // cut short, where a new server finds the old socket in its way.
        const QByteArray socket = QFile::encodeName(RuntimePath() + "/native");
        if (socket.size() >= static_cast<qsizetype>(sizeof(sockaddr_un::sun_path)))
            return QString(
                       "its socket %1 would be longer than the %2 bytes a socket's address "
                       "holds; a clone in a shorter path runs the test")
                .arg(QFile::decodeName(socket))
                .arg(sizeof(sockaddr_un::sun_path) - 1);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME"})
            environment.insert(name, dir_.path());
        server_.setProcessEnvironment(environment);
        EndWithTheTest(server_);
        server_.setProcessChannelMode(QProcess::MergedChannels);
        server_.start("pulseaudio",
                      {"-n", "--daemonize=no", "--use-pid-file=no", "--exit-idle-time=10",
                       "--disable-shm=yes", "--log-target=stderr", "-L",
                       "module-native-protocol-unix auth-anonymous=1", "-L",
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

    // Clients find the server by its runtime folder: a server address is split at blanks, and
    // the temporary folder may hold one.
    QString RuntimePath() const { return dir_.filePath("pulse"); }

    void PointClientsHere() const {
        qunsetenv("PULSE_SERVER");
        qputenv("PULSE_RUNTIME_PATH", QFile::encodeName(RuntimePath()));
    }

    // Ends the server as a crash would, its socket left behind, and the recording with it;
    // returns what was recorded. Start brings up a new server on the same socket.
    std::vector<std::int16_t> Kill() {
        server_.kill();
        server_.waitForFinished(3000);
        return StopRecording();
    }

    // Records the sink's monitor as 16-bit mono samples into a file until Stop.
    bool StartRecording() {
        recorder_.setStandardOutputFile(RecordingPath());
        recorder_.setProcessEnvironment(ClientEnvironment());
        EndWithTheTest(recorder_);
        recorder_.start("parec",
                        {"--device=clicks.monitor", "--raw", "--format=s16le", "--channels=1",
                         QString("--rate=%1").arg(kRate), "--latency-msec=10"});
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
    QProcessEnvironment ClientEnvironment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("PULSE_SERVER");
        environment.insert("PULSE_RUNTIME_PATH", RuntimePath());
        return environment;
    }
    QString RecordingPath() const { return dir_.filePath("monitor.raw"); }

    bool Answers() const {
        QProcess info;
        info.setProcessEnvironment(ClientEnvironment());
        info.start("pactl", {"info"});
        return info.waitForFinished(2000) && info.exitStatus() == QProcess::NormalExit &&
               info.exitCode() == 0;
    }

    // Named short, for the socket's sake.
    QTemporaryDir dir_{QDir::tempPath() + "/pa-XXXXXX"};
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

// The page sees a touch only at its next record, and records come once a pass of its loop; on
// a busy machine a pass can outlast a short touch or a short release, and the page then sees
// neither, as it would miss a user's. A finger here holds a touch at least kHoldMs and until
// the page has shown it, and lets go for as long as the page takes to show that.
class ClickRecording : public ::testing::Test {
protected:
    // One step of a script; it calls next when done.
    using Step = std::function<void(std::function<void()> next)>;

    void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
        // Under the address sanitizer a pass of the page takes many times as long, and the
        // presses, timed as a user's, would wait on it.
        GTEST_SKIP() << "the click test times presses as a user does: it runs in the plain build";
#endif
        const QString why = server.Start();
        if (!why.isEmpty())
            GTEST_SKIP() << "no sound server for the click test: " << why.toStdString();
        // The window's sound goes to the private server: it looks for the server whenever it
        // opens its stream.
        server.PointClientsHere();
        ASSERT_TRUE(server.StartRecording()) << "parec records nothing";

        platform::Install({&clock, &pump, &seams.boxes, &seams.files, &seams.end, &sounds});
        platform::SetProgramFolder(kProgramFolder);
        board = std::make_unique<SimulatedBoard>(seams.clock, ScenarioOfBoardType(1));
        BoardHandle = board->BringUp();
        board->Control().UseClock(nullptr, nullptr);
        frm = std::make_unique<EvalBoard2Frm>();
        frm->Form_Load();
        frm->PlaySoundEnableChk->setChecked(true);
        frm->show();
    }

    void TearDown() override {
        frm.reset();
        platform::SetProgramFolder("");
    }

    // Runs the steps a second after the page has started, closes the window a second after the
    // last, and returns once the last click has made its way through the server.
    void Run(std::vector<Step> steps) {
        steps_ = std::move(steps);
        After(1000, *frm, [this] { NextStep(); });
        QEventLoop loop;
        QObject::connect(frm.get(), &QDialog::finished, &loop, &QEventLoop::quit);
        loop.exec();
        QThread::msleep(300);
    }

    // Touches the buttons together and lets go, as above; the next step comes once spacingMs
    // have passed since the touch. The time of the touch goes to touchedAtMs.
    Step Touch(std::vector<SimBoardButton> buttons, int spacingMs,
               std::vector<std::int64_t>* touchedAtMs = nullptr) {
        return [this, buttons, spacingMs, touchedAtMs](std::function<void()> next) {
            const std::int64_t touchedAt = clock.NowMs();
            if (touchedAtMs != nullptr) touchedAtMs->push_back(touchedAt);
            for (const SimBoardButton b : buttons) board->Control().PressButton(b);
            WhenShown(buttons, true, [=, this] {
                At(touchedAt + kHoldMs, [=, this] {
                    for (const SimBoardButton b : buttons) board->Control().ReleaseButton(b);
                    WhenShown(buttons, false, [=, this] { At(touchedAt + spacingMs, next); });
                });
            });
        };
    }

    static Step Do(std::function<void()> action) {
        return [action](std::function<void()> next) {
            action();
            next();
        };
    }

    PrivateSoundServer server;
    TestServices seams;
    platform::QtClock clock;
    platform::QtEventPump pump;
    platform::PulseAudioOutput sounds;
    std::unique_ptr<SimulatedBoard> board;
    std::unique_ptr<EvalBoard2Frm> frm;

private:
    void NextStep() {
        if (nextStep_ == steps_.size()) {
            After(1000, *frm, [this] { frm->cmdClose_Click(); });
            return;
        }
        steps_[nextStep_++]([this] { NextStep(); });
    }

    // Whether the page's button word shows each of the buttons as touched, or each as let go.
    bool Shows(const std::vector<SimBoardButton>& buttons, bool touched) const {
        return std::all_of(buttons.begin(), buttons.end(), [&](SimBoardButton b) {
            return frm->DemoView->OvrReg2Lbl[static_cast<std::size_t>(b)]->text() ==
                   (touched ? "1" : "0");
        });
    }

    // Runs step once the page shows the buttons touched, or let go, looking every few
    // milliseconds. A page that does not show it within a second has stalled: the test fails
    // and goes on, so that it ends.
    void WhenShown(std::vector<SimBoardButton> buttons, bool touched, std::function<void()> step) {
        LookUntil(clock.NowMs() + kLongestToShowMs, std::move(buttons), touched, std::move(step));
    }

    void LookUntil(std::int64_t deadlineMs, std::vector<SimBoardButton> buttons, bool touched,
                   std::function<void()> step) {
        if (Shows(buttons, touched)) return step();
        if (clock.NowMs() >= deadlineMs) {
            ADD_FAILURE() << "the page did not show the " << (touched ? "touch" : "release")
                          << " within " << kLongestToShowMs << " ms";
            return step();
        }
        After(kLookMs, *frm, [=, this] { LookUntil(deadlineMs, buttons, touched, step); });
    }

    void At(std::int64_t ms, std::function<void()> step) {
        After(static_cast<int>(std::max<std::int64_t>(0, ms - clock.NowMs())), *frm,
              std::move(step));
    }

    std::vector<Step> steps_;
    std::size_t nextStep_ = 0;
};

// What was pressed and heard, for a reader of a failure: the presses from the first one on, the
// clicks on the recording's time.
void PrintHeard(const char* what, const std::vector<std::int64_t>& pressedAtMs,
                const std::vector<int>& onsets) {
    std::cout << pressedAtMs.size() << ' ' << what << " (at ms";
    for (const std::int64_t ms : pressedAtMs) std::cout << ' ' << ms - pressedAtMs.front();
    std::cout << "), clicks heard: " << onsets.size() << " (at ms";
    for (const int ms : onsets) std::cout << ' ' << ms;
    std::cout << " of the recording)\n";
}

// In threshold capture the board sends records only around a touch, so the page first sees the
// buttons idle after a first press: that press arms them and does not click.
TEST_F(ClickRecording, EveryPressOfAnArmedButtonIsHeardOnce) {
    std::vector<std::int64_t> pressedAtMs;
    std::vector<Step> steps{Touch({SIM_BUTTON_CENTRE}, 1000)};
    for (const int spacing : kSpacingsMs)
        steps.push_back(Touch({SIM_BUTTON_CENTRE}, spacing, &pressedAtMs));
    steps.push_back(Touch({SIM_BUTTON_CENTRE}, 1000, &pressedAtMs));
    steps.push_back(Touch({SIM_BUTTON_LEFT, SIM_BUTTON_RIGHT}, 1000, &pressedAtMs));
    Run(std::move(steps));

    const std::vector<int> onsets = ClickOnsetsMs(server.StopRecording());
    PrintHeard("presses, the last of two buttons together", pressedAtMs, onsets);
    ASSERT_EQ(pressedAtMs.size(), kSpacingsMs.size() + 2);
    ASSERT_EQ(onsets.size(), pressedAtMs.size() + 1);
    for (std::size_t i = 0; i + 1 < pressedAtMs.size(); ++i)
        EXPECT_NEAR(onsets[i + 1] - onsets[i], pressedAtMs[i + 1] - pressedAtMs[i],
                    kSpacingToleranceMs)
            << "between clicks " << i << " and " << i + 1;
    EXPECT_LT(onsets.back() - onsets[onsets.size() - 2], kOneAfterAnotherMs);
    EXPECT_TRUE(seams.boxes.Shown().empty());
}

TEST_F(ClickRecording, TheClicksComeBackWithANewSoundServer) {
    CaughtWarnings warnings;
    std::vector<std::int64_t> before, during, after;
    std::vector<int> heardBefore;
    QString restart = "not tried";
    std::vector<Step> steps{Touch({SIM_BUTTON_CENTRE}, 1000)};
    const auto presses = [&](std::vector<std::int64_t>& touchedAtMs) {
        for (int i = 0; i < kPressesEach; ++i)
            steps.push_back(Touch({SIM_BUTTON_CENTRE}, kRestartSpacingMs, &touchedAtMs));
    };
    presses(before);
    steps.push_back(Do([&] { heardBefore = ClickOnsetsMs(server.Kill()); }));
    presses(during);
    steps.push_back(Do([&] {
        restart = server.Start();
        if (restart.isEmpty() && !server.StartRecording()) restart = "parec records nothing";
    }));
    presses(after);
    Run(std::move(steps));

    const std::vector<int> heardAfter = ClickOnsetsMs(server.StopRecording());
    PrintHeard("presses before the server was killed", before, heardBefore);
    PrintHeard("presses after a new server started", after, heardAfter);
    EXPECT_EQ(heardBefore.size(), before.size());
    ASSERT_TRUE(restart.isEmpty()) << "the new server: " << restart.toStdString();
    EXPECT_EQ(heardAfter.size(), after.size());
    EXPECT_EQ(during.size(), static_cast<std::size_t>(kPressesEach));
    EXPECT_EQ(warnings.Count("Tessel: sounds are silent"), 1)
        << "one line on standard error for the presses without a server";
    EXPECT_TRUE(seams.boxes.Shown().empty());
}

}  // namespace
}  // namespace tessel
