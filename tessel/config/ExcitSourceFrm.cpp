/*
 * Builds and runs the excitation source dialog: a framed register display of PWR_CONTROL above two
 * check boxes and a Close button. Form_Load reads PWR_CONTROL once to set the boxes. From then on,
 * each box's toggled signal writes just its own bit with WriteChipField and refreshes the display.
 * The floating mode box also retitles the block diagram's pin 8 label, but only when its write
 * reports success.
 */
#include "ExcitSourceFrm.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ChipRegisters.h"
#include "FieldControls.h"
#include "FieldEdit.h"

namespace tessel {

using namespace chip;

ExcitSourceFrm::ExcitSourceFrm(QLabel* pin8, QWidget* parent)
    : RegisterDialog(parent), pin8_(pin8) {
    setObjectName("ExcitSourceFrm");
    setWindowTitle("Excitation Source");

    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    auto* inside = new QVBoxLayout(frame);
    powControl_ = new RegisterDisplay(
        PWR_CONTROL, "Power Control Register 0x00",
        {"PowContRegLbl", "Lab1", "PowControlLbl", "Label2", "Label1"}, {}, frame);
    inside->addWidget(powControl_);

    SrcDisChk = new QCheckBox("Excitation Source Disable", frame);
    SrcDisChk->setObjectName("SrcDisChk");
    FloatModeChk = new QCheckBox("Floating Mode Enable", frame);
    FloatModeChk->setObjectName("FloatModeChk");
    inside->addWidget(SrcDisChk);
    inside->addWidget(FloatModeChk);

    cmdClose = MakeDialogButton("&Close", "cmdClose", this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdClose);

    auto* top = new QVBoxLayout(this);
    top->addWidget(frame);
    top->addLayout(buttons);
    // A fixed-size constraint pins the dialog to its layout's size hint, so the frame cannot be
    // stretched.
    top->setSizeConstraint(QLayout::SetFixedSize);

    // toggled is also emitted by setChecked when the state changes, so these connections are what
    // make Form_Load write set bits back.
    connect(SrcDisChk, &QCheckBox::toggled, this, [this] { SrcDisChk_Click(); });
    connect(FloatModeChk, &QCheckBox::toggled, this, [this] { FloatModeChk_Click(); });
    connect(cmdClose, &platform::LcButton::Click, this, [this] { cmdClose_Click(); });
}

void ExcitSourceFrm::Form_Load() {
    // Both boxes start unticked, so ticking one runs its handler, which writes the register
    // back as read.
    if (const auto value = ReadChipRegister(PWR_CONTROL)) {
        SrcDisChk->setChecked(GetField(*value, EXCITATION_SOURCE_DISABLE) != 0);
        FloatModeChk->setChecked(GetField(*value, FLOATING_MODE_ENABLE) != 0);
    }
    ShowPowControlReg();
}

void ExcitSourceFrm::SrcDisChk_Click() {
    // Only this one bit is written, then the display is refreshed whether or not the write
    // succeeded.
    WriteChipField(PWR_CONTROL, EXCITATION_SOURCE_DISABLE, SrcDisChk->isChecked() ? 1 : 0);
    ShowPowControlReg();
}

void ExcitSourceFrm::FloatModeChk_Click() {
    const bool floating = FloatModeChk->isChecked();
    // Pin 8 names what the chip was given; an edit that wrote nothing leaves it as it was.
    if (WriteChipField(PWR_CONTROL, FLOATING_MODE_ENABLE, floating ? 1 : 0)) ShowPin8(floating);
    ShowPowControlReg();
}

void ExcitSourceFrm::ShowPin8(bool floating) {
    // The caption follows the bit: ticked (1) gives "SRC - 8", unticked (0) gives "ACSHIELD - 8".
    if (pin8_) pin8_->setText(floating ? "SRC - 8" : "ACSHIELD - 8");
}

void ExcitSourceFrm::cmdClose_Click() {
    close();
}

}  // namespace tessel
