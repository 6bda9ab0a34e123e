/*
 * Holds the tables that tie the ambient compensation controls shared by two windows to chip
 * register fields, and the thin methods that drive the generic list helpers with them. kLists
 * binds each FieldList member to its register field and click handler. Each handler passes its
 * member pointer to Choose, which finds the field and hands both to the window's ListChosen.
 * kTimingBoxes binds each read-only timing box to its frame, name, caption and TimingFigures
 * string, so one table serves both creation and display of the figures. The four NumberBoxRule
 * constants are used by CommitNumberBox to validate and write the CTRL1 and CTRL2 number boxes.
 */
#include "AmbCompFields.h"

#include <algorithm>
#include <string>

#include "Platform.h"
#include "TimingFigures.h"

namespace tessel {

using namespace chip;

// Each rule gives the register and field, the largest value accepted, and the message box shown
// for other input. The CTRL1 rules use an OK-only box with the program title; the CTRL2 rules use
// an exclamation box titled "Input Error".
const NumberBoxRule kFastRateRule{
    AMB_COMP_CTRL1,    PROXIMITY_RECAL_LVL,    255, "Value must be a decimal number under 255",
    platform::kOkOnly, platform::kProgramTitle};
const NumberBoxRule kFiltCompRule{
    AMB_COMP_CTRL1,    PROXIMITY_DETECTION_RATE, 63, "Value must be a decimal number under 63",
    platform::kOkOnly, platform::kProgramTitle};
const NumberBoxRule kFullPowCtrlRule{
    AMB_COMP_CTRL2,         FP_PROXIMITY_RECAL, 1023, "Value must be a decimal number under 1024",
    platform::kExclamation, "Input Error"};
const NumberBoxRule kLowPowCtrlRule{
    AMB_COMP_CTRL2,         LP_PROXIMITY_RECAL, 63, "Value must be a decimal number under 64",
    platform::kExclamation, "Input Error"};

namespace {

// In the order the lists stand in both windows, register by register.
const BoundList<AmbCompFields> kLists[] = {
    {&AmbCompFields::FullPowSkipCmb, "FullPowSkipCmb", {STAGE_CAL_EN, AVG_FP_SKIP},
     &AmbCompFields::FullPowSkipCmb_Click},
    {&AmbCompFields::LowPowSkipCmb, "LowPowSkipCmb", {STAGE_CAL_EN, AVG_LP_SKIP},
     &AmbCompFields::LowPowSkipCmb_Click},
    {&AmbCompFields::SkipCtrlCmb, "SkipCtrlCmb", {AMB_COMP_CTRL0, FF_SKIP_CNT},
     &AmbCompFields::SkipCtrlCmb_Click},
    {&AmbCompFields::FullProxTimeCmb, "FullProxTimeCmb", {AMB_COMP_CTRL0, FP_PROXIMITY_CNT},
     &AmbCompFields::FullProxTimeCmb_Click},
    {&AmbCompFields::LowProxTimeCmb, "LowProxTimeCmb", {AMB_COMP_CTRL0, LP_PROXIMITY_CNT},
     &AmbCompFields::LowProxTimeCmb_Click},
    {&AmbCompFields::PowDownCmb, "PowDownCmb", {AMB_COMP_CTRL0, PWR_DOWN_TIMEOUT},
     &AmbCompFields::PowDownCmb_Click},
    {&AmbCompFields::SlowFifoCmb, "SlowFifoCmb", {AMB_COMP_CTRL1, SLOW_FIFO_LVL},
     &AmbCompFields::SlowFifoCmb_Click},
};

// One timing figure box: the member to store it in, the frame it belongs to, its object name, its
// caption, and the TimingFigures string it displays.
struct TimingBox {
    QLineEdit* AmbCompFields::* box;
    TimingFrame frame;
    const char* name;
    const char* caption;
    std::string TimingFigures::* figure;
};

// In the order of TimingFigures, which is the order the boxes stand in their frames.
const TimingBox kTimingBoxes[] = {
    {&AmbCompFields::NMFastUpTxt, TimingFrame::FullPower, "NMFastUpTxt", "Fast FIFO Update",
     &TimingFigures::NMFastUp},
    {&AmbCompFields::NMSlowUpTxt, TimingFrame::FullPower, "NMSlowUpTxt", "Slow FIFO Update",
     &TimingFigures::NMSlowUp},
    {&AmbCompFields::NMProxTimTxt, TimingFrame::FullPower, "NMProxTimTxt", "Proximity Timeout",
     &TimingFigures::NMProxTim},
    {&AmbCompFields::NMRecalTimTxt, TimingFrame::FullPower, "NMRecalTimTxt", "Recalibrate Timer",
     &TimingFigures::NMRecalTim},
    {&AmbCompFields::NMPowDownTxt, TimingFrame::FullPower, "NMPowDownTxt", "Power Down Time",
     &TimingFigures::NMPowDown},
    {&AmbCompFields::LPFastUpTxt, TimingFrame::LowPower, "LPFastUpTxt", "Fast FIFO Update",
     &TimingFigures::LPFastUp},
    {&AmbCompFields::LPSlowUpTxt, TimingFrame::LowPower, "LPSlowUpTxt", "Slow FIFO Update",
     &TimingFigures::LPSlowUp},
    {&AmbCompFields::LPProxTimTxt, TimingFrame::LowPower, "LPProxTimTxt", "Proximity Timeout",
     &TimingFigures::LPProxTim},
    {&AmbCompFields::LPRecalTimTxt, TimingFrame::LowPower, "LPRecalTimTxt", "Recalibrate Timer",
     &TimingFigures::LPRecalTim},
};

}  // namespace

// Each click handler differs only in the member pointer it hands to Choose, which must match that
// list's row in kLists.
void AmbCompFields::FullPowSkipCmb_Click() {
    Choose(&AmbCompFields::FullPowSkipCmb);
}
void AmbCompFields::LowPowSkipCmb_Click() {
    Choose(&AmbCompFields::LowPowSkipCmb);
}
void AmbCompFields::SkipCtrlCmb_Click() {
    Choose(&AmbCompFields::SkipCtrlCmb);
}
void AmbCompFields::FullProxTimeCmb_Click() {
    Choose(&AmbCompFields::FullProxTimeCmb);
}
void AmbCompFields::LowProxTimeCmb_Click() {
    Choose(&AmbCompFields::LowProxTimeCmb);
}
void AmbCompFields::PowDownCmb_Click() {
    Choose(&AmbCompFields::PowDownCmb);
}
void AmbCompFields::SlowFifoCmb_Click() {
    Choose(&AmbCompFields::SlowFifoCmb);
}

// Passes the list's current pointer together with the field bound to this member in kLists, so
// ListChosen learns which register bits the chosen index sets.
void AmbCompFields::Choose(FieldList* AmbCompFields::* list) {
    ListChosen(this->*list, BoundField<AmbCompFields>(kLists, list));
}

// Row order in kLists decides the order in which a register's lists are created.
void AmbCompFields::CreateLists(int address, QWidget* parent) {
    CreateBoundLists(*this, kLists, address, parent);
}

void AmbCompFields::ConnectLists(QObject* context) {
    ConnectBoundLists(*this, kLists, context);
}

// The index of an entry is the field value. So choosing "15" in FullPowSkipCmb writes 3, and the
// signed lists hold 16 entries " 0" to " 15", or 4 for SlowFifoCmb.
void AmbCompFields::FillLists(const QStringList& skipEntries) {
    FullPowSkipCmb->Fill({"3", "7", "15", "31"});
    LowPowSkipCmb->Fill({"0", "1", "2", "3"});
    PowDownCmb->Fill({"1.25", "1.5", "1.75", "2.0"});
    SkipCtrlCmb->Fill(skipEntries);
    FullProxTimeCmb->Fill(SignedNumberEntries(15));
    LowProxTimeCmb->Fill(SignedNumberEntries(15));
    SlowFifoCmb->Fill(SignedNumberEntries(3));
}

void AmbCompFields::ShowLists(int address, std::int32_t value) {
    ShowBoundLists(*this, kLists, address, value);
}

// MakeDialogButton keeps Enter in a number box from pressing these buttons. The stretch keeps both
// buttons at the left edge. The returned layout has no parent until the caller adds it.
QHBoxLayout* AmbCompFields::CreateCommandButtons(QWidget* parent) {
    CmdForceCal = MakeDialogButton("FORCE_CAL", "CmdForceCal", parent);
    CmdResetConv = MakeDialogButton("CONV_RESET", "CmdResetConv", parent);
    auto* commands = new QHBoxLayout;
    commands->addWidget(CmdForceCal);
    commands->addWidget(CmdResetConv);
    commands->addStretch(1);
    return commands;
}

QString AmbCompFields::TimingFrameTitle(TimingFrame which) {
    return which == TimingFrame::FullPower ? "Full Power Mode" : "Low Power Mode";
}

// The first loop creates and stores every box of the frame, five for full power and four for low
// power, before the second loop hands any of them to place. The minimum width fits "00000.0000ms"
// plus 16 pixels.
void AmbCompFields::CreateTimingBoxes(TimingFrame which, QWidget* frame, const BoxMaker& make,
                                      const BoxPlacer& place) {
    for (const TimingBox& entry : kTimingBoxes) {
        if (entry.frame != which) continue;
        QLineEdit* box = make(entry.name, frame);
        box->setReadOnly(true);
        box->setAlignment(Qt::AlignRight);
        box->setMinimumWidth(box->fontMetrics().horizontalAdvance("00000.0000ms") + 16);
        this->*entry.box = box;
    }
    for (const TimingBox& entry : kTimingBoxes) {
        if (entry.frame == which) place(this->*entry.box, entry.caption);
    }
}

// Writes through all nine box members, so the boxes of both frames must have been created before
// this is called.
void AmbCompFields::ShowTimingFigures(const std::array<std::int32_t, 5>& registers) {
    const TimingFigures figures = ComputeTimingFigures(registers);
    for (const TimingBox& entry : kTimingBoxes) {
        (this->*entry.box)->setText(QString::fromStdString(figures.*entry.figure));
    }
}

}  // namespace tessel
