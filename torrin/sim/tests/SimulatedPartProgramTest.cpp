// The demo program torrin-sim-part as a user starts it: it links its pseudo-terminal as a port of
// the ports folder, refuses with one line where it cannot, and removes only a link of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "BackgroundProgram.h"
#include "TestSupport.h"

namespace torrin {
namespace {

namespace fs = std::filesystem;

fs::path LinkTarget(const fs::path& link) {
    std::error_code ignored;
    return fs::read_symlink(link, ignored);
}

// The program in the background, killed at the latest when the test ends.
using SimulatedPart = test::BackgroundProgram;
using test::Eventually;

std::vector<std::string> PartOn(const fs::path& ports) {
    return {TORRIN_SIM_PART_PROGRAM, "--part", "812", "--ports", ports.string()};
}

std::string ReplacedLine(const fs::path& link, const fs::path& device) {
    return "torrin-sim-part: replaced " + link.string() +
           ", left by a part that ended (it led to " + device.string() + ")";
}

TEST(SimulatedPartProgram, PortsFolderAnOrdinaryUserMayNotWriteIsRefusedWithOneLine) {
    test::TempFolder folder;
    const auto ports = folder.Path() / "read only" / "Ports";
    fs::create_directories(ports);
    auto command = PartOn(ports);
    std::optional<test::ProgramCopy> copy;
    if (geteuid() == 0) {
        // Root may write anywhere: the program runs as the user "nobody", from a copy it can run
        // (in the build's test home, as the temporary folder may be mounted noexec), on a ports
        // folder it can pass through.
        fs::permissions(folder.Path(),
                        fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        fs::permissions(folder.Path() / "read only", fs::perms::owner_all | fs::perms::others_exec);
        copy.emplace(TORRIN_SIM_PART_PROGRAM);
        command[0] = copy->Path().string();
        if (system("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "setpriv is missing";
        const std::vector<std::string> asNobody = {"setpriv", "--reuid=65534", "--regid=65534",
                                                   "--clear-groups"};
        // The folders above the test's own and above the build may be closed to others (a
        // private TMPDIR, a clone in a private home).
        auto reach = asNobody;
        reach.insert(reach.end(), {"test", "-x", command[0], "-a", "-d", ports.string()});
        if (SimulatedPart(folder.Path(), "reach", reach).Ended() != 0) {
            GTEST_SKIP() << "skipped: user 65534 cannot reach " << ports << " or " << command[0];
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
    EXPECT_EQ(third.ErrorLines(),
              std::vector<std::string>{"torrin-sim-part: replaced " + link.string() +
                                       ", whose device " + gone.string() + " is gone"});
}

// A part its terminal's closing ended (SIGHUP) went as by Ctrl-C; a killed one left its link,
// which the next part replaces, saying so. Either way the next part starts at once on the same
// name: the system hands it the lowest free pseudo-terminal, the ended part's.
TEST(SimulatedPartProgram, NextPartStartsAtOnceAfterAPartWhoseTerminalClosedOrThatWasKilled) {
    struct Case {
        const char* name;
        int signal;
        std::optional<int> exitCode;
    };
    for (const auto& c : {Case{"terminal closed", SIGHUP, 0}, Case{"killed", SIGKILL, -1}}) {
        SCOPED_TRACE(c.name);
        test::TempFolder folder;
        const auto ports = folder.Path() / "Ports";
        const auto link = ports / "Com1";
        SimulatedPart ended(folder.Path(), "ended", PartOn(ports));
        ASSERT_TRUE(Eventually([&] { return !LinkTarget(link).empty(); }));
        const auto device = LinkTarget(link);
        ended.Signal(c.signal);
        EXPECT_EQ(ended.Ended(), c.exitCode);
        EXPECT_EQ(fs::is_symlink(link), c.signal == SIGKILL);

        SimulatedPart next(folder.Path(), "next", PartOn(ports));
        ASSERT_TRUE(Eventually([&] { return !next.OutputLines().empty(); }))
            << (next.ErrorLines().empty() ? "" : next.ErrorLines().back());
        EXPECT_EQ(next.OutputLines()[0], "Simulated part OVR 812 V2.41 on " + device.string() +
                                             ", linked as " + link.string() + "; Ctrl-C ends it.");
        EXPECT_EQ(LinkTarget(link), device);
        next.Signal(SIGHUP);
        EXPECT_EQ(next.Ended(), 0);
        EXPECT_FALSE(fs::is_symlink(link));
        EXPECT_FALSE(fs::exists(link.string() + ".lock"));
        if (c.signal == SIGKILL) {
            EXPECT_EQ(next.ErrorLines(), std::vector<std::string>{ReplacedLine(link, device)});
        } else {
            EXPECT_TRUE(next.ErrorLines().empty());
        }
    }
}

// Opens pseudo-terminals, as other programs do, until the system has given `device` to one of
// them (or another program has it); they stay open for as long as the object lives.
class OtherProgramsTerminals {
public:
    explicit OtherProgramsTerminals(const fs::path& device) {
        for (int opened = 0; opened < 64 && !fs::exists(device); ++opened) {
            const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (master < 0) break;
            masters_.push_back(master);
            if (grantpt(master) != 0 || unlockpt(master) != 0) break;
        }
    }
    ~OtherProgramsTerminals() {
        for (const int master : masters_) close(master);
    }
    OtherProgramsTerminals(const OtherProgramsTerminals&) = delete;
    OtherProgramsTerminals& operator=(const OtherProgramsTerminals&) = delete;

private:
    std::vector<int> masters_;
};

// A killed part's link leads to a device the system has since given to another program: the link
// is still told from a running part's by the lock that died with the part. The next part replaces
// it and says so; a part on the name of one that runs is refused, and so is a link the user made
// to a device of their own.
TEST(SimulatedPartProgram, ALinkLeftByAKilledPartIsReplacedWhateverItsDeviceNowIs) {
    test::TempFolder folder;
    const auto ports = folder.Path() / "Ports";
    const auto link = ports / "Com1";
    SimulatedPart killed(folder.Path(), "killed", PartOn(ports));
    ASSERT_TRUE(Eventually([&] { return !LinkTarget(link).empty(); }));
    const auto killedDevice = LinkTarget(link);
    killed.Signal(SIGKILL);
    EXPECT_EQ(killed.Ended(), -1);
    const OtherProgramsTerminals others(killedDevice);
    ASSERT_TRUE(fs::exists(killedDevice)) << "no other program has " << killedDevice;

    SimulatedPart next(folder.Path(), "next", PartOn(ports));
    ASSERT_TRUE(Eventually([&] { return !next.OutputLines().empty(); }))
        << (next.ErrorLines().empty() ? "" : next.ErrorLines().back());
    const auto device = LinkTarget(link);
    EXPECT_NE(device, killedDevice);
    EXPECT_EQ(next.OutputLines()[0], "Simulated part OVR 812 V2.41 on " + device.string() +
                                         ", linked as " + link.string() + "; Ctrl-C ends it.");
    EXPECT_EQ(next.ErrorLines(), std::vector<std::string>{ReplacedLine(link, killedDevice)});

    SimulatedPart refused(folder.Path(), "refused", PartOn(ports));
    EXPECT_EQ(refused.Ended(), 1);
    EXPECT_EQ(refused.ErrorLines(),
              std::vector<std::string>{"torrin-sim-part: " + link.string() + " is taken by " +
                                       device.string() +
                                       ": end the part that uses it, or choose another --port"});
    EXPECT_EQ(LinkTarget(link), device);
    next.Stop();
    EXPECT_EQ(next.Ended(), 0);

    fs::create_symlink("/dev/null", link);
    SimulatedPart besideTheUsers(folder.Path(), "beside the user's", PartOn(ports));
    EXPECT_EQ(besideTheUsers.Ended(), 1);
    EXPECT_EQ(besideTheUsers.ErrorLines(),
              std::vector<std::string>{"torrin-sim-part: " + link.string() +
                                       " leads to /dev/null, which no simulated part holds: "
                                       "remove the link, or choose another --port"});
    EXPECT_EQ(LinkTarget(link), "/dev/null");
}

}  // namespace
}  // namespace torrin
