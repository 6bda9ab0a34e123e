
/*
 * Tests the Power Control dialog against the simulated chip. Each test seeds register 0x000 before
 * the dialog exists, then compares three things with fixed expectations: the recorded register
 * accesses, what the chip holds, and what the dialog shows. On load the dialog reads 0x000, then
 * each list's chosen entry commits as a read, write and read-back, and a last read feeds the bit
 * cells. A software reset writes bit 10 at once and schedules a refresh 250 ms later on the fake
 * clock. Further tests cover reads that bring no value and closing the dialog while that refresh
 * is pending.
 */
#include "BoardFixture.h"
#include "PowControlFrm.h"

namespace tessel {
namespace {

using namespace testing;

// Low power, 400 ms conversion delay, stages 0-11, decimation 256, bias 100 %.
constexpr std::uint16_t kLowPower400 = 0x00B6;
// The chip's value after a software reset: full power, 200 ms.
constexpr std::uint16_t kDefault = 0x00B0;
// The box the reset click must show, compared as text, flags and title together.
const ShownMessage kResetMessage{
    "SW_RESET resets all Registers to Default Values. Run Easy Setup to Configure part", 48,
    "Tessel"};

class PowControlFrmTest : public BoardTest {
protected:
    // The register is seeded before the dialog is built, so the dialog's first read finds
    // pwrControl; subclasses pass another start value.
    explicit PowControlFrmTest(std::uint16_t pwrControl = kLowPower400) {
        sim().WriteChipRegister(0x000, pwrControl);
    }
    // After Forget, Accesses holds only what the test's own steps cause.
    void Load() {
        frm.Form_Load();
        Forget();
    }
    std::uint16_t chip(int address) { return sim().ReadChipRegister(address); }
    // Bit cells 15 down to 0 as one string, most significant first; 0x00B6 gives
    // "0000000010110110".
    QString Cells() {
        QString bits;
        for (int k = 15; k >= 0; --k) bits += frm.PowContRegLbl[k]->text();
        return bits;
    }
    // One list commit as the dialog does it: read 0x000, write the new value, read it back for the
    // display.
    static std::vector<Access> RewriteOf(std::uint16_t value) {
        return {ChipRead(0x000), ChipWrite(0x000, value), ChipRead(0x000)};
    }

    PowControlFrm frm;
};

TEST_F(PowControlFrmTest, LoadWritesTheFieldsItReadsBackAndShowsThem) {
    frm.Form_Load();
    // The conversion delay's entry first, then the power mode's: each choice rewrites 0x000.
    std::vector<Access> expected{ChipRead(0x000)};
    // ConvStartCmb commits first, then PowModeCmb; each writes 0x00B6 unchanged because its entry
    // matches the chip's field.
    for (int list = 0; list < 2; ++list) {
        const auto rewrite = RewriteOf(kLowPower400);
        expected.insert(expected.end(), rewrite.begin(), rewrite.end());
    }
    // The display's own read closes the load.
    expected.push_back(ChipRead(0x000));
    EXPECT_EQ(Accesses(), expected);
    EXPECT_EQ(chip(0x000), kLowPower400);

    EXPECT_EQ(frm.ConvStartCmb->count(), 4);
    EXPECT_EQ(frm.ConvStartCmb->itemText(3), "800ms");
    EXPECT_EQ(frm.ConvStartCmb->currentText(), "400ms");
    EXPECT_EQ(frm.PowModeCmb->currentText(), "Low Power");
    EXPECT_EQ(Cells(), "0000000010110110");
    EXPECT_EQ(frm.Lab1->text(), "0xB6");
    EXPECT_EQ(frm.Lab1->objectName(), "Lab1");
    EXPECT_EQ(frm.findChild<QLabel*>("PowControlLbl")->text(), "Power Control Register 0x00");
    EXPECT_EQ(frm.findChild<QLabel*>("Label2")->text(), "15");
    EXPECT_EQ(frm.findChild<QLabel*>("Label1")->text(), "0");
    EXPECT_EQ(frm.windowTitle(), "Power Control");
}

class PowControlShutdownTest : public PowControlFrmTest {
protected:
    // 0x00B3 has 11 in bits 1-0, power mode 3: the second of the two "Shutdown Mode" entries.
    PowControlShutdownTest() : PowControlFrmTest(0x00B3) {}
};

TEST_F(PowControlShutdownTest, BothShutdownEntriesNameTheirOwnFieldValue) {
    Load();
    EXPECT_EQ(frm.PowModeCmb->currentIndex(), 3);
    EXPECT_EQ(frm.PowModeCmb->currentText(), "Shutdown Mode");
    // Index 1 has the same caption but another field value, so it writes 01 into bits 1-0: 0xB3
    // becomes 0xB1.
    frm.PowModeCmb->setCurrentIndex(1);
    EXPECT_EQ(Accesses(), RewriteOf(0x00B1));
    EXPECT_EQ(frm.PowModeCmb->currentText(), "Shutdown Mode");
    EXPECT_EQ(frm.Lab1->text(), "0xB1");
}

TEST_F(PowControlFrmTest, EachListWritesOnlyItsOwnField) {
    Load();
    struct Case {
        FieldList* list;
        int index;
        std::uint16_t written;
        const char* shown;
    };
    // Cases run in order on what the previous left. Power mode 0 clears bits 1-0 (0xB6 to 0xB4),
    // and 2 restores 0xB6. Delay 3 sets bits 3-2 to 11 (0xBE), and 0 clears them (0xB2).
    const Case cases[] = {
        {frm.PowModeCmb, 0, 0x00B4, "0xB4"},
        {frm.PowModeCmb, 2, 0x00B6, "0xB6"},  // back to "Low Power"
        {frm.ConvStartCmb, 3, 0x00BE, "0xBE"},
        {frm.ConvStartCmb, 0, 0x00B2, "0xB2"},
    };
    for (const auto& c : cases) {
        // Failures name the list and index of their case.
        SCOPED_TRACE(c.list->objectName().toStdString() + " " + std::to_string(c.index));
        // Cleared per case so each comparison covers just one commit.
        Forget();
        c.list->setCurrentIndex(c.index);
        EXPECT_EQ(Accesses(), RewriteOf(c.written));
        EXPECT_EQ(chip(0x000), c.written);
        EXPECT_EQ(frm.Lab1->text(), c.shown);
    }
}

TEST_F(PowControlFrmTest, SoftwareResetShowsItsBitAtOnceAndTheChipAQuarterSecondLater) {
    Load();
    // A marker in 0x001: the chip's reset turns it into 0x0FFF, proving the reset reached the
    // chip.
    sim().WriteChipRegister(0x001, 0x0123);
    frm.CmdSWReset->click();
    // The click ORs bit 10 into what it read, 0x00B6 | 0x0400 = 0x04B6, and reads nothing back.
    EXPECT_EQ(Accesses(), (std::vector<Access>{ChipRead(0x000), ChipWrite(0x000, 0x04B6)}));
    EXPECT_EQ(frm.PowContRegLbl[10]->text(), "1");
    EXPECT_EQ(seams.boxes.Shown(), std::vector<ShownMessage>{kResetMessage});
    EXPECT_EQ(chip(0x001), 0x0FFF);  // the chip took the reset

    Forget();
    // At 249 ms the refresh has not run; one more millisecond fires it.
    seams.clock.Advance(249);
    EXPECT_EQ(Accesses(), std::vector<Access>{});
    EXPECT_EQ(frm.PowContRegLbl[10]->text(), "1");
    seams.clock.Advance(1);
    // Both fields went back to their defaults: each list's new entry writes 0x000 back.
    std::vector<Access> expected{ChipRead(0x000)};
    for (int list = 0; list < 2; ++list) {
        const auto rewrite = RewriteOf(kDefault);
        expected.insert(expected.end(), rewrite.begin(), rewrite.end());
    }
    expected.push_back(ChipRead(0x000));
    EXPECT_EQ(Accesses(), expected);
    EXPECT_EQ(frm.ConvStartCmb->currentText(), "200ms");
    EXPECT_EQ(frm.PowModeCmb->currentText(), "Full Power");
    // After the refresh the cells show the chip's default, 0xB0, with bit 10 clear again.
    EXPECT_EQ(Cells(), "0000000010110000");
    EXPECT_EQ(chip(0x000), kDefault);
    // The refresh timer fires once and leaves nothing scheduled.
    EXPECT_EQ(seams.clock.PendingTimers(), 0u);
}

TEST_F(PowControlFrmTest, TheRefreshRewritesNothingForAnEntryAlreadyChosen) {
    Load();
    frm.ConvStartCmb->setCurrentIndex(0);
    // Both fields now equal the reset defaults, so the refresh's choices change no index and raise
    // no commit.
    frm.PowModeCmb->setCurrentIndex(0);  // the chip now holds its reset values already
    Forget();
    frm.CmdSWReset->click();
    seams.clock.Advance(250);
    // Only the reset's read and write, the refresh's read, and the display read remain.
    EXPECT_EQ(Accesses(), (std::vector<Access>{ChipRead(0x000), ChipWrite(0x000, 0x04B0),
                                               ChipRead(0x000), ChipRead(0x000)}));
    EXPECT_EQ(frm.Lab1->text(), "0xB0");
}

TEST_F(PowControlFrmTest, ALoadWhoseReadBringsNoValueChoosesNothingAndWritesNothing) {
    // The load's first read brings no value while the display's later read succeeds, as the
    // expected accesses show.
    sim().InjectFault(SIM_FAULT_WRONG_ECHO, 1);
    frm.Form_Load();
    EXPECT_EQ(Accesses(), (std::vector<Access>{ChipRead(0x000), ChipRead(0x000)}));
    EXPECT_EQ(chip(0x000), kLowPower400);
    // Index -1 means no entry is chosen, so no commit follows.
    EXPECT_EQ(frm.PowModeCmb->currentIndex(), -1);
    EXPECT_EQ(frm.ConvStartCmb->currentIndex(), -1);
    EXPECT_EQ(frm.Lab1->text(), "0xB6");  // the display's own read came through
}

TEST_F(PowControlFrmTest, AResetWhoseReadBringsNoValueIsNeitherWrittenNorAnnounced) {
    Load();
    sim().WriteChipRegister(0x001, 0x0123);
    sim().InjectFault(SIM_FAULT_WRONG_ECHO, 1);
    frm.CmdSWReset->click();
    EXPECT_EQ(Accesses(), std::vector<Access>{ChipRead(0x000)});
    EXPECT_EQ(seams.boxes.Shown(), std::vector<ShownMessage>{});
    // The bit cell shows 1 right after the click even though nothing was written.
    EXPECT_EQ(frm.PowContRegLbl[10]->text(), "1");
    seams.clock.Advance(250);
    // The refresh shows the chip as it is: no reset happened.
    EXPECT_EQ(frm.PowContRegLbl[10]->text(), "0");
    EXPECT_EQ(frm.Lab1->text(), "0xB6");
    EXPECT_EQ(chip(0x001), 0x0123);
}

TEST_F(PowControlFrmTest, ClosingStopsTheRefresh) {
    Load();
    frm.show();
    // The reset leaves exactly one pending timer, the refresh.
    frm.CmdSWReset->click();
    EXPECT_EQ(seams.clock.PendingTimers(), 1u);
    frm.cmdClose->click();
    EXPECT_FALSE(frm.isVisible());
    EXPECT_EQ(seams.clock.PendingTimers(), 0u);
    Forget();
    // Even long after closing, nothing reaches the chip.
    seams.clock.Advance(1000);
    EXPECT_EQ(Accesses(), std::vector<Access>{});
}

}  // namespace
}  // namespace tessel
