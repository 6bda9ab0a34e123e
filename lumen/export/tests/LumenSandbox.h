#pragma once
// Test isolation for Lumen: each sandbox names a shared block and a registration store of its
// own through LUMEN_SHM_NAME and LUMEN_REGISTRY, so tests running in parallel (and the plain
// and sanitizer builds side by side) never see each other's values or keys. Child processes
// inherit both names.

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class LumenSandbox {
public:
    LumenSandbox();
    ~LumenSandbox();
    LumenSandbox(const LumenSandbox&) = delete;
    LumenSandbox& operator=(const LumenSandbox&) = delete;

    const std::filesystem::path& directory() const { return directory_; }
    const std::filesystem::path& registryFile() const { return registryFile_; }
    // A copy of the program or library, readable and runnable by every user, in a folder of its
    // own under the build's test home: nothing a test runs or loads lies in the temporary folder,
    // which may be mounted noexec. Another user may still not reach it (a clone in a home of mode
    // 0700, say): a test acting as one checks with canRun().
    std::filesystem::path copyForEveryone(const std::filesystem::path& file) const;
    const std::filesystem::path& programsFolder() const { return programs_; }
    // The shared-memory object that holds the block of `user` (by default, of this process).
    std::string blockName(uid_t user) const;
    std::string blockName() const;

    // The block's raw bytes as another process sees them; nullopt when it does not exist.
    std::optional<std::array<std::int32_t, 16>> rawBlock() const;

private:
    std::string shmName_;
    std::filesystem::path directory_;
    std::filesystem::path registryFile_;
    std::filesystem::path programs_;
};

// Where a child's standard error goes: to the test's own, or into its output with the rest.
enum class ChildErrors { Inherited, InOutput };

// A child process with its standard input and output on pipes.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& arguments,
                          ChildErrors errors = ChildErrors::Inherited);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line of output without its newline; empty at end of output.
    std::string readLine();
    // Everything the child writes until it closes its output.
    std::string readAll();
    void writeLine(const std::string& line);
    void closeInput();
    void kill(int signal);
    // The exit status, or 128 + signal when a signal ended it.
    int wait();

private:
    int pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string buffered_;
};

// Runs a program to its end; returns its exit status and its output.
int runProgram(const std::vector<std::string>& arguments, std::string* output = nullptr,
               ChildErrors errors = ChildErrors::Inherited);

// The command started as a shell starts `command <redirection>`: `>&-` closes standard output.
std::vector<std::string> withRedirection(const std::string& redirection,
                                         std::vector<std::string> command);

// The command that runs `arguments` as `user`: through setpriv, as root, when that is not the
// user of this process.
std::vector<std::string> asUser(uid_t user, std::vector<std::string> arguments);
// Whether `user` can run the program at `path`; a folder above it may be one it cannot enter.
bool canRun(uid_t user, const std::filesystem::path& path);

constexpr std::array<std::int32_t, 16> kInitialBlock{0, 0, 0, 0, 1, 2, 3, 4,
                                                     5, 1, 2, 3, 4, 5, 6, 7};
