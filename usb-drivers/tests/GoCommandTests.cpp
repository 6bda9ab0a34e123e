// The firmware's go commands as the demonstration window's pages meet them: each button press
// and each step of slider travel reaches the program in exactly one record, whatever the pace
// of its reads; the firmware options act on the slider's commands.

#include <algorithm>

#include "SimBoardFixture.h"

namespace simboard::testing {
namespace {

constexpr int kButtonGo[] = {0x0020, 0x0040, 0x0080, 0x0100};  // Down, Up, Left, Right
constexpr int kAllButtonGo = 0x01E0;
constexpr int kSliderGoDown = 0x1000;
constexpr int kSliderGoUp = 0x2000;
constexpr int kDemoMode = 0x0D00;
constexpr int kSliderMode = 0x0B00;
constexpr int kJoyPadMode = 0x0A00;
constexpr int kJoyPadPace = 0;  // the JoyPad page polls again at once
constexpr int kDemoPace = 50;   // the Demo and Slider pages pause after a poll

struct Record {
    std::int64_t timeMs;
    std::vector<std::uint16_t> words;
};

class GoCommandTest : public SimBoardTest {
protected:
    void SetUp() override {
        SimBoardTest::SetUp();
        BroughtUp();
    }

    void Variant(int boardType) {
        SimBoardScenario scenario;
        SimBoard_DefaultScenario(&scenario);
        scenario.boardType = static_cast<std::uint16_t>(boardType);
        Reset(scenario);
        BroughtUp();
    }

    // Every read waits 5 ms first, as the program's reads do.
    Reply PausedRead(int address, int count, int requestIndex = 0) {
        Advance(5);
        return Read(address, count, kBoard, requestIndex);
    }

    // A page's stream for durationMs: the mode handshake, then a record read after a
    // ReplyStatus of 1, otherwise a poll and the page's pause. during runs before every pass.
    template <typename During>
    std::vector<Record> Stream(int mode, int count, int pauseMs, int durationMs, During during) {
        Write(10, mode, kBoard);
        Advance(50);
        return Follow(PausedRead(10, 1).status(), count, pauseMs, durationMs, during);
    }
    std::vector<Record> Stream(int mode, int count, int pauseMs, int durationMs) {
        return Stream(mode, count, pauseMs, durationMs, [](std::int64_t) {});
    }

    // The passes of a stream whose mode is already taken, from the ReplyStatus of its last read.
    template <typename During>
    std::vector<Record> Follow(int status, int count, int pauseMs, int durationMs, During during) {
        std::vector<Record> records;
        const std::int64_t end = nowMs + durationMs;
        while (nowMs < end) {
            during(nowMs);
            if (status == 1) {
                const Reply record = PausedRead(11, count, 1);
                records.push_back({nowMs, record.words(count)});
                status = record.status();
            } else {
                status = PausedRead(2, 2).status();
                Advance(pauseMs);
            }
        }
        return records;
    }

    // The JoyPad page's stream, which reads every record, with a swipe from its first pass.
    std::vector<Record> StreamWithSwipe(int from, int to, int swipeMs, int durationMs) {
        bool swiped = false;
        return Stream(kJoyPadMode, 2, kJoyPadPace, durationMs, [&](std::int64_t) {
            if (!swiped) SimBoard_SwipeSlider(from, to, swipeMs);
            swiped = true;
        });
    }

    static std::vector<std::int64_t> TimesWith(const std::vector<Record>& records, int word,
                                               int bits) {
        std::vector<std::int64_t> times;
        for (const Record& r : records) {
            if (r.words[word] & bits) times.push_back(r.timeMs);
        }
        return times;
    }

    // The slider's go commands of a stream: go-down counts 1, go-up -1.
    static std::pair<int, int> SliderCommands(const std::vector<Record>& records, int word) {
        int down = 0;
        int up = 0;
        for (const Record& r : records) {
            down += (r.words[word] & kSliderGoDown) != 0;
            up += (r.words[word] & kSliderGoUp) != 0;
        }
        return {down, up};
    }

    // Positions seen while the finger touched: the first and the last.
    static std::pair<int, int> TouchedSpan(const std::vector<Record>& records, int word) {
        std::vector<int> positions;
        for (const Record& r : records) {
            if (r.words[word] & 0x8000) positions.push_back(r.words[word] & 0xFF);
        }
        return positions.empty() ? std::pair{0, 0} : std::pair{positions.front(), positions.back()};
    }
};

TEST_F(GoCommandTest, OnePressGivesOneCommandInOneRecordAtEveryPace) {
    struct Case {
        const char* page;
        int mode;
        int count;
        int pace;
    };
    const Case pages[] = {{"JoyPad", kJoyPadMode, 2, kJoyPadPace},
                          {"Demo", kDemoMode, 6, kDemoPace},
                          {"slow reader", kDemoMode, 6, 200}};
    for (const Case& page : pages) {
        for (int button = SIM_BUTTON_DOWN; button <= SIM_BUTTON_RIGHT; ++button) {
            SCOPED_TRACE(std::string(page.page) + ", button " + std::to_string(button));
            const std::int64_t pressAt = nowMs + 200;
            const auto records =
                Stream(page.mode, page.count, page.pace, 1500, [&](std::int64_t t) {
                    if (t >= pressAt && t < pressAt + 150) SimBoard_PressButton(button);
                    if (t >= pressAt + 150) SimBoard_ReleaseButton(button);
                });
            EXPECT_EQ(TimesWith(records, 0, kButtonGo[button]).size(), 1u);
            EXPECT_EQ(TimesWith(records, 0, kAllButtonGo & ~kButtonGo[button]).size(), 0u);
        }
    }
}

TEST_F(GoCommandTest, HeldButtonRepeatsEvery400ms) {
    SimBoard_PressButton(SIM_BUTTON_LEFT);
    const auto records = Stream(kJoyPadMode, 2, kJoyPadPace, 2100);
    const auto times = TimesWith(records, 0, kButtonGo[SIM_BUTTON_LEFT]);
    ASSERT_EQ(times.size(), 6u);  // the press, then at 400, 800, 1200, 1600 and 2000 ms
    for (std::size_t i = 1; i < times.size(); ++i) {
        EXPECT_NEAR(times[i] - times[i - 1], 400, 40) << i;  // a sequence and a read apart
    }
}

TEST_F(GoCommandTest, JoyPadOfVariants58And70LeavesThePressToThePage) {
    for (int variant : {58, 70}) {
        SCOPED_TRACE(variant);
        Variant(variant);
        SimBoard_PressButton(SIM_BUTTON_DOWN);
        const auto shortPress = Stream(kJoyPadMode, 2, kJoyPadPace, 300);
        EXPECT_TRUE(TimesWith(shortPress, 0, kAllButtonGo).empty());
        const auto held = Stream(kJoyPadMode, 2, kJoyPadPace, 800);
        EXPECT_EQ(TimesWith(held, 0, kButtonGo[SIM_BUTTON_DOWN]).size(), 2u);  // 400, 800 ms
        SimBoard_ReleaseAll();

        // The Demo page's list takes the press itself as a command.
        const std::int64_t pressAt = nowMs + 200;
        const auto demo = Stream(kDemoMode, 6, kDemoPace, 800, [&](std::int64_t t) {
            if (t >= pressAt && t < pressAt + 150) SimBoard_PressButton(SIM_BUTTON_UP);
            if (t >= pressAt + 150) SimBoard_ReleaseAll();
        });
        EXPECT_EQ(TimesWith(demo, 0, kButtonGo[SIM_BUTTON_UP]).size(), 1u);
    }
}

TEST_F(GoCommandTest, ANewModeDropsTheCommandsThatWait) {
    Write(10, kDemoMode, kBoard);
    SimBoard_PressButton(SIM_BUTTON_RIGHT);
    Advance(100);
    SimBoard_ReleaseAll();
    EXPECT_EQ(ReadOne(2, kBoard), kButtonGo[SIM_BUTTON_RIGHT]);  // waiting, not yet read
    const auto records = Stream(kJoyPadMode, 2, kJoyPadPace, 500);
    EXPECT_TRUE(TimesWith(records, 0, kAllButtonGo).empty());
    EXPECT_EQ(ReadOne(2, kBoard), 0);
}

// Variant 1: one command per SCROLL_SETTING positions of travel; down the slider (towards 255,
// the bottom bar of the indicator) go-down, which steps the menu list down.
TEST_F(GoCommandTest, RelativeMovementSetsTheTravelOfOneCommandAndTheDirectionFollowsTheFinger) {
    struct Case {
        int relativeMovement;
        int from;
        int to;
    };
    const Case cases[] = {{8, 0, 255}, {32, 0, 255}, {8, 255, 0}, {50, 200, 20}, {1, 100, 140}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.relativeMovement) + ": " + std::to_string(c.from) + " to " +
                     std::to_string(c.to));
        Write(4, c.relativeMovement, kBoard);
        const auto records = StreamWithSwipe(c.from, c.to, 1200, 2000);
        const auto [first, last] = TouchedSpan(records, 1);
        const auto [down, up] = SliderCommands(records, 1);
        const int travel = last - first;
        EXPECT_GE(std::abs(travel), std::abs(c.to - c.from) * 9 / 10);
        EXPECT_EQ(down, travel > 0 ? travel / c.relativeMovement : 0);
        EXPECT_EQ(up, travel < 0 ? -travel / c.relativeMovement : 0);
    }
}

TEST_F(GoCommandTest, AReaderThatPausedFindsNoMoreThan32CommandsWaiting) {
    Write(4, 1, kBoard);  // a command for every position of travel
    Write(10, kDemoMode, kBoard);
    SimBoard_SwipeSlider(0, 255, 500);
    Advance(1000);  // some 250 commands, and no record read meanwhile
    const auto records = Follow(0, 6, kJoyPadPace, 3000, [](std::int64_t) {});
    EXPECT_EQ(SliderCommands(records, 1), (std::pair{32, 0}));
}

TEST_F(GoCommandTest, EverySliderCommandArrivesThoughTheReadsLagBehind) {
    // The same swipe on a board just powered up, read at every record and at a slow pace.
    auto swipe = [&](int pace, int control) {
        Variant(1);
        Write(4, 16, kBoard);
        Write(7, control, kBoard);
        SimBoard_SwipeSlider(0, 255, 300);  // many more commands than slow reads meanwhile
        return Stream(kDemoMode, 6, pace, 8000);
    };
    const auto everyRecord = SliderCommands(swipe(kJoyPadPace, 0x0), 1);
    EXPECT_GE(everyRecord.first, 10);
    // Threshold capture goes on capturing while commands wait after the finger has lifted.
    EXPECT_EQ(SliderCommands(swipe(200, 0x2), 1), everyRecord);
    const auto slowRecords = swipe(200, 0x0);
    EXPECT_EQ(SliderCommands(slowRecords, 1), everyRecord);
    // The commands that outlast the touch come with its activation, so variant 1's list takes
    // them as slider commands.
    for (const Record& r : slowRecords) {
        if (r.words[1] & kSliderGoDown) {
            EXPECT_TRUE(r.words[1] & 0x8000);
        }
    }
}

// Variants 58 and 70 end the slider's commands with the touch: a reader slower than the
// commands gets those that come while the finger is on, and after the lift the slider word
// carries neither a command nor an activation.
TEST_F(GoCommandTest, Variants58And70EndTheSlidersCommandsWhenTheFingerLifts) {
    for (int variant : {58, 70}) {
        SCOPED_TRACE(variant);
        Variant(variant);
        Write(9, 1, kBoard);  // a command per item: some 100 in the swipe, far more than reads
        std::int64_t liftMs = -1;
        const auto records = Stream(kDemoMode, 6, kDemoPace, 2000, [&](std::int64_t t) {
            if (liftMs >= 0) return;
            SimBoard_SwipeSlider(0, 255, 400);
            liftMs = t + 400;
        });
        EXPECT_GE(SliderCommands(records, 1).first, 3);
        int afterLift = 0;
        for (const Record& r : records) {
            if (r.timeMs <= liftMs + kSequenceMs) continue;
            ++afterLift;
            EXPECT_EQ(r.words[1] & 0xB000, 0) << "at " << r.timeMs - liftMs << " ms after the lift";
        }
        EXPECT_GT(afterLift, 10);
        EXPECT_EQ(SimBoard_ReadBoardRegister(3), 0);
    }
}

// Variants 58 and 70 count items: NUMBER_OF_POSITIONS over the slider, one command per
// ITEM_RESOLUTION of them.
TEST_F(GoCommandTest, ItemResolutionAndPositionsSetTheCommandsOfVariants58And70) {
    struct Case {
        int variant;
        int positions;
        int resolution;
    };
    const Case cases[] = {{58, 100, 4}, {58, 100, 10}, {70, 50, 4}, {70, 255, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.variant) + ": " + std::to_string(c.positions) + "/" +
                     std::to_string(c.resolution));
        Variant(c.variant);
        Write(60, c.positions, kBoard);
        Write(9, c.resolution, kBoard);
        const auto records = StreamWithSwipe(255, 0, 2000, 3000);
        const auto [first, last] = TouchedSpan(records, 1);
        const auto [down, up] = SliderCommands(records, 1);
        EXPECT_EQ(down, 0);
        EXPECT_EQ(up, (first - last) * c.positions / (c.resolution * 255));
    }
}

TEST_F(GoCommandTest, AccelerationMultipliesTheCommandsOfAFastFingerOnly) {
    // Each swipe on a board just powered up, so that the sequences see the same positions.
    auto commands = [&](int control, int durationMs, int itemResolution) {
        Variant(58);
        Write(9, itemResolution, kBoard);
        Write(7, control, kBoard);
        SimBoard_SwipeSlider(0, 255, durationMs);
        return SliderCommands(Stream(kJoyPadMode, 2, kJoyPadPace, durationMs + 2000), 1).first;
    };
    // A fast swipe lasts some eight sequences, and its commands end with it: few enough items
    // that even four times as many need no more than one record each.
    const int plainFast = commands(0x0, 300, 64);
    EXPECT_GE(plainFast, 1);
    const int acceleratedFast = commands(0x4, 300, 64);  // about 850 positions a second
    EXPECT_GE(acceleratedFast, 3 * plainFast);
    EXPECT_LE(acceleratedFast, 4 * plainFast + 2);
    const int plainSlow = commands(0x0, 3000, 4);  // 85 positions a second
    EXPECT_GE(plainSlow, 20);
    EXPECT_EQ(commands(0x4, 3000, 4), plainSlow);
}

TEST_F(GoCommandTest, AutoscrollSendsCommandsWhileTheFingerRestsAtAnEnd) {
    Variant(70);
    struct Case {
        const char* what;
        int control;
        int sensor;  // CIN0 at the top of the slider, CIN7 at the bottom
        int enableMs;
        int down;
        int up;
    };
    const Case cases[] = {
        {"bottom end", 0x8, 7, 500, 4, 0},           // at 500, 1000, 1500 and 2000 ms
        {"top end", 0x8, 0, 500, 0, 4},              //
        {"shorter enable time", 0x8, 7, 300, 7, 0},  //
        {"middle", 0x8, 4, 500, 0, 0},               //
        {"autoscroll off", 0x0, 7, 500, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write(7, c.control, kBoard);
        Write(4, c.enableMs, kBoard);
        SimBoard_TouchSensor(c.sensor, 100);
        const auto records = Stream(kJoyPadMode, 2, kJoyPadPace, 2150);
        SimBoard_ReleaseAll();
        Advance(100);  // the firmware sees the finger lift before the next touch
        EXPECT_EQ(SliderCommands(records, 1), (std::pair{c.down, c.up}));
    }
}

}  // namespace
}  // namespace simboard::testing
