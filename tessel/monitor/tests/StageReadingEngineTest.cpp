#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "BoardFixture.h"
#include "BoardRegisters.h"
#include "ChipRegisters.h"
#include "StageReadingEngine.h"

namespace tessel {
namespace {

using namespace testing;

constexpr int kPartId = 0x017;
const Access kFullPoll = BoardRead(board::RESULT_WINDOW, 1);

using Limits = std::array<std::int32_t, 2>;  // outer scale, view

// The stage results window as the engine sees it, recording what it was asked to show.
class RecordingView : public StageReadingView {
public:
    int ShownTab() const override { return tab; }
    bool ChipIsPowered() const override { return powered; }
    ChartOffsets Offsets() const override { return offsets; }
    void ShowRunCaption(const char* caption) override { captions.emplace_back(caption); }
    void EnableRunControls(bool enabled) override { runControls.push_back(enabled); }
    void ShowActivity(std::uint32_t bgr) override { activity.push_back(bgr); }
    void ShowResultWords(const StageRecord&, int first, int last) override {
        resultWords.push_back({first, last});
    }
    void ShowStatusWords(const StatusWords& words) override { status.push_back(words); }
    void RangeChartTop(std::int32_t scaleMax, std::int32_t viewMax) override {
        tops.push_back({scaleMax, viewMax});
    }
    void RangeChartBottom(std::int32_t scaleMin, std::int32_t viewMin) override {
        bottoms.push_back({scaleMin, viewMin});
    }
    void ShowTraces(const TracedValues& values, bool shown) override {
        ++traced;
        points += shown;
        tracedValues.push_back(values);
    }
    void KeepRecord(const TracedValues& values) override {
        kept.push_back(values);
        if (whileShowing) whileShowing();
    }
    void TakeAmbient(std::int32_t ambient) override { ambients.push_back(ambient); }
    void ShowEstimates(std::int32_t low, std::int32_t high, std::int32_t ambient) override {
        estimates.push_back({low, high, ambient});
    }
    bool RefreshThresholds() override {
        ++refreshes;
        return true;
    }

    int tab = 0;
    bool powered = true;
    ChartOffsets offsets{500, 500};
    std::vector<std::string> captions;
    std::vector<bool> runControls;
    std::vector<std::uint32_t> activity;
    std::vector<std::array<int, 2>> resultWords;
    std::vector<StatusWords> status;
    std::vector<Limits> tops;
    std::vector<Limits> bottoms;
    int traced = 0;
    int points = 0;
    std::vector<TracedValues> tracedValues;
    std::vector<TracedValues> kept;
    std::vector<std::int32_t> ambients;
    std::vector<std::array<std::int32_t, 3>> estimates;
    int refreshes = 0;
    // What showing a record costs, run as it is kept.
    std::function<void()> whileShowing;
};

// The engine on the simulated board, stage 3 selected, without a window.
class StageReadingEngineTest : public BoardTest {
protected:
    // The record of a tab, selected as the window selects it: 0 the compact one, 1 the full one.
    void Select(int tab) {
        view.tab = tab;
        const int compact = tab == 0 ? board::COMPACT_RECORD : 0;
        WriteRegister(board::MODE_SELECT, board::STAGE_SELECT(3) | compact, BoardSpace);
        Forget();
    }
    // Starts reading; step runs at every pass of the loop until it stops reading.
    void ReadWhile(const std::function<void(int)>& step) {
        seams.pump.SetHook([&](int pass) {
            step(pass);
            if (pass < 5000) return;
            ADD_FAILURE() << "the run was not stopped";
            engine.Halt();
        });
        engine.Toggle();
        seams.pump.SetHook({});
    }
    // Low power: a sequence every 200 ms and more, so that a word put into the record the
    // firmware holds stays there until the loop reads it.
    void SlowSequences() {
        sim().WriteChipRegister(chip::PWR_CONTROL,
                                (sim().ReadChipRegister(chip::PWR_CONTROL) & ~3) | 2);
    }
    // Puts value into word of the record the firmware holds, before the loop reads it.
    void Script(int word, int value) {
        sim().WriteBoardRegister(static_cast<std::uint16_t>(board::RESULT_WINDOW + word), value);
    }
    int FullRecords() const { return Count(BoardRead(41, 9)); }
    int CompactRecords() const { return Count(BoardRead(11, 9)); }
    // The last reply said a record waits: the next pass reads it.
    bool RecordWaits() const { return Requests().back().data[2] == 1; }

    RecordingView view;
    StageReadingEngine engine{view};
};

TEST_F(StageReadingEngineTest, AFullRecordRunIgnoresItsFirstRecordRangesOnItsSecondShowsTheRest) {
    Select(1);
    view.offsets = {120, 700};
    ReadWhile([&](int) {
        if (FullRecords() == 5) engine.Toggle();
    });

    const auto records = Records(39);
    ASSERT_EQ(records.size(), 5u);
    // Every record shows its status words and colours the traces.
    ASSERT_EQ(view.status.size(), 5u);
    EXPECT_EQ(view.status[0], (StatusWords{records[0][36], records[0][37], records[0][38]}));
    EXPECT_EQ(view.traced, 5);
    // The second sets both limits: the margin is the offset, at most 500.
    ASSERT_FALSE(view.tops.empty());
    const int top = records[1][25] + 120;
    const int bottom = records[1][32] - 500;
    EXPECT_EQ(view.tops[0], (Limits{top + 10000, top}));
    EXPECT_EQ(view.bottoms[0], (Limits{bottom - 10000, bottom}));
    EXPECT_EQ(view.ambients.front(), records[1][17]);
    // The third and later fill the 36 result boxes piece by piece, add points, are kept.
    EXPECT_EQ(view.resultWords.size(), 9u);
    EXPECT_EQ(view.resultWords[2], (std::array<int, 2>{30, 35}));
    EXPECT_EQ(view.points, 3);
    ASSERT_EQ(view.kept.size(), 3u);
    const auto& last = records[4];
    EXPECT_EQ(view.kept[2],
              (TracedValues{last[0], last[17], last[25], last[26], last[32], last[33]}));
    EXPECT_EQ(view.refreshes, 0);
}

// Showing a record takes the window's time, not the run's: the read after it still goes 5 ms
// after the board's last transfer, or at once when showing took longer than that.
TEST_F(StageReadingEngineTest, TimeSpentShowingARecordCountsTowardTheNextReadsWait) {
    struct Case {
        int showingMs;
        std::int64_t gapMs;  // from a shown record's last piece to the next request
    };
    for (const Case c : {Case{0, 5}, Case{4, 5}, Case{8, 8}}) {
        SCOPED_TRACE(c.showingMs);
        Select(1);
        view.whileShowing = [&] { seams.clock.Advance(c.showingMs); };
        ReadWhile([&](int) {
            if (FullRecords() == 5) engine.Toggle();
        });
        const auto requests = Requests();
        std::vector<std::int64_t> gaps;
        int records = 0;
        for (std::size_t i = 0; i + 1 < requests.size(); ++i) {
            if (Decode(requests[i]) == BoardRead(41, 9) && ++records > 2)
                gaps.push_back(requests[i + 1].timeMs - requests[i].timeMs);
        }
        EXPECT_EQ(gaps, std::vector<std::int64_t>(3, c.gapMs));
    }
}

// A table of cases on the engine; each row names itself, in test names and in failures.
template <class Row>
class EngineTable : public StageReadingEngineTest, public ::testing::WithParamInterface<Row> {};

template <class Row>
requires std::is_convertible_v<decltype(Row::name), const char*>
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

template <class Row>
std::string RowName(const ::testing::TestParamInfo<Row>& info) {
    return info.param.name;
}

struct RefusedPieceCase {
    const char* name;
    int tab;
    SimBoardFault fault;
    int piece;  // 1-3 of the full record, 1 of the compact one
};

using RefusedPiece = EngineTable<RefusedPieceCase>;

// A record whose reply refused a piece (another address echoed, data past the packet) holds
// words the chip never gave: the run drops it and goes on with the next record.
TEST_P(RefusedPiece, ARecordWithARefusedPieceIsNeitherShownChartedNorKept) {
    const RefusedPieceCase& row = GetParam();
    Select(row.tab);
    const auto records = [&] { return row.tab == 1 ? FullRecords() : CompactRecords(); };
    bool injected = false;
    ReadWhile([&](int) {
        if (records() == 6) {
            engine.Toggle();
        } else if (records() == 3 && !injected && RecordWaits()) {
            sim().InjectFault(row.fault, row.piece);
            injected = true;
        }
    });
    ASSERT_TRUE(injected);
    // Six records read, the fourth refused: five whole ones, the first ignored, the second
    // ranging the chart, three shown and kept.
    EXPECT_EQ(view.traced, 5);
    EXPECT_EQ(view.status.size(), row.tab == 1 ? 5u : 3u);
    ASSERT_EQ(view.kept.size(), 3u);
    for (std::size_t i = 0; i < view.kept.size(); ++i) {
        EXPECT_EQ(view.kept[i], view.tracedValues[2 + i]) << i;
        for (const std::int32_t value : view.kept[i]) EXPECT_GT(value, 0) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedPiece,
    ::testing::Values(RefusedPieceCase{"FirstPieceEcho", 1, SIM_FAULT_WRONG_ECHO, 1},
                      RefusedPieceCase{"SecondPieceEcho", 1, SIM_FAULT_WRONG_ECHO, 2},
                      RefusedPieceCase{"ThirdPieceEcho", 1, SIM_FAULT_WRONG_ECHO, 3},
                      RefusedPieceCase{"FirstPieceOffset", 1, SIM_FAULT_BAD_OFFSET, 1},
                      RefusedPieceCase{"SecondPieceOffset", 1, SIM_FAULT_BAD_OFFSET, 2},
                      RefusedPieceCase{"ThirdPieceOffset", 1, SIM_FAULT_BAD_OFFSET, 3},
                      RefusedPieceCase{"CompactEcho", 0, SIM_FAULT_WRONG_ECHO, 1},
                      RefusedPieceCase{"CompactOffset", 0, SIM_FAULT_BAD_OFFSET, 1}),
    RowName<RefusedPieceCase>);

struct ChartCase {
    const char* name;
    int tab;
    std::vector<int> maxAvg;  // MAX_AVG of each record in turn
    std::vector<int> viewTops;
};

using ChartRanging = EngineTable<ChartCase>;

// The view top follows MAX_AVG up on both tabs; on the setup tab it also comes back down when
// the average lies more than 1000 counts below it.
TEST_P(ChartRanging, TheViewTopFollowsTheMaximumAverage) {
    const ChartCase& row = GetParam();
    Select(row.tab);
    SlowSequences();
    const int word = row.tab == 1 ? StageRecord::MAX_AVG : CompactStageRecord::MAX_AVG;
    const int words = row.tab == 1 ? StageRecord::kWords : CompactStageRecord::kWords;
    const std::size_t count = row.maxAvg.size();
    ReadWhile([&](int) {
        const std::size_t read = Records(words).size();
        if (read == count) {
            engine.Toggle();
            return;
        }
        Script(word, row.maxAvg[read]);
    });
    const auto records = Records(words);
    ASSERT_EQ(records.size(), count);
    for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(records[i][word], row.maxAvg[i]) << i;
    std::vector<int> viewTops;
    for (const Limits& top : view.tops) viewTops.push_back(top[1]);
    EXPECT_EQ(viewTops, row.viewTops);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChartRanging,
    ::testing::Values(
        // Ranged at 33000 + 500; 900 below the top stays, 1200 below comes back down.
        ChartCase{"SetupTab",
                  0,
                  {30000, 33000, 34000, 33600, 33300, 20000},
                  {33500, 34500, 33800, 20500}},
        ChartCase{"DataTab", 1, {30000, 33000, 34000, 33600, 33300, 20000}, {33500, 34500}}),
    RowName<ChartCase>);

TEST_F(StageReadingEngineTest, QuietRecordsReestimateOnTheSixteenthAndAfterAStatusBit) {
    Select(0);
    SlowSequences();
    constexpr int kAmbient = CompactStageRecord::SF_AMB;
    constexpr int kHighStatus = CompactStageRecord::STAGE_HIGH_INT_STATUS;
    ReadWhile([&](int) {
        const int records = CompactRecords();
        // Two records of warm-up, sixteen quiet ones, one with another stage's bit, one quiet;
        // each with an ambient value of its own.
        if (records == 20) {
            engine.Toggle();
            return;
        }
        Script(kAmbient, 32000 + records);
        Script(kHighStatus, records == 18 ? 0x0020 : 0);
    });

    const auto records = Records(9);
    ASSERT_EQ(records.size(), 20u);
    ASSERT_EQ(records[18][kHighStatus], 0x0020);
    ASSERT_EQ(view.estimates.size(), 2u);
    const std::array<int, 2> estimatedFrom{17, 19};
    for (std::size_t e = 0; e < estimatedFrom.size(); ++e) {
        const auto& r = records[estimatedFrom[e]];
        ASSERT_EQ(r[kAmbient], 32000 + estimatedFrom[e]);
        EXPECT_EQ(view.estimates[e], (std::array<std::int32_t, 3>{r[1] - r[4], r[2] - r[1], r[1]}));
    }
    // The thresholds are refreshed once, at the first shown record.
    EXPECT_EQ(view.refreshes, 1);
}

TEST_F(StageReadingEngineTest, AStopSendsTwoBreaksAndLeavesTheLowerCaseCaptionToTheRunsEnd) {
    Select(0);
    std::vector<std::string> captionsAtStop;
    ReadWhile([&](int pass) {
        if (pass != 3) return;
        engine.Toggle();
        captionsAtStop = view.captions;
        EXPECT_FALSE(engine.Reading());
    });
    EXPECT_EQ(captionsAtStop, (std::vector<std::string>{"Stop Reading", "Read continuously"}));
    EXPECT_EQ(view.captions.back(), "Read Continuously");
    EXPECT_EQ(view.runControls, (std::vector<bool>{false, true}));
    const auto all = Accesses();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(std::vector<Access>(all.end() - 2, all.end()),
              (std::vector<Access>{ChipRead(kPartId), ChipRead(kPartId)}));
    EXPECT_EQ(Count(ChipRead(kPartId)), 2);
}

TEST_F(StageReadingEngineTest, ARecordChangeWhileReadingEndsTheRunBeforeTheNewOnePolls) {
    Select(0);
    const Access fullSelect = BoardWrite(board::MODE_SELECT, board::STAGE_SELECT(3));
    ReadWhile([&](int) {
        if (CompactRecords() == 3 && view.tab == 0) {
            engine.ChangeRecord([&] {
                view.tab = 1;
                WriteRegister(board::MODE_SELECT, board::STAGE_SELECT(3), BoardSpace);
            });
        }
        if (FullRecords() == 3) engine.Toggle();
    });
    const auto all = Accesses();
    const auto select = std::find(all.begin(), all.end(), fullSelect);
    ASSERT_NE(select, all.end());
    EXPECT_EQ(*(select - 1), ChipRead(kPartId));
    EXPECT_EQ(*(select + 1), ChipRead(kPartId));
    EXPECT_EQ(*(select + 2), kFullPoll);
    EXPECT_EQ(Count(ChipRead(kPartId)), 4);
    // The new run warmed up afresh: two records of each run were shown, no more.
    EXPECT_EQ(view.points, 1 + 1);
    EXPECT_EQ(view.runControls, (std::vector<bool>{false, false, true}));
}

TEST_F(StageReadingEngineTest, AfterTheWindowUnloadsTheRunEndsWithoutShowingAnything) {
    Select(0);
    std::size_t captions = 0;
    ReadWhile([&](int) {
        if (CompactRecords() != 3) return;
        engine.Unload();
        captions = view.captions.size();
    });
    EXPECT_EQ(view.captions.size(), captions);
    EXPECT_EQ(view.runControls, std::vector<bool>{false});
    const auto all = Accesses();
    EXPECT_EQ(std::vector<Access>(all.end() - 2, all.end()),
              (std::vector<Access>{ChipRead(kPartId), ChipRead(kPartId)}));
    EXPECT_FALSE(engine.Reading());
}

TEST_F(StageReadingEngineTest, AChipInShutdownIsNotRead) {
    Select(0);
    view.powered = false;
    engine.Toggle();
    EXPECT_EQ(seams.boxes.Shown(),
              (std::vector<ShownMessage>{
                  {"QM4720 is in Shutdown Mode. No Results Available", 0, "Tessel"}}));
    EXPECT_EQ(Accesses(), std::vector<Access>{});
    EXPECT_TRUE(view.captions.empty());
    EXPECT_TRUE(view.runControls.empty());
    EXPECT_FALSE(engine.Reading());
}

}  // namespace
}  // namespace tessel
