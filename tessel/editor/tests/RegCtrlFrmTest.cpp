/*
 * Tests the register editor against a fake chip. FakeChip answers the fake USB library's read
 * requests from an array of 0x400 registers and applies logged writes when it next looks at them.
 * The fixture loads the form, then records where the request log stands, so Reads, Writes and the
 * clock's waits cover only what a test itself causes. The tests cover captions, the refresh's read
 * pattern, single reads and writes in both bases, refusal of input that does not fit, and saving
 * and loading register files. Those files include hand-edited, short, oversized and unwritable
 * ones, a directory and a pipe, along with the lamp timer and closing.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "FakeUsbLibrary.h"
#include "NamedPipe.h"
#include "NumberText.h"
#include "OrdinaryUser.h"
#include "RegCtrlFrm.h"
#include "RegisterFile.h"
#include "TestServices.h"

namespace tessel {
namespace {

namespace fs = std::filesystem;
using testing::FakeUsbLibrary;
using testing::ShownMessage;
using testing::TestServices;
using testing::UsbPacket;
using testing::UsbRequest;

// A read as the log records it: the start address and word count taken from the request value.
struct Read {
    int address;
    int count;
    bool operator==(const Read&) const = default;
};
// A write as decoded from the bytes of a sent packet.
struct Write {
    int address;
    int value;
    bool operator==(const Write&) const = default;
};

// Addresses print in hex so that a failing comparison shows readable requests; std::dec puts the
// stream back for the count.
std::ostream& operator<<(std::ostream& out, const Read& r) {
    return out << "read(0x" << std::hex << r.address << std::dec << ", " << r.count << ")";
}
std::ostream& operator<<(std::ostream& out, const Write& w) {
    return out << "write(0x" << std::hex << w.address << ", 0x" << w.value << std::dec << ")";
}

// The chip's registers behind the fake USB library: writes land in them, reads answer from
// them, and the request log tells what the editor sent.
class FakeChip {
public:
    // Register a starts as (a * 0x0101 + 7) & 0xFFFF, so 0x083 holds 0x8383 + 7 = 0x838A and each
    // shown register holds a recognisable value. 0x017 is set apart to 0x1472, the PART_ID the
    // form must show. Every USB request is answered through Reply.
    explicit FakeChip(FakeUsbLibrary& usb) : usb_(usb) {
        for (int a = 0; a < 0x400; ++a) registers_[a] = (a * 0x0101 + 7) & 0xFFFF;
        registers_[0x017] = 0x1472;
        usb_.SetResponder([this](const UsbRequest& request) { return Reply(request); });
    }

    // Writes sent since the last look are applied first, so chip[a] after a click shows what the
    // editor wrote. Assigning through the returned reference sets a register without any USB
    // request.
    int& operator[](int address) {
        ApplyWrites();
        return registers_[address];
    }

    // Direction 1 marks a read. The request value holds the address in its low 10 bits and the
    // count in the next 5 bits, e.g. 18 << 10 | 0x080 = 0x4880 is read(0x80, 18).
    std::vector<Read> ReadsSince(std::size_t first) const {
        std::vector<Read> reads;
        const auto& log = usb_.Requests();
        for (std::size_t i = first; i < log.size(); ++i) {
            if (log[i].direction == 1)
                reads.push_back({log[i].value & 0x3FF, (log[i].value >> 10) & 0x1F});
        }
        return reads;
    }

    // Direction 0 marks a write; writes are decoded from the packet bytes, not from the request
    // value.
    std::vector<Write> WritesSince(std::size_t first) const {
        std::vector<Write> writes;
        const auto& log = usb_.Requests();
        for (std::size_t i = first; i < log.size(); ++i) {
            if (log[i].direction == 0) writes.push_back(Decoded(log[i].sent));
        }
        return writes;
    }

    std::size_t RequestCount() const { return usb_.Requests().size(); }

private:
    // The address is six bits of byte 60 above four bits of byte 61, and the value is bytes 62 and
    // 63, high byte first; bytes 0x08, 0x03, 0x26, 0x26 give write(0x83, 0x2626).
    static Write Decoded(const UsbPacket& sent) {
        return {(sent[60] & 0x3F) << 4 | (sent[61] & 0x0F), sent[62] << 8 | sent[63]};
    }

    // applied_ records how far the log has been applied, so each write lands once, in order.
    // Replaying from the start would overwrite registers that a test later set directly through
    // operator[].
    void ApplyWrites() {
        for (const Write& w : WritesSince(applied_)) registers_[w.address] = w.value;
        applied_ = usb_.Requests().size();
    }

    // Pending writes are applied before answering, so a read after a write sees the new value.
    // Addresses wrap past 0x3FF, so two words read at 0x3FF come from 0x3FF and 0x000.
    UsbPacket Reply(const UsbRequest& request) {
        ApplyWrites();
        const int address = request.value & 0x3FF;
        const int count = (request.value >> 10) & 0x1F;
        std::vector<int> words;
        for (int k = 0; k < count; ++k) words.push_back(registers_[(address + k) & 0x3FF]);
        return FakeUsbLibrary::RegisterReply(address, 3, 0, words);
    }

    FakeUsbLibrary& usb_;
    std::array<int, 0x400> registers_{};
    std::size_t applied_ = 0;
};

// One refresh reads 11 registers from 0x000, PART_ID at 0x017, then the 96 stage registers in four
// passes of 18 and 7 words. Each pass covers 25 registers, e.g. pass 1 starts at 0x080 + 25 =
// 0x099 and its second read at 0x099 + 18 = 0x0AB.
const std::vector<Read> kRefreshReads{
    {0x000, 11}, {0x017, 1},  {0x080, 18}, {0x092, 7},  {0x099, 18},
    {0x0AB, 7},  {0x0B2, 18}, {0x0C4, 7},  {0x0CB, 18}, {0x0DD, 7},
};

class RegCtrlFrmTest : public ::testing::Test {
protected:
    // The folder name carries the process id and the test name, so runs and tests never share
    // files. After Form_Load, the waits and the request mark are reset so the load's own traffic
    // stays out of each test's checks.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = fs::path(::testing::TempDir()) /
                  ("regctrl-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        form.Form_Load();
        services.clock.ClearWaits();
        start_ = chip.RequestCount();
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::vector<Read> Reads() const { return chip.ReadsSince(start_); }
    std::vector<Write> Writes() const { return chip.WritesSince(start_); }
    // Moves the mark to the current end of the log, so Reads, Writes and Waits then cover only
    // what follows.
    void Restart() {
        start_ = chip.RequestCount();
        services.clock.ClearWaits();
    }

    // Option1 is the hex choice and Option2 the decimal one; the base is set before the texts, as
    // a user would.
    void WriteTyped(bool hex, const QString& value, const QString& address) {
        (hex ? form.Option1 : form.Option2)->setChecked(true);
        form.RegValueTxt->setText(value);
        form.RegAddressTxt->setText(address);
        form.CmdWriteReg->click();
    }

    std::string Path(const char* name) const { return (folder_ / name).string(); }

    // Binary mode keeps CR LF line ends, so files compare byte for byte.
    static std::string FileBytes(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        return bytes.str();
    }

    TestServices services;
    FakeUsbLibrary usb;
    // Members are built in declaration order, so usb exists before chip installs its responder on
    // it.
    FakeChip chip{usb};
    RegCtrlFrm form;
    fs::path folder_;
    std::size_t start_ = 0;
};

// Compared whole, so every field of the shown message must match.
const ShownMessage kFileError{"Error in writing to file", 0, "Tessel"};

TEST_F(RegCtrlFrmTest, WindowCarriesItsCaptionsAndNames) {
    EXPECT_EQ(form.windowTitle(), "Setup Registers");
    EXPECT_EQ(form.RegLbl[0]->text(), "Power Control  0x00");
    EXPECT_EQ(form.RegLbl[11]->text(), "Part ID Register 0x17");
    EXPECT_EQ(form.findChild<QLabel*>("Stg0Lbl_0")->text(), "Conn Mem 0 0x80");
    EXPECT_EQ(form.findChild<QLabel*>("Stg11Lbl_7")->text(), "Low Clamp Val 0xDF");
    EXPECT_EQ(form.findChild<QLabel*>("Stg3Lbl_2")->text(), "AFE Offset Ctrl  0x9A");
    EXPECT_EQ(form.findChild<QLabel*>("Stg4Lbl_2")->text(), "AFE Offset Ctrl 0xA2");
    EXPECT_EQ(form.findChild<QGroupBox*>("StageFrame_3")->title(), "Stage3");
    EXPECT_EQ(form.findChild<QGroupBox*>("StageFrame_11")->title(), "Stage 11");
    EXPECT_EQ(form.findChild<QLineEdit*>("StgTxt_95"), form.StgTxt[95]);
    EXPECT_EQ(form.findChild<QLineEdit*>("RegValTxt_3"), form.RegValTxt[3]);
    EXPECT_EQ(form.findChild<platform::LcButton*>("cmdLoad")->Caption(), "Load ");
    EXPECT_EQ(form.cmdSave->toolTip(), "Save Current Setup of Registers to File.");
}

// A separate form, so that only its load is measured from Restart. Its four 40 ms waits fall one
// in each stage pass.
TEST_F(RegCtrlFrmTest, LoadShowsEveryRegisterWithTenReadsAndFourWaits) {
    RegCtrlFrm fresh;
    Restart();
    fresh.Form_Load();
    EXPECT_EQ(Reads(), kRefreshReads);
    EXPECT_EQ(services.clock.Waits(),
              (std::vector<int>{5, 5, 5, 40, 5, 5, 40, 5, 5, 40, 5, 5, 40, 5}));
    EXPECT_TRUE(fresh.Option1->isChecked());
    EXPECT_FALSE(fresh.Option2->isChecked());
    // The values follow FakeChip's pattern: 0x000 holds 7 and 0x00A holds 0x0A0A + 7 = 0xA11.
    // Stage positions 4 to 7 show decimal with a leading blank, and the others show hex.
    EXPECT_EQ(fresh.RegValTxt[0]->text(), "7");
    EXPECT_EQ(fresh.RegValTxt[10]->text(), "A11");
    EXPECT_EQ(fresh.RegValTxt[11]->text(), "1472");
    EXPECT_EQ(fresh.StgTxt[0]->text(), "8087");                      // 0x080, Conn Mem 0
    EXPECT_EQ(fresh.StgTxt[3]->text(), "838A");                      // 0x083, Sens Ctrl
    EXPECT_EQ(fresh.StgTxt[4]->text(), QString(" %1").arg(0x848B));  // 0x084, offset
    // 0xDFDF + 7 = 0xDFE6 fits 16 bits, so the mask changes nothing.
    EXPECT_EQ(fresh.StgTxt[95]->text(), QString(" %1").arg(0xDFE6 & 0xFFFF));
    EXPECT_EQ(fresh.StgTxt[94]->text(), QString(" %1").arg(0xDEE5));
    EXPECT_EQ(fresh.StgTxt[90]->text(), "DAE1");
}

// In decimal, 0x2626 shows as " 9766" with its leading blank, and in hex as "2626". The test
// expects two reads and no write.
TEST_F(RegCtrlFrmTest, ReadShowsOneRegisterInTheSelectedBase) {
    chip[0x083] = 0x2626;
    form.Option2->setChecked(true);
    form.RegAddressTxt->setText("83");
    form.cmdReadReg->click();
    EXPECT_EQ(form.RegValueTxt->text(), " 9766");
    form.Option1->setChecked(true);
    form.cmdReadReg->click();
    EXPECT_EQ(form.RegValueTxt->text(), "2626");
    EXPECT_EQ(Reads(), (std::vector<Read>{{0x083, 1}, {0x083, 1}}));
    EXPECT_TRUE(Writes().empty());
}

// Hex keeps the low 16 bits (FFFFFFFF gives FFFF), and "0x80" gives 0. Decimal rounds halves to
// even (1.5 and 2.5 both give 2), negatives wrap (-1 gives FFFF), and 70000 = 0x11170 keeps
// 0x1170. Blanks between digits vanish (" 1 2 " gives 12), an exponent is cut at the e (1e3 gives
// 1), -2.5e1 gives -2, that is FFFE, and non-numbers give 0.
TEST_F(RegCtrlFrmTest, WriteSendsTheValueReadInTheSelectedBaseThenRefreshes) {
    struct Case {
        bool hex;
        const char* value;
        int written;
    };
    const Case cases[] = {
        {true, "ffff", 0xFFFF},     {true, "1f", 0x1F},       {true, "0x80", 0},
        {true, "FFFFFFFF", 0xFFFF}, {false, "1.5", 2},        {false, "2.5", 2},
        {false, "-1", 0xFFFF},      {false, "65535", 0xFFFF}, {false, "70000", 0x1170},
        {false, "abc", 0},          {false, " 1 2 ", 12},     {false, "1e3", 1},
        {false, "&H10", 0},         {false, "1e10", 1},       {false, "-2.5e1", 0xFFFE},
    };
    for (const Case& c : cases) {
        Restart();
        WriteTyped(c.hex, c.value, "83");
        EXPECT_EQ(Writes(), (std::vector<Write>{{0x083, c.written}})) << c.value;
        // start_ + 1 skips the write itself, so every write must be followed by the full ten
        // refresh reads.
        EXPECT_EQ(chip.ReadsSince(start_ + 1), kRefreshReads) << c.value;
        // Box 3 shows register 0x083, a hex position, so its text equals HexForm of the written
        // value.
        EXPECT_EQ(form.StgTxt[3]->text().toStdString(), HexForm(c.written)) << c.value;
    }
    EXPECT_TRUE(services.boxes.Shown().empty());
}

// 0x084 and 0x0C7 are positions 4 and 7 of their stages, so they show in decimal; box 0xC7 - 0x80
// = 0x47 shows 0x1000 = 4096. The last address, 0x3FF, is written though no box shows it.
TEST_F(RegCtrlFrmTest, RefreshAfterWriteShowsOffsetsAndClampsInDecimal) {
    WriteTyped(true, "0", "84");
    WriteTyped(true, "1000", "C7");
    EXPECT_EQ(form.StgTxt[4]->text(), " 0");
    EXPECT_EQ(form.StgTxt[0x47]->text(), " 4096");
    WriteTyped(true, "2F", "3FF");
    EXPECT_EQ(chip[0x3FF], 0x2F);
}

// Each refusal must send no request at all and show exactly one message. A nine-digit hex value is
// over FFFFFFFF, and decimal values must fit int32.
TEST_F(RegCtrlFrmTest, AddressesAndValuesThatDoNotFitAreRefusedWithAMessage) {
    struct Case {
        bool hex;
        const char* value;
        const char* address;
        const char* message;
    };
    const char* address = "The register address must be a hexadecimal number from 0 to 3FF.";
    const char* hex = "The value must be a hexadecimal number from 0 to FFFFFFFF.";
    const char* decimal = "The value must be a decimal number from -2147483648 to 2147483647.";
    const Case cases[] = {
        {true, "1", "400", address},           {true, "1", "10083", address},
        {true, "1", "1000000083", address},    {true, "100000000", "83", hex},
        {false, "2147483648", "83", decimal},  {false, "-2147483649", "83", decimal},
        {false, "99999999999", "83", decimal},
    };
    for (const Case& c : cases) {
        Restart();
        const std::size_t shown = services.boxes.Shown().size();
        WriteTyped(c.hex, c.value, c.address);
        EXPECT_EQ(chip.RequestCount(), start_) << c.value << " at " << c.address;
        ASSERT_EQ(services.boxes.Shown().size(), shown + 1);
        EXPECT_EQ(services.boxes.Shown().back(), (ShownMessage{c.message, 48, "Tessel"}));
    }

    // Read checks the address by the same rule before sending anything.
    Restart();
    form.RegAddressTxt->setText("400");
    form.cmdReadReg->click();
    EXPECT_EQ(chip.RequestCount(), start_);
    EXPECT_EQ(services.boxes.Shown().back().text, address);

    // -2147483648 is the lowest value accepted, and its low 16 bits are 0, so 0 is written.
    Restart();
    WriteTyped(false, "-2147483648", "83");
    EXPECT_EQ(Writes(), (std::vector<Write>{{0x083, 0}}));
}

// Save reads in file order: four passes of 18 and 6 words, 24 each rather than the refresh's 25
// (0x080 + 24 = 0x098), then the eight control registers.
TEST_F(RegCtrlFrmTest, SaveWritesTheRegisterFileAndLoadBringsItBack) {
    const std::string path = Path("setup.txt");
    services.files.Answer(path);
    form.cmdSave->click();
    EXPECT_EQ(form.LoadLed->Value(), 1);
    EXPECT_EQ(Reads(), (std::vector<Read>{{0x080, 18},
                                          {0x092, 6},
                                          {0x098, 18},
                                          {0x0AA, 6},
                                          {0x0B0, 18},
                                          {0x0C2, 6},
                                          {0x0C8, 18},
                                          {0x0DA, 6},
                                          {0x000, 8}}));
    ASSERT_EQ(services.files.Requests().size(), 1u);
    const platform::FileDialogRequest& dialog = services.files.Requests()[0];
    EXPECT_TRUE(dialog.save);
    EXPECT_EQ(dialog.filter, "QM4720 Register Files(*.txt)|*.txt|All Files (*.*)|*.*");
    EXPECT_EQ(dialog.filterIndex, 1);
    EXPECT_EQ(dialog.flags, 4);
    EXPECT_TRUE(dialog.fileName.empty());

    // Values are gathered from the chip in file order, so the file must equal RegisterFileText of
    // them exactly.
    std::array<std::uint16_t, kRegisterFileLineCount> saved{};
    for (int line = 0; line < kRegisterFileLineCount; ++line) {
        saved[line] = static_cast<std::uint16_t>(chip[RegisterFileAddress(line)]);
    }
    EXPECT_EQ(FileBytes(path), RegisterFileText(saved));

    for (int a = 0; a < 0x0E0; ++a) chip[a] = 0x5A5A;
    std::ofstream(path, std::ios::binary | std::ios::app) << "7\r\n8\r\n";  // ignored
    Restart();
    services.files.Answer(path);
    form.cmdLoad->click();

    ASSERT_EQ(services.files.Requests().size(), 2u);
    EXPECT_FALSE(services.files.Requests()[1].save);
    EXPECT_TRUE(services.files.Requests()[1].fileName.empty());
    const std::vector<Read> reads = Reads();
    ASSERT_FALSE(reads.empty());
    // The 0x017 read comes before any write.
    EXPECT_EQ(reads.front(), (Read{0x017, 1}));  // the stream break comes first
    const std::vector<Write> writes = Writes();
    ASSERT_EQ(writes.size(), kRegisterFileLineCount);
    for (int line = 0; line < kRegisterFileLineCount; ++line) {
        EXPECT_EQ(writes[line], (Write{RegisterFileAddress(line), saved[line]}));
    }
    // After the 104 writes in file order, one full refresh follows.
    EXPECT_EQ(std::vector<Read>(reads.begin() + 1, reads.end()), kRefreshReads);
    // at(1) is the second wait the load made, expected to be 50 ms.
    EXPECT_EQ(services.clock.Waits().at(1), 50);
    // 0x008 and 0x017 are not in the file, so they keep 0x5A5A.
    EXPECT_EQ(chip[0x008], 0x5A5A);  // not in the file
    EXPECT_EQ(chip[0x017], 0x5A5A);
    EXPECT_EQ(form.StgTxt[0]->text().toStdString(), HexForm(saved[0]));
    EXPECT_TRUE(services.boxes.Shown().empty());
}

// Advancing 199 ms and then 1 ms shows that the lamp goes out at exactly 200 ms and leaves no
// timer pending.
TEST_F(RegCtrlFrmTest, LampGoesOut200MsAfterALoadOrSaveEnds) {
    services.files.Answer(Path("setup.txt"));
    form.cmdSave_Click();
    EXPECT_EQ(form.LoadLed->Value(), 1);
    services.clock.Advance(199);
    EXPECT_EQ(form.LoadLed->Value(), 1);
    services.clock.Advance(1);
    EXPECT_EQ(form.LoadLed->Value(), 0);
    EXPECT_EQ(services.clock.PendingTimers(), 0u);
}

TEST_F(RegCtrlFrmTest, ShortFileWritesWhatItHoldsThenFailsWithoutRefreshing) {
    const std::string path = Path("short.txt");
    std::ofstream file(path, std::ios::binary);
    for (int line = 1; line <= 100; ++line) file << " " << line << "  - hand made\r\n";
    file.close();
    const QString before = form.StgTxt[0]->text();

    services.files.Answer(path);
    form.cmdLoad_Click();

    const std::vector<Write> writes = Writes();
    ASSERT_EQ(writes.size(), 100u);
    EXPECT_EQ(writes[0], (Write{0x080, 1}));
    EXPECT_EQ(writes[95], (Write{0x0DF, 96}));
    EXPECT_EQ(writes[99], (Write{0x003, 100}));
    EXPECT_EQ(Reads(), (std::vector<Read>{{0x017, 1}}));
    EXPECT_EQ(services.boxes.Shown(), std::vector<ShownMessage>{kFileError});
    EXPECT_EQ(form.StgTxt[0]->text(), before);
    services.clock.Advance(200);
    EXPECT_EQ(form.LoadLed->Value(), 0);
}

TEST_F(RegCtrlFrmTest, HandEditedLinesLoadFromTheirFirstSevenCharacters) {
    const std::string path = Path("edited.txt");
    std::ofstream file(path, std::ios::binary);
    file << "1234\n"
         << "none here\r\n"
         << " 12.5 - half\r\n"
         << " 1e10  - no exponent\r\n"
         << "&HFFFF - no hex\r\n";
    for (int line = 6; line <= kRegisterFileLineCount; ++line) file << line << "\r\n";
    file.close();

    services.files.Answer(path);
    form.cmdLoad_Click();
    const std::vector<Write> writes = Writes();
    ASSERT_EQ(writes.size(), kRegisterFileLineCount);
    EXPECT_EQ(writes[0], (Write{0x080, 1234}));
    EXPECT_EQ(writes[1], (Write{0x081, 0}));
    EXPECT_EQ(writes[2], (Write{0x082, 12}));
    EXPECT_EQ(writes[3], (Write{0x083, 1}));
    EXPECT_EQ(writes[4], (Write{0x084, 0}));
    EXPECT_EQ(writes[103], (Write{0x007, 104}));
    EXPECT_TRUE(services.boxes.Shown().empty());
}

// Neither cancel reaches the chip. The missing file still causes the 0x017 read before it fails to
// open, and no file is created.
TEST_F(RegCtrlFrmTest, CancelledOrMissingFilesShowTheFileMessageAndTouchNothing) {
    form.cmdSave_Click();  // cancelled
    form.cmdLoad_Click();  // cancelled
    services.files.Answer(Path("absent.txt"));
    form.cmdLoad_Click();  // missing
    EXPECT_EQ(services.boxes.Shown(),
              (std::vector<ShownMessage>{kFileError, kFileError, kFileError}));
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(Reads(), (std::vector<Read>{{0x017, 1}}));  // only the missing file's break
    services.clock.Advance(200);
    EXPECT_EQ(form.LoadLed->Value(), 0);
    EXPECT_FALSE(fs::exists(Path("absent.txt")));
}

// The request at log position start_ + 4, during the save's reads, fails and ends the program with
// the USB message. The old file must stay unchanged, with no other entry left beside it.
TEST_F(RegCtrlFrmTest, SaveEndedByAFailedTransferLeavesTheOldFile) {
    const std::string path = Path("setup.txt");
    std::ofstream(path, std::ios::binary) << "old setup\r\n";
    usb.FailRequest(static_cast<int>(start_) + 4);
    services.files.Answer(path);
    EXPECT_THROW(form.cmdSave_Click(), testing::ProgramEnded);
    EXPECT_EQ(services.boxes.Shown().back().text, "USB communication failed");
    EXPECT_EQ(FileBytes(path), "old setup\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

// The first read is answered with a reply for address 0x3FF, so it delivers no values and the save
// must not touch the file.
TEST_F(RegCtrlFrmTest, SaveWhoseReadDeliveredNoValuesKeepsTheOldFileAndSaysSo) {
    const std::string path = Path("setup.txt");
    std::ofstream(path, std::ios::binary) << "old setup\r\n";
    usb.QueueReply(FakeUsbLibrary::RegisterReply(0x3FF, 3, 0, std::vector<int>(18, 0x1234)));
    services.files.Answer(path);
    form.cmdSave_Click();
    EXPECT_EQ(services.boxes.Shown(), std::vector<ShownMessage>{kFileError});
    EXPECT_EQ(FileBytes(path), "old setup\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

// A directory stands at the target path; it must remain, and no other entry may appear.
TEST_F(RegCtrlFrmTest, SaveThatCannotReplaceTheTargetKeepsItAndSaysSo) {
    const std::string path = Path("folder.txt");
    fs::create_directory(path);
    services.files.Answer(path);
    form.cmdSave_Click();
    EXPECT_EQ(services.boxes.Shown(), std::vector<ShownMessage>{kFileError});
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

// Skipped when OrdinaryUser reports a failure.
TEST_F(RegCtrlFrmTest, SaveRefusesAFileTheUserMayNotWriteAndSaysSo) {
    const testing::OrdinaryUser user;
    if (!user.Failure().empty()) GTEST_SKIP() << user.Failure();
    const fs::path path = user.ReadOnlyFile("setup.txt", "old setup\r\n");
    services.files.Answer(path.string());
    form.cmdSave_Click();
    EXPECT_EQ(services.boxes.Shown(), std::vector<ShownMessage>{kFileError});
    EXPECT_EQ(FileBytes(path.string()), "old setup\r\n");
}

// Opening a FIFO can block until its other end opens. Waited() being false shows that neither save
// nor load opened it, and it is still a FIFO afterwards.
TEST_F(RegCtrlFrmTest, SaveAndLoadRefuseANamedPipeAtOnce) {
    const testing::NamedPipe pipe(Path("register setup.txt"));
    if (!pipe.Failure().empty()) GTEST_SKIP() << pipe.Failure();
    services.files.Answer(pipe.Path().string());
    form.cmdSave->click();
    services.files.Answer(pipe.Path().string());
    form.cmdLoad->click();
    EXPECT_FALSE(pipe.Waited());
    EXPECT_EQ(services.boxes.Shown(), (std::vector<ShownMessage>{kFileError, kFileError}));
    EXPECT_TRUE(Writes().empty());
    EXPECT_TRUE(fs::is_fifo(pipe.Path()));
    services.clock.Advance(200);
    EXPECT_EQ(form.LoadLed->Value(), 0);
}

// A file far larger than any register file is refused before it is read: the window answers
// at once, with its file message, and writes no register, also where the file begins with 104
// good lines.
TEST_F(RegCtrlFrmTest, LoadRefusesAFileLargerThanAnyRegisterFileAtOnce) {
    // resize_file extends each file without writing its bytes. The three cases are 2 GiB of zero
    // bytes, 104 good lines followed by a hole to 2 GiB, and good lines ending one byte past
    // kLargestRegisterFile, which shows that the limit is exact.
    constexpr auto kTwoGiB = std::uintmax_t{2} << 30;
    struct HugeFile {
        const char* what;
        bool registerLines;
        std::uintmax_t size;
    };
    const HugeFile cases[] = {
        {"2 GiB of zero bytes", false, kTwoGiB},
        {"104 lines, then a hole to 2 GiB", true, kTwoGiB},
        {"104 lines, a byte past the largest", true,
         static_cast<std::uintmax_t>(kLargestRegisterFile) + 1},
    };
    for (const HugeFile& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Path("huge setup.txt");
        std::ofstream(path, std::ios::binary)
            << (c.registerLines
                    ? RegisterFileText(std::array<std::uint16_t, kRegisterFileLineCount>{})
                    : "");
        fs::resize_file(path, c.size);
        Restart();
        const std::size_t shown = services.boxes.Shown().size();
        services.files.Answer(path);
        const auto start = std::chrono::steady_clock::now();
        form.cmdLoad->click();
        // The two-second bound shows that the file was refused without being read.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        ASSERT_EQ(services.boxes.Shown().size(), shown + 1);
        EXPECT_EQ(services.boxes.Shown().back(), kFileError);
        EXPECT_TRUE(Writes().empty());
        // The 0x017 read still comes before the refusal, and no register is written.
        EXPECT_EQ(Reads(), (std::vector<Read>{{0x017, 1}}));
        services.clock.Advance(200);
        EXPECT_EQ(form.LoadLed->Value(), 0);
        fs::remove(path);
    }
}

// cmdClose hides the window.
TEST_F(RegCtrlFrmTest, CloseClosesTheWindow) {
    form.show();
    ASSERT_TRUE(form.isVisible());
    form.cmdClose->click();
    EXPECT_FALSE(form.isVisible());
}

}  // namespace
}  // namespace tessel
