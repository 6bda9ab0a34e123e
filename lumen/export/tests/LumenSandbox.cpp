/*
 * Gives each test its own shared-memory block name and registration store. It does this by setting
 * LUMEN_SHM_NAME and LUMEN_REGISTRY in the process environment, and it unsets them and removes its
 * folders on destruction. These settings are process-wide, so a sandbox's destructor unsets them
 * whichever sandbox set them last. The other helpers copy binaries where another user can run
 * them, snapshot the raw block, and spawn children with piped standard streams. runProgram, asUser
 * and canRun build on ChildProcess to run a command to completion, optionally as another uid.
 */
#include "LumenSandbox.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <utility>

// Passed to posix_spawn so that children inherit the current environment, sandbox variables
// included.
extern char** environ;

namespace {

// Combines pid, a per-process counter and a random number, e.g. pid 4321 and counter 0 give
// "4321-0-" followed by the random part, so sandboxes in one process or in parallel processes get
// different names.
std::string uniqueSuffix() {
    static std::atomic<int> counter{0};
    return std::to_string(::getpid()) + '-' + std::to_string(counter++) + '-' +
           std::to_string(std::rand());
}

}  // namespace

LumenSandbox::LumenSandbox() {
    const std::string suffix = uniqueSuffix();
    shmName_ = "/lumen-test-" + suffix;
    directory_ = std::filesystem::temp_directory_path() / ("lumen-test-" + suffix);
    std::filesystem::create_directories(directory_);
    registryFile_ = directory_ / "registry";
    // Lives under LUMEN_TEST_HOME rather than the temp folder and is only created when
    // copyForEveryone first needs it.
    programs_ = std::filesystem::path(LUMEN_TEST_HOME) / ("lumen-programs-" + suffix);
    ::setenv("LUMEN_SHM_NAME", shmName_.c_str(), 1);
    ::setenv("LUMEN_REGISTRY", registryFile_.c_str(), 1);
}

// Removes only the block named for the current effective uid; the error_code overloads keep
// removal failures from throwing in a destructor.
LumenSandbox::~LumenSandbox() {
    ::shm_unlink(blockName().c_str());
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
    std::filesystem::remove_all(programs_, ignored);
    ::unsetenv("LUMEN_SHM_NAME");
    ::unsetenv("LUMEN_REGISTRY");
}

std::filesystem::path LumenSandbox::copyForEveryone(const std::filesystem::path& file) const {
    using std::filesystem::perms;
    // Others may pass through the test home to their copy, whatever the umask it was made under;
    // they may not list it.
    std::filesystem::create_directories(programs_);
    // Only search permission is added to the parent, so others can reach a known path but cannot
    // list the folder.
    std::filesystem::permissions(programs_.parent_path(), perms::group_exec | perms::others_exec,
                                 std::filesystem::perm_options::add);
    const auto copy = programs_ / file.filename();
    // Overwriting lets the same file be copied again within one sandbox.
    std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
    for (const auto& path : {programs_, copy}) {
        std::filesystem::permissions(path, static_cast<perms>(0755));
    }
    return copy;
}

// The block name ends in a uid, e.g. "-1000" for uid 1000, so each user's name is distinct.
std::string LumenSandbox::blockName(uid_t user) const {
    return shmName_ + '-' + std::to_string(user);
}

std::string LumenSandbox::blockName() const {
    return blockName(::geteuid());
}

// Returns nullopt when the block cannot be opened or mapped; otherwise it copies the 64 bytes and
// unmaps them, so the result is a snapshot that later writes do not change.
std::optional<std::array<std::int32_t, 16>> LumenSandbox::rawBlock() const {
    const int fd = ::shm_open(blockName().c_str(), O_RDONLY, 0);
    if (fd < 0) return std::nullopt;
    std::array<std::int32_t, 16> slots{};
    void* mapped = ::mmap(nullptr, sizeof slots, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (mapped == MAP_FAILED) return std::nullopt;
    std::memcpy(slots.data(), mapped, sizeof slots);
    ::munmap(mapped, sizeof slots);
    return slots;
}

ChildProcess::ChildProcess(const std::vector<std::string>& arguments, ChildErrors errors) {
    int toChild[2];
    int fromChild[2];
    // O_CLOEXEC keeps the parent's pipe ends out of the child; the dup2 actions give the child
    // inheritable copies on its standard descriptors.
    if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    if (errors == ChildErrors::InOutput) {
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDERR_FILENO);
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // posix_spawn does not search PATH, so arguments[0] must be a path to the program.
    const int error = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    input_ = toChild[1];
    output_ = fromChild[0];
    if (error != 0) throw std::runtime_error("cannot start " + arguments[0]);
}

ChildProcess::~ChildProcess() {
    closeInput();
    if (output_ >= 0) ::close(output_);
    // A child not yet reaped by wait is killed and reaped here, so none is left behind.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

// Returns one line without its newline; at end of file or on a read error it returns the
// unterminated remainder and empties the buffer, then empty strings.
std::string ChildProcess::readLine() {
    for (;;) {
        const auto newline = buffered_.find('\n');
        if (newline != std::string::npos) {
            std::string line = buffered_.substr(0, newline);
            buffered_.erase(0, newline + 1);
            return line;
        }
        char chunk[256];
        const ssize_t count = ::read(output_, chunk, sizeof chunk);
        if (count <= 0) return std::exchange(buffered_, {});
        buffered_.append(chunk, static_cast<std::size_t>(count));
    }
}

// Text that readLine already buffered comes first, then everything until end of file.
std::string ChildProcess::readAll() {
    std::string all = std::exchange(buffered_, {});
    char chunk[256];
    for (ssize_t count; (count = ::read(output_, chunk, sizeof chunk)) > 0;) {
        all.append(chunk, static_cast<std::size_t>(count));
    }
    return all;
}

// Loops over partial writes and retries after EINTR, so the whole line is always sent or an
// exception is thrown.
void ChildProcess::writeLine(const std::string& line) {
    const std::string text = line + '\n';
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t count = ::write(input_, text.data() + done, text.size() - done);
        if (count < 0 && errno != EINTR) throw std::runtime_error("cannot write to a child");
        if (count > 0) done += static_cast<std::size_t>(count);
    }
}

void ChildProcess::closeInput() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
}

void ChildProcess::kill(int signal) {
    ::kill(pid_, signal);
}

// A signal death maps to 128 plus its number, e.g. SIGKILL gives 137; pid_ is cleared so the
// destructor does not signal a reaped process.
int ChildProcess::wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

int runProgram(const std::vector<std::string>& arguments, std::string* output, ChildErrors errors) {
    ChildProcess child(arguments, errors);
    // Closing input first lets a child that reads standard input see its end; reading all output
    // before waiting keeps a child from blocking on a full pipe.
    child.closeInput();
    const std::string all = child.readAll();
    if (output != nullptr) *output = all;
    return child.wait();
}

std::vector<std::string> withRedirection(const std::string& redirection,
                                         std::vector<std::string> command) {
    // The shell gets the command as $0 and $@ and execs it with the redirection, e.g.
    // "2>/dev/null" with {"/bin/x", "a"} runs /bin/x a with standard error discarded; exec keeps
    // the child's pid the program's own.
    command.insert(command.begin(), {"/bin/sh", "-c", "exec \"$0\" \"$@\" " + redirection});
    return command;
}

std::vector<std::string> asUser(uid_t user, std::vector<std::string> arguments) {
    if (user == ::geteuid()) return arguments;
    const std::string id = std::to_string(user);
    // Sets real and effective uid, and a gid with the same number, and drops supplementary groups.
    std::vector<std::string> command{"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id,
                                     "--clear-groups"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

bool canRun(uid_t user, const std::filesystem::path& path) {
    // Runs test -x as that user, so it checks access through every folder on the path, not just
    // the file's mode.
    return runProgram(asUser(user, {"/usr/bin/test", "-x", path.string()})) == 0;
}
