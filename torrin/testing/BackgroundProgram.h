#pragma once
// A program that a test starts in the background as a user does, and ends as a user would.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace torrin::test {

// For a start or an end on a loaded machine.
inline constexpr std::chrono::seconds kProcessMargin{10};

// Waits until the check holds, for at most `margin`.
template <class Check>
bool Eventually(Check check, std::chrono::milliseconds margin = kProcessMargin) {
    const auto until = std::chrono::steady_clock::now() + margin;
    while (!check()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The program running with its standard output and error in the files <name>.out and <name>.err
// of the folder; killed at the latest when the object goes.
class BackgroundProgram {
public:
    BackgroundProgram(const std::filesystem::path& folder, const std::string& name,
                      std::vector<std::string> command);
    ~BackgroundProgram();
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;

    void Signal(int signal) const;
    void Stop() const;  // a plain kill (SIGTERM)

    // The exit code once the program ended by itself within the margin; -1 for an end by a
    // signal, nothing while it runs.
    std::optional<int> Ended();

    std::vector<std::string> OutputLines() const { return Lines(output_); }
    std::vector<std::string> ErrorLines() const { return Lines(errors_); }

private:
    static std::vector<std::string> Lines(const std::filesystem::path& file);

    std::filesystem::path output_;
    std::filesystem::path errors_;
    pid_t pid_ = 0;
};

}  // namespace torrin::test
