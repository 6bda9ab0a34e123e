#include "Platform.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <utility>

namespace tessel::platform {

namespace {

Services installed;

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
}

const Services& Current() {
    return installed;
}

std::int64_t NowMs() {
    return require(installed.clock, "clock").NowMs();
}

void Sleep(int ms) {
    require(installed.clock, "clock").Sleep(ms);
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

int RegisterOpenFile(std::function<void()> close) {
    OpenFiles& files = openFiles();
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
    for (auto it = closers.rbegin(); it != closers.rend(); ++it) it->second();
}

std::string ProgramFolder() {
    if (!programFolderOverride().empty()) return programFolderOverride();
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::filesystem::current_path().string();
    return exe.parent_path().string();
}

void SetProgramFolder(const std::string& path) {
    programFolderOverride() = path;
}

}  // namespace tessel::platform
