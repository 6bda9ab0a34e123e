/*
 * Runs a command in the background with posix_spawnp, sending its standard output and error to
 * files that the Lines readers reread on each call. pid_ holds the child until it is reaped; 0
 * means it never started or is already reaped, so Signal and the destructor then do nothing. Ended
 * polls waitpid without blocking, and the destructor kills and reaps whatever still runs.
 */
#include "BackgroundProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>

extern char** environ;

namespace torrin::test {

BackgroundProgram::BackgroundProgram(const std::filesystem::path& folder, const std::string& name,
                                     std::vector<std::string> command)
    : output_(folder / (name + ".out")), errors_(folder / (name + ".err")) {
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    constexpr int kWriteNew = O_WRONLY | O_CREAT | O_TRUNC;
    posix_spawn_file_actions_addopen(&files, 1, output_.c_str(), kWriteNew, 0644);
    posix_spawn_file_actions_addopen(&files, 2, errors_.c_str(), kWriteNew, 0644);
    std::vector<char*> argv;
    // The command is taken by value, so argv points into this object's own strings, which live
    // past the spawn.
    for (auto& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    // A failed spawn leaves pid_ at 0: Ended then returns nothing and signals go nowhere.
    if (posix_spawnp(&pid_, argv[0], &files, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&files);
}

BackgroundProgram::~BackgroundProgram() {
    if (pid_ == 0) return;
    kill(pid_, SIGKILL);
    // The blocking wait reaps the killed child, so no zombie is left behind.
    waitpid(pid_, nullptr, 0);
}

void BackgroundProgram::Signal(int signal) const {
    if (pid_ != 0) kill(pid_, signal);
}

void BackgroundProgram::Stop() const {
    Signal(SIGTERM);
}

std::optional<int> BackgroundProgram::Ended() {
    std::optional<int> code;
    Eventually([&] {
        int status = 0;
        if (pid_ == 0 || waitpid(pid_, &status, WNOHANG) != pid_) return false;
        pid_ = 0;
        // An end by a signal gives -1; SIGKILL, for example, gives -1.
        code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return true;
    });
    return code;
}

std::vector<std::string> BackgroundProgram::Lines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace torrin::test
