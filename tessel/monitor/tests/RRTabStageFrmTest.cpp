/*
 * Tests the stage results window on the simulated board: opening a stage reads its setup registers
 * and ambient value into the boxes, lists, thresholds and diagram. Typed, stepped and listed
 * values go to chip registers, followed by a refresh. Capture mode, force calibration, graph
 * clearing, tab change, close and the formula windows are also covered, along with how an offset
 * edit redraws the diagram. Writes are refused or reduced to reads until the ready timer has run,
 * which these tests reach with OpenReady or seams.clock.Advance(150). Forget() clears the access
 * log so that each check sees only the accesses of the step under test.
 */
#include "NumberText.h"
#include "StageWindowFixture.h"

namespace tessel {
namespace {

using namespace testing;

// The simulated chip's stage setup: sensitivity 0x2626, offsets 1600, clamps 4000.
constexpr int kStage3Setup = 0x080 + 8 * 3;

// The load selects stage 3's compact record and reads sensitivity, offsets and clamps (setup words
// +3 to +7). It also reads and rewrites BOARD_CONTROL, and reads the ambient register last.
TEST_F(StageWindowTest, LoadSelectsTheCompactRecordAndShowsTheStagesSettings) {
    Open(3);
    // The ambient register lies 36 words apart per stage: 0x0F1 + 108 = 0x15D for stage 3, and
    // 0x27D for stage 11.
    const int ambient = 0x0F1 + 36 * 3;
    EXPECT_EQ(Accesses(), (std::vector<Access>{
                              BoardWrite(board::MODE_SELECT, 0x8008), ChipRead(kStage3Setup + 3),
                              ChipRead(0x000), BoardRead(board::BOARD_CONTROL),
                              BoardWrite(board::BOARD_CONTROL, 0), ChipRead(kStage3Setup + 4),
                              ChipRead(kStage3Setup + 5), ChipRead(kStage3Setup + 6),
                              ChipRead(kStage3Setup + 7), ChipRead(ambient)}));
    EXPECT_FALSE(frm.FormReady());
    EXPECT_TRUE(frm.ChipPowered);

    // Sensitivity word 0x2626 holds one list index per nibble: index 6 (53.15%) for both
    // sensitivities and index 2 (60%) for both maxima. The list tests below show which nibble each
    // list owns.
    EXPECT_EQ(frm.NegSensCmb->currentText(), "53.15% ");
    EXPECT_EQ(frm.PosSensCmb->currentText(), "53.15% ");
    EXPECT_EQ(frm.NegMaxSensCmb->currentText(), "60% ");
    EXPECT_EQ(frm.PosMaxSensCmb->currentText(), "60% ");
    EXPECT_EQ(frm.PosSensCmb->count(), 16);
    EXPECT_EQ(frm.PosSensCmb->itemText(15), "95.32% ");
    EXPECT_EQ(frm.NegMaxSensCmb->count(), 8);
    EXPECT_EQ(frm.NegMaxSensCmb->itemText(7), "90% ");

    // Each offset of 1600 gives 1600/4 = 400 plus (1600 - 400)/16 = 75 per sensitivity step, which
    // is the 850 checked below.
    EXPECT_EQ(frm.OffsetHighTxt->text(), "1600");
    EXPECT_EQ(frm.OffsetLowTxt->text(), "1600");
    EXPECT_EQ(frm.HighClampTxt->text(), "4000");
    EXPECT_EQ(frm.LowClampTxt->text(), "4000");
    const int amb = frm.AmbientValue;
    EXPECT_EQ(frm.AmbTxt->text(), QString(" %1").arg(amb));
    // 400 + 75 x 6 = 850 either side.
    EXPECT_EQ(frm.PosThreshTxt->text(), QString(" %1").arg(amb + 850));
    EXPECT_EQ(frm.NegThreshTxt->text(), QString(" %1").arg(amb - 850));

    // The captions name registers 9 and 16 words past the ambient register: 0x15D + 9 = 0x166 and
    // 0x15D + 16 = 0x16D.
    EXPECT_EQ(frm.Label17->text(), "Max Thresh 0x166");
    EXPECT_EQ(frm.Label19->text(), "Min Thresh 0x16D");
    // The double spaces and the extra space before "Low" are part of the expected captions.
    EXPECT_EQ(frm.LowLmtIntLbl->text(), "Stage  3  Low Limit Status");
    EXPECT_EQ(frm.HighLimIntLbl->text(), "Stage  3 High Limit Status");
    EXPECT_EQ(frm.CmpltIntLbl->text(), "Stage  3 Proximity Status");
    EXPECT_EQ(frm.Label3->text().toStdString(), StageSeqInfo.Captions[0]);
    EXPECT_EQ(frm.Label1->text().toStdString(), StageSeqInfo.Captions[3]);
    EXPECT_EQ(frm.SpareLbl->text().toStdString(), StageSeqInfo.Captions[19]);
    EXPECT_EQ(frm.Label15->text(), frm.AmbientLbl->text());
    EXPECT_EQ(frm.BtnIntEnModeLbl->text(), "Continuous");
    EXPECT_EQ(frm.InterrruptModeStatusShp->FillColor(), 0x0000FFu);
    EXPECT_EQ(frm.SSTab1->CurrentTab(), 0);
    EXPECT_EQ(frm.SSTab1->tabText(1), "RAM Data");
    EXPECT_EQ(frm.RegisterPlot->ViewMax(), 65535);
    EXPECT_EQ(frm.HighClampTxt->toolTip(),
              "Type Number. Then Press \"Enter\" Or use Arrows to move Up/Down by 50");

    // Both drawings done: every level's two segments lie at one height.
    for (const auto* lines : {&frm.Diagram->PosMaxLine, &frm.Diagram->PosThreshLine,
                              &frm.Diagram->NegThreshLine, &frm.Diagram->NegMaxLine}) {
        // The load drew each level at its old and new height, and these are equal, so no step
        // shows.
        EXPECT_EQ((*lines)[0].y1, (*lines)[1].y1);
    }
    const auto& scale = frm.Diagram->Scale();
    // Diagram Y grows downwards, so a value's height is taken from the box bottom.
    EXPECT_EQ(frm.Diagram->AmbientLine[1].y1, kDiagramBoxBottom - ValueToDiagramY(scale, amb));
    // The topmost axis label carries the scale's first and highest label value.
    EXPECT_EQ(frm.Diagram->Label8[1]->text().toStdString(), SignedForm(scale.labels[0]));
}

TEST_F(StageWindowTest, StageElevenReadsItsAmbientAboveTheFirstPageAndCaptionsItsRows) {
    Open(11);
    EXPECT_EQ(Accesses().back(), ChipRead(0x27D));
    EXPECT_EQ(frm.Label17->text(), "Max Thresh 0x286");
    EXPECT_EQ(frm.Label19->text(), "Min Thresh 0x28D");
    Open(10);
    EXPECT_EQ(frm.LowLmtIntLbl->text(), "Stage  10  Low Limit Status");
    EXPECT_EQ(frm.CmpltIntLbl->text(), "Stage  10 Proximity Status");
}

// Accepted texts show how the box parses: 1200.5 becomes 1200 and 1201.5 becomes 1202 (halves
// round to even), "12abc" keeps its leading digits, "65,535" stops at the comma, and "&H200" is
// read as hex 0x200 = 512. Zero, blanks, values above 65535 and non-numbers are refused.
TEST_F(StageWindowTest, ABoxCommitsOnEnterAWholeNumberFromOneTo65535) {
    OpenReady();
    const int reg = kStage3Setup + 5;  // offset high
    const ShownMessage refused{"Value must be a decimal number under 65,535", 0, "Tessel"};
    struct Case {
        const char* text;
        int written;  // 0: refused
    };
    const Case cases[] = {{"65535", 65535}, {"1200.5", 1200}, {"1201.5", 1202}, {"12abc", 12},
                          {"65,535", 65},   {"&H200", 512},   {"70000", 0},     {"0", 0},
                          {"abc", 0},       {"", 0},          {"   ", 0},       {"99999999999", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Every case starts from a register of 1600, so a refused case can be checked by the box
        // returning to "1600".
        sim().WriteChipRegister(reg, 1600);
        Forget();
        const auto shown = seams.boxes.Shown().size();
        frm.OffsetHighTxt->setText(c.text);
        PressEnter(frm.OffsetHighTxt);
        if (c.written != 0) {
            EXPECT_EQ(seams.boxes.Shown().size(), shown);
            EXPECT_EQ(Accesses()[0], ChipWrite(reg, c.written));
            EXPECT_EQ(Accesses().size(), 6u);  // then the five reads of the refresh
            EXPECT_EQ(frm.OffsetHighTxt->text(), QString::number(c.written));
            EXPECT_EQ(frm.OffsetHighValue, c.written);
            // Each of the five refresh reads waits 5 ms; the final 50 ms wait follows them.
            EXPECT_EQ(seams.clock.Waits(), (std::vector<int>{5, 5, 5, 5, 5, 50}));
        } else {
            ASSERT_EQ(seams.boxes.Shown().size(), shown + 1);
            EXPECT_EQ(seams.boxes.Shown().back(), refused);
            // A refused value writes nothing; the single read restores the box from the register.
            EXPECT_EQ(Accesses(), std::vector<Access>{ChipRead(reg)});
            EXPECT_EQ(frm.OffsetHighTxt->text(), "1600");
        }
    }
    // Other keys are typed and commit nothing.
    Forget();
    // The last case left "1600" in the box, and a typed digit is appended to it without any
    // register access.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, "5");
    QCoreApplication::sendEvent(frm.OffsetHighTxt, &key);
    EXPECT_EQ(frm.OffsetHighTxt->text(), "16005");
    EXPECT_EQ(Accesses(), std::vector<Access>{});
}

// Before the ready timer, Enter on an empty box writes back the register's own value (4000) and
// shows no message. After the timer, the same empty text is refused.
TEST_F(StageWindowTest, BeforeTheReadyTimerAnEmptyBoxTakesTheRegistersValue) {
    Open(3);
    Forget();
    frm.LowClampTxt->clear();
    PressEnter(frm.LowClampTxt);
    const int reg = kStage3Setup + 7;
    EXPECT_EQ(Accesses()[0], ChipRead(reg));
    EXPECT_EQ(Accesses()[1], ChipWrite(reg, 4000));
    EXPECT_EQ(frm.LowClampTxt->text(), "4000");
    EXPECT_TRUE(seams.boxes.Shown().empty());
}

// A step is 50, as the tooltip states. The write comes first, and the register then holds the
// stepped value.
TEST_F(StageWindowTest, AnArrowClickCommitsTheSteppedNumberAtOnce) {
    OpenReady();
    const std::pair<platform::UpDown*, int> arrows[] = {{frm.HighClampUpDown, kStage3Setup + 6},
                                                        {frm.LowClampUpDown, kStage3Setup + 7},
                                                        {frm.OffsetHighUpDown, kStage3Setup + 5},
                                                        {frm.OffsetLowUpDown, kStage3Setup + 4}};
    for (const auto& [updown, reg] : arrows) {
        SCOPED_TRACE(updown->objectName().toStdString());
        Forget();
        const int before = chip(reg);
        updown->StepUp();
        EXPECT_EQ(Accesses()[0], ChipWrite(reg, before + 50));
        EXPECT_EQ(chip(reg), before + 50);
    }
}

// The ready timer has not run yet, so this list change writes nothing and the register keeps
// 0x2626.
TEST_F(StageWindowTest, ListsEditTheSensitivityCopyAndOnlyTheSensitivitiesRefresh) {
    Open(3);
    frm.PosSensCmb->setCurrentIndex(1);  // before the ready timer: nothing
    EXPECT_EQ(chip(kStage3Setup + 3), 0x2626);
    seams.clock.Advance(150);
    Forget();

    const QString posThresh = frm.PosThreshTxt->text();
    // Index 7 of the negative maximum goes into bits 4 to 7 (0x2626 to 0x2676). This write is not
    // followed by a refresh, so the thresholds are unchanged.
    frm.NegMaxSensCmb->setCurrentIndex(7);
    EXPECT_EQ(Accesses(), std::vector<Access>{ChipWrite(kStage3Setup + 3, 0x2676)});
    EXPECT_EQ(frm.PosThreshTxt->text(), posThresh);

    Forget();
    // Index 15 of the positive sensitivity goes into bits 8 to 11 (0x2676 to 0x2F76). The five
    // reads of a refresh follow.
    frm.PosSensCmb->setCurrentIndex(15);
    EXPECT_EQ(Accesses()[0], ChipWrite(kStage3Setup + 3, 0x2F76));
    EXPECT_EQ(Accesses().size(), 6u);
    EXPECT_EQ(frm.PosSensIndex, 15);
    // 400 + 75 x 15 = 1525 above the ambient.
    EXPECT_EQ(frm.PosThresh, frm.AmbientValue + 1525);

    Forget();
    // Each write starts from the previous one: the positive maximum clears bits 12 to 15, then the
    // negative sensitivity clears bits 0 to 3.
    frm.PosMaxSensCmb->setCurrentIndex(0);
    frm.NegSensCmb->setCurrentIndex(0);
    EXPECT_EQ(Accesses()[0], ChipWrite(kStage3Setup + 3, 0x0F76));
    EXPECT_EQ(Accesses()[1], ChipWrite(kStage3Setup + 3, 0x0F70));
    EXPECT_EQ(frm.NegThresh, frm.AmbientValue - 400);
}

// The sensitivity read failed its echo check, so the window holds no trustworthy copy of the word.
// List changes then write nothing, even after the ready timer.
TEST_F(StageWindowTest, ASensitivityNeverReadIsNeverWrittenWhole) {
    CurrentStage = 3;
    SetStageSeqInfo(SeqRecord(3));
    // The second request of the load is the sensitivity read: its reply names another address.
    sim().InjectFault(SIM_FAULT_WRONG_ECHO, 2);
    frm.Form_Load();
    seams.clock.Advance(150);
    Forget();
    frm.PosSensCmb->setCurrentIndex(15);
    frm.NegMaxSensCmb->setCurrentIndex(1);
    EXPECT_EQ(Accesses(), std::vector<Access>{});
    EXPECT_EQ(chip(kStage3Setup + 3), 0x2626);
}

// Before the ready timer, ticking capture mode only reads BOARD_CONTROL and leaves the label at
// "Continuous".
TEST_F(StageWindowTest, CaptureModeForceCalibrationAndClearGraph) {
    Open(3);
    frm.BtnIntEnModeChk->setChecked(true);  // not ready: read only
    EXPECT_EQ(Accesses().back(), BoardRead(board::BOARD_CONTROL));
    EXPECT_EQ(frm.BtnIntEnModeLbl->text(), "Continuous");
    frm.BtnIntEnModeChk->setChecked(false);
    seams.clock.Advance(150);

    // After the timer, threshold mode sets 0x0002 in BOARD_CONTROL on top of its other bits
    // (0x0004 becomes 0x0006), and unticking restores 0x0004.
    sim().WriteBoardRegister(board::BOARD_CONTROL, 0x0004);
    Forget();
    frm.BtnIntEnModeChk->setChecked(true);
    EXPECT_EQ(Accesses(), (std::vector<Access>{BoardRead(board::BOARD_CONTROL),
                                               BoardWrite(board::BOARD_CONTROL, 0x0006)}));
    EXPECT_EQ(frm.BtnIntEnModeLbl->text(), "Threshold");
    EXPECT_EQ(frm.InterrruptModeStatusShp->FillColor(), 0xFFFFFFu);
    frm.BtnIntEnModeChk->setChecked(false);
    EXPECT_EQ(sim().ReadBoardRegister(board::BOARD_CONTROL), 0x0004);
    EXPECT_EQ(frm.BtnIntEnModeLbl->text(), "Continuous");
    EXPECT_EQ(frm.InterrruptModeStatusShp->FillColor(), 0x0000FFu);

    // Force calibration is a read-modify-write that sets 0x4000 and keeps the other bits: 0x0442
    // becomes 0x4442.
    sim().WriteChipRegister(0x002, 0x0442);
    Forget();
    frm.CmdForceCal->click();
    EXPECT_EQ(Accesses(), (std::vector<Access>{ChipRead(0x002), ChipWrite(0x002, 0x4442)}));

    // Clearing empties trace 0 and sets the view back to 100 points.
    frm.RegisterPlot->AddPoint(0, 5);
    frm.CmdClearGraph->click();
    EXPECT_EQ(frm.RegisterPlot->TracePoints(0).Count(), 0);
    EXPECT_EQ(frm.RegisterPlot->ViewPoints(), 100);
}

// Changing tab while idle only rewrites MODE_SELECT. For stage 5 the word is 0x0020 on the RAM
// Data tab and 0x8020 on tab 0; the two differ only in 0x8000.
TEST_F(StageWindowTest, TabChangeWhileIdleSelectsTheTabsRecordAndReadsNothing) {
    OpenReady(5);
    frm.SSTab1->setCurrentTab(1);
    EXPECT_EQ(Accesses(), std::vector<Access>{BoardWrite(board::MODE_SELECT, 0x0020)});
    frm.SSTab1->setCurrentTab(0);
    EXPECT_EQ(Accesses().back(), BoardWrite(board::MODE_SELECT, 0x8020));
    EXPECT_FALSE(frm.Reading());
}

// The close sends one part ID read and leaves no timer pending.
TEST_F(StageWindowTest, ClosingWhileIdleSendsOnePartIdRead) {
    OpenReady();
    frm.cmdClose->click();
    EXPECT_EQ(Accesses(), std::vector<Access>{ChipRead(kPartId)});
    EXPECT_EQ(seams.clock.PendingTimers(), 0u);
}

// The formula texts use the offsets from the last refresh (1600), not the text "1000" still
// waiting in the box. They only show numbers and access nothing.
TEST_F(StageWindowTest, FormulaWindowsShowTheLastRefreshsNumbers) {
    OpenReady();
    const QString amb = QString::number(frm.AmbientValue);
    frm.OffsetHighTxt->setText("1000");  // no Enter: not taken
    WhileModal([&] { frm.ShowFormulaPos->click(); },
               [&](QWidget* w) {
                   EXPECT_EQ(w->objectName(), "FormulaFrm");
                   EXPECT_EQ(w->windowTitle(), "Maximum Threshold Calculation");
                   EXPECT_EQ(w->findChild<QLineEdit*>("ResultTxt")->text(),
                             QString("Max Threshold =  %1 + ( 1600/4) + (( 1600- 1600/4)/16) x  "
                                     "6 =  %2")
                                 .arg(amb)
                                 .arg(frm.AmbientValue + 850));
                   EXPECT_TRUE(w->findChild<QLineEdit*>("FormulaTxt")
                                   ->text()
                                   .startsWith("Max Thresh = Ambient + (Offset High/4)"));
               });
    WhileModal([&] { frm.ShowFormulaNeg->click(); },
               [&](QWidget* w) {
                   EXPECT_EQ(w->windowTitle(), "Minimum Threshold Calculation");
                   EXPECT_EQ(w->findChild<QLineEdit*>("ResultTxt")->text(),
                             QString("Min Threshold =  %1 - ( 1600/4) - (( 1600- 1600/4)/16) x  "
                                     "6 =  %2")
                                 .arg(amb)
                                 .arg(frm.AmbientValue - 850));
               });
    EXPECT_EQ(Accesses(), std::vector<Access>{});
}

}  // namespace
}  // namespace tessel

namespace tessel {
namespace {

using namespace testing;

// Raising the offset high keeps the loaded scale. Both the maximum line and the threshold line,
// whose value also depends on the offset, move up. Each shows as a step from its old height to its
// new one, joined by a connector.
TEST_F(StageWindowTest, AnOffsetEditShowsAStepOrRedrawsOnANewScale) {
    OpenReady(3);
    const auto& d = *frm.Diagram;
    const DiagramScale loaded = d.Scale();
    const int oldY = d.PosMaxLine[1].y1;
    const int threshY = d.PosThreshLine[1].y1;

    frm.OffsetHighTxt->setText("1700");
    PressEnter(frm.OffsetHighTxt);
    EXPECT_EQ(d.Scale().top, loaded.top);
    // The new height is placed on the loaded scale, since raising the offset did not redo the
    // scale.
    const int newY = kDiagramBoxBottom - ValueToDiagramY(loaded, frm.AmbientValue + 1700);
    EXPECT_EQ(d.PosMaxLine[0].y1, oldY);
    EXPECT_EQ(d.PosMaxLine[1].y1, newY);
    EXPECT_LT(newY, oldY);
    // The connector runs from the old height to the new one.
    EXPECT_EQ(d.PosMaxCon.y1, oldY);
    EXPECT_EQ(d.PosMaxCon.y2, newY);
    EXPECT_FALSE(d.OffHiLbl->isHidden());
    // The threshold moved up with the offset: it shows a step as well.
    EXPECT_EQ(d.PosThreshLine[0].y1, threshY);
    EXPECT_LT(d.PosThreshLine[1].y1, threshY);
    // The negative side did not move.
    EXPECT_EQ(d.NegMaxLine[0].y1, d.NegMaxLine[1].y1);

    // Shrinking the offset well inside the scale makes the scale again, without steps.
    frm.OffsetHighTxt->setText("1000");
    // Shrinking the offset to 1000 leaves the loaded top too far above the ambient, as the scale
    // tests' redo rule requires. The scale is rebuilt lower, and every level is redrawn flat with
    // its axis labels.
    PressEnter(frm.OffsetHighTxt);
    EXPECT_LT(d.Scale().top, loaded.top);
    EXPECT_EQ(d.Label8[1]->text().toStdString(), SignedForm(d.Scale().labels[0]));
    EXPECT_EQ(d.PosMaxLine[0].y1, d.PosMaxLine[1].y1);
    EXPECT_EQ(d.PosThreshLine[0].y1, d.PosThreshLine[1].y1);
}

}  // namespace
}  // namespace tessel
