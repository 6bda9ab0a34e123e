#include <gtest/gtest.h>

#include <QCoreApplication>
#include <vector>

#include "Platform.h"
#include "ProductionServices.h"
#include "TestServices.h"

namespace tessel::platform {
namespace {

using testing::ProgramEnded;
using testing::TestServices;

TEST(ProgramEnd, ClosesTheOpenFilesThenEndsWithTheStatus) {
    TestServices seams;
    std::vector<std::string> closed;
    RegisterOpenFile([&] { closed.push_back("results"); });
    const int closedEarlier = RegisterOpenFile([&] { closed.push_back("closed earlier"); });
    RegisterOpenFile([&] { closed.push_back("converter"); });
    UnregisterOpenFile(closedEarlier);

    bool ranOn = false;
    try {
        EndProgram(3);
        ranOn = true;
    } catch (const ProgramEnded& ended) {
        EXPECT_EQ(ended.status, 3);
    }
    EXPECT_FALSE(ranOn);
    EXPECT_EQ(closed, (std::vector<std::string>{"converter", "results"}));
    EXPECT_EQ(seams.end.Status(), 3);

    closed.clear();
    EXPECT_THROW(EndProgram(1), ProgramEnded);
    EXPECT_TRUE(closed.empty()) << "each file is closed once";
}

TEST(TestDialogs, RecordTheRequestsAndAnswerFromTheScript) {
    TestServices seams;
    seams.boxes.Answer(kYes);
    EXPECT_EQ(MsgBox("Save?", kYesNo | kQuestion), kYes);
    EXPECT_EQ(MsgBox("Done", kInformation, "Results"), kOk) << "OK once the script is used up";
    EXPECT_EQ(seams.boxes.Shown(), (std::vector<testing::ShownMessage>{{"Save?", 36, "Tessel"},
                                                                       {"Done", 64, "Results"}}));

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
        TestServices inner;
        EXPECT_EQ(Current().clock, &inner.clock);
        Sleep(5);
    }
    EXPECT_EQ(Current().clock, &outer.clock);
    EXPECT_TRUE(outer.clock.Waits().empty());
}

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
    QCoreApplication::processEvents();
    EXPECT_EQ(fired, std::vector<int>{1});
}

TEST(ProgramFolder, IsTheExecutablesFolderUnlessATestChoseOne) {
    const std::string real = ProgramFolder();
    EXPECT_EQ(real, QCoreApplication::applicationDirPath().toStdString());
    SetProgramFolder("/tmp/tessel-program");
    EXPECT_EQ(ProgramFolder(), "/tmp/tessel-program");
    SetProgramFolder("");
    EXPECT_EQ(ProgramFolder(), real);
}

}  // namespace
}  // namespace tessel::platform
