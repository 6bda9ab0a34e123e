// Torrin ended from outside while it holds the port, as users end a program that seems stuck:
// the next Torrin reaches the part.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "BackgroundProgram.h"
#include "PtyPart.h"
#include "TestSupport.h"

namespace torrin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::EndsWith;

constexpr uid_t kNobody = 65534;

// The command that runs the scripted Torrin as an ordinary user, whom a line left in exclusive
// mode would refuse (root passes it). Run as root, the tests run it as the user nobody, from a
// copy that user may run (in the build's test home, as the temporary folder may be mounted
// noexec), with the line given to that user. Empty when that user cannot run it or reach the
// program folder (a private folder above either, no setpriv).
std::vector<std::string> ScriptedTorrinAsOrdinaryUser(const fs::path& folder,
                                                      const test::ProgramCopy& copy,
                                                      const std::string& device) {
    if (geteuid() != 0) return {TORRIN_SCRIPTED_PROGRAM};
    // What the test made there is open to that user whatever root's umask: the folders it passes
    // through, the configuration files and the code file it reads.
    constexpr auto kEveryoneReads = fs::perms::owner_read | fs::perms::owner_write |
                                    fs::perms::group_read | fs::perms::others_read;
    constexpr auto kEveryoneEnters =
        kEveryoneReads | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    fs::permissions(folder, kEveryoneEnters);
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_symlink()) continue;
        fs::permissions(entry.path(), entry.is_directory() ? kEveryoneEnters : kEveryoneReads);
    }
    if (chown(device.c_str(), kNobody, kNobody) != 0) return {};
    // A runtime folder of that user's, else Qt makes one in /tmp and leaves it there.
    const auto runtime = folder / "runtime";
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    if (chown(runtime.c_str(), kNobody, kNobody) != 0) return {};
    const std::vector<std::string> asNobody{"setpriv",       "--reuid=65534",
                                            "--regid=65534", "--clear-groups",
                                            "env",           "XDG_RUNTIME_DIR=" + runtime.string()};
    auto probe = asNobody;
    probe.insert(probe.end(), {"test", "-x", copy.Path().string(), "-a", "-x", folder.string()});
    test::BackgroundProgram reach(folder, "reach", probe);
    if (reach.Ended() != 0) return {};
    auto command = asNobody;
    command.push_back(copy.Path().string());
    return command;
}

std::vector<std::string> With(std::vector<std::string> command,
                              const std::vector<std::string>& arguments) {
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

std::string Heard(sim::PtyPart& part) {
    return part.WithPart([](sim::VantorPart& p) { return p.Commands(); });
}

// Waits until the part has heard nothing for a while: the frames a killed Torrin left on the line
// have reached it.
void UntilQuiet(sim::PtyPart& part) {
    for (auto heard = Heard(part);; heard = Heard(part)) {
        std::this_thread::sleep_for(300ms);
        if (Heard(part) == heard) return;
    }
}

// Killed (kill -9) while it waits for the part's answer, or mid-download at the fast rate, where
// it keeps another Torrin out; the system drops its hold on the port with it. The next Torrin,
// after the part's own reset where the part was left at the fast rate, identifies the part
// without a message.
TEST(KilledTorrin, NextTorrinOfAnOrdinaryUserReachesThePart) {
    struct Case {
        const char* name;
        bool downloading;
        std::string killedOnHearing;
    };
    for (const auto& c : {Case{"during the start-up identification", false, "I"},
                          Case{"mid-download", true, "QQQ"}}) {
        SCOPED_TRACE(c.name);
        test::TempFolder folder;
        folder.AddConfigurationFiles();
        sim::PtyPart part({}, sim::LinePace::LineRate);
        // The first Torrin's start-up identification waits for an answer that does not come.
        part.WithPart(
            [](sim::VantorPart& p) { p.FailFrame(sim::kIdentify, 1, sim::Fault::Silence); });
        fs::create_directory(folder.Path() / "Ports");
        fs::create_symlink(part.DevicePath(), folder.Path() / "Ports" / "Com1");
        const auto hex = folder.Write("code.hex", test::FullImageHex());
        const test::ProgramCopy scripted(TORRIN_SCRIPTED_PROGRAM);
        const auto torrin =
            ScriptedTorrinAsOrdinaryUser(folder.Path(), scripted, part.DevicePath());
        if (torrin.empty()) {
            GTEST_SKIP() << "skipped: cannot run a program as the user nobody (setpriv) from "
                         << scripted.Path().parent_path() << " in " << folder.Path();
        }
        const std::string programFolder = folder.Path().string();

        test::BackgroundProgram killed(
            folder.Path(), "killed",
            With(torrin, c.downloading ? std::vector<std::string>{programFolder, "download", hex}
                                       : std::vector<std::string>{programFolder}));
        ASSERT_TRUE(test::Eventually(
            [&] { return Heard(part).find(c.killedOnHearing) != std::string::npos; }));
        if (c.downloading) {
            test::BackgroundProgram refused(folder.Path(), "refused",
                                            With(torrin, {programFolder, "reset"}));
            EXPECT_EQ(refused.Ended(), 0);
            EXPECT_THAT(refused.OutputLines(),
                        ElementsAre("Message: Com Port Already Open by another host",
                                    "Message: Com Port Already Open by another host", "",
                                    "Configuration: COM1, 9600 baud", ""));
            EXPECT_THAT(
                refused.ErrorLines(),
                Contains(EndsWith(part.DevicePath() + ": another program holds it locked")));
        }
        killed.Signal(SIGKILL);
        // Ended by the signal, not by itself: it still held the port.
        EXPECT_EQ(killed.Ended(), -1);
        if (c.downloading) {
            UntilQuiet(part);
            part.WithPart([](sim::VantorPart& p) { p.Reset(); });
        }

        test::BackgroundProgram next(folder.Path(), "next", With(torrin, {programFolder, "reset"}));
        EXPECT_EQ(next.Ended(), 0);
        EXPECT_THAT(next.OutputLines(),
                    ElementsAre("", "Configuration: COM1, 9600 baud", "RESETTING PART: OK", ""));
        for (const auto& line : next.ErrorLines()) {
            EXPECT_EQ(line.find("Torrin: cannot open port"), std::string::npos) << line;
        }
    }
}

}  // namespace
}  // namespace torrin
