// A failed vendor request at each request of every streaming page of the demonstration
// windows, for each firmware variant: the page's entry, its handshake and its first two passes.
// Each ends the program with the transfer message alone.

#include <algorithm>
#include <memory>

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

class DemoPageSweep : public DemoBoardTest,
                      public ::testing::WithParamInterface<FailedRequest<Page>> {
protected:
    DemoPageSweep() : DemoBoardTest(GetParam().step.boardType), frm(GetParam().step.make()) {}

    // The window opened on its Control tab, which streams nothing.
    void OpenOnTheControlTab() {
        frm->Form_Load();
        frm->EvalBoardDemoTab->setCurrentTab(kControlTab);
        frm->show();
        seams.clock.Advance(250);
        ASSERT_TRUE(frm->Flags().FormReady);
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

TEST_P(DemoPageSweep, AFailedRequestEndsTheProgramWithTheTransferMessage) {
    const FailedRequest<Page>& c = GetParam();
    OpenOnTheControlTab();
    // A finger on the slider and on a button: every page has records to read.
    sim().TouchSensor(3, 100);
    sim().PressButton(SIM_BUTTON_DOWN);
    Forget();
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

INSTANTIATE_TEST_SUITE_P(EveryRequest, DemoPageSweep, ::testing::ValuesIn(EveryRequestOf(kPages)),
                         SweepCaseName());

}  // namespace
}  // namespace tessel
