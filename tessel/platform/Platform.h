#pragma once
// Tessel's seams to the world outside the program: time, the event loop, message boxes, file
// dialogs, the program's end and the sound output. Windows and modules call the free functions
// below; production and tests install different implementations (see Services).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tessel::platform {

// One clock for waits and one-shot timers. Tests use a virtual clock that the simulated
// board shares, so a wait costs nothing but still moves time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t NowMs() const = 0;
    virtual void Sleep(int ms) = 0;
    // The same time in microseconds, and a wait that ends when the clock reads deadlineUs
    // (at once when that has passed).
    virtual std::int64_t NowUs() const = 0;
    virtual void SleepUntilUs(std::int64_t deadlineUs) = 0;
    // Runs fn once, from the event loop, no earlier than ms from now. The returned id
    // cancels it.
    virtual int SingleShot(int ms, std::function<void()> fn) = 0;
    virtual void Cancel(int timerId) = 0;
};

// Yields to the message loop once (DoEvents).
class EventPump {
public:
    virtual ~EventPump() = default;
    virtual void DoEvents() = 0;
};

// Message box flags and answers as the windows use them.
enum MsgBoxFlags : int {
    kOkOnly = 0,
    kOkCancel = 1,
    kYesNoCancel = 3,
    kYesNo = 4,
    kCritical = 16,
    kQuestion = 32,
    kExclamation = 48,
    kInformation = 64,
};
enum MsgBoxAnswer : int { kOk = 1, kCancel = 2, kYes = 6, kNo = 7 };

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Shows a modal box; title is never empty (callers pass the program's title by default).
    virtual int Show(const std::string& text, int flags, const std::string& title) = 0;
};

struct FileDialogRequest {
    bool save = false;
    std::string title;
    std::string filter;  // "text|pattern|text|pattern"
    int filterIndex = 1;
    int flags = 0;
    std::string fileName;  // initial name, may be empty
};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // The chosen full path, or nothing when the user cancelled.
    virtual std::optional<std::string> Show(const FileDialogRequest& request) = 0;
};

// How the program stops. EndProgram closes the registered files first, so an implementation
// only decides what ending means (exit in production, an exception in tests).
class ProgramEnd {
public:
    virtual ~ProgramEnd() = default;
    // Never returns.
    [[noreturn]] virtual void End(int status) = 0;
};

struct WaveSound;

// Where sounds go: the machine's sound server, or a test's recorder. Playing only starts the
// sound; PlayWaveFile waits for its end on the clock.
class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    // False when nothing plays: no sound server, or one that does not take the sound.
    virtual bool Play(const WaveSound& sound) = 0;
};

struct Services {
    Clock* clock = nullptr;
    EventPump* pump = nullptr;
    MessageBoxes* boxes = nullptr;
    FileDialogs* files = nullptr;
    ProgramEnd* end = nullptr;
    SoundOutput* sounds = nullptr;
};

void Install(const Services& services);
const Services& Current();

// The program's title, the default title of a message box.
inline constexpr const char* kProgramTitle = "Tessel";

// Convenience calls on the installed services.
std::int64_t NowMs();
void Sleep(int ms);
// Paced waits. A paced wait of ms ends ms after the later of the last MarkPaced and the end of
// the last wait of either kind, so that work done since then counts toward it. The board link
// marks every transfer: a read then comes its 5 ms after the board's last transfer, however long
// the window took to show the record before it, and waits written one after the other still add
// up. Before the first mark or wait a paced wait is a plain one.
void MarkPaced();
void WaitPaced(int ms);
int SingleShot(int ms, std::function<void()> fn);
void CancelTimer(int timerId);
void DoEvents();
int MsgBox(const std::string& text, int flags = kOkOnly, const std::string& title = kProgramTitle);
std::optional<std::string> ShowFileDialog(const FileDialogRequest& request);
// Closes every registered file, then ends the program with the status.
[[noreturn]] void EndProgram(int status);
// Plays a wave file on the sound output and waits as long as it sounds; true when it played.
// Without a readable file, or with nothing that plays it, it returns at once.
bool PlayWaveFile(const std::string& path);

// Files the program holds open across events register their closer here so that the
// program's end closes them; the id unregisters it when the file is closed normally.
int RegisterOpenFile(std::function<void()> close);
void UnregisterOpenFile(int id);
// Runs and forgets every registered closer, most recent first.
void CloseOpenFiles();

// The folder of the running executable, without a trailing '/'. Tests may point it elsewhere;
// an empty path restores the real one.
std::string ProgramFolder();
void SetProgramFolder(const std::string& path);

}  // namespace tessel::platform
