// The board firmware: mode words, capture on the clock, ReplyStatus, records read in pieces,
// and its own registers.

#include "SimBoardFixture.h"

namespace simboard::testing {
namespace {

// Drives the simulated firmware through the fixture's Read and Write. A mode word written to board
// register 10 picks what is captured every kSequenceMs. A capture raises ReplyStatus in every
// reply, and a read of register 11 with request index 1 takes the waiting record. Poll reads that
// status without taking the record, and ChipBlock reads the chip straight from the simulator to
// give expected values. Further tests cover reset-registers, the serial interface word, the
// firmware's own registers, buttons and slider, a replaced clock and threshold capture.
constexpr int kModeSelect = 10;
// Records start at this board address: a 39-word stage record is read as pieces at 11, 26 and 41
// (15 + 15 + 9 words).
constexpr int kResultWindow = 11;
// In this mode a record is 12 words, the chip registers 0x00B to 0x016.
constexpr int kConverterMode = 0x0F00;

class FirmwareTest : public SimBoardTest {
protected:
    // Every test in this class starts on a connected board with its firmware downloaded.
    void SetUp() override {
        SimBoardTest::SetUp();
        BroughtUp();
    }
    // Request index 0 only looks: ReplyStatus stays 1 across such reads until a record read with
    // index 1.
    std::uint8_t Poll() { return Read(kResultWindow, 1, kBoard).status(); }
    // Reads through SimBoard_ReadChipRegister, not through a request, so the expected values come
    // without a Read call.
    std::vector<std::uint16_t> ChipBlock(int first, int count) {
        std::vector<std::uint16_t> words;
        for (int i = 0; i < count; ++i) words.push_back(SimBoard_ReadChipRegister(first + i));
        return words;
    }
};

TEST_F(FirmwareTest, TakenModeWordReadsBack) {
    EXPECT_EQ(ReadOne(kModeSelect, kBoard), 0);
    for (int word : {0x0F00, 0x0D00, 0x0B00, 0x0A00, 0x0008, 0x8800}) {
        ASSERT_EQ(Write(kModeSelect, word, kBoard), 0);
        EXPECT_EQ(ReadOne(kModeSelect, kBoard), word);
    }
}

TEST_F(FirmwareTest, CapturedRecordRaisesReplyStatusUntilRead) {
    Write(kModeSelect, kConverterMode, kBoard);
    EXPECT_EQ(Poll(), 0);  // a new mode starts with nothing waiting
    Advance(kSequenceMs);
    EXPECT_EQ(Poll(), 1);
    EXPECT_EQ(Read(0x017, 1, kChip).status(), 1);  // every reply carries it
    EXPECT_EQ(Read(6, 1, kBoard).status(), 1);

    // Index 1 marks a record read, so the firmware hands over the 12 captured words and clears
    // ReplyStatus.
    const Reply record = Read(kResultWindow, 12, kBoard, 1);
    ASSERT_EQ(record.result, 0);
    EXPECT_EQ(record.words(12), ChipBlock(0x00B, 12));
    EXPECT_EQ(record.status(), 0);  // the record has been read
    EXPECT_EQ(Poll(), 0);
    // The next capture comes exactly one sequence later: at kSequenceMs - 1 nothing waits yet, and
    // one more millisecond raises the status.
    Advance(kSequenceMs - 1);
    EXPECT_EQ(Poll(), 0);
    Advance(1);
    EXPECT_EQ(Poll(), 1);
}

TEST_F(FirmwareTest, RecordReadInPiecesComesFromOneSnapshot) {
    Write(kModeSelect, 1 << 3, kBoard);  // StageRecord of stage 3
    Advance(kSequenceMs);
    // Stage 3's block starts at 0x0E0 + 36 * 3 = 0x14C; three status registers follow it, giving
    // 39 words.
    std::vector<std::uint16_t> expected = ChipBlock(0x0E0 + 36 * 3, 36);
    for (int status : {0x008, 0x009, 0x042}) expected.push_back(SimBoard_ReadChipRegister(status));

    const Reply first = Read(11, 15, kBoard, 1);
    EXPECT_EQ(first.status(), 1);
    // The touch and ten more sequences come between the pieces, yet pieces two and three must
    // still hold the values taken when piece one was read.
    SimBoard_TouchSensor(3, 100);  // the result moves by thousands of counts
    Advance(10 * kSequenceMs);
    const Reply second = Read(26, 15, kBoard, 1);
    const Reply third = Read(41, 9, kBoard, 1);

    std::vector<std::uint16_t> record = first.words(15);
    for (std::uint16_t w : second.words(15)) record.push_back(w);
    for (std::uint16_t w : third.words(9)) record.push_back(w);
    EXPECT_EQ(record, expected);
    EXPECT_EQ(third.status(), 1);  // newer records were captured meanwhile

    // A new read at 11 starts a new snapshot, which shows the touched result.
    const Reply fresh = Read(11, 15, kBoard, 1);
    EXPECT_GT(fresh.word(0), expected[0] + 2000);
}

TEST_F(FirmwareTest, LastPieceStatusIsZeroWhenNothingNewArrived) {
    Write(kModeSelect, 1 << 5, kBoard);
    Advance(kSequenceMs);
    EXPECT_EQ(Read(11, 15, kBoard, 1).status(), 1);
    EXPECT_EQ(Read(26, 15, kBoard, 1).status(), 1);
    // The first two pieces report 1 while the rest of the record waits; after the last piece
    // nothing new has been captured, since no time passed.
    EXPECT_EQ(Read(41, 9, kBoard, 1).status(), 0);
}

TEST_F(FirmwareTest, ModeChangeDropsTheWaitingRecordAndChangesTheLayout) {
    Write(kModeSelect, kConverterMode, kBoard);
    Advance(kSequenceMs);
    ASSERT_EQ(Poll(), 1);
    Write(kModeSelect, 0x8000 | 1 << 2, kBoard);  // CompactStageRecord of stage 2
    // The new mode drops the record that was waiting.
    EXPECT_EQ(Poll(), 0);
    Advance(kSequenceMs);
    const Reply compact = Read(kResultWindow, 9, kBoard, 1);
    // The compact record starts with the first register of stage 2's block, 0x0E0 + 36 * 2 =
    // 0x128.
    EXPECT_EQ(compact.word(0), SimBoard_ReadChipRegister(0x0E0 + 72));
    EXPECT_EQ(compact.status(), 0);
    Write(kModeSelect, 0, kBoard);  // no mode: nothing is captured
    Advance(10 * kSequenceMs);
    EXPECT_EQ(Poll(), 0);
}

TEST_F(FirmwareTest, PartIdReadNeverDisturbsARunningMode) {
    Write(kModeSelect, kConverterMode, kBoard);
    Advance(kSequenceMs);
    const Reply partId = Read(0x017, 1, kChip);
    EXPECT_EQ(partId.word(0), 0x1472);
    EXPECT_EQ(partId.status(), 1);
    EXPECT_EQ(ReadOne(kModeSelect, kBoard), kConverterMode);
    // After the part ID read the waiting record still matches the chip's result registers.
    EXPECT_EQ(Read(kResultWindow, 12, kBoard, 1).words(12), ChipBlock(0x00B, 12));
}

TEST_F(FirmwareTest, ResetRegistersRestoresEveryChipRegisterAndClearsItself) {
    std::vector<std::uint16_t> initial = ChipBlock(0x000, 0x0E0);
    Write(0x000, 0x0231, kChip);
    Write(0x0AB, 0x0000, kChip);
    Write(0x082, 0x1234, kChip);
    // Board register 7 holds 0x0002; writing 0x0003 adds the low bit, which resets the chip
    // registers and clears itself, leaving 0x0002.
    Write(7, 0x0002, kBoard);
    // This check shows the write took hold before the reset, so that the later match shows a
    // restore.
    ASSERT_NE(ReadOne(0x0AB, kChip), initial[0x0AB]);
    Write(7, 0x0003, kBoard);
    EXPECT_EQ(ReadOne(7, kBoard), 0x0002);
    for (int address : {0x000, 0x001, 0x002, 0x003, 0x004, 0x005, 0x006, 0x007, 0x017}) {
        EXPECT_EQ(ReadOne(address, kChip), initial[address]) << address;
    }
    for (int address = 0x080; address < 0x0E0; ++address) {
        EXPECT_EQ(ReadOne(address, kChip), initial[address]) << address;
    }
}

TEST_F(FirmwareTest, SerialInterfaceChangesOnlyTheI2cAddressPins) {
    struct Case {
        std::uint16_t start;
        std::uint16_t written;
        std::uint16_t after;
    };
    const Case cases[] = {
        {0x0004, 0x0007, 0x0007}, {0x0006, 0x0005, 0x0005}, {0x0004, 0xFFFC, 0x0004},
        {0xFFFF, 0x0000, 0xFFFF}, {0x0000, 0x0003, 0x0000}, {0x0002, 0x0000, 0x0004},
        {0x0001, 0x0003, 0x0003},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        SimBoardScenario scenario;
        SimBoard_DefaultScenario(&scenario);
        // Each case boots a fresh board with this start value, so no case sees an earlier case's
        // write.
        scenario.serialInterface = c.start;
        Reset(scenario);
        BroughtUp();
        ASSERT_EQ(ReadOne(8, kBoard), c.start);
        Write(8, c.written, kBoard);
        EXPECT_EQ(ReadOne(8, kBoard), c.after);
    }
}

TEST_F(FirmwareTest, BoardRegistersKeepTheirDefaultsAndReadOnlyOnesIgnoreWrites) {
    const std::pair<int, int> defaults[] = {{1, 0x41}, {4, 8},  {6, 1},   {7, 0},  {9, 4},
                                            {60, 100}, {61, 5}, {62, 40}, {63, 0}, {64, 150}};
    // Register 1 is FIRMWARE_REVISION and register 6 is BOARD_TYPE.
    for (auto [address, value] : defaults) EXPECT_EQ(ReadOne(address, kBoard), value) << address;
    // Registers 1, 2, 3 and 6 are read-only and keep their value; those in the next loop store
    // whatever is written.
    for (int address : {1, 2, 3, 6}) {
        const std::uint16_t before = ReadOne(address, kBoard);
        Write(address, 0x5A5A, kBoard);
        EXPECT_EQ(ReadOne(address, kBoard), before) << address;
    }
    for (int address : {4, 5, 9, 60, 61, 62, 63, 64}) {
        Write(address, 0x1234, kBoard);
        EXPECT_EQ(ReadOne(address, kBoard), 0x1234) << address;
    }
}

TEST_F(FirmwareTest, ButtonAndSliderRegistersFollowTheFingers) {
    SimBoard_PressButton(SIM_BUTTON_UP);
    EXPECT_EQ(ReadOne(2, kBoard), 0x0002);  // UP_BUTTON; no mode carries a command
    Write(kModeSelect, 0x0D00, kBoard);
    Advance(kSequenceMs);
    // A button press gives its go command only once a mode is running and a sequence has passed.
    EXPECT_EQ(ReadOne(2, kBoard), 0x0002 | 0x0040);  // a GO_UP_COMMAND waits for its record
    SimBoard_PressButton(SIM_BUTTON_CENTRE);
    Read(kResultWindow, 6, kBoard, 1);
    // The record read delivers the command, which clears bit 0x0040; the centre button adds only
    // its own bit, 0x0010.
    EXPECT_EQ(ReadOne(2, kBoard), 0x0012);  // delivered; the centre button gives none
    SimBoard_ReleaseAll();
    EXPECT_EQ(ReadOne(2, kBoard), 0);

    Write(kModeSelect, 0, kBoard);
    SimBoard_SwipeSlider(0, 255, 1000);
    for (int t = 0; t < 1000; t += 10) {
        const std::uint16_t word = ReadOne(3, kBoard);
        EXPECT_TRUE(word & 0x8000);  // SLIDER_ACTIVATION
        // The finger moves linearly over 1000 ms, so for example at t = 500 the position is about
        // 500 * 255 / 1000 = 127.
        EXPECT_NEAR(word & 0xFF, t * 255 / 1000, 20);
        EXPECT_EQ(word & 0x3000, 0);  // no mode carries a slider command
        Advance(10);
    }
    Advance(100);
    // About 100 ms after the swipe ends, the slider word reads 0.
    EXPECT_EQ(ReadOne(3, kBoard), 0);
}

// The clock reads the int64 that its context points to, so the test moves time by changing
// laterMs.
std::int64_t LaterClock(void* ms) {
    return *static_cast<std::int64_t*>(ms);
}

TEST_F(FirmwareTest, ChangingClocksKeepsTheBoardsTimeGoing) {
    Write(kModeSelect, kConverterMode, kBoard);
    Advance(kSequenceMs);
    std::int64_t laterMs = 5'000'000;
    // The new clock stands at 5,000,000 ms, far past the fixture's clock, yet the board counts no
    // elapsed time from the switch.
    SimBoard_UseClock(&LaterClock, &laterMs);
    EXPECT_EQ(Poll(), 1);
    Read(kResultWindow, 12, kBoard, 1);
    EXPECT_EQ(Poll(), 0);  // no jump of time: nothing new was captured
    // Advancing the new clock by one sequence is enough for the next capture.
    laterMs += kSequenceMs;
    EXPECT_EQ(Poll(), 1);
    SimBoardRequest last;
    ASSERT_EQ(SimBoard_GetRequest(SimBoard_RequestCount() - 1, &last), 0);
    // The log takes its times from the new clock.
    EXPECT_EQ(last.timeMs, laterMs);
}

TEST_F(FirmwareTest, ThresholdModeCapturesOnlyAroundATouch) {
    // With 0x0002 in register 7, records are captured only around a change of touch: twenty idle
    // sequences give none.
    Write(7, 0x0002, kBoard);
    Write(kModeSelect, kConverterMode, kBoard);
    Advance(20 * kSequenceMs);
    EXPECT_EQ(Poll(), 0);
    SimBoard_TouchSensor(4, 100);
    Advance(kSequenceMs);
    EXPECT_EQ(Poll(), 1);
    Read(kResultWindow, 12, kBoard, 1);
    SimBoard_ReleaseSensor(4);
    Advance(kSequenceMs);
    EXPECT_EQ(Poll(), 1);  // the release is captured too
    Read(kResultWindow, 12, kBoard, 1);
    Advance(20 * kSequenceMs);
    EXPECT_EQ(Poll(), 0);
}

}  // namespace
}  // namespace simboard::testing
