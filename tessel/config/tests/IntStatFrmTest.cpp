/*
 * Tests for the status dialog that polls the three stage interrupt status registers at 0x008,
 * 0x009 and 0x00A. Form_Load reads them once, with a 5 ms wait per read, and shows each as a hex
 * value and sixteen bit cells. Timer1, enabled from construction with a 40 ms interval, repeats
 * the three reads on each tick. A read that brings no value leaves its display unchanged. A failed
 * transfer ends the program, and closing the dialog stops the timer so no tick stays pending.
 */
#include <QLabel>

#include "BoardFixture.h"
#include "ChipRegisters.h"
#include "DiagramFrm.h"
#include "IntStatFrm.h"
#include "NumberText.h"
#include "TestProgramEnd.h"

namespace tessel {
namespace {

using namespace testing;

// One refresh is these three reads in this order; Refreshes(n) repeats it n times.
const std::vector<Access> kOneRefresh{ChipRead(0x008), ChipRead(0x009), ChipRead(0x00A)};

std::vector<Access> Refreshes(int count) {
    std::vector<Access> all;
    for (int i = 0; i < count; ++i) all.insert(all.end(), kOneRefresh.begin(), kOneRefresh.end());
    return all;
}

class IntStatFrmTest : public BoardTest {
protected:
    // A chip in shutdown converts nothing, so the status registers keep what the test sets.
    void SetStatus(std::uint16_t low, std::uint16_t high, std::uint16_t complete) {
        sim().WriteChipRegister(chip::PWR_CONTROL, 0x00B1);
        sim().WriteChipRegister(chip::STAGE_LOW_INT_STATUS, low);
        sim().WriteChipRegister(chip::STAGE_HIGH_INT_STATUS, high);
        sim().WriteChipRegister(chip::STAGE_COMPLETE_INT_STATUS, complete);
    }
    // Cells from bit 15 down, matching the hex: 0xA001 reads "1010000000000001".
    QString Cells(QDialog& frm, int display) {
        QString bits;
        for (int k = 15; k >= 0; --k)
            bits += frm.findChild<QLabel*>(QString("IntStat%1Lbl_%2").arg(display).arg(k))->text();
        return bits;
    }
    QStringList Values(QDialog& frm) {
        return {frm.findChild<QLabel*>("Lab1")->text(), frm.findChild<QLabel*>("Lab2")->text(),
                frm.findChild<QLabel*>("Lab3")->text()};
    }
    // The times of the logged requests, used to check the polling period.
    std::vector<std::int64_t> RequestTimes() {
        std::vector<std::int64_t> times;
        for (const auto& r : Requests()) times.push_back(r.timeMs);
        return times;
    }
};

TEST_F(IntStatFrmTest, LoadShowsTheThreeRegistersAsRead) {
    SetStatus(0xA001, 0x4802, 0xF00F);
    Forget();
    IntStatFrm frm;
    frm.Form_Load();
    // The load is one refresh, with one 5 ms wait per read.
    EXPECT_EQ(Accesses(), kOneRefresh);
    EXPECT_EQ(seams.clock.Waits(), (std::vector<int>{5, 5, 5}));
    EXPECT_EQ(Values(frm), (QStringList{"0xA001", "0x4802", "0xF00F"}));
    EXPECT_EQ(Cells(frm, 1), "1010000000000001");
    EXPECT_EQ(Cells(frm, 2), "0100100000000010");
    EXPECT_EQ(Cells(frm, 3), "1111000000001111");  // bits 15-13 as read, bit 12 GPIO

    EXPECT_EQ(frm.windowTitle(), " CDC Status");
    QStringList titles;
    for (int k = 0; k < 3; ++k)
        titles << frm.findChild<QLabel*>(QString("IntStatTitleLbl_%1").arg(k))->text();
    EXPECT_EQ(titles,
              (QStringList{"Stage Low Limit Interrupt 0x08 ", "Stage High Limit Interrupt 0x09",
                           "Stage Complete Limit Interrupt 0x0A"}));
    // Bit 12 of the complete register is the only field named under the cells.
    QStringList named;
    // Bit cells carry tooltips starting "bit ", and any other tooltip names a field; exactly one
    // such tooltip is expected.
    for (auto* w : frm.findChildren<QWidget*>())
        if (!w->toolTip().isEmpty() && !w->toolTip().startsWith("bit ")) named << w->toolTip();
    EXPECT_EQ(named, QStringList{"GPIO Status Bit: bits 12-12"});
}

TEST_F(IntStatFrmTest, RefreshesEvery40msFromCreationWithWhatTheChipHoldsThen) {
    SetStatus(0x0001, 0x0002, 0x0003);
    Forget();
    IntStatFrm frm;
    EXPECT_TRUE(frm.Timer1.Enabled());
    EXPECT_EQ(frm.Timer1.Interval(), 40);
    frm.Form_Load();  // its three reads take 15 ms
    Forget();

    // The load took 15 ms, so 24 ms more reaches 39 with no reads. The chip change made then is
    // seen by the tick at 40.
    seams.clock.Advance(24);
    EXPECT_EQ(Accesses(), std::vector<Access>{});
    sim().WriteChipRegister(chip::STAGE_HIGH_INT_STATUS, 0x0FFF);
    seams.clock.Advance(1);
    EXPECT_EQ(Accesses(), kOneRefresh);
    EXPECT_EQ(Values(frm), (QStringList{"0x1", "0xFFF", "0x3"}));

    // Each read begins with its 5 ms pause; the ticks keep a 40 ms period all the same.
    seams.clock.Advance(80);
    EXPECT_EQ(Accesses(), Refreshes(3));
    // Ticks at 40, 80 and 120 read at +5, +10 and +15 after each tick; the time the reads take
    // does not delay the next tick.
    EXPECT_EQ(RequestTimes(), (std::vector<std::int64_t>{45, 50, 55, 85, 90, 95, 125, 130, 135}));
}

TEST_F(IntStatFrmTest, TouchingASensorLightsItsStageInTheHighLimitRegister) {
    // The chip converting as it does on the bench: stage 3 reads CIN3 as its "+ Input".
    IntStatFrm frm;
    frm.Form_Load();
    seams.clock.Advance(400);
    EXPECT_EQ(frm.findChild<QLabel*>("IntStat2Lbl_3")->text(), "0");
    EXPECT_EQ(frm.findChild<QLabel*>("Lab3")->text(), "0xFFF");  // every stage completes

    // Touching sensor 3 lights bit 3 of the high-limit register within 400 ms. Lab2 is compared
    // with the register as read now, not a fixed value.
    sim().TouchSensor(3, 100);
    seams.clock.Advance(400);
    EXPECT_EQ(frm.findChild<QLabel*>("IntStat2Lbl_3")->text(), "1");
    const auto high = sim().ReadChipRegister(chip::STAGE_HIGH_INT_STATUS);
    EXPECT_EQ(frm.findChild<QLabel*>("Lab2")->text(), QString::fromStdString("0x" + HexForm(high)));
}

TEST_F(IntStatFrmTest, ARefreshWhoseReadBringsNoValueKeepsThatDisplayAndPollingGoesOn) {
    SetStatus(0x0001, 0x0002, 0x0003);
    IntStatFrm frm;
    frm.Form_Load();
    SetStatus(0x0011, 0x0022, 0x0033);
    Forget();
    // The fault spoils the first tick's read of 0x009, so it keeps "0x2" while the other two
    // update; the next tick brings all three.
    sim().InjectFault(SIM_FAULT_WRONG_ECHO, 2);
    seams.clock.Advance(40);
    EXPECT_EQ(Values(frm), (QStringList{"0x11", "0x2", "0x33"}));
    seams.clock.Advance(40);
    EXPECT_EQ(Values(frm), (QStringList{"0x11", "0x22", "0x33"}));
    EXPECT_EQ(Accesses(), Refreshes(2));
}

TEST_F(IntStatFrmTest, AFailedTransferEndsTheProgramOnceAndArmsNoFurtherTick) {
    IntStatFrm frm;
    frm.Form_Load();
    Forget();
    // The fault fails a transfer on the next tick. The program ends with status 1 after one
    // message, only two accesses are logged, and no tick is rearmed.
    sim().InjectFault(SIM_FAULT_FAIL_REQUEST, 2);
    EXPECT_THROW(seams.clock.Advance(40), ProgramEnded);
    EXPECT_EQ(seams.end.Status(), std::optional<int>(1));
    EXPECT_EQ(seams.boxes.Shown().size(), 1u);
    EXPECT_EQ(Accesses().size(), 2u);
    EXPECT_EQ(seams.clock.PendingTimers(), 0u);
}

TEST_F(IntStatFrmTest, ClosingStopsTheReadsAndReopeningRefreshesAtOnce) {
    SetStatus(0x0001, 0x0002, 0x0003);
    {
        IntStatFrm frm;
        frm.Form_Load();
        frm.show();
        seams.clock.Advance(40);
        // Close hides the dialog and disables Timer1, and a second of simulated time then brings
        // no reads.
        frm.cmdClose->click();
        EXPECT_FALSE(frm.isVisible());
        EXPECT_FALSE(frm.Timer1.Enabled());
        EXPECT_EQ(seams.clock.PendingTimers(), 0u);
        Forget();
        seams.clock.Advance(1000);
        EXPECT_EQ(Accesses(), std::vector<Access>{});
    }
    // A new dialog refreshes on Form_Load without waiting for a tick.
    IntStatFrm again;
    again.Form_Load();
    EXPECT_EQ(Accesses(), kOneRefresh);
}

TEST_F(IntStatFrmTest, TheBlockDiagramsButtonOpensAPollingDialogThatStopsWhenClosed) {
    SetStatus(0x0001, 0x0002, 0x1003);
    DiagramFrm diagram;
    diagram.Form_Load();
    Forget();
    // Inside the modal dialog opened from the diagram, 80 ms brings two ticks, adding two
    // refreshes to the load's one; once it closes, no timer remains.
    WhileModal([&] { diagram.CmdIntStat->click(); },
               [&](QWidget* window) {
                   EXPECT_EQ(window->objectName(), "IntStatFrm");
                   seams.clock.Advance(80);
                   EXPECT_EQ(Accesses(), Refreshes(3));
                   EXPECT_EQ(window->findChild<QLabel*>("Lab3")->text(), "0x1003");
               });
    EXPECT_EQ(seams.clock.PendingTimers(), 0u);
    Forget();
    seams.clock.Advance(200);
    EXPECT_EQ(Accesses(), std::vector<Access>{});
}

}  // namespace
}  // namespace tessel
