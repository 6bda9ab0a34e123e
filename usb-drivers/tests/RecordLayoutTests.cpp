// Every record kind word by word against the chip and board state it was captured from.

#include "SimBoardFixture.h"

namespace simboard::testing {
namespace {

// Where a record word comes from.
struct Source {
    enum Kind { kChipRegister, kStageResult, kButtonWord, kSliderWord, kBoardRegister, kZero } kind;
    int at = 0;  // chip address, result block offset or board register
};

class RecordLayoutTest : public SimBoardTest {
protected:
    void StartWith(int boardType) {
        SimBoardScenario scenario;
        SimBoard_DefaultScenario(&scenario);
        scenario.boardType = static_cast<std::uint16_t>(boardType);
        Reset(scenario);
        BroughtUp();
    }

    // Captures one record in the mode and reads it in one piece while nothing has moved since.
    std::vector<std::uint16_t> Capture(int mode, int count) {
        Write(10, mode, kBoard);
        Advance(kSequenceMs);
        EXPECT_EQ(Read(11, 1, kBoard).status(), 1);
        return Read(11, count, kBoard, 1).words(count);
    }

    std::uint16_t Expected(const Source& source, int stage) {
        switch (source.kind) {
            case Source::kChipRegister:
                return SimBoard_ReadChipRegister(source.at);
            case Source::kStageResult:
                return SimBoard_ReadChipRegister(0x0E0 + 36 * stage + source.at);
            case Source::kButtonWord:
                return SimBoard_ReadBoardRegister(2);
            case Source::kSliderWord:
                return SimBoard_ReadBoardRegister(3);
            case Source::kBoardRegister:
                return SimBoard_ReadBoardRegister(source.at);
            case Source::kZero:
                return 0;
        }
        return 0;
    }

    void ExpectLayout(const std::vector<std::uint16_t>& record, const std::vector<Source>& layout,
                      int stage = 0) {
        ASSERT_EQ(record.size(), layout.size());
        for (std::size_t i = 0; i < layout.size(); ++i) {
            EXPECT_EQ(record[i], Expected(layout[i], stage)) << "word " << i;
        }
    }
};

TEST_F(RecordLayoutTest, ConverterRecordHoldsTheTwelveResults) {
    StartWith(1);
    SimBoard_TouchSensor(9, 100);
    std::vector<Source> layout;
    for (int s = 0; s < 12; ++s) layout.push_back({Source::kChipRegister, 0x00B + s});
    ExpectLayout(Capture(0x0F00, 12), layout);
}

TEST_F(RecordLayoutTest, StageRecordHoldsTheResultBlockAndThreeStatusWords) {
    StartWith(1);
    SimBoard_TouchSensor(7, 100);
    std::vector<Source> layout;
    for (int k = 0; k < 36; ++k) layout.push_back({Source::kStageResult, k});
    layout.push_back({Source::kChipRegister, 0x008});
    layout.push_back({Source::kChipRegister, 0x009});
    layout.push_back({Source::kChipRegister, 0x042});
    Write(10, 1 << 7, kBoard);
    Advance(kSequenceMs);
    std::vector<std::uint16_t> record = Read(11, 15, kBoard, 1).words(15);
    for (std::uint16_t w : Read(26, 15, kBoard, 1).words(15)) record.push_back(w);
    for (std::uint16_t w : Read(41, 9, kBoard, 1).words(9)) record.push_back(w);
    ExpectLayout(record, layout, 7);
    EXPECT_TRUE(record[37] & (1 << 7));  // the touched stage is beyond its high threshold
}

TEST_F(RecordLayoutTest, CompactStageRecord) {
    StartWith(1);
    const std::vector<Source> layout = {
        {Source::kStageResult, 0},      {Source::kStageResult, 17},
        {Source::kStageResult, 25},     {Source::kStageResult, 26},
        {Source::kStageResult, 32},     {Source::kStageResult, 33},
        {Source::kChipRegister, 0x042}, {Source::kChipRegister, 0x008},
        {Source::kChipRegister, 0x009},
    };
    ExpectLayout(Capture(0x8000 | 1 << 10, 9), layout, 10);
}

TEST_F(RecordLayoutTest, DemoAndJoyPadRecordsCarryTheButtonAndSliderWords) {
    StartWith(1);
    SimBoard_PressButton(SIM_BUTTON_LEFT);
    SimBoard_TouchSensor(2, 100);
    const std::vector<Source> demoAfterButtons = {
        {Source::kSliderWord},
        {Source::kChipRegister, 0x042},
        {Source::kChipRegister, 0x009},
        {Source::kChipRegister, 0x008},
        {Source::kZero},
    };
    const std::vector<std::uint16_t> record = Capture(0x0D00, 6);
    EXPECT_EQ(record[0], 0x0004 | 0x0080);             // LEFT_BUTTON and GO_LEFT_COMMAND
    EXPECT_EQ(SimBoard_ReadBoardRegister(2), 0x0004);  // the command went with the record
    ExpectLayout({record.begin() + 1, record.end()}, demoAfterButtons);
    EXPECT_EQ(record[1], 0x8000 | 2 * 255 / 7);
    ExpectLayout(Capture(0x0A00, 2), {{Source::kButtonWord}, {Source::kSliderWord}});
}

TEST_F(RecordLayoutTest, SliderRecordOfVariant1) {
    StartWith(1);
    SimBoard_TouchSensor(6, 100);
    std::vector<Source> layout = {{Source::kSliderWord}, {Source::kChipRegister, 0x008}};
    for (int i = 0; i < 8; ++i) layout.push_back({Source::kChipRegister, 0x00B + i});
    layout.push_back({Source::kChipRegister, 0x009});
    layout.push_back({Source::kChipRegister, 0x042});
    const std::vector<std::uint16_t> record = Capture(0x0B00, 12);
    ExpectLayout(record, layout);
    EXPECT_EQ(record[10] & 0xFF, 1 << 6);
}

// Segment i's value is how far its result stands above the ambient.
std::uint16_t SegmentValue(int i) {
    return static_cast<std::uint16_t>(std::max(
        0, SimBoard_ReadChipRegister(0x0E0 + 36 * i) - SimBoard_ReadChipRegister(0x0F1 + 36 * i)));
}

TEST_F(RecordLayoutTest, SliderRecordOfVariant58) {
    StartWith(58);
    SimBoard_TouchSensor(6, 100);
    const std::vector<std::uint16_t> record = Capture(0x0B00, 15);
    ASSERT_EQ(record.size(), 15u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(record[i], SegmentValue(i)) << i;
    EXPECT_GT(record[8], record[9]);    // the mean from the start exceeds the reverse mean
    EXPECT_EQ(record[10] & 0x8000, 0);  // a positive displacement ratio
    EXPECT_GT(record[12], 40);          // positive displacement beyond the factor
    EXPECT_GT(record[13], 50);          // past the middle of 100 positions
    EXPECT_LE(record[13], 100);
    EXPECT_EQ(record[14], 1 << 6);  // touch flags

    SimBoard_ReleaseAll();
    SimBoard_TouchSensor(1, 100);
    const std::vector<std::uint16_t> low = Capture(0x0B00, 15);
    EXPECT_EQ(low[10] & 0x8000, 0x8000);  // sign and magnitude: negative
    EXPECT_EQ(low[11] & 0x8000, 0x8000);
    EXPECT_LT(low[13], 50);
}

TEST_F(RecordLayoutTest, SliderRecordOfVariant70) {
    StartWith(70);
    SimBoard_TouchSensor(3, 100);
    const std::vector<std::uint16_t> record = Capture(0x0B00, 14);
    ASSERT_EQ(record.size(), 14u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(record[i], SegmentValue(i)) << i;
    EXPECT_EQ(record[8], 1 << 3);
    EXPECT_EQ(record[10], SimBoard_ReadBoardRegister(63));
    EXPECT_EQ(record[11], SimBoard_ReadBoardRegister(60));
    EXPECT_NEAR(record[12], 3 * 128, 4);  // the centroid of segment 3, give or take the noise
    EXPECT_EQ(record[9], record[12] * 100 / (7 * 128));
    EXPECT_EQ(record[13], 0);
}

// The slider algorithms take no notice of the noise of an untouched slider: its means,
// displacement and position hold still, record after record, and come back after a touch.
TEST_F(RecordLayoutTest, AnUntouchedSliderIsSteady) {
    struct Case {
        int variant;
        int count;
        std::vector<int> computed;  // the words the algorithm computes
        int position;
    };
    const Case cases[] = {{58, 15, {8, 9, 10, 11, 12, 13}, 13}, {70, 14, {9, 12}, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        StartWith(c.variant);
        auto computed = [&] {
            const std::vector<std::uint16_t> record = Capture(0x0B00, c.count);
            std::vector<std::uint16_t> words;
            for (int w : c.computed) words.push_back(record[w]);
            return words;
        };
        const std::vector<std::uint16_t> idle = computed();
        for (int i = 0; i < 100; ++i) ASSERT_EQ(computed(), idle) << "record " << i;

        SimBoard_TouchSensor(5, 100);
        EXPECT_NE(Capture(0x0B00, c.count)[c.position], idle.back());
        SimBoard_ReleaseAll();
        EXPECT_EQ(computed(), idle);
    }
}

// The slider parameters take any value the demo window's boxes write (0 to 65000, or a
// negative offset as its 16-bit pattern); the algorithms must not overflow on them.
TEST_F(RecordLayoutTest, SliderAlgorithmsTakeTheirParametersOverTheWholeRange) {
    StartWith(58);
    Write(60, 65000, kBoard);  // NUMBER_OF_POSITIONS
    Write(61, 65000, kBoard);  // WEIGHT_FACTOR
    Write(62, 65000, kBoard);  // DISPLACEMENT_FACTOR
    for (int segment = 0; segment < 8; ++segment) SimBoard_TouchSensor(segment, 100);
    const std::vector<std::uint16_t> even = Capture(0x0B00, 15);
    EXPECT_EQ(even[8], 65535);  // both means lie far beyond a word
    EXPECT_EQ(even[9], 65535);
    EXPECT_NEAR(even[13], 32500, 3250);  // an even touch sits in the middle of the positions

    StartWith(70);
    Write(60, 65000, kBoard);   // NUMBER_OF_POSITIONS
    Write(63, 0x8000, kBoard);  // DISPLACEMENT_OFFSET -32768
    SimBoard_TouchSensor(7, 100);
    const std::vector<std::uint16_t> top = Capture(0x0B00, 14);
    EXPECT_EQ(top[9], 65000);  // pushed past the last position
    EXPECT_EQ(top[10], 0x8000);
    EXPECT_EQ(top[11], 65000);
}

}  // namespace
}  // namespace simboard::testing
