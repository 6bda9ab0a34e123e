/*
 * Routes the platform calls through the services Install last set, and aborts when a call needs a
 * service that was not installed. Install must come before any call that needs a service. Sleep,
 * MarkPaced and WaitPaced share a pacing record, so a wait can count from an earlier mark or wait.
 * A registry of closers lets EndProgram close open files before the program ends, and
 * ProgramFolder prefers a set folder over the executable's.
 */
#include "Platform.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <utility>

#include "WaveFile.h"

namespace tessel::platform {

namespace {

// Copied by Install; Current hands it back, so a caller can put the earlier services back
// afterwards.
Services installed;

// Where paced waits count from; nothing before the first mark or wait.
constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::min();
struct Pacing {
    // Microseconds on the installed clock: markUs comes from MarkPaced, and waitEndUs from Sleep
    // and WaitPaced.
    std::int64_t markUs = kNever;
    std::int64_t waitEndUs = kNever;
};
Pacing pacing;

struct OpenFiles {
    int nextId = 1;
    std::map<int, std::function<void()>> closers;
};

OpenFiles& openFiles() {
    static OpenFiles files;
    return files;
}

std::string& programFolderOverride() {
    static std::string path;
    return path;
}

// A seam used before it was installed is a wiring fault of the program, not a runtime state:
// stop loudly instead of dereferencing nothing.
template <typename T>
T& require(T* service, const char* name) {
    if (service == nullptr) {
        std::fprintf(stderr, "Tessel: no %s installed\n", name);
        std::abort();
    }
    return *service;
}

}  // namespace

void Install(const Services& services) {
    installed = services;
    // A new clock does not share the old one's times, so any earlier mark or wait end is dropped.
    pacing = Pacing{};
}

const Services& Current() {
    return installed;
}

std::int64_t NowMs() {
    return require(installed.clock, "clock").NowMs();
}

void Sleep(int ms) {
    Clock& clock = require(installed.clock, "clock");
    // A negative ms counts as zero; the planned end lets a later WaitPaced count from where this
    // sleep ended.
    pacing.waitEndUs = clock.NowUs() + std::int64_t{std::max(ms, 0)} * 1000;
    clock.Sleep(ms);
}

void MarkPaced() {
    pacing.markUs = require(installed.clock, "clock").NowUs();
}

void WaitPaced(int ms) {
    // Counts from the later of the mark and the last wait end: with a mark at 1000 us, a wait
    // ending at 3000 us and ms = 5, the deadline is 8000 us. When neither exists, it falls back to
    // a plain Sleep.
    const std::int64_t from = std::max(pacing.markUs, pacing.waitEndUs);
    if (from == kNever) {
        Sleep(ms);
        return;
    }
    const std::int64_t deadline = from + std::int64_t{std::max(ms, 0)} * 1000;
    require(installed.clock, "clock").SleepUntilUs(deadline);
    // Stores the deadline, not the time of waking, so that a run of paced waits does not drift.
    pacing.waitEndUs = deadline;
}

int SingleShot(int ms, std::function<void()> fn) {
    return require(installed.clock, "clock").SingleShot(ms, std::move(fn));
}

void CancelTimer(int timerId) {
    require(installed.clock, "clock").Cancel(timerId);
}

void DoEvents() {
    require(installed.pump, "event pump").DoEvents();
}

int MsgBox(const std::string& text, int flags, const std::string& title) {
    return require(installed.boxes, "message boxes").Show(text, flags, title);
}

std::optional<std::string> ShowFileDialog(const FileDialogRequest& request) {
    return require(installed.files, "file dialogs").Show(request);
}

void EndProgram(int status) {
    CloseOpenFiles();
    require(installed.end, "program end").End(status);
    std::abort();  // an implementation that returned would let the caller run on
}

bool PlayWaveFile(const std::string& path) {
    const auto sound = ReadWaveFile(path);
    if (!sound || !require(installed.sounds, "sound output").Play(*sound)) return false;
    // Returns only once the sound's duration has passed, which also sets the wait end for pacing;
    // an unreadable file or a failed Play returns false without waiting.
    Sleep(sound->DurationMs());
    return true;
}

int RegisterOpenFile(std::function<void()> close) {
    OpenFiles& files = openFiles();
    // Ids start at 1 and are never reused, so a late UnregisterOpenFile cannot remove another
    // file's closer.
    const int id = files.nextId++;
    files.closers.emplace(id, std::move(close));
    return id;
}

void UnregisterOpenFile(int id) {
    openFiles().closers.erase(id);
}

void CloseOpenFiles() {
    // Take the list first: a closer may unregister itself or others while it runs.
    auto closers = std::exchange(openFiles().closers, {});
    // The map is ordered by id, so the closers run newest first.
    for (auto it = closers.rbegin(); it != closers.rend(); ++it) it->second();
}

std::string ProgramFolder() {
    // A non-empty folder set by SetProgramFolder takes precedence; setting an empty string goes
    // back to the executable's folder.
    if (!programFolderOverride().empty()) return programFolderOverride();
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    // Where /proc/self/exe cannot be read, the working directory stands in.
    if (error) return std::filesystem::current_path().string();
    return exe.parent_path().string();
}

void SetProgramFolder(const std::string& path) {
    programFolderOverride() = path;
}

}  // namespace tessel::platform
