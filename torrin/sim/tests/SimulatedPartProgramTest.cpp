// The demo program torrin-sim-part as a user starts it: it links its pseudo-terminal as a port of
// the ports folder, refuses with one line where it cannot, and removes only a link of its own.
#include <gtest/gtest.h>
#include <signal.h>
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
}

// A part its terminal's closing ended (SIGHUP) went as by Ctrl-C; a killed one left its link.
// Either way the next part starts at once on the same name: the system hands it the lowest free
// pseudo-terminal, the ended part's, so that a link left behind leads to its own device.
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
        EXPECT_TRUE(next.ErrorLines().empty());
    }
}

}  // namespace
}  // namespace torrin
