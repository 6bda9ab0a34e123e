// A failed vendor request at each request of every streaming page of the demonstration
// windows, for each firmware variant: the page's entry, its handshake and its first two passes.
// Each ends the program with the transfer message alone.

#include <algorithm>
#include <memory>

#include "BoardRegisters.h"
#include "DemoFixture.h"
#include "EvalBoard2Frm.h"
#include "EvalBoard3Frm.h"
#include "EvalBoard4Frm.h"
#include "RequestSweep.h"

namespace tessel {
namespace {

using namespace testing;

template <class Window>
std::unique_ptr<EvalBoardFrm> Make() {
    return std::make_unique<Window>();
}

struct Page {
    const char* name;
    std::unique_ptr<EvalBoardFrm> (*make)();
    int boardType;
    DemoPage page;
    int requests;  // what the page's entry and the passes swept ask of the board
};

void PrintTo(const Page& page, std::ostream* out) {
    *out << page.name;
}

// The entry's StreamBreak, the handshake's write and read-back, then one request a pass; with a
// finger on the board one of the first two passes of every page reads a record.
constexpr int kPassesSwept = 2;

const std::vector<Page> kPages{
    {"Variant1Demo", Make<EvalBoard2Frm>, 1, DemoPage::Demo, 5},
    {"Variant1Slider", Make<EvalBoard2Frm>, 1, DemoPage::Slider, 5},
    {"Variant1JoyPad", Make<EvalBoard2Frm>, 1, DemoPage::JoyPad, 5},
    {"Variant58Demo", Make<EvalBoard3Frm>, 58, DemoPage::Demo, 5},
    {"Variant58Slider", Make<EvalBoard3Frm>, 58, DemoPage::Slider, 5},
    {"Variant58JoyPad", Make<EvalBoard3Frm>, 58, DemoPage::JoyPad, 5},
    {"Variant70Demo", Make<EvalBoard4Frm>, 70, DemoPage::Demo, 5},
    {"Variant70Slider", Make<EvalBoard4Frm>, 70, DemoPage::Slider, 5},
    {"Variant70JoyPad", Make<EvalBoard4Frm>, 70, DemoPage::JoyPad, 5},
};

constexpr int kControlTab = static_cast<int>(DemoPage::Control);

const Page& PageOf(const Page& page) {
    return page;
}
const Page& PageOf(const FailedRequest<Page>& c) {
    return c.step;
}

// The page's window on its board, opened on its Control tab, which streams nothing, with a
// finger on the slider and on a button, so that every page has records to read.
template <class Param>
class DemoPageTest : public DemoBoardTest, public ::testing::WithParamInterface<Param> {
protected:
    DemoPageTest()
        : DemoBoardTest(PageOf(this->GetParam()).boardType), frm(PageOf(this->GetParam()).make()) {
        frm->Form_Load();
        frm->EvalBoardDemoTab->setCurrentTab(kControlTab);
        frm->show();
        seams.clock.Advance(250);
        EXPECT_TRUE(frm->Flags().FormReady);
        sim().TouchSensor(3, 100);
        sim().PressButton(SIM_BUTTON_DOWN);
        Forget();
    }
    // Chooses the page's tab and, after the passes swept, the Control tab again.
    std::optional<int> Stream(DemoPage page, int passes) {
        OnPass([&](int pass) {
            if (pass != passes + 1) return;
            requestsMade_ = static_cast<int>(Requests().size());
            frm->EvalBoardDemoTab->setCurrentTab(kControlTab);
        });
        return EndStatus([&] { frm->EvalBoardDemoTab->setCurrentTab(static_cast<int>(page)); });
    }

    std::unique_ptr<EvalBoardFrm> frm;
    int requestsMade_ = 0;
};

using DemoPageSweep = DemoPageTest<FailedRequest<Page>>;

TEST_P(DemoPageSweep, AFailedRequestEndsTheProgramWithTheTransferMessage) {
    const FailedRequest<Page>& c = GetParam();
    if (c.Fails()) sim().InjectFault(SIM_FAULT_FAIL_REQUEST, c.failing);

    const std::optional<int> status = Stream(c.step.page, kPassesSwept);

    if (c.Fails()) {
        ExpectEndedAtFailedRequest(seams, Requests(), c.failing);
        return;
    }
    EXPECT_EQ(status, std::nullopt);
    EXPECT_EQ(requestsMade_, c.step.requests);
    const auto log = Requests();
    EXPECT_TRUE(std::any_of(log.begin(), log.begin() + requestsMade_, [](const SimBoardRequest& r) {
        return r.index == 1;
    })) << "no record read among the requests swept";
}

// A reply that echoes another address ends nothing and asks nothing of the user.
TEST_P(DemoPageSweep, AWrongEchoLeavesThePageStreaming) {
    const FailedRequest<Page>& c = GetParam();
    if (c.Fails()) sim().InjectFault(SIM_FAULT_WRONG_ECHO, c.failing);

    EXPECT_EQ(Stream(c.step.page, kPassesSwept), std::nullopt);

    EXPECT_TRUE(seams.boxes.Shown().empty());
    EXPECT_GE(requestsMade_, c.step.requests);
    EXPECT_FALSE(frm->PageLoopRunning());
}

INSTANTIATE_TEST_SUITE_P(EveryRequest, DemoPageSweep, ::testing::ValuesIn(EveryRequestOf(kPages)),
                         SweepCaseName());

int ModeWordOf(DemoPage page) {
    switch (page) {
        case DemoPage::Slider:
            return board::MODE_SLIDER;
        case DemoPage::JoyPad:
            return board::MODE_JOYPAD;
        default:
            return board::MODE_DEMO;
    }
}

using DemoModeRefused = DemoPageTest<Page>;

// A firmware that never takes the page's mode word: the page gives up with its message within
// a bounded time, reads nothing, and the window answers the next tab chosen.
TEST_P(DemoModeRefused, AModeWordNeverTakenLeavesTheWindowUsable) {
    sim().InjectFault(SIM_FAULT_MODE_NOT_TAKEN, -1);
    const std::int64_t start = seams.clock.NowMs();

    EXPECT_EQ(
        EndStatus([&] { frm->EvalBoardDemoTab->setCurrentTab(static_cast<int>(GetParam().page)); }),
        std::nullopt);

    EXPECT_LT(seams.clock.NowMs() - start, 2000);
    EXPECT_EQ(seams.boxes.Shown(),
              (std::vector<ShownMessage>{
                  {ModeNotTakenMessage(ModeWordOf(GetParam().page)), 48, "Tessel"}}));
    for (const Access& a : Accesses()) {
        EXPECT_TRUE(a == kStreamBreak || a.address == board::MODE_SELECT) << a;
    }
    EXPECT_FALSE(frm->PageLoopRunning());
    EXPECT_FALSE(frm->Flags().PollRunning);
    Forget();
    frm->EvalBoardDemoTab->setCurrentTab(kControlTab);
    EXPECT_EQ(Accesses(), std::vector<Access>{ChipRead(0x000, 8)});
}

INSTANTIATE_TEST_SUITE_P(EveryPage, DemoModeRefused, ::testing::ValuesIn(kPages),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessel
