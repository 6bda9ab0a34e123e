/*
 * Tests for the excitation-source dialog. The dialog reads the power control register, ticks its
 * source-disable box for bit 12 and its floating-mode box for bit 13, and rewrites the pin 8
 * caption of the diagram label it was given. A box's handler reads the register, writes it back
 * with only its bit changed and reads again to redisplay. The same handler runs when Form_Load
 * ticks a box, so a load writes once per set bit. The fixture seeds the simulated chip, clears the
 * log, loads, and compares the exact read and write sequence.
 */
#include <QCheckBox>
#include <QLabel>
#include <tuple>

#include "BoardFixture.h"
#include "ChipRegisters.h"
#include "DiagramFrm.h"
#include "ExcitSourceFrm.h"

namespace tessel {
namespace {

using namespace testing;

// The dialog over an open block diagram, whose pin 8 caption it rewrites.
class ExcitSourceFrmTest : public BoardTest {
protected:
    // Seeds the register and resets the caption before Forget(), so the log and the caption then
    // reflect only what Form_Load does.
    void Load(std::uint16_t pwrControl) {
        sim().WriteChipRegister(chip::PWR_CONTROL, pwrControl);
        diagram.CinLbl[14]->setText("pin 8");
        Forget();
        frm.Form_Load();
    }
    QString Pin8() const { return diagram.CinLbl[14]->text(); }
    // Reads the cells from bit 15 down to 0, giving the register most significant bit first:
    // 0x30B5 reads "0011000010110101".
    QString Cells() {
        QString bits;
        for (int k = 15; k >= 0; --k)
            bits += frm.findChild<QLabel*>(QString("PowContRegLbl_%1").arg(k))->text();
        return bits;
    }
    QString Lab1() { return frm.findChild<QLabel*>("Lab1")->text(); }
    std::uint16_t chip() { return sim().ReadChipRegister(chip::PWR_CONTROL); }

    // Declared before frm: members are built in declaration order, and frm's constructor takes
    // this diagram's label 14.
    DiagramFrm diagram;
    ExcitSourceFrm frm{diagram.CinLbl[14]};
};

TEST_F(ExcitSourceFrmTest, LoadWritesTheRegisterBackOnceForEachSetBit) {
    // The handler of a box ticked while loading reads, writes back as read and redisplays.
    auto rewrite = [](int value) {
        return std::vector<Access>{ChipRead(0x000), ChipWrite(0x000, value), ChipRead(0x000)};
    };
    struct Case {
        std::uint16_t value;
        bool sourceDisabled, floating;
        std::vector<Access> handlers;
        QString pin8, shown;
    };
    // A load is one read, then the handlers of ticked boxes, then a final read. 0x00B0 ticks
    // neither box, so only the two reads appear. Bit 12 alone leaves pin 8 as it is, while bit 13
    // alone renames it.
    const Case cases[] = {
        {0x00B0, false, false, {}, "pin 8", "0xB0"},
        {0x10B0, true, false, rewrite(0x10B0), "pin 8", "0x10B0"},
        {0x20B0, false, true, rewrite(0x20B0), "SRC - 8", "0x20B0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // A new dialog per case, so both boxes start unticked whatever an earlier case left, as
        // the next two checks confirm.
        ExcitSourceFrm fresh{diagram.CinLbl[14]};
        EXPECT_FALSE(fresh.SrcDisChk->isChecked());
        EXPECT_FALSE(fresh.FloatModeChk->isChecked());
        sim().WriteChipRegister(chip::PWR_CONTROL, c.value);
        diagram.CinLbl[14]->setText("pin 8");
        Forget();
        fresh.Form_Load();

        std::vector<Access> expected{ChipRead(0x000)};
        expected.insert(expected.end(), c.handlers.begin(), c.handlers.end());
        expected.push_back(ChipRead(0x000));
        EXPECT_EQ(Accesses(), expected);
        EXPECT_EQ(fresh.SrcDisChk->isChecked(), c.sourceDisabled);
        EXPECT_EQ(fresh.FloatModeChk->isChecked(), c.floating);
        EXPECT_EQ(Pin8(), c.pin8);
        EXPECT_EQ(chip(), c.value);
        EXPECT_EQ(fresh.findChild<QLabel*>("Lab1")->text(), c.shown);
    }
}

TEST_F(ExcitSourceFrmTest, BothBitsSetAreEachWrittenBackAndShown) {
    // With both bits set the handler runs twice: the load read, then read, write 0x30B5, read for
    // each box, then the final read, eight accesses in all.
    Load(0x30B5);
    EXPECT_EQ(Accesses(),
              (std::vector<Access>{ChipRead(0x000), ChipRead(0x000), ChipWrite(0x000, 0x30B5),
                                   ChipRead(0x000), ChipRead(0x000), ChipWrite(0x000, 0x30B5),
                                   ChipRead(0x000), ChipRead(0x000)}));
    EXPECT_EQ(Pin8(), "SRC - 8");
    EXPECT_EQ(Cells(), "0011000010110101");
    EXPECT_EQ(Lab1(), "0x30B5");
    EXPECT_EQ(frm.findChild<QLabel*>("PowControlLbl")->text(), "Power Control Register 0x00");
}

TEST_F(ExcitSourceFrmTest, FloatingModeSetsBit13AndRenamesPin8AtOnce) {
    Load(0x20B0);
    Forget();
    frm.FloatModeChk->setChecked(false);
    EXPECT_EQ(Accesses(),
              (std::vector<Access>{ChipRead(0x000), ChipWrite(0x000, 0x00B0), ChipRead(0x000)}));
    EXPECT_EQ(seams.clock.Waits(), (std::vector<int>{5, 5}));
    EXPECT_EQ(Pin8(), "ACSHIELD - 8");
    EXPECT_EQ(Lab1(), "0xB0");

    // The other bits stay as read (bit 10, SW_RESET, would reset the chip).
    sim().WriteChipRegister(chip::PWR_CONTROL, 0xDBFF);
    Forget();
    // From 0xDBFF only bit 13 is added, giving 0xFBFF; bit 10 stays clear.
    frm.FloatModeChk->setChecked(true);
    EXPECT_EQ(Accesses(),
              (std::vector<Access>{ChipRead(0x000), ChipWrite(0x000, 0xFBFF), ChipRead(0x000)}));
    EXPECT_EQ(Pin8(), "SRC - 8");
    EXPECT_EQ(Cells(), "1111101111111111");
}

TEST_F(ExcitSourceFrmTest, SourceDisableChangesOnlyBit12AndLeavesPin8) {
    Load(0x00B0);
    // Each tuple is the tick, the register before, and the value written. Only bit 12 (0x1000)
    // differs between from and to, whatever else is set.
    for (const auto& [tick, from, to] :
         {std::tuple{true, 0xEBFF, 0xFBFF}, std::tuple{false, 0xFBFF, 0xEBFF},
          std::tuple{true, 0x0000, 0x1000}}) {
        SCOPED_TRACE(from);
        sim().WriteChipRegister(chip::PWR_CONTROL, from);
        Forget();
        frm.SrcDisChk->setChecked(tick);
        EXPECT_EQ(Accesses(),
                  (std::vector<Access>{ChipRead(0x000), ChipWrite(0x000, to), ChipRead(0x000)}));
        EXPECT_EQ(chip(), to);
        EXPECT_EQ(Pin8(), "pin 8");
    }
}

TEST_F(ExcitSourceFrmTest, AnEditWhoseReadBringsNoValueWritesNothingAndLeavesPin8) {
    Load(0x00B0);
    Forget();
    // The fault makes the edit's read bring no value, so the handler stops before writing and
    // leaves the register, caption and shown value as they were.
    sim().InjectFault(SIM_FAULT_WRONG_ECHO, 1);
    frm.FloatModeChk->setChecked(true);
    for (const auto& a : Accesses()) EXPECT_FALSE(a.write) << a;
    EXPECT_EQ(chip(), 0x00B0);
    EXPECT_EQ(Pin8(), "pin 8");
    EXPECT_EQ(Lab1(), "0xB0");

    // A load whose read brings nothing ticks no box and so writes nothing.
    ExcitSourceFrm fresh;
    sim().WriteChipRegister(chip::PWR_CONTROL, 0x30B0);
    Forget();
    sim().InjectFault(SIM_FAULT_WRONG_ECHO, 1);
    fresh.Form_Load();
    // The faulted first read ticks no box, so only the load's two reads occur, and Lab1 shows
    // 0x30B0 from the second read.
    EXPECT_EQ(Accesses(), (std::vector<Access>{ChipRead(0x000), ChipRead(0x000)}));
    EXPECT_FALSE(fresh.FloatModeChk->isChecked());
    EXPECT_EQ(fresh.findChild<QLabel*>("Lab1")->text(), "0x30B0");
}

class ExcitSourceFromDiagramTest : public BoardTest {};

TEST_F(ExcitSourceFromDiagramTest, UntickingFloatingModeRenamesPin8OfTheDiagramBeneath) {
    sim().WriteChipRegister(chip::PWR_CONTROL, 0x20B0);
    DiagramFrm diagram;
    diagram.Form_Load();
    ASSERT_EQ(diagram.CinLbl[14]->text(), "SRC - 8");
    // The second lambda receives the window the button opens. Unticking floating mode there
    // renames the diagram's caption while the dialog is still open, and the register keeps the
    // change after it closes.
    WhileModal([&] { diagram.ExciteSourceCmd->click(); },
               [&](QWidget* window) {
                   auto* floating = window->findChild<QCheckBox*>("FloatModeChk");
                   ASSERT_NE(floating, nullptr);
                   EXPECT_TRUE(floating->isChecked());
                   floating->setChecked(false);
                   EXPECT_EQ(diagram.CinLbl[14]->text(), "ACSHIELD - 8");
               });
    EXPECT_EQ(sim().ReadChipRegister(chip::PWR_CONTROL), 0x00B0);
    EXPECT_EQ(diagram.CinLbl[14]->text(), "ACSHIELD - 8");
}

TEST_F(ExcitSourceFromDiagramTest, WithoutADiagramTheBitIsStillWritten) {
    ExcitSourceFrm frm;
    frm.Form_Load();
    frm.FloatModeChk->setChecked(true);
    // With no label to rename, the handler still sets bit 13, and the register ends at 0x20B0.
    EXPECT_EQ(sim().ReadChipRegister(chip::PWR_CONTROL), 0x20B0);
}

}  // namespace
}  // namespace tessel
