/*
 * Builds the power control dialog around a PWR_CONTROL display, two lists bound to its POWER_MODE
 * and LP_CONV_DELAY fields, and a SW_RESET button. Form_Load fills the lists, chooses their
 * entries from the value read from the chip, then refreshes the display. Each list choice writes
 * its field and refreshes. The reset button writes SW_RESET and arms a one-shot timer; the timer's
 * tick reads the register back into the lists and the display, then disarms itself. Form_Unload
 * disarms the timer.
 */
#include "PowControlFrm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ChipRegisters.h"
#include "FieldEdit.h"
#include "Platform.h"

namespace tessel {

using namespace chip;

namespace {

constexpr const char* kResetMessage =
    "SW_RESET resets all Registers to Default Values. Run Easy Setup to Configure part";

// Chosen in this order: without a ready guard, each choice writes its field at once.
const BoundList<PowControlFrm> kLists[] = {
    {&PowControlFrm::ConvStartCmb, "ConvStartCmb", {PWR_CONTROL, LP_CONV_DELAY},
     &PowControlFrm::ConvStartCmb_Click},
    {&PowControlFrm::PowModeCmb, "PowModeCmb", {PWR_CONTROL, POWER_MODE},
     &PowControlFrm::PowModeCmb_Click},
};

}  // namespace

// The names are passed in the struct's field order: cell array, value, title, high end, low end.
RegisterDisplay* MakePowControlDisplay(const QString& valueLabel, const QString& highEndLabel,
                                       const QString& lowEndLabel, std::vector<FieldName> fields,
                                       QWidget* parent) {
    return new RegisterDisplay(
        PWR_CONTROL, "Power Control Register 0x00",
        {"PowContRegLbl", valueLabel, "PowControlLbl", highEndLabel, lowEndLabel},
        std::move(fields), parent);
}

PowControlFrm::PowControlFrm(QWidget* parent) : RegisterDialog(parent) {
    setObjectName("PowControlFrm");
    setWindowTitle("Power Control");

    cmdClose = MakeDialogButton("&Close", "cmdClose", this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdClose);

    auto* top = new QVBoxLayout(this);
    top->addWidget(BuildRegisterGroup());
    top->addLayout(buttons);
    // layout() is the QVBoxLayout just installed on this dialog; the fixed-size constraint sizes
    // the window to its contents.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // Runs only after BuildRegisterGroup, because the handlers refer to controls it creates.
    ConnectHandlers();
}

QWidget* PowControlFrm::BuildRegisterGroup() {
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(frame);
    powControl_ = MakePowControlDisplay("Lab1", "Label2", "Label1",
                                        {{"POWER_MODE", 1, 0}, {"LP_CONV_DELAY", 3, 2}}, frame);
    layout->addWidget(powControl_);
    // Cell(k) is the cell of bit k, so PowContRegLbl is indexed by bit number; CmdSWReset_Click
    // relies on this through SW_RESET.shift.
    for (int k = 0; k < 16; ++k) PowContRegLbl[k] = powControl_->Cell(k);
    Lab1 = powControl_->ValueLabel();

    // Creates PowModeCmb and ConvStartCmb from kLists; they must exist before the grid below
    // places them.
    CreateBoundLists(*this, kLists, PWR_CONTROL, frame);
    CmdSWReset = MakeDialogButton("SW_RESET", "CmdSWReset", frame);
    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(8);
    fields->addWidget(new QLabel("POWER_MODE", frame), 0, 0);
    fields->addWidget(PowModeCmb, 0, 1);
    fields->addWidget(new QLabel("LP_CONV_DELAY", frame), 1, 0);
    fields->addWidget(ConvStartCmb, 1, 1);
    // The reset button goes in column 3 of the first row; the stretch on column 2 pushes it to the
    // right edge.
    fields->addWidget(CmdSWReset, 0, 3);
    fields->setColumnStretch(2, 1);
    layout->addLayout(fields);
    return frame;
}

void PowControlFrm::ConnectHandlers() {
    ConnectBoundLists(*this, kLists, this);
    connect(CmdSWReset, &platform::LcButton::Click, this, [this] { CmdSWReset_Click(); });
    connect(cmdClose, &platform::LcButton::Click, this, [this] { cmdClose_Click(); });
}

void PowControlFrm::Form_Load() {
    // EditList writes an entry's index as the field value, so the order of entries is the order of
    // field values. In POWER_MODE, indices 1 and 3 both read as shutdown.
    ConvStartCmb->Fill({"200ms", "400ms", "600ms", "800ms"});
    PowModeCmb->Fill({"Full Power", "Shutdown Mode", "Low Power", "Shutdown Mode"});
    // Without a value the lists stay unchosen: choosing an entry would write its field.
    if (const auto value = ReadChipRegister(PWR_CONTROL)) SelectFieldEntries(*value);
    ShowPowControlReg();
}

void PowControlFrm::SelectFieldEntries(std::int32_t pwrControl) {
    ShowBoundLists(*this, kLists, PWR_CONTROL, pwrControl);
}

void PowControlFrm::EditList(FieldList* PowControlFrm::* list) {
    // Finds the list's kLists entry by its member pointer, so the field written is the one that
    // list was bound to.
    const ListField& edited = BoundField<PowControlFrm>(kLists, list);
    // The refresh that follows reads the register again, so the display shows what the chip holds
    // whether or not the write succeeded.
    WriteChipField(edited.address, edited.field, (this->*list)->currentIndex());
    ShowPowControlReg();
}

void PowControlFrm::PowModeCmb_Click() {
    EditList(&PowControlFrm::PowModeCmb);
}

void PowControlFrm::ConvStartCmb_Click() {
    EditList(&PowControlFrm::ConvStartCmb);
}

void PowControlFrm::CmdSWReset_Click() {
    // The bit's cell shows 1 at once, before the write is attempted.
    PowContRegLbl[SW_RESET.shift]->setText("1");
    // A reset that was never written is not announced; the refresh shows the chip as it is.
    if (WriteChipField(PWR_CONTROL, SW_RESET, 1)) {
        platform::MsgBox(kResetMessage, platform::kExclamation);
    }
    // The timer is armed whatever the write returned, so the later tick always re-reads the
    // register after a reset click.
    timer1_.SetEnabled(true);
}

void PowControlFrm::Timer1_Timer() {
    // A failed read skips choosing, which leaves the lists as they were before the reset.
    if (const auto value = ReadChipRegister(PWR_CONTROL)) SelectFieldEntries(*value);
    ShowPowControlReg();
    // The tick disarms its own timer, so each reset click leads to one read-back.
    timer1_.SetEnabled(false);
}

void PowControlFrm::cmdClose_Click() {
    close();
}

void PowControlFrm::Form_Unload() {
    // Disarms any tick still pending from a recent reset.
    timer1_.SetEnabled(false);
}

}  // namespace tessel
