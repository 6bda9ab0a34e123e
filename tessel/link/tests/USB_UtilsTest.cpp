/*
 * Checks the USB register path against FakeUsbLibrary, which records every request and answers
 * reads from queued replies or from a responder. TestServices records the clock's waits, shown
 * message boxes, the program's end status and event-pump passes, so timing, messages and
 * termination can be checked. Writes put the register address, space and value into bytes 60-63 of
 * a 64-byte packet. Reads encode the address in the low 10 bits, the count times 1024 above it,
 * and 0x8000 for chip space, and they store a reply only when its echo and data offset are intact.
 */
#include <gtest/gtest.h>

#include <vector>

#include "FakeUsbLibrary.h"
#include "Platform.h"
#include "RequestSweep.h"
#include "TestServices.h"
#include "USB_Utils.h"
#include "UsbLibrary.h"
#include "UsbTransfer.h"

namespace tessel {
namespace {

using testing::FakeUsbLibrary;
using testing::kTransferFailed;
using testing::ProgramEnded;
using testing::ShownMessage;

class UsbUtilsTest : public ::testing::Test {
protected:
    // Handle 7 makes the handle check meaningful, and filling the buffer with 0xA5 shows which
    // bytes a call writes.
    void SetUp() override {
        BoardHandle = 7;
        UsbBuffer.fill(0xA5);
    }
    // at() throws when fewer requests were sent than the test expects, so an index past the end
    // cannot read garbage.
    const testing::UsbRequest& request(std::size_t i) const { return usb.Requests().at(i); }

    testing::TestServices seams;
    FakeUsbLibrary usb;
};

struct WriteCase {
    int address;
    std::int32_t value;
    RegisterSpace space;
    std::array<std::uint8_t, 4> bytes60to63;
};

// Byte 60 carries address >> 4. Byte 61 carries the low nibble plus bit 7 for chip space, so 0x283
// gives 0x28 then 0x83 for chip and 0x03 for board. Only the low 16 bits of the value go out high
// byte first, so 0x12345 sends 0x23 0x45. Address 0x402 is masked to 0x002.
TEST_F(UsbUtilsTest, WriteRegisterSendsAddressSpaceAndValueInTheLastFourBytes) {
    const std::vector<WriteCase> cases = {
        {0x283, 0x1234, ChipSpace, {0x28, 0x83, 0x12, 0x34}},
        {0x283, 0x1234, BoardSpace, {0x28, 0x03, 0x12, 0x34}},
        {0x00A, -1, BoardSpace, {0x00, 0x0A, 0xFF, 0xFF}},
        {0x3FF, 0x12345, ChipSpace, {0x3F, 0x8F, 0x23, 0x45}},
        {0x402, 0x0001, ChipSpace, {0x00, 0x82, 0x00, 0x01}},
    };
    for (const WriteCase& c : cases) {
        WriteRegister(c.address, c.value, c.space);
        const auto& sent = usb.Requests().back();
        SCOPED_TRACE(c.address);
        EXPECT_EQ(sent.handle, 7);
        EXPECT_EQ(sent.request, 0xDD);
        EXPECT_EQ(sent.value, 0);
        EXPECT_EQ(sent.index, 64);
        EXPECT_EQ(sent.direction, 0);
        EXPECT_EQ(sent.length, 64);
        for (int i = 0; i < 60; ++i) ASSERT_EQ(sent.sent[i], 0xA5) << "byte " << i;
        EXPECT_EQ((std::array<std::uint8_t, 4>{sent.sent[60], sent.sent[61], sent.sent[62],
                                               sent.sent[63]}),
                  c.bytes60to63);
    }
    EXPECT_TRUE(seams.clock.Waits().empty()) << "writes do not wait";
}

struct ReadRequestCase {
    int address;
    int count;
    RegisterSpace space;
    int requestIndex;
    std::int32_t value;
};

// Chip 0x211 with count 1 gives 0x8000 + 1024 + 0x211 = 0x8611. Board reads omit 0x8000. The
// caller's request index travels as the USB index.
TEST_F(UsbUtilsTest, ReadRegistersAsksWithAddressCountAndSpaceAfterFiveMilliseconds) {
    const std::vector<ReadRequestCase> cases = {
        {0x211, 1, ChipSpace, 0, 0x8611},
        {0x017, 1, ChipSpace, 0, 0x8417},
        {11, 15, BoardSpace, 1, 11 + 15 * 1024},
        {0, 28, BoardSpace, 0, 28 * 1024},
        // An address above 0x3FF is masked instead of spilling into count and space.
        {0x411, 1, BoardSpace, 0, 0x011 + 1024},
    };
    std::array<std::int32_t, 28> values{};
    std::int16_t status = -1;
    for (const ReadRequestCase& c : cases) {
        ReadRegisters(c.address, c.count, c.space, c.requestIndex, status, values);
        const auto& sent = usb.Requests().back();
        SCOPED_TRACE(c.address);
        EXPECT_EQ(sent.request, 0xDD);
        EXPECT_EQ(sent.value, c.value);
        EXPECT_EQ(sent.index, c.requestIndex);
        EXPECT_EQ(sent.direction, 1);
        EXPECT_EQ(sent.length, 64);
    }
    EXPECT_EQ(seams.clock.Waits(), std::vector<int>(cases.size(), 5));
}

// This marks array entries that no reply wrote.
constexpr std::int32_t kUntouched = -7;

struct ReplyCase {
    const char* what;
    int address;
    int count;
    testing::UsbPacket reply;
    bool stored;
    std::vector<std::int32_t> values;  // the caller's array afterwards
    std::int16_t status;
};

// The status is stored even when the reply is refused, so the expected status follows every row.
// Data words are two bytes each, so a word at offset 62 ends on byte 63 and is kept, while a
// second word or an offset of 63 would pass the packet's end. A reply carrying three words fills
// only count entries.
TEST_F(UsbUtilsTest, ReadRegistersStoresOnlyWhatAnIntactReplyCarries) {
    auto untouched = [](std::size_t n) { return std::vector<std::int32_t>(n, kUntouched); };
    auto offset9 = FakeUsbLibrary::RegisterReply(0x211, 9, 1, {0xBEEF});
    const std::vector<ReplyCase> cases = {
        {"data at the offset of byte 1, address bits 9-8 in byte 1",
         0x211,
         1,
         offset9,
         true,
         {0xBEEF, kUntouched, kUntouched},
         1},
        {"exactly count entries written",
         0x27D,
         2,
         FakeUsbLibrary::RegisterReply(0x27D, 3, 0, {0x0102, 0xFFFF, 0x5555}),
         true,
         {0x0102, 0xFFFF, kUntouched},
         0},
        {"echo of another address", 0x211, 1, FakeUsbLibrary::RegisterReply(0x212, 3, 1, {1}),
         false, untouched(3), 1},
        {"echo differing only in bits 9-8", 0x211, 1,
         FakeUsbLibrary::RegisterReply(0x111, 3, 0, {1}), false, untouched(3), 0},
        {"last word ends on byte 63",
         0x010,
         1,
         FakeUsbLibrary::RegisterReply(0x010, 62, 0, {9}),
         true,
         {9, kUntouched, kUntouched},
         0},
        {"last word would end past byte 63", 0x010, 2,
         FakeUsbLibrary::RegisterReply(0x010, 62, 1, {9}), false, untouched(3), 1},
        {"offset 63", 0x010, 1, FakeUsbLibrary::RegisterReply(0x010, 63, 0, {}), false,
         untouched(3), 0},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::int32_t> values = untouched(3);
        std::int16_t status = -1;
        usb.QueueReply(c.reply);
        EXPECT_EQ(ReadRegisters(c.address, c.count, ChipSpace, 0, status, values), c.stored);
        EXPECT_EQ(values, c.values);
        EXPECT_EQ(status, c.status);
    }
}

// Twenty-eight words from offset 3 end on byte 58, inside one 64-byte packet.
TEST_F(UsbUtilsTest, TwentyEightRegistersTravelInOneRequest) {
    std::vector<int> words(28);
    for (int k = 0; k < 28; ++k) words[k] = 1000 + k;
    usb.QueueReply(FakeUsbLibrary::RegisterReply(11, 3, 0, words));
    std::array<std::int32_t, 28> values{};
    std::int16_t status = 0;
    EXPECT_TRUE(ReadRegisters(11, 28, BoardSpace, 1, status, values));
    EXPECT_EQ(usb.Requests().size(), 1u);
    EXPECT_EQ(values.front(), 1000);
    EXPECT_EQ(values.back(), 1027);
}

// A count of 29 is refused before any wait or transfer. The message is shown with code 48 and the
// program's title, and then the program ends with a nonzero status.
TEST_F(UsbUtilsTest, TwentyNineRegistersEndTheProgramWithoutATransfer) {
    std::array<std::int32_t, 29> values{};
    std::int16_t status = 0;
    EXPECT_THROW(ReadRegisters(11, 29, BoardSpace, 0, status, values), ProgramEnded);
    EXPECT_TRUE(usb.Requests().empty());
    EXPECT_TRUE(seams.clock.Waits().empty());
    ASSERT_EQ(seams.boxes.Shown().size(), 1u);
    EXPECT_EQ(
        seams.boxes.Shown()[0],
        (ShownMessage{"You cannot read more than 28 registers.\nProgram will end.", 48, "Tessel"}));
    EXPECT_NE(seams.end.Status().value_or(0), 0);
}

TEST_F(UsbUtilsTest, AFailedTransferShowsTheMessageAndEndsTheProgram) {
    // These are a write, a read and a vendor request, so each transfer kind is covered.
    const std::vector<std::function<void()>> transfers = {
        [] { WriteRegister(0x000, 1, ChipSpace); },
        [] {
            std::array<std::int32_t, 1> values{};
            std::int16_t status = 0;
            ReadRegisters(0x017, 1, ChipSpace, 0, status, values);
        },
        [] { VendorRequest(REQUEST_EEPROM_READ, 3, 2, kDeviceToHost); },
    };
    for (std::size_t i = 0; i < transfers.size(); ++i) {
        // These locals shadow the fixture's members, so each transfer starts with a fresh request
        // log and fresh message records.
        testing::TestServices seams;
        FakeUsbLibrary usb;
        usb.FailRequest(0);
        EXPECT_THROW(transfers[i](), ProgramEnded) << "transfer " << i;
        EXPECT_EQ(seams.boxes.Shown(), std::vector<ShownMessage>{kTransferFailed});
        EXPECT_NE(seams.end.Status().value_or(0), 0);
    }
}

TEST_F(UsbUtilsTest, AnUnloadableLibraryIsACommunicationFailure) {
    // A library that cannot load shows the same message as a failed transfer.
    platform::UsbLibrary::UseLibraryPath("/nonexistent/libOVR_CYUSB_USB4.so");
    EXPECT_THROW(WriteRegister(0x000, 1, ChipSpace), ProgramEnded);
    EXPECT_EQ(seams.boxes.Shown(), std::vector<ShownMessage>{kTransferFailed});
}

TEST_F(UsbUtilsTest, VendorRequestSendsTheBufferAsItStands) {
    UsbBuffer[0] = 0xC0;
    // The arguments are the request, the value, the index and the direction. The buffer goes out
    // as it stands, with the caller's byte 0 and the fill everywhere else.
    VendorRequest(REQUEST_EEPROM_WRITE, 0, 8, kHostToDevice);
    const auto& sent = request(0);
    EXPECT_EQ(sent.request, 0xE5);
    EXPECT_EQ(sent.value, 0);
    EXPECT_EQ(sent.index, 8);
    EXPECT_EQ(sent.direction, 0);
    EXPECT_EQ(sent.length, 64);
    EXPECT_EQ(sent.sent[0], 0xC0);
    EXPECT_EQ(sent.sent[1], 0xA5);
}

// A board that takes the mode word only at its nth write (never, for 0).
void TakeModeWordAtWrite(FakeUsbLibrary& usb, int nth, int status) {
    // Each read counts the writes sent so far and takes the value in bytes 62-63 of the last one.
    // It echoes the mode word only from the nth write on and 0x1234 before that. The echo address
    // is the one the read asked for, so the reply is never refused.
    usb.SetResponder([&usb, nth, status](const testing::UsbRequest& read) {
        int writes = 0;
        int lastWord = 0;
        for (const auto& r : usb.Requests()) {
            if (r.direction != 0) continue;
            ++writes;
            lastWord = r.sent[62] * 256 + r.sent[63];
        }
        const int shown = (nth != 0 && writes >= nth) ? lastWord : 0x1234;
        return FakeUsbLibrary::RegisterReply(read.value & 0x3FF, 3, status, {shown});
    });
}

// Each try writes the word 0x0D00 to board register 0x00A and then reads board register 10 with
// count 1. The board takes the word at the third write, so there are six requests. The events run
// only between tries, which gives two pump passes, and the handshake returns the reply's status of
// 1.
TEST_F(UsbUtilsTest, ModeHandshakeWritesAgainUntilTheWordReadsBack) {
    TakeModeWordAtWrite(usb, 3, 1);
    EXPECT_EQ(ModeHandshake(0x0D00), 1);
    ASSERT_EQ(usb.Requests().size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        const auto& r = request(i);
        EXPECT_EQ(r.direction, i % 2 == 0 ? 0 : 1) << i;
        if (r.direction == 0) {
            EXPECT_EQ(r.sent[60], 0x00);
            EXPECT_EQ(r.sent[61], 0x0A);
            EXPECT_EQ(r.sent[62], 0x0D);
            EXPECT_EQ(r.sent[63], 0x00);
        } else {
            EXPECT_EQ(r.value, 10 + 1024);
        }
    }
    EXPECT_EQ(seams.clock.Waits(), (std::vector<int>{50, 5, 50, 5, 50, 5}));
    EXPECT_EQ(seams.pump.Passes(), 2);
}

TEST_F(UsbUtilsTest, ModeHandshakeTakesAMismatchedEchoAsNotTaken) {
    // The first reply echoes address 11 instead of 10 and is refused, so a second try is made, and
    // its read-back is taken with status 0.
    usb.QueueReply(FakeUsbLibrary::RegisterReply(11, 3, 0, {0x0F00}));
    usb.SetResponder([](const testing::UsbRequest& read) {
        return FakeUsbLibrary::RegisterReply(read.value & 0x3FF, 3, 0, {0x0F00});
    });
    EXPECT_EQ(ModeHandshake(0x0F00), 0);
    EXPECT_EQ(usb.Requests().size(), 4u);
}

// Every transfer succeeds, so the program goes on; the window's events run between tries, here
// a timer due 300 ms into the handshake.
TEST_F(UsbUtilsTest, ModeHandshakeGivesUpAfterASecondWithItsOwnMessageAndTheProgramGoesOn) {
    TakeModeWordAtWrite(usb, 0, 0);
    std::size_t requestsWhenTimerFired = 0;
    platform::SingleShot(300, [&] { requestsWhenTimerFired = usb.Requests().size(); });

    // The empty result is the handshake's own refusal, not a transfer failure.
    EXPECT_EQ(ModeHandshake(0x0B00), std::nullopt);

    // Tries of 50 + 5 ms until a second has passed: 19 writes and 19 reads.
    EXPECT_EQ(usb.Requests().size(), 38u);
    // Each try waits 55 ms, and tries continue until a second has passed: 19 tries reach 1045 ms.
    EXPECT_EQ(seams.clock.NowMs(), 19 * 55);
    // The events run between tries, so 19 tries give 18 pump passes.
    EXPECT_EQ(seams.pump.Passes(), 18);
    // After six tries, or twelve requests, the clock reads 330 ms, and the 300 ms timer fires at
    // the pass that follows.
    EXPECT_EQ(requestsWhenTimerFired, 12u);
    const ShownMessage refused{
        "The board did not enter mode 0x0B00: its firmware did not take "
        "the mode word within a second.",
        48, "Tessel"};
    EXPECT_EQ(seams.boxes.Shown(), std::vector<ShownMessage>{refused});
    EXPECT_FALSE(seams.end.Status().has_value());
}

// The arguments are the address and the count of one board-space read at index 0, and the reply's
// status is returned.
TEST_F(UsbUtilsTest, StatusPollHandsBackTheStatusOfOneBoardRead) {
    usb.QueueReply(FakeUsbLibrary::RegisterReply(2, 3, 1, {5, 6}));
    EXPECT_EQ(StatusPoll(2, 2), 1);
    ASSERT_EQ(usb.Requests().size(), 1u);
    EXPECT_EQ(request(0).value, 2 + 2 * 1024);
    EXPECT_EQ(request(0).index, 0);
}

// The three pieces read consecutive board registers starting at 11, each with request index 1,
// into one 39-entry record. The status returned is that of the last piece.
TEST_F(UsbUtilsTest, RecordReadFetchesThePiecesInOrderAndReturnsTheLastStatus) {
    struct Case {
        std::array<int, 3> statuses;
        std::int16_t expected;
    };
    for (const Case c : {Case{{0, 0, 1}, 1}, Case{{1, 1, 0}, 0}}) {
        FakeUsbLibrary usb;
        const std::array<int, 3> starts{11, 26, 41};
        const std::array<int, 3> counts{15, 15, 9};
        for (int p = 0; p < 3; ++p) {
            std::vector<int> words(counts[p]);
            // Each word is its position in the whole record, so record[k] == k holds only if the
            // pieces land in order.
            for (int k = 0; k < counts[p]; ++k) words[k] = starts[p] - 11 + k;
            usb.QueueReply(FakeUsbLibrary::RegisterReply(starts[p], 3, c.statuses[p], words));
        }
        std::array<std::int32_t, 39> record{};
        const std::array<int, 3> pieces{15, 15, 9};
        EXPECT_EQ(RecordRead(pieces, record), c.expected);
        ASSERT_EQ(usb.Requests().size(), 3u);
        for (int p = 0; p < 3; ++p) {
            EXPECT_EQ(usb.Requests()[p].value, starts[p] + counts[p] * 1024);
            EXPECT_EQ(usb.Requests()[p].index, 1);
        }
        for (int k = 0; k < 39; ++k) ASSERT_EQ(record[k], k);
    }
}

// Outside a paced stretch every read waits its 5 ms whatever came before; inside, a read goes
// 5 ms after the stretch began or after the board's last transfer, write or read, whichever
// came later.
TEST_F(UsbUtilsTest, PacedReadsCountTheirWaitFromTheBoardsLastTransfer) {
    std::array<std::int32_t, 1> value{};
    std::int16_t status = 0;
    const auto readAfter = [&](int workMs) {
        seams.clock.Advance(workMs);
        ReadRegisters(0x017, 1, ChipSpace, 0, status, value);
    };
    readAfter(3);
    readAfter(3);
    {
        const PacedReads paced;
        readAfter(3);
        readAfter(3);
        readAfter(7);
        WriteRegister(0x001, 1, ChipSpace);
        readAfter(1);
    }
    readAfter(3);
    EXPECT_EQ(seams.clock.Waits(), (std::vector<int>{5, 5, 2, 2, 4, 5}));
}

// StreamBreak sends one chip read of count 1 at 0x017, which is PART_ID, with the usual 5 ms wait.
TEST_F(UsbUtilsTest, StreamBreakReadsPartId) {
    StreamBreak();
    ASSERT_EQ(usb.Requests().size(), 1u);
    EXPECT_EQ(request(0).value, 0x8417);
    EXPECT_EQ(request(0).index, 0);
    EXPECT_EQ(seams.clock.Waits(), std::vector<int>{5});
}

// Index 0 holds the least significant bit. Bits above 15 are dropped, so 0x18001 comes back as
// 0x8001.
TEST(BitArrays, ConvertBothWays) {
    std::array<std::int16_t, 16> bits{};
    WordToBits(0x8001, bits);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(bits[i], (i == 0 || i == 15) ? 1 : 0) << i;
    EXPECT_EQ(BitsToWord(bits), 0x8001);

    WordToBits(0x18001, bits);
    EXPECT_EQ(BitsToWord(bits), 0x8001) << "bits above 15 are ignored";

    bits.fill(1);
    EXPECT_EQ(BitsToWord(bits), 65535);
    for (const std::int32_t word : {0x0000, 0x1234, 0xA5A5, 0xFFFF}) {
        WordToBits(word, bits);
        EXPECT_EQ(BitsToWord(bits), word);
    }
}

}  // namespace
}  // namespace tessel
