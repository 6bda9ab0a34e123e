#include <utility>
#include <vector>

#include "BoardRegisters.h"
#include "DemoFixture.h"
#include "PageEngine.h"

namespace tessel {
namespace {

using namespace testing;

const Access kDemoHandshake[] = {BoardWrite(10, 0x0D00), BoardRead(10)};
const Access kDemoPoll = BoardRead(2, 2);

// The engine with hooks that record what it asked of the window.
class PageEngineTest : public DemoBoardTest {
protected:
    explicit PageEngineTest(int boardType = 1)
        : DemoBoardTest(boardType), engine(boardType, flags, Hooks()) {
        sim().WriteBoardRegister(7, 0x02);  // threshold capture: no record without a touch
        flags.FormReady = true;
        flags.ChipPowered = true;
    }
    PageEngine::Hooks Hooks() {
        PageEngine::Hooks hooks;
        hooks.currentPage = [this] { return page; };
        hooks.enterControl = [this] {
            ++controlEntries;
            if (flags.PollRunning) {
                flags.PollRunning = false;
                StreamBreak();
            }
        };
        hooks.resetShapeColors = [this] { ++shapeResets; };
        hooks.setLamp = [this](DemoPage, std::uint32_t bgr) { lamps.push_back(bgr); };
        hooks.showRecord = [this](DemoPage p, std::span<const std::int32_t> words) {
            shown.emplace_back(p, std::vector<std::int32_t>(words.begin(), words.end()));
        };
        hooks.unloaded = [this] { return unloaded; };
        return hooks;
    }
    // The tab procedure after the shown tab became p, as a click on the tab runs it.
    void Choose(DemoPage p) {
        page = p;
        engine.TabClick();
    }
    int Count(const Access& access) const {
        int n = 0;
        for (const Access& a : Accesses()) n += a == access;
        return n;
    }

    DemoFlags flags;
    DemoPage page = DemoPage::Demo;
    bool unloaded = false;
    int controlEntries = 0;
    int shapeResets = 0;
    std::vector<std::uint32_t> lamps;
    std::vector<std::pair<DemoPage, std::vector<std::int32_t>>> shown;
    PageEngine engine;
};

TEST_F(PageEngineTest, DemoPageStartsWithBreakHandshakeAndPollsAndStopsOnTheControlPage) {
    OnPass([&](int pass) {
        if (pass == 3) Choose(DemoPage::Control);
    });
    Choose(DemoPage::Demo);
    EXPECT_EQ(Accesses(), (std::vector<Access>{kStreamBreak, kDemoHandshake[0], kDemoHandshake[1],
                                               kDemoPoll, kDemoPoll, kStreamBreak, kStreamBreak}));
    EXPECT_EQ(seams.clock.Waits(), (std::vector<int>{5, 50, 50, 5, 5, 50, 5, 50, 5, 5}));
    EXPECT_EQ(controlEntries, 1);
    EXPECT_EQ(shapeResets, 1);
    // Firmware 1: the lamp stays as it is after the first poll, white from the second.
    EXPECT_EQ(lamps, std::vector<std::uint32_t>{kLampWhite});
    EXPECT_FALSE(flags.PollRunning);
    EXPECT_FALSE(engine.Looping());
}

TEST_F(PageEngineTest, NothingHappensBeforeTheWindowIsReady) {
    flags.FormReady = false;
    Choose(DemoPage::Slider);
    Choose(DemoPage::Control);
    EXPECT_EQ(Accesses(), std::vector<Access>{});
    EXPECT_EQ(controlEntries, 0);
}

TEST_F(PageEngineTest, ShutDownChipRefusesTheStreamingPages) {
    flags.ChipPowered = false;
    Choose(DemoPage::JoyPad);
    EXPECT_EQ(Accesses(), std::vector<Access>{kStreamBreak});
    EXPECT_EQ(seams.clock.Waits(), (std::vector<int>{5, 100}));
    ASSERT_EQ(seams.boxes.Shown().size(), 1u);
    EXPECT_EQ(seams.boxes.Shown()[0],
              (ShownMessage{"QM4730 is in Shutdown Mode. No Results Available", 0, "Tessel"}));
    EXPECT_FALSE(flags.PollRunning);
    EXPECT_EQ(shapeResets, 1);
}

TEST_F(PageEngineTest, ControlPageWithoutALoopSendsNoBreak) {
    Choose(DemoPage::Control);
    EXPECT_EQ(Accesses(), std::vector<Access>{});
    EXPECT_EQ(controlEntries, 1);
}

TEST_F(PageEngineTest, APageChosenDuringALoopStartsOnlyAfterThatLoopEnded) {
    std::vector<Access> atSliderChoice;
    OnPass([&](int pass) {
        if (pass == 2) {
            Choose(DemoPage::Slider);
            EXPECT_FALSE(flags.PollRunning);
            atSliderChoice = Accesses();
        }
        if (pass == 5) Choose(DemoPage::Control);
    });
    Choose(DemoPage::Demo);
    // The Demo loop ends with its break before the Slider page's own break and handshake.
    std::vector<Access> expected{
        kStreamBreak, kDemoHandshake[0], kDemoHandshake[1],      kDemoPoll,
        kStreamBreak, kStreamBreak,      BoardWrite(10, 0x0B00), BoardRead(10)};
    EXPECT_EQ(atSliderChoice, std::vector<Access>(expected.begin(), expected.begin() + 4));
    const std::vector<Access> all = Accesses();
    ASSERT_GE(all.size(), expected.size());
    EXPECT_EQ(std::vector<Access>(all.begin(), all.begin() + 8), expected);
    // The Slider loop alone polls from then on; the Control page stops it with two breaks.
    for (std::size_t i = 8; i + 2 < all.size(); ++i) EXPECT_EQ(all[i], BoardRead(11)) << i;
    EXPECT_EQ(std::vector<Access>(all.end() - 2, all.end()),
              (std::vector<Access>{kStreamBreak, kStreamBreak}));
    EXPECT_EQ(shapeResets, 2);
    EXPECT_FALSE(engine.Looping());
}

TEST_F(PageEngineTest, TheSamePageChosenAgainRestartsIt) {
    int restarts = 0;
    OnPass([&](int pass) {
        if (pass == 2 && restarts++ == 0) Choose(DemoPage::Demo);
        if (pass == 6) Choose(DemoPage::Control);
    });
    Choose(DemoPage::Demo);
    EXPECT_EQ(Count(BoardWrite(10, 0x0D00)), 2);
    EXPECT_EQ(Count(kStreamBreak), 5);  // 2 starts, 2 loop ends, 1 control entry
}

TEST_F(PageEngineTest, DemoRecordsAreShownFromTheFirstWithLampRed) {
    sim().PressButton(SIM_BUTTON_CENTRE);
    OnPass([&](int) {
        if (shown.size() == 3) Choose(DemoPage::Control);
    });
    Choose(DemoPage::Demo);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].first, DemoPage::Demo);
    ASSERT_EQ(shown[0].second.size(), 6u);
    EXPECT_EQ(shown[0].second[0] & 0x1F, 0x10);  // the centre button
    EXPECT_EQ(Count(BoardRead(11, 6)), 3);
    ASSERT_FALSE(lamps.empty());
    EXPECT_EQ(lamps.back(), kLampRed);
}

const ShownMessage kDemoModeRefused{ModeNotTakenMessage(board::MODE_DEMO), 48, "Tessel"};

// The handshake gives up after a second of tries, answering the window's events between them;
// the page does not start and the next choice of a page tries afresh.
TEST_F(PageEngineTest, APageWhoseModeTheBoardRefusesDoesNotStart) {
    sim().InjectFault(SIM_FAULT_MODE_NOT_TAKEN, -1);
    Choose(DemoPage::Demo);
    std::vector<Access> expected{kStreamBreak};
    for (int attempt = 0; attempt < 19; ++attempt)
        expected.insert(expected.end(), {kDemoHandshake[0], kDemoHandshake[1]});
    EXPECT_EQ(Accesses(), expected);
    EXPECT_EQ(seams.pump.Passes(), 18);
    EXPECT_EQ(seams.boxes.Shown(), std::vector<ShownMessage>{kDemoModeRefused});
    EXPECT_FALSE(flags.PollRunning);
    EXPECT_FALSE(engine.Looping());
    EXPECT_FALSE(seams.end.Status().has_value());

    sim().ClearFaults();
    Forget();
    OnPass([&](int) {
        if (Count(kDemoPoll) == 2) Choose(DemoPage::Control);
    });
    Choose(DemoPage::Demo);
    EXPECT_EQ(Count(kDemoPoll), 2);
}

// A page chosen while the handshake yields ends that handshake at its next try: the page of
// the handshake never polls, and the chosen page starts with its own break and handshake.
TEST_F(PageEngineTest, APageChosenDuringTheHandshakeTakesOver) {
    sim().InjectFault(SIM_FAULT_MODE_NOT_TAKEN, 1);
    OnPass([&](int pass) {
        if (pass == 1) Choose(DemoPage::Slider);
        if (Count(BoardRead(11)) == 2) Choose(DemoPage::Control);
    });
    Choose(DemoPage::Demo);
    const std::vector<Access> expected{
        kStreamBreak,  kDemoHandshake[0], kDemoHandshake[1], kStreamBreak, BoardWrite(10, 0x0B00),
        BoardRead(10), BoardRead(11),     BoardRead(11),     kStreamBreak, kStreamBreak};
    EXPECT_EQ(Accesses(), expected);
    EXPECT_EQ(shapeResets, 2);
    EXPECT_TRUE(seams.boxes.Shown().empty());
    EXPECT_FALSE(engine.Looping());
}

// A board that refuses the mode throughout: once the Control page is chosen or the window has
// closed, the handshake writes the mode word no more and tells of no refusal.
class GoneDuringTheHandshake : public PageEngineTest, public ::testing::WithParamInterface<bool> {};

TEST_P(GoneDuringTheHandshake, StopsAtTheNextTryWithoutAMessage) {
    const bool closing = GetParam();
    sim().InjectFault(SIM_FAULT_MODE_NOT_TAKEN, -1);
    OnPass([&](int pass) {
        if (pass != 1) return;
        if (closing) {
            unloaded = true;
        } else {
            Choose(DemoPage::Control);
        }
    });
    Choose(DemoPage::JoyPad);
    const Access joyPad[] = {BoardWrite(10, 0x0A00), BoardRead(10)};
    EXPECT_EQ(Accesses(), (std::vector<Access>{kStreamBreak, joyPad[0], joyPad[1]}));
    EXPECT_EQ(controlEntries, closing ? 0 : 1);
    EXPECT_TRUE(seams.boxes.Shown().empty());
    EXPECT_FALSE(flags.PollRunning);
    EXPECT_FALSE(engine.Looping());
}

INSTANTIATE_TEST_SUITE_P(PageOrWindow, GoneDuringTheHandshake, ::testing::Bool(),
                         [](const auto& info) {
                             return std::string(info.param ? "WindowClosed" : "ControlChosen");
                         });

class PageEngine58Test : public PageEngineTest {
protected:
    PageEngine58Test() : PageEngineTest(58) {}
};

TEST_F(PageEngine58Test, DemoPageHidesTheFirstTwoRecords) {
    sim().PressButton(SIM_BUTTON_UP);
    OnPass([&](int) {
        if (Count(BoardRead(11, 6)) == 5) Choose(DemoPage::Control);
    });
    Choose(DemoPage::Demo);
    EXPECT_EQ(shown.size(), 3u);
}

TEST_F(PageEngine58Test, SliderRecordWaitingAtTheHandshakeIsReadAtOnceAndHidden) {
    sim().WriteBoardRegister(7, 0x00);  // continuous capture: a record in every sequence
    OnPass([&](int) {
        if (Count(BoardRead(11, 15)) == 3) Choose(DemoPage::Control);
    });
    Choose(DemoPage::Slider);
    const std::vector<Access> all = Accesses();
    ASSERT_GE(all.size(), 4u);
    EXPECT_EQ(all[2], BoardRead(10));
    EXPECT_EQ(all[3], BoardRead(11, 15));  // no poll first
    EXPECT_EQ(shown.size(), 2u);
    for (const auto& [p, words] : shown) {
        EXPECT_EQ(p, DemoPage::Slider);
        EXPECT_EQ(words.size(), 15u);
    }
}

}  // namespace
}  // namespace tessel
