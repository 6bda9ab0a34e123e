#pragma once
// The seams as the running program has them: real time, Qt's event loop and dialogs, and the
// machine's sound server.

#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <map>
#include <memory>

#include "Platform.h"

namespace tessel::platform {

class QtClock : public Clock {
public:
    QtClock();
    std::int64_t NowMs() const override;
    void Sleep(int ms) override;
    std::int64_t NowUs() const override;
    void SleepUntilUs(std::int64_t deadlineUs) override;
    int SingleShot(int ms, std::function<void()> fn) override;
    void Cancel(int timerId) override;

private:
    QElapsedTimer started_;
    int nextId_ = 1;
    // Timers belong to the application object, so none outlives the event loop.
    std::map<int, QPointer<QTimer>> timers_;
};

class QtEventPump : public EventPump {
public:
    void DoEvents() override;
};

class QtMessageBoxes : public MessageBoxes {
public:
    int Show(const std::string& text, int flags, const std::string& title) override;
};

// The entries of Qt's file dialog for a "text|pattern|text|pattern" filter: a text that ends
// with its patterns in parentheses ("Intel HEX Files(*.hex)") stands as it is, any other
// gets them appended; ';' between patterns becomes a blank.
QStringList NameFilters(const std::string& filter);

class QtFileDialogs : public FileDialogs {
public:
    std::optional<std::string> Show(const FileDialogRequest& request) override;
};

class ExitProgramEnd : public ProgramEnd {
public:
    [[noreturn]] void End(int status) override;
};

// The default output of the machine's sound server (PulseAudio, or a server that speaks its
// protocol). A server that goes away leaves sounds silent until one answers again; while they
// stay silent, one line on standard error says why: at the first silent sound after one that
// played, or at the first sound of all.
class PulseAudioOutput : public SoundOutput {
public:
    PulseAudioOutput();
    PulseAudioOutput(const PulseAudioOutput&) = delete;
    PulseAudioOutput& operator=(const PulseAudioOutput&) = delete;
    ~PulseAudioOutput() override;
    bool Play(const WaveSound& sound) override;

private:
    // The connection to the server, in libpulse's terms, which stay out of this header.
    class Connection;
    std::unique_ptr<Connection> connection_;
};

// Installs the production seams, which live for the rest of the run. Needs a QApplication.
void InstallProductionServices();

}  // namespace tessel::platform
