/*
 * Tests for the input-mux dialog of one stage, whose registers sit at 0x080 plus eight per stage:
 * two connection registers and an AFE offset register. Form_Load reads the three twice, then the
 * stage's result register. It fills 32 connection boxes, two swap boxes and two offset boxes, and
 * becomes ready 100 ms later. Before then, box changes write nothing; afterwards each change
 * writes its whole register and reads back to redisplay. Offset entries, arrows and the get-offset
 * button share that path, and the offset controls refuse values above 63 with one message.
 */
#include <QKeyEvent>

#include "BoardFixture.h"
#include "ChipRegisters.h"
#include "DiagramFrm.h"
#include "GeneralFormDef.h"
#include "InputMuxFrm.h"
#include "RegMap.h"
#include "StageButtons.h"

namespace tessel {
namespace {

using namespace testing;

// Stage 4 puts its registers at 0x080 + 32 = 0xA0, then 0xA1 and 0xA2, the addresses the labels
// show.
constexpr int kStage = 4;
constexpr int kCinLow = 0x080 + 8 * kStage;
constexpr int kCinHigh = kCinLow + 1;
constexpr int kAfe = kCinLow + 2;
const std::string kOffsetMessage = "Value must be a decimal number under 64";

class InputMuxFrmTest : public BoardTest {
protected:
    // The stage globals are set in the body, which runs after frm is constructed but before any
    // test calls Form_Load.
    InputMuxFrmTest() {
        CurrentStage = kStage;
        SetStageMuxInfo(MuxStageRecord(kStage));
    }
    void Stage(std::int32_t low, std::int32_t high, std::int32_t afe) {
        sim().WriteChipRegister(kCinLow, low);
        sim().WriteChipRegister(kCinHigh, high);
        sim().WriteChipRegister(kAfe, afe);
        seams.clock.Advance(50);
    }
    // 100 ms is the ready delay: the connection-box test finds the dialog not ready at 99 ms and
    // ready at 100.
    void LoadReady() {
        frm.Form_Load();
        seams.clock.Advance(100);
        ASSERT_TRUE(frm.FormReady());
        Forget();
    }
    // Sets the text, then sends a Return key press to the box, as a user committing an entry
    // would.
    void Enter(QLineEdit* box, const QString& text) {
        box->setText(text);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
        QCoreApplication::sendEvent(box, &enter);
    }
    std::vector<Access> Writes() const {
        std::vector<Access> writes;
        for (const auto& a : Accesses())
            if (a.write) writes.push_back(a);
        return writes;
    }
    QString Label(const QString& name) { return frm.findChild<QLabel*>(name)->text(); }
    // Cells from bit 15 down, so the string reads like the hex value.
    QString Cells(const QString& array) {
        QString bits;
        for (int k = 15; k >= 0; --k) bits += Label(QString("%1_%2").arg(array).arg(k));
        return bits;
    }
    std::uint16_t chip(int address) { return sim().ReadChipRegister(address); }
    const std::vector<ShownMessage>& Shown() { return seams.boxes.Shown(); }

    InputMuxFrm frm;
};

TEST_F(InputMuxFrmTest, AStageSetUpAllOnBiasOpensWithEveryInputBoxTickedAndWritesNothing) {
    // 0xFFFF and 0x3FFF leave only bits 14 and 15 of the second register clear. Boxes 0-15 follow
    // the first register and 16-31 the second, so only boxes 30 and 31 stay unticked. AFE 0x0E00
    // puts 14 in the positive field, and 14 x 0.32 pF gives the 4.48pF shown.
    Stage(0xFFFF, 0x3FFF, 0x0E00);
    Forget();
    frm.Form_Load();
    EXPECT_EQ(Accesses(),
              (std::vector<Access>{ChipRead(kCinLow), ChipRead(kCinHigh), ChipRead(kAfe),
                                   ChipRead(kCinLow), ChipRead(kCinHigh), ChipRead(kAfe),
                                   ChipRead(chip::CdcResultReg(kStage))}));
    for (int box = 0; box < 32; ++box) EXPECT_EQ(frm.IpPathChk[box]->isChecked(), box < 30) << box;
    for (int j = 0; j < 15; ++j) EXPECT_EQ(frm.ValLbl[j]->text(), "Bias") << j;
    EXPECT_EQ(Label("Label1"), "STAGE4_CIN(0-6)_SETUP 0xA0");
    EXPECT_EQ(Label("Label2"), "STAGE4_CIN(7-13)_SETUP 0xA1");
    EXPECT_EQ(Label("Label3"), "STAGE4_CIN(0-6)_SETUP 0xA0");
    EXPECT_EQ(Label("Label4"), "STAGE4_CIN(7-13)_SETUP 0xA1");
    EXPECT_EQ(Label("Label5"), "STAGE4_AFE_OFFSET 0xA2");
    EXPECT_EQ(Label("Lab1"), "0xFFFF");
    EXPECT_EQ(Label("Lab2"), "0x3FFF");
    EXPECT_EQ(Label("Lab3"), "0xE00");
    EXPECT_EQ(Cells("OffSetMemLbl"), "0000111000000000");
    EXPECT_EQ(frm.PosOffTxt->text(), "14");
    EXPECT_EQ(frm.NegOffTxt->text(), "0");
    EXPECT_EQ(frm.PosAfeLbl->text(), "4.48pF");
    EXPECT_EQ(frm.NegAfeLbl->text(), "0.00pF");
    EXPECT_EQ(frm.Text1->text(), " " + QString::number(chip(chip::CdcResultReg(kStage))));
    EXPECT_EQ(frm.IpPathChk[0]->text(), "- input path");
    EXPECT_EQ(frm.IpPathChk[1]->text(), "+ input path");
    EXPECT_EQ(frm.IpPathChk[29]->text(), "Not Used");
    EXPECT_EQ(frm.IpPathChk[31]->text(), "Pos AFE Ofset Disable");
    EXPECT_FALSE(frm.FormReady());
}

TEST_F(InputMuxFrmTest, SwapBitsSetOnTheChipAreWrittenBackOnceEachWhileLoading) {
    struct Case {
        std::int32_t afe;
        std::size_t writes;
    };
    for (const Case c : {Case{0x0005, 0}, Case{0x0085, 1}, Case{0x8500, 1}, Case{0x8585, 2}}) {
        SCOPED_TRACE(c.afe);
        Stage(0xFFFF, 0x3FFF, c.afe);
        Forget();
        InputMuxFrm window;
        window.Form_Load();
        EXPECT_EQ(Writes(), std::vector<Access>(c.writes, ChipWrite(kAfe, c.afe)));
        EXPECT_EQ(window.NegDacInChk->isChecked(), (c.afe & 0x80) != 0);
        EXPECT_EQ(window.PosDacInChk->isChecked(), (c.afe & 0x8000) != 0);
        EXPECT_EQ(window.NegDacLine2->isVisibleTo(&window), (c.afe & 0x80) != 0);
        EXPECT_EQ(window.NegDacLine1->isVisibleTo(&window), (c.afe & 0x80) == 0);
        EXPECT_EQ(window.PosDacLine2->isVisibleTo(&window), (c.afe & 0x8000) != 0);
        EXPECT_EQ(window.PosDacLine1->isVisibleTo(&window), (c.afe & 0x8000) == 0);
    }
}

TEST_F(InputMuxFrmTest, ConnectionBoxesWriteTheWholeRegisterOnlyOnceReady) {
    // Bit 14 of the first register set from elsewhere: "Not Used" box 14 opens ticked.
    Stage(0x7FFF, 0x3FFF, 0x0E00);
    frm.Form_Load();
    EXPECT_TRUE(frm.IpPathChk[14]->isChecked());
    Forget();
    // At 99 ms the dialog is not ready, so toggling box 3 off and back on touches nothing.
    seams.clock.Advance(99);
    frm.IpPathChk[3]->setChecked(false);
    EXPECT_EQ(Accesses(), std::vector<Access>{});
    EXPECT_EQ(chip(kCinLow), 0x7FFF);
    frm.IpPathChk[3]->setChecked(true);

    seams.clock.Advance(1);
    ASSERT_TRUE(frm.FormReady());
    Forget();
    // Clearing the "+" box of CIN1 (on bias) makes it a "- Input".
    frm.IpPathChk[3]->setChecked(false);
    // Box 3 is bit 3 of the first register: 0x7FFF less 0x8 is 0x7FF7, written whole. The first
    // register, the AFE register and the result register are then read back.
    EXPECT_EQ(Accesses(),
              (std::vector<Access>{ChipWrite(kCinLow, 0x7FF7), ChipRead(kCinLow), ChipRead(kAfe),
                                   ChipRead(chip::CdcResultReg(kStage))}));
    EXPECT_EQ(seams.clock.Waits(), (std::vector<int>{5, 40, 5, 40, 5}));
    EXPECT_EQ(frm.ValLbl[1]->text(), "- Input");
    EXPECT_EQ(Label("Lab1"), "0x7FF7");

    Forget();
    // Boxes 16 to 31 are bits 0 to 15 of the second register. Clearing 16 and 17 gives 0x3FFE,
    // then 0x3FFC; ticking 31 sets bit 15 for 0xBFFC. Each change is written at once.
    frm.IpPathChk[16]->setChecked(false);
    frm.IpPathChk[17]->setChecked(false);
    frm.IpPathChk[31]->setChecked(true);
    EXPECT_EQ(Writes(),
              (std::vector<Access>{ChipWrite(kCinHigh, 0x3FFE), ChipWrite(kCinHigh, 0x3FFC),
                                   ChipWrite(kCinHigh, 0xBFFC)}));
    EXPECT_EQ(frm.ValLbl[8]->text(), "Float");
    EXPECT_EQ(Cells("ConnMem1Lbl"), "1011111111111100");
}

TEST_F(InputMuxFrmTest, OffsetEntriesWriteTheirFieldOrAreRefusedWithTheMessage) {
    // Both swap bits and both halves set, so the untouched parts of the register show.
    Stage(0xFFFF, 0x3FFF, 0x8A85);
    LoadReady();
    struct Case {
        NumberBox* box;
        const char* text;
        int written;  // -1: refused
    };
    // In 0x8A85 the positive field (bits 13-8) holds 10 and the negative field (bits 5-0) holds 5.
    // An accepted entry replaces only its field: "63" gives 0xBF85, and "7" on the negative box
    // gives 0x8A87. Empty or non-numeric text writes 0. Halves round to even: "2.5" gives 2 and
    // "3.5" gives 4. "64", "-1", "1e12" and "99" are refused.
    const Case cases[] = {
        {frm.PosOffTxt, "63", 0xBF85},  {frm.PosOffTxt, "64", -1},
        {frm.PosOffTxt, "-1", -1},      {frm.PosOffTxt, "", 0x8085},
        {frm.PosOffTxt, "abc", 0x8085}, {frm.PosOffTxt, "2.5", 0x8285},
        {frm.PosOffTxt, "3.5", 0x8485}, {frm.PosOffTxt, "1e12", -1},
        {frm.NegOffTxt, "63", 0x8ABF},  {frm.NegOffTxt, "7", 0x8A87},
        {frm.NegOffTxt, "99", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.box->objectName().toStdString()) + " " + c.text);
        // Every case starts from the same register and marks both capacitance labels, so a refused
        // entry can be seen to leave them untouched.
        sim().WriteChipRegister(kAfe, 0x8A85);
        frm.findChild<QLabel*>("PosAfeLbl")->setText("unchanged");
        frm.findChild<QLabel*>("NegAfeLbl")->setText("unchanged");
        Forget();
        seams.boxes = {};
        Enter(c.box, c.text);
        if (c.written < 0) {
            EXPECT_EQ(Writes(), std::vector<Access>{});
            EXPECT_EQ(Shown(), (std::vector<ShownMessage>{{kOffsetMessage, 0, "Tessel"}}));
            // A refused entry refills the box from the register's field: 10 for the positive box,
            // 5 for the negative.
            EXPECT_EQ(c.box->text(), c.box == frm.PosOffTxt ? "10" : "5");
            EXPECT_EQ(frm.PosAfeLbl->text(), "unchanged");
            EXPECT_EQ(frm.NegAfeLbl->text(), "unchanged");
        } else {
            EXPECT_EQ(Writes(), std::vector<Access>{ChipWrite(kAfe, c.written)});
            EXPECT_EQ(seams.clock.Waits(), (std::vector<int>{5, 80, 5, 40, 5}));
            EXPECT_TRUE(Shown().empty());
            EXPECT_EQ(chip(kAfe), c.written);
            EXPECT_EQ(Label("Lab3"), "0x" + QString::number(c.written, 16).toUpper());
        }
    }
    // Accepted 63 shows 63 x 0.32 = 20.16pF.
    sim().WriteChipRegister(kAfe, 0x8A85);
    Enter(frm.PosOffTxt, "63");
    EXPECT_EQ(frm.PosAfeLbl->text(), "20.16pF");
    EXPECT_EQ(frm.PosOffTxt->text(), "63");
}

TEST_F(InputMuxFrmTest, AFieldAboveSixtyThreeShowsWholeAndARefusedEntryRefillsItWhole) {
    struct Case {
        NumberBox* box;
        std::int32_t afe;
        QString capacitance;
    };
    // 100 << 8 | 5 is 0x6405. The box shows all of 100 although it is above 63, and 100 x 0.32
    // gives 32.00pF.
    const Case cases[] = {{frm.PosOffTxt, 100 << 8 | 5, "32.00pF"},
                          {frm.NegOffTxt, 5 << 8 | 100, "32.00pF"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box->objectName().toStdString());
        Stage(0xFFFF, 0x3FFF, c.afe);
        LoadReady();
        seams.boxes = {};
        EXPECT_EQ(c.box->text(), "100");
        EXPECT_EQ((c.box == frm.PosOffTxt ? frm.PosAfeLbl : frm.NegAfeLbl)->text(), c.capacitance);
        Enter(c.box, "70");
        EXPECT_EQ(c.box->text(), "100");
        // Enter on the refilled box is refused again: nothing but the register's own value.
        Enter(c.box, c.box->text());
        EXPECT_EQ(Writes(), std::vector<Access>{});
        // Two refusals give two messages and no write.
        EXPECT_EQ(Shown().size(), 2u);
        EXPECT_EQ(chip(kAfe), c.afe);
    }
}

TEST_F(InputMuxFrmTest, ArrowsCommitAtOnceAndAreRefusedAboveSixtyThree) {
    // With 62 in the positive field, one step up writes 63 << 8 = 0x3F00 at once. A second step
    // would pass 63, so it is refused with the message and the box stays 63. The negative arrow
    // then steps its own field from 0 to 1.
    Stage(0xFFFF, 0x3FFF, 62 << 8);
    LoadReady();
    frm.PosOffUpDown->StepUp();
    EXPECT_EQ(Writes(), std::vector<Access>{ChipWrite(kAfe, 63 << 8)});
    EXPECT_EQ(frm.PosOffTxt->text(), "63");
    Forget();
    frm.PosOffUpDown->StepUp();
    EXPECT_EQ(Writes(), std::vector<Access>{});
    EXPECT_EQ(Shown(), (std::vector<ShownMessage>{{kOffsetMessage, 0, "Tessel"}}));
    EXPECT_EQ(frm.PosOffTxt->text(), "63");
    frm.NegOffUpDown->StepUp();
    EXPECT_EQ(chip(kAfe), 63 << 8 | 1);
}

TEST_F(InputMuxFrmTest, SwapBoxesWriteTheirBitAndSwapTheLines) {
    Stage(0xFFFF, 0x3FFF, 0x0A05);
    LoadReady();
    frm.NegDacInChk->setChecked(true);
    EXPECT_EQ(Writes(), std::vector<Access>{ChipWrite(kAfe, 0x0A85)});
    EXPECT_TRUE(frm.NegDacLine2->isVisibleTo(&frm));
    EXPECT_FALSE(frm.NegDacLine1->isVisibleTo(&frm));
    Forget();
    frm.PosDacInChk->setChecked(true);
    frm.NegDacInChk->setChecked(false);
    EXPECT_EQ(Writes(), (std::vector<Access>{ChipWrite(kAfe, 0x8A85), ChipWrite(kAfe, 0x8A05)}));
    EXPECT_EQ(Label("Lab3"), "0x8A05");
    EXPECT_TRUE(frm.PosDacLine2->isVisibleTo(&frm));
    EXPECT_TRUE(frm.NegDacLine1->isVisibleTo(&frm));
}

TEST_F(InputMuxFrmTest, GetOffsetCalibratesTheStageRedisplaysAndDrivesTheLamp) {
    // The board's stage 4: CIN4 "+ Input" at 9000, here with its offsets cleared.
    Stage(0xFEFF, 0x3FFF, 0);
    LoadReady();
    const auto start = seams.clock.NowMs();
    frm.CmdCalcOffset->click();
    const auto end = seams.clock.NowMs();
    // The bound keeps the first advance, start + 1000 - end, positive.
    ASSERT_LT(end - start, 1000);
    EXPECT_EQ(chip(kAfe), 0x0A00);  // 32768 + 9000 - 10 x 640 = 35368
    EXPECT_EQ(frm.PosOffTxt->text(), "10");
    EXPECT_EQ(Label("Lab3"), "0xA00");
    EXPECT_EQ(frm.Text1->text(), " " + QString::number(chip(chip::CdcResultReg(kStage))));
    EXPECT_EQ(frm.LoadLed->Value(), 0);
    // On a second after the start, off a second after the end.
    seams.clock.Advance(static_cast<int>(start + 1000 - end));
    EXPECT_EQ(frm.LoadLed->Value(), 1);
    seams.clock.Advance(static_cast<int>(end - start) - 1);
    EXPECT_EQ(frm.LoadLed->Value(), 1);
    seams.clock.Advance(1);
    EXPECT_EQ(frm.LoadLed->Value(), 0);
}

TEST_F(InputMuxFrmTest, GetOffsetOnAFloatingInputRedisplaysBeforeTheMessage) {
    Stage(0xFEFC, 0x3FFF, 0x0E00);  // CIN4 "+", CIN0 floating
    LoadReady();
    frm.CmdCalcOffset->click();
    // With an input floating, the calibration writes 0 to the AFE register and shows one message;
    // the checks find the box and Lab3 already holding 0.
    EXPECT_EQ(Writes(), std::vector<Access>{ChipWrite(kAfe, 0)});
    EXPECT_EQ(Shown().size(), 1u);
    EXPECT_EQ(frm.PosOffTxt->text(), "0");
    EXPECT_EQ(Label("Lab3"), "0x0");
}

TEST_F(InputMuxFrmTest, TheBlockDiagramsInputButtonOpensTheWindowOnItsStage) {
    DiagramFrm diagram;
    diagram.Form_Load();
    // Stage 11's button opens the window on that stage: 0x080 + 88 = 0xD8, so its AFE register is
    // 0xDA.
    WhileModal([&] { diagram.MuxStage[11]->click(); },
               [&](QWidget* window) {
                   auto* mux = qobject_cast<InputMuxFrm*>(window);
                   ASSERT_NE(mux, nullptr);
                   EXPECT_EQ(mux->windowTitle(), "Stage 11 Input Configuration");
                   EXPECT_EQ(mux->findChild<QLabel*>("Label5")->text(), "STAGE11_AFE_OFFSET 0xDA");
                   // The board's stage 11: CIN11 "+ Input", CIN12 "- Input".
                   EXPECT_EQ(mux->ValLbl[12]->text(), "+ Input");
                   EXPECT_EQ(mux->ValLbl[13]->text(), "- Input");
                   EXPECT_EQ(mux->ValLbl[11]->text(), "Bias");
               });
}

}  // namespace
}  // namespace tessel
