/*
 * Tests the seams the rest of the program calls through: ending the program, scripted test
 * dialogs, the stacking of test services, paced waits and the Qt clock. A TestServices object is
 * expected to make its doubles the current services for as long as it lives and to put back the
 * ones it replaced. The free functions (EndProgram, MsgBox, ShowFileDialog, Sleep, WaitPaced) then
 * reach whatever is current. The QtClock and ProgramFolder tests use the real event loop, clock
 * and executable path instead.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <functional>
#include <vector>

#include "Platform.h"
#include "ProductionServices.h"
#include "TestServices.h"

namespace tessel::platform {
namespace {

using testing::ProgramEnded;
using testing::TestServices;

// Registered close callbacks are expected to run newest first, so "converter" comes before
// "results", and an unregistered one never runs.
TEST(ProgramEnd, ClosesTheOpenFilesThenEndsWithTheStatus) {
    TestServices seams;
    std::vector<std::string> closed;
    RegisterOpenFile([&] { closed.push_back("results"); });
    // RegisterOpenFile returns the handle that UnregisterOpenFile takes.
    const int closedEarlier = RegisterOpenFile([&] { closed.push_back("closed earlier"); });
    RegisterOpenFile([&] { closed.push_back("converter"); });
    UnregisterOpenFile(closedEarlier);

    bool ranOn = false;
    // Under test services EndProgram throws ProgramEnded instead of returning, so the assignment
    // after it must not be reached.
    try {
        EndProgram(3);
        ranOn = true;
    } catch (const ProgramEnded& ended) {
        EXPECT_EQ(ended.status, 3);
    }
    EXPECT_FALSE(ranOn);
    EXPECT_EQ(closed, (std::vector<std::string>{"converter", "results"}));
    EXPECT_EQ(seams.end.Status(), 3);

    // A second end closes nothing, because each callback was already run by the first end.
    closed.clear();
    EXPECT_THROW(EndProgram(1), ProgramEnded);
    EXPECT_TRUE(closed.empty()) << "each file is closed once";
}

TEST(TestDialogs, RecordTheRequestsAndAnswerFromTheScript) {
    TestServices seams;
    // One scripted answer; boxes shown after the script runs out get OK.
    seams.boxes.Answer(kYes);
    EXPECT_EQ(MsgBox("Save?", kYesNo | kQuestion), kYes);
    EXPECT_EQ(MsgBox("Done", kInformation, "Results"), kOk) << "OK once the script is used up";
    // A box shown without a title is recorded under "Tessel"; the flags are compared as the plain
    // numbers recorded.
    EXPECT_EQ(seams.boxes.Shown(), (std::vector<testing::ShownMessage>{{"Save?", 36, "Tessel"},
                                                                       {"Done", 64, "Results"}}));

    // One scripted path; the second dialog finds the script empty and is cancelled.
    seams.files.Answer("/tmp/a.txt");
    FileDialogRequest request;
    request.save = true;
    request.title = "Save Results";
    request.filter = "Text Files(*.txt)|*.txt";
    EXPECT_EQ(ShowFileDialog(request), "/tmp/a.txt");
    EXPECT_EQ(ShowFileDialog(request), std::nullopt) << "cancel once the script is used up";
    ASSERT_EQ(seams.files.Requests().size(), 2u);
    EXPECT_EQ(seams.files.Requests()[0].title, "Save Results");
    EXPECT_TRUE(seams.files.Requests()[0].save);
}

TEST(TestServices, RestoreTheSeamsTheyReplaced) {
    TestServices outer;
    {
        // The inner services replace the outer clock, so the Sleep(5) lands on the inner clock and
        // the outer one still has no waits after the inner is gone.
        TestServices inner;
        EXPECT_EQ(Current().clock, &inner.clock);
        Sleep(5);
    }
    EXPECT_EQ(Current().clock, &outer.clock);
    EXPECT_TRUE(outer.clock.Waits().empty());
}
// A paced wait counts from the later of the last mark and the end of the last wait, so work
// done since counts toward it and waits written one after the other still add up.
TEST(PacedWait, EndsItsTimeAfterTheLastMarkOrWait) {
    // before runs on a fresh virtual clock; waits lists every wait that clock then records, the
    // paced one last, and an empty list means the paced wait returned at once.
    struct Case {
        const char* name;
        std::function<void(testing::VirtualClock&)> before;
        std::vector<int> waits;  // those before and the paced wait of 5 ms
    };
    const std::vector<Case> cases{
        {"nothing marked yet: a plain wait", [](auto&) {}, {5}},
        {"work since the mark counts",
         [](auto& clock) {
             MarkPaced();
             // 3 ms of work after the mark leaves 5 - 3 = 2 ms to wait.
             clock.Advance(3);
         },
         {2}},
        {"work past the time: at once",
         [](auto& clock) {
             MarkPaced();
             // 9 ms is past the 5 ms, so nothing is waited.
             clock.Advance(9);
         },
         {}},
        {"from the end of a later wait",
         [](auto& clock) {
             MarkPaced();
             Sleep(20);
             // Counting starts at the end of the 20 ms sleep, and 1 ms has passed since, so 5 - 1
             // = 4.
             clock.Advance(1);
         },
         {20, 4}},
        {"from the end of an earlier paced wait",
         [](auto&) {
             MarkPaced();
             // The first paced wait ends at 5 ms, and the second counts 5 more from there.
             WaitPaced(5);
         },
         {5, 5}},
    };
    for (const Case& c : cases) {
        // Fresh services per case, so no mark or wait carries over.
        TestServices seams;
        c.before(seams.clock);
        WaitPaced(5);
        EXPECT_EQ(seams.clock.Waits(), c.waits) << c.name;
    }
}

// SingleShot queues its callback rather than calling it, and Cancel removes it by the returned id
// before the event loop ever sees it.
TEST(QtClock, SingleShotsFireFromTheEventLoopUnlessCancelled) {
    QtClock clock;
    std::vector<int> fired;
    clock.SingleShot(0, [&] { fired.push_back(1); });
    const int cancelled = clock.SingleShot(0, [&] { fired.push_back(2); });
    clock.Cancel(cancelled);
    EXPECT_TRUE(fired.empty()) << "never from inside SingleShot";
    const std::int64_t start = clock.NowMs();
    clock.Sleep(20);
    EXPECT_GE(clock.NowMs() - start, 20);
    // Only when events are processed does the remaining shot fire.
    QCoreApplication::processEvents();
    EXPECT_EQ(fired, std::vector<int>{1});
}

TEST(QtClock, AWaitUntilADeadlineEndsNoEarlierAndAPassedOneAtOnce) {
    QtClock clock;
    // The deadline is 3000 µs ahead of now.
    const std::int64_t deadline = clock.NowUs() + 3000;
    clock.SleepUntilUs(deadline);
    EXPECT_GE(clock.NowUs(), deadline);
    const std::int64_t before = clock.NowUs();
    // A deadline one second in the past must return in well under that second.
    clock.SleepUntilUs(before - 1000000);
    EXPECT_LT(clock.NowUs() - before, 1000000) << "a deadline long passed is not waited for";
}

TEST(ProgramFolder, IsTheExecutablesFolderUnlessATestChoseOne) {
    const std::string real = ProgramFolder();
    EXPECT_EQ(real, QCoreApplication::applicationDirPath().toStdString());
    SetProgramFolder("/tmp/tessel-program");
    EXPECT_EQ(ProgramFolder(), "/tmp/tessel-program");
    // An empty folder is expected to clear the choice and bring back the executable's folder.
    SetProgramFolder("");
    EXPECT_EQ(ProgramFolder(), real);
}

}  // namespace
}  // namespace tessel::platform
