/*
 * Drives the block diagram window against the simulated board and checks the exact register
 * traffic of its load step and buttons. Load reads the serial interface register, writes it back,
 * reads it again and reads PWR_CONTROL. From these it sets the SPI or I2C pane, the pin captions
 * and the address. Picking an address rewrites the pins. Some buttons open their modal dialog only
 * after a MODE_SELECT handshake, which may be refused or re-entered while it yields. Stage buttons
 * pass their register record through CurrentStage, StageMuxInfo and StageSeqInfo. Injected faults
 * check that a reply without a value never becomes a write.
 */
#include <QApplication>
#include <QTimer>
#include <functional>

#include "BoardFixture.h"
#include "BoardRegisters.h"
#include "ChipRegisters.h"
#include "DiagramFrm.h"
#include "GeneralFormDef.h"
#include "RegMap.h"
#include "StageSetup.h"

namespace tessel {
namespace {

using namespace testing;

class DiagramFrmTest : public BoardTest {
protected:
    // A fresh window, loaded, with the log of its load step forgotten.
    std::unique_ptr<DiagramFrm> Loaded() {
        auto frm = std::make_unique<DiagramFrm>();
        frm->Form_Load();
        Forget();
        return frm;
    }
    // CinLbl entries 17-22 hold the six interface pin captions, from GPIO down to the data-out
    // pin.
    QStringList InterfacePins(const DiagramFrm& frm) const {
        QStringList pins;
        for (int e = 17; e <= 22; ++e) pins << frm.CinLbl[e]->text();
        return pins;
    }
};

TEST_F(DiagramFrmTest, LoadShowsTheSerialInterfaceAndWritesItBackOnce) {
    struct Case {
        int serialInterface;
        bool spi, i2c;
        QStringList pins;
        QString address, add1, add0;
    };
    const Case cases[] = {
        {0xFFFF,
         false,
         false,
         {"GPIO - 18", "INTB - 17", "CSB - 16", "SCLK- 15", "SDI - 14", "SDO - 13"},
         "2F",
         "HI",
         "HI"},
        {0x0000,
         true,
         false,
         {"GPIO - 18", "INTB - 17", "CSB - 16", "SCLK - 15", "SDI - 14", "SD0 - 13"},
         "2C",
         "LO",
         "LO"},
        {0x0006,
         false,
         true,
         {"GPIO - 18", "INTB - 17", "ADD1 - 16", "SCL - 15", "ADD0 - 14", "SDA - 13"},
         "2E",
         "HI",
         "LO"},
    };
    // Each case sets CurrentStage to 7 first, so the check that load resets it to 0 is meaningful.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serialInterface);
        sim().WriteBoardRegister(board::SERIAL_INTERFACE, c.serialInterface);
        CurrentStage = 7;
        Forget();
        DiagramFrm frm;
        frm.Form_Load();
        EXPECT_EQ(CurrentStage, 0);
        EXPECT_EQ(frm.SpiFrm->isVisibleTo(&frm), c.spi);
        EXPECT_EQ(frm.I2cFrm->isVisibleTo(&frm), c.i2c);
        EXPECT_EQ(InterfacePins(frm), c.pins);
        EXPECT_EQ(frm.AddressCmb->currentText(), c.address);
        EXPECT_EQ(frm.Add1Txt->text(), c.add1);
        EXPECT_EQ(frm.Add0Txt->text(), c.add0);
        // Load writes back exactly the value it read, then reads once more.
        EXPECT_EQ(
            Accesses(),
            (std::vector<Access>{BoardRead(board::SERIAL_INTERFACE),
                                 BoardWrite(board::SERIAL_INTERFACE, c.serialInterface),
                                 BoardRead(board::SERIAL_INTERFACE), ChipRead(chip::PWR_CONTROL)}));
    }
}

TEST_F(DiagramFrmTest, PickingAnAddressWritesThePinsAndReadsThemBackOnce) {
    sim().WriteBoardRegister(board::SERIAL_INTERFACE, 0x0006);
    auto frm = Loaded();
    // In the expected values the picked index lands in the two low bits: 0x0006 with index 1 gives
    // 0x0005, shown as Add1 LO and Add0 HI.
    frm->AddressCmb->setCurrentIndex(1);
    EXPECT_EQ(Accesses(), (std::vector<Access>{BoardWrite(board::SERIAL_INTERFACE, 0x0005),
                                               BoardRead(board::SERIAL_INTERFACE)}));
    EXPECT_EQ(frm->SerialInterfaceCopy, 0x0005);
    EXPECT_EQ(frm->Add1Txt->text(), "LO");
    EXPECT_EQ(frm->Add0Txt->text(), "HI");
}

TEST_F(DiagramFrmTest, AddressReadBackWithoutValueKeepsTheValueJustWritten) {
    sim().WriteBoardRegister(board::SERIAL_INTERFACE, 0x0004);
    auto frm = Loaded();
    sim().InjectFault(SIM_FAULT_WRONG_ECHO, 2);  // the read-back after the write
    frm->AddressCmb->setCurrentIndex(3);
    EXPECT_EQ(frm->SerialInterfaceCopy, 0x0007);
    EXPECT_EQ(frm->Add1Txt->text(), "HI");
    EXPECT_EQ(frm->Add0Txt->text(), "HI");

    // The next pick composes from the board's value, not from a placeholder.
    Forget();
    frm->AddressCmb->setCurrentIndex(0);
    // The board holds 0x0007 from the last write, so index 0 must write 0x0004.
    EXPECT_EQ(Accesses().front(), BoardWrite(board::SERIAL_INTERFACE, 0x0004));
}

TEST_F(DiagramFrmTest, Pin8FollowsFloatingMode) {
    // 0x2000 and 0xDFFF differ only in bit 13, so that bit alone decides the pin 8 caption.
    for (const auto& [pwrControl, caption] :
         {std::pair{0x2000, "SRC - 8"}, std::pair{0xDFFF, "ACSHIELD - 8"}}) {
        sim().WriteChipRegister(chip::PWR_CONTROL, pwrControl);
        DiagramFrm frm;
        frm.Form_Load();
        EXPECT_EQ(frm.CinLbl[14]->text(), caption);
    }
}

TEST_F(DiagramFrmTest, StandardSetupWrites96RegistersRegisterMajorThenForcesCalibration) {
    sim().WriteChipRegister(chip::AMB_COMP_CTRL0, 0x1234);
    auto frm = Loaded();
    frm->CmdInitReg->click();

    std::vector<Access> expected;
    // Register-major order writes offset 0 of all twelve stages before offset 1, so the first
    // writes go to 0x080, 0x088, 0x090 and so on.
    for (int offset = 0; offset < 8; ++offset) {
        for (int stage = 0; stage < 12; ++stage) {
            expected.push_back(
                ChipWrite(0x080 + 8 * stage + offset, kStandardStageSetup[offset] & 0xFFFF));
        }
    }
    expected.push_back(ChipRead(chip::AMB_COMP_CTRL0));
    // 0x1234 becomes 0x5234: bit 14 is added and the other bits read back are kept.
    expected.push_back(ChipWrite(chip::AMB_COMP_CTRL0, 0x5234));
    EXPECT_EQ(Accesses(), expected);
    EXPECT_EQ(std::vector<std::int32_t>(kStandardStageSetup.begin(), kStandardStageSetup.end()),
              (std::vector<std::int32_t>{0xFFFF, 0x3FFF, 0, 0x2626, 1000, 1000, 5000, 5000}));

    // One 10 ms wait for each register write, then the calibration's own waits.
    std::vector<int> waits(96, 10);
    waits.insert(waits.end(), {40, 5, 40});  // the 5 ms precede the read of AMB_COMP_CTRL0
    EXPECT_EQ(seams.clock.Waits(), waits);
}

TEST_F(DiagramFrmTest, ForcedCalibrationWritesNothingWhenItsReadBringsNoValue) {
    auto frm = Loaded();
    // Request 97 is the AMB_COMP_CTRL0 read after the 96 writes. Without a value it must not be
    // followed by a write.
    sim().InjectFault(SIM_FAULT_WRONG_ECHO, 97);
    frm->CmdInitReg_Click();
    const auto accesses = Accesses();
    ASSERT_EQ(accesses.size(), 97u);
    EXPECT_EQ(accesses.back(), ChipRead(chip::AMB_COMP_CTRL0));
}

TEST_F(DiagramFrmTest, EasySetupSetsResetRegistersKeepingTheOtherBits) {
    auto frm = Loaded();
    // Both starting values end as 0x0003: bit 0 is set and bit 1 is kept. The write happens even
    // when nothing changes.
    for (const int boardControl : {0x0002, 0x0003}) {
        sim().WriteBoardRegister(board::BOARD_CONTROL, boardControl);
        Forget();
        frm->CmdEasySetup->click();
        EXPECT_EQ(Accesses(), (std::vector<Access>{BoardRead(board::BOARD_CONTROL),
                                                   BoardWrite(board::BOARD_CONTROL, 0x0003)}));
    }
}

TEST_F(DiagramFrmTest, ConverterButtonOpensTheDialogOnlyAfterTheModeHandshake) {
    auto frm = Loaded();
    // The check runs while the dialog is open, so the log holds only what happened up to that
    // point.
    WhileModal([&] { frm->AdcCmd->click(); },
               [&](QWidget* window) {
                   EXPECT_EQ(window->objectName(), "AdcFrm");
                   // The handshake comes before anything the dialog's load step reads.
                   const std::vector<Access> accesses = Accesses();
                   const std::vector<Access> handshake{BoardWrite(board::MODE_SELECT, 0x0F00),
                                                       BoardRead(board::MODE_SELECT)};
                   // Guards the two-element slice below.
                   ASSERT_GE(accesses.size(), handshake.size());
                   EXPECT_EQ(std::vector<Access>(accesses.begin(), accesses.begin() + 2),
                             handshake);
               });
}

// Closes every modal window that opens while action runs; returns how many did.
int ModalsOpenedBy(const std::function<void()>& action) {
    int opened = 0;
    QTimer watch;
    // A zero-interval timer fires on each event-loop pass, including the loop that a modal dialog
    // runs. Each dialog is therefore closed as soon as it becomes the active modal widget.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            ++opened;
            modal->close();
        }
    });
    watch.start(0);
    action();
    return opened;
}

TEST_F(DiagramFrmTest, ConverterButtonOpensNoDialogWhenTheBoardRefusesTheMode) {
    auto frm = Loaded();
    // With -1 the fault stays in force until ClearFaults below.
    sim().InjectFault(SIM_FAULT_MODE_NOT_TAKEN, -1);
    EXPECT_EQ(ModalsOpenedBy([&] { frm->AdcCmd->click(); }), 0);
    // The button stops after 38 accesses, written as 19 write-and-read pairs. It shows one message
    // and does not end the program.
    EXPECT_EQ(Accesses().size(), 2u * 19);
    const ShownMessage refused{ModeNotTakenMessage(board::MODE_CDC_CONVERTER), 48, "Tessel"};
    EXPECT_EQ(seams.boxes.Shown(), std::vector<ShownMessage>{refused});
    EXPECT_FALSE(seams.end.Status().has_value());

    sim().ClearFaults();
    // Once the fault is cleared the same window opens the dialog, so the refusal left no state
    // that blocks it.
    EXPECT_EQ(ModalsOpenedBy([&] { frm->AdcCmd->click(); }), 1);
}

// The second click lands while the first click's handshake yields.
TEST_F(DiagramFrmTest, ConverterButtonClickedAgainDuringItsHandshakeOpensOneDialog) {
    auto frm = Loaded();
    // The first handshake is refused once, so the handshake yields to the event pump. Pump pass 1
    // clicks the button again in that gap.
    sim().InjectFault(SIM_FAULT_MODE_NOT_TAKEN, 1);
    seams.pump.SetHook([&](int pass) {
        if (pass == 1) frm->AdcCmd->click();
    });
    EXPECT_EQ(ModalsOpenedBy([&] { frm->AdcCmd->click(); }), 1);
    seams.pump.SetHook({});
    const std::vector<Access> all = Accesses();
    ASSERT_GE(all.size(), 5u);
    // Only two handshake pairs may appear. A third MODE_SELECT write as the fifth access would
    // mean a second handshake ran.
    EXPECT_NE(all[4], BoardWrite(board::MODE_SELECT, 0x0F00));
    EXPECT_EQ(std::vector<Access>(all.begin(), all.begin() + 4),
              (std::vector<Access>{
                  BoardWrite(board::MODE_SELECT, 0x0F00), BoardRead(board::MODE_SELECT),
                  BoardWrite(board::MODE_SELECT, 0x0F00), BoardRead(board::MODE_SELECT)}));
}

// "Close" lands while the handshake yields: the handshake still ends, but no dialog opens
// above a block diagram that is gone.
TEST_F(DiagramFrmTest, ConverterButtonOpensNoDialogOnceTheWindowClosedDuringItsHandshake) {
    auto frm = Loaded();
    frm->show();
    // As above, one refused handshake gives the pump a pass in which Close is clicked.
    sim().InjectFault(SIM_FAULT_MODE_NOT_TAKEN, 1);
    seams.pump.SetHook([&](int pass) {
        if (pass == 1) frm->CmdExit->click();
    });
    EXPECT_EQ(ModalsOpenedBy([&] { frm->AdcCmd->click(); }), 0);
    seams.pump.SetHook({});
    EXPECT_FALSE(frm->isVisible());
    // The handshake ends without a refusal, so no message box appears.
    EXPECT_TRUE(seams.boxes.Shown().empty());
}

TEST_F(DiagramFrmTest, EachDialogButtonOpensItsDialogModally) {
    auto frm = Loaded();
    // Each pair names the dialog the button must open, checked by object name.
    const std::pair<platform::LcButton*, const char*> buttons[] = {
        {frm->CmdAmbComp, "AmbCompFrm"},         {frm->CmdInt, "InterruptFrm"},
        {frm->CmdPowerControl, "PowControlFrm"}, {frm->ExciteSourceCmd, "ExcitSourceFrm"},
        {frm->CmdIntStat, "IntStatFrm"},         {frm->RegValCmd, "RegCtrlFrm"},
    };
    for (const auto& [button, name] : buttons) {
        WhileModal([&] { button->click(); },
                   [&](QWidget* window) { EXPECT_EQ(window->objectName(), name); });
    }
}

TEST_F(DiagramFrmTest, CreateConfigFileAsksForTheHeaderFileAndSaysSoWhenCancelled) {
    auto frm = Loaded();
    // No answer is queued for the save dialog, which the test treats as a cancel. The command then
    // reports the writing error.
    frm->CmdCreateConfig->click();
    ASSERT_EQ(seams.files.Requests().size(), 1u);
    EXPECT_TRUE(seams.files.Requests()[0].save);
    ASSERT_FALSE(seams.boxes.Shown().empty());
    EXPECT_EQ(seams.boxes.Shown().back().text, "Error in writing to file");
}

// What a stage window finds when it is shown.
struct StageWindowView {
    QString objectName;
    QString caption;
    std::int16_t currentStage;
    StageMuxInfoRecord mux;
    StageSeqInfoRecord seq;
    std::vector<Access> accesses;
};

class StageButtonTest : public DiagramFrmTest {
protected:
    // Clears the log first. Then, while the modal window is still up, it records the window's name
    // and title, the shared stage globals and the accesses.
    StageWindowView Open(platform::LcButton* button) {
        Forget();
        StageWindowView view;
        WhileModal([&] { button->click(); },
                   [&](QWidget* window) {
                       view = {window->objectName(), window->windowTitle(), CurrentStage,
                               StageMuxInfo,         StageSeqInfo,          Accesses()};
                   });
        return view;
    }
};

// The first register of each caption slot of the sequencer record, as an offset into the
// stage's setup block (slots 0-4) or result block (slots 5-19).
constexpr std::array<int, 20> kSlotOffsets{3,  4,  5,  6,  7,  0,  1,  9,  17, 18,
                                           19, 21, 25, 26, 27, 28, 32, 33, 34, 35};

TEST_F(StageButtonTest, EveryStageButtonSelectsTheStageAndHandsOverItsRecord) {
    const std::array<int, 12> muxWords{0x0001, 0x8002, 0x8004, 0x0008, 0x0010, 0x0020,
                                       0x0040, 0x0080, 0x0100, 0x0200, 0x0400, 0x0800};
    auto frm = Loaded();
    for (int n = 0; n < 12; ++n) {
        SCOPED_TRACE(n);
        const auto mux = Open(frm->MuxStage[n]);
        EXPECT_EQ(mux.objectName, "InputMuxFrm");
        EXPECT_EQ(mux.caption, QString("Stage %1 Input Configuration").arg(n));
        EXPECT_EQ(mux.currentStage, n);
        // The stage is selected before the window's load step reads anything.
        ASSERT_FALSE(mux.accesses.empty());
        EXPECT_EQ(mux.accesses.front(), BoardWrite(board::MODE_SELECT, muxWords[n]));
        const int base = 0x080 + 8 * n;
        EXPECT_EQ(mux.mux.CinLowReg, base);
        EXPECT_EQ(mux.mux.CinHighReg, base + 1);
        EXPECT_EQ(mux.mux.AfeOffsetReg, base + 2);
        const auto hex = [](int v) { return QString::number(v, 16).toUpper(); };
        const auto low = QString("STAGE%1_CIN(0-6)_SETUP 0x%2").arg(n).arg(hex(base));
        const auto high = QString("STAGE%1_CIN(7-13)_SETUP 0x%2").arg(n).arg(hex(base + 1));
        EXPECT_EQ(mux.mux.Captions[0], low.toStdString());
        EXPECT_EQ(mux.mux.Captions[1], high.toStdString());
        EXPECT_EQ(mux.mux.Captions[2], low.toStdString());
        EXPECT_EQ(mux.mux.Captions[3], high.toStdString());

        const auto seq = Open(frm->RRStage[n]);
        EXPECT_EQ(seq.objectName, "RRTabStageFrm");
        EXPECT_EQ(seq.caption, QString("Sequencer Stage %1").arg(n));
        EXPECT_EQ(seq.currentStage, n);
        ASSERT_FALSE(seq.accesses.empty());
        EXPECT_EQ(seq.accesses.front(), BoardWrite(board::MODE_SELECT, 1 << n));
        EXPECT_EQ(seq.seq.Stage, n);
        EXPECT_EQ(seq.seq.SensitivityReg, base + 3);
        EXPECT_EQ(seq.seq.OffsetLowReg, base + 4);
        EXPECT_EQ(seq.seq.OffsetHighReg, base + 5);
        EXPECT_EQ(seq.seq.OffsetHighClampReg, base + 6);
        EXPECT_EQ(seq.seq.OffsetLowClampReg, base + 7);
        // SfAmbReg is slot 8's register: 0x0E0 + 36*n + 17 = 0x0F1 + 36*n.
        EXPECT_EQ(seq.seq.SfAmbReg, 0x0F1 + 36 * n);
        // Each caption names the first register of its slot.
        for (int slot = 0; slot < 20; ++slot) {
            // Stage 11 slot 8 gives 0x0E0 + 396 + 17 = 0x27D, which matches the caption checked in
            // the next test.
            const int first =
                slot < 5 ? base + kSlotOffsets[slot] : 0x0E0 + 36 * n + kSlotOffsets[slot];
            const QString address = QString::number(first, 16).toUpper();
            const QString caption = QString::fromStdString(seq.seq.Captions[slot]);
            // Range captions write the address as 0x(131-138), so the parenthesised form also
            // counts.
            EXPECT_TRUE(caption.contains("0x" + address) || caption.contains("0x(" + address))
                << "slot " << slot << ": " << caption.toStdString();
        }
    }
}

TEST_F(StageButtonTest, CaptionsKeepTheirOwnSpellings) {
    auto frm = Loaded();
    const auto stage10 = Open(frm->MuxStage[10]).mux.Captions;
    EXPECT_EQ(stage10, (std::array<std::string, 5>{
                           "STAGE10_CIN(0-6)_SETUP 0xD0", "STAGE10_CIN(7-13)_SETUP 0xD1",
                           "STAGE10_CIN(0-6)_SETUP 0xD0", "STAGE10_CIN(7-13)_SETUP 0xD1",
                           "STAGE10_AFE_OFFSET 0xD2"}));
    // Each caption is compared whole, with its spacing and spelling exactly as the window shows
    // them.
    const std::tuple<int, int, const char*> odd[] = {
        {11, 8, "STAGE11_SF_AMB 0x27D"},       {11, 13, "STAGE11_HIGH_THRESHOLD 0x286"},
        {0, 1, "STAGE0_OFFSET_LOW  0x84"},     {1, 13, "STAGE_MAX_THRESHOLD 0x11E"},
        {2, 7, "SSTAGE2_SF_FIFO 0x(131-138)"}, {3, 1, "STAGE3_OFFET_LOW 0x9C"},
        {4, 5, "STAGE4_CONV_DATA0x170"},       {5, 13, "STAGE5_MAX_THESHOLD 0x1AE"},
        {8, 12, "STAGE_MAX_AVG0x219"},         {0, 19, "UNUSED 0x103"},
    };
    for (const auto& [stage, slot, caption] : odd) {
        EXPECT_EQ(Open(frm->RRStage[stage]).seq.Captions[slot], caption);
    }
}

TEST_F(StageButtonTest, AStageButtonSetsCurrentStageWhateverRanBefore) {
    auto frm = Loaded();
    // A leftover CurrentStage of 11 must not survive either button.
    CurrentStage = 11;
    EXPECT_EQ(Open(frm->MuxStage[3]).currentStage, 3);
    CurrentStage = 11;
    EXPECT_EQ(Open(frm->RRStage[3]).currentStage, 3);
}

TEST_F(DiagramFrmTest, SequencerButtonsCarryTheirDesignCaptions) {
    DiagramFrm frm;
    // The trailing spaces in some captions are part of the expected text.
    EXPECT_EQ(frm.RRStage[0]->text(), "Stage 0 ");
    EXPECT_EQ(frm.RRStage[2]->text(), "Stage 2");
    EXPECT_EQ(frm.RRStage[8]->text(), "Stage 8 ");
    EXPECT_EQ(frm.MuxStage[8]->text(), "Stage 8");
}

}  // namespace
}  // namespace tessel
