// The demo program torrin-sim-part as a user starts it: it links its pseudo-terminal as a port of
// the ports folder, refuses with one line where it cannot, and removes only a link of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"

extern char** environ;

namespace torrin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kMargin = 10s;  // for a start or an end on a loaded machine

// Waits until the check holds, for at most kMargin.
template <class Check>
bool Eventually(Check check) {
    const auto until = std::chrono::steady_clock::now() + kMargin;
    while (!check()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

fs::path LinkTarget(const fs::path& link) {
    std::error_code ignored;
    return fs::read_symlink(link, ignored);
}

// The program running in the background with its standard error in a file of the folder; killed
// at the latest when the object goes.
class SimulatedPart {
public:
    SimulatedPart(const fs::path& folder, const std::string& name, std::vector<std::string> command)
        : errors_(folder / (name + ".err")) {
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&files, 2, errors_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        std::vector<char*> argv;
        for (auto& word : command) argv.push_back(word.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, argv[0], &files, nullptr, argv.data(), environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&files);
    }
    ~SimulatedPart() {
        if (pid_ == 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    SimulatedPart(const SimulatedPart&) = delete;
    SimulatedPart& operator=(const SimulatedPart&) = delete;

    void Stop() const { kill(pid_, SIGTERM); }

    // The exit code once the program ended by itself within the margin; -1 for an end by a
    // signal, nothing while it runs.
    std::optional<int> Ended() {
        std::optional<int> code;
        Eventually([&] {
            int status = 0;
            if (pid_ == 0 || waitpid(pid_, &status, WNOHANG) != pid_) return false;
            pid_ = 0;
            code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return true;
        });
        return code;
    }

    std::vector<std::string> ErrorLines() const {
        std::ifstream file(errors_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);) lines.push_back(line);
        return lines;
    }

private:
    fs::path errors_;
    pid_t pid_ = 0;
};

std::vector<std::string> PartOn(const fs::path& ports) {
    return {TORRIN_SIM_PART_PROGRAM, "--part", "812", "--ports", ports.string()};
}

TEST(SimulatedPartProgram, PortsFolderAnOrdinaryUserMayNotWriteIsRefusedWithOneLine) {
    test::TempFolder folder;
    const auto ports = folder.Path() / "read only" / "Ports";
    fs::create_directories(ports);
    auto command = PartOn(ports);
    if (geteuid() == 0) {
        // Root may write anywhere: the program runs as the user "nobody", from a copy it can
        // reach, in a folder it can pass through.
        fs::permissions(folder.Path(),
                        fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        fs::permissions(folder.Path() / "read only", fs::perms::owner_all | fs::perms::others_exec);
        const auto copy = folder.Path() / "torrin-sim-part";
        fs::copy_file(TORRIN_SIM_PART_PROGRAM, copy);
        fs::permissions(copy, fs::perms::owner_all | fs::perms::others_read |
                                  fs::perms::others_exec);  // whatever root's umask
        command[0] = copy.string();
        if (system("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "setpriv is missing";
        const std::vector<std::string> asNobody = {"setpriv", "--reuid=65534", "--regid=65534",
                                                   "--clear-groups"};
        // The folders above the test's own may be closed to others (a private TMPDIR).
        auto reach = asNobody;
        reach.insert(reach.end(), {"test", "-x", copy.string(), "-a", "-d", ports.string()});
        if (SimulatedPart(folder.Path(), "reach", reach).Ended() != 0) {
            GTEST_SKIP() << "skipped: user 65534 cannot reach " << ports;
        }
        command.insert(command.begin(), asNobody.begin(), asNobody.end());
    }
    fs::permissions(ports, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                               fs::perms::others_exec);
    SimulatedPart part(folder.Path(), "part", command);
    EXPECT_EQ(part.Ended(), 1);
    const auto lines = part.ErrorLines();
    ASSERT_EQ(lines.size(), 1u) << (lines.empty() ? "" : lines.back());
    EXPECT_EQ(lines[0].rfind("torrin-sim-part: cannot link " + (ports / "Com1").string(), 0), 0u)
        << lines[0];
    EXPECT_FALSE(fs::is_symlink(ports / "Com1"));
}

// A second part on the port leaves the first one's link alone; a part ends by removing its link
// only while the link is still its own, and takes over a link whose device is gone.
TEST(SimulatedPartProgram, SecondPartIsRefusedAndAPartRemovesOnlyItsOwnLink) {
    test::TempFolder folder;
    const auto ports = folder.Path() / "my ports";
    const auto link = ports / "Com1";

    SimulatedPart first(folder.Path(), "first", PartOn(ports));
    ASSERT_TRUE(Eventually([&] { return !LinkTarget(link).empty(); }));
    const auto firstDevice = LinkTarget(link);
    SimulatedPart second(folder.Path(), "second", PartOn(ports));
    EXPECT_EQ(second.Ended(), 1);
    EXPECT_EQ(second.ErrorLines(),
              std::vector<std::string>{"torrin-sim-part: " + link.string() + " is taken by " +
                                       firstDevice.string() +
                                       ": end the part that uses it, or choose another --port"});
    EXPECT_EQ(LinkTarget(link), firstDevice);
    first.Stop();
    EXPECT_EQ(first.Ended(), 0);
    EXPECT_FALSE(fs::is_symlink(link));

    const auto gone = folder.Path() / "a part killed long ago";
    fs::create_symlink(gone, link);
    SimulatedPart third(folder.Path(), "third", PartOn(ports));
    ASSERT_TRUE(Eventually([&] { return LinkTarget(link) != gone; }));
    const auto usersDevice = folder.Path() / "the user's adapter";
    fs::remove(link);
    fs::create_symlink(usersDevice, link);
    third.Stop();
    EXPECT_EQ(third.Ended(), 0);
    EXPECT_EQ(LinkTarget(link), usersDevice);
}

}  // namespace
}  // namespace torrin
