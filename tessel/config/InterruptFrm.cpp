/*
 * Builds and runs the interrupt configuration dialog as four framed groups, one per register, each
 * pairing a RegisterDisplay of the chip register with the check boxes or lists that edit it.
 * Form_Load fills the lists, reads each register into its controls and refreshes the displays, all
 * inside the ready guard's load so that the toggles it causes write nothing. After that, every
 * handler writes the edited bits or field to the chip and refreshes the display of the register it
 * changed. The two GPIO lists go through the kLists table, which ties each list member to its
 * register field and click handler.
 */
#include "InterruptFrm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "FieldEdit.h"
#include "PowControlFrm.h"

namespace tessel {

using namespace chip;

namespace {

// Both lists edit fields of STAGE_LOW_INT_EN. CreateBoundLists, ConnectBoundLists, ShowBoundLists
// and BoundField all look entries up in this one table, so a list's address and field are given
// only once.
const BoundList<InterruptFrm> kLists[] = {
    {&InterruptFrm::GpioSetupCmb, "GpioSetupCmb", {STAGE_LOW_INT_EN, GPIO_SETUP},
     &InterruptFrm::GpioSetupCmb_Click},
    {&InterruptFrm::GpiSetupCmb, "GpiSetupCmb", {STAGE_LOW_INT_EN, GPIO_INPUT_CONFIG},
     &InterruptFrm::GpiSetupCmb_Click},
};

// Object names of a display's controls; the end labels are numbered by display.
RegisterDisplayNames DisplayNames(const QString& cells, const QString& value, int display) {
    // The display number picks the title and end labels: display 2 gives IntEnTitleLbl_2,
    // HighEndLbl_2 and LowEndLbl_2.
    return {cells, value, QString("IntEnTitleLbl_%1").arg(display),
            QString("HighEndLbl_%1").arg(display), QString("LowEndLbl_%1").arg(display)};
}

QFrame* RegisterGroup(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setFrameShape(QFrame::StyledPanel);
    return frame;
}

// Twelve boxes "STAGE<k><suffix>" named "<array>_<k>", in two columns of six.
QGridLayout* AddStageBoxes(InterruptFrm::StageBoxes& boxes, const QString& array,
                           const QString& suffix, QWidget* parent) {
    auto* grid = new QGridLayout;
    for (int k = 0; k < STAGE_COUNT; ++k) {
        auto* box = new QCheckBox(QString("STAGE%1%2").arg(k).arg(suffix), parent);
        box->setObjectName(QString("%1_%2").arg(array).arg(k));
        boxes[k] = box;
        // Box k goes to row k % 6 and column k / 6, so stage 7 lands in row 1 of the second
        // column.
        grid->addWidget(box, k % 6, k / 6);
    }
    return grid;
}

QCheckBox* MakeCheckBox(const QString& caption, const QString& name, QWidget* parent) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

std::array<bool, STAGE_COUNT> States(const InterruptFrm::StageBoxes& boxes) {
    std::array<bool, STAGE_COUNT> states{};
    for (int k = 0; k < STAGE_COUNT; ++k) states[k] = boxes[k]->isChecked();
    return states;
}

void TickStageBoxes(const InterruptFrm::StageBoxes& boxes, std::int32_t value) {
    // Box k is ticked when bit StageBit(k) of value is set. Ticking emits toggled, which reaches
    // the write handlers, so this must only run while the guard holds them back.
    for (int k = 0; k < STAGE_COUNT; ++k) boxes[k]->setChecked(GetField(value, StageBit(k)) != 0);
}

}  // namespace

InterruptFrm::InterruptFrm(QWidget* parent) : RegisterDialog(parent) {
    setObjectName("InterruptFrm");
    setWindowTitle("Interrupt Configuration Registers");

    auto* registers = new QGridLayout;
    registers->addWidget(BuildLowIntGroup(), 0, 0);
    registers->addWidget(BuildHighIntGroup(), 0, 1);
    registers->addWidget(BuildCompleteIntGroup(), 1, 0);
    registers->addWidget(BuildPowControlGroup(), 1, 1);

    cmdClose = MakeDialogButton("&Close", "cmdClose", this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdClose);

    auto* top = new QVBoxLayout(this);
    top->addLayout(registers);
    top->addLayout(buttons);
    // Here layout() is top, which was set on the dialog above; the fixed constraint sizes the
    // dialog to its contents.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    ConnectHandlers();
}

QWidget* InterruptFrm::BuildLowIntGroup() {
    auto* frame = RegisterGroup(this);
    auto* layout = new QVBoxLayout(frame);
    // The display names the two GPIO fields that share this register, at bits 13-12 and 15-14,
    // next to the stage bits.
    lowIntEn_ = new RegisterDisplay(STAGE_LOW_INT_EN, "Stage Low Interrupt Enable 0x05",
                                    DisplayNames("IntEn1Lbl", "Lab1", 1),
                                    {{"GPIO_SETUP", 13, 12}, {"GPIO_INPUT_CONFIG", 15, 14}}, frame);
    layout->addWidget(lowIntEn_);
    layout->addLayout(AddStageBoxes(LowLimIntChk, "LowLimIntChk", "_LOW_INT_EN", frame));

    // The lists must exist before the grid below places GpioSetupCmb and GpiSetupCmb, which
    // CreateBoundLists sets through the member pointers in kLists.
    CreateBoundLists(*this, kLists, STAGE_LOW_INT_EN, frame);
    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(8);
    fields->addWidget(new QLabel("GPIO_SETUP", frame), 0, 0);
    fields->addWidget(GpioSetupCmb, 0, 1);
    fields->addWidget(new QLabel("GPIO_INPUT_CONFIG", frame), 1, 0);
    fields->addWidget(GpiSetupCmb, 1, 1);
    fields->setColumnStretch(2, 1);
    layout->addLayout(fields);
    layout->addStretch(1);
    return frame;
}

QWidget* InterruptFrm::BuildHighIntGroup() {
    auto* frame = RegisterGroup(this);
    auto* layout = new QVBoxLayout(frame);
    highIntEn_ = new RegisterDisplay(STAGE_HIGH_INT_EN, "Stage High Interrupt Enable 0x06",
                                     DisplayNames("IntEn2Lbl", "Lab2", 2), {}, frame);
    layout->addWidget(highIntEn_);
    layout->addLayout(AddStageBoxes(HighLimIntChk, "HighLimIntChk", "_HIGH_INT_EN", frame));
    layout->addStretch(1);
    return frame;
}

QWidget* InterruptFrm::BuildCompleteIntGroup() {
    auto* frame = RegisterGroup(this);
    auto* layout = new QVBoxLayout(frame);
    completeIntEn_ =
        new RegisterDisplay(STAGE_COMPLETE_INT_EN, "Stage Complete Interrupt Enable 0x07",
                            DisplayNames("IntEn3Lbl", "Lab3", 3), {{"GPIO_INT_EN", 12, 12}}, frame);
    layout->addWidget(completeIntEn_);
    layout->addLayout(AddStageBoxes(CompIntChk, "CompIntChk", "_COMPLETE_EN", frame));
    GpiIntChk = MakeCheckBox("GPIO_INT_EN", "GpiIntChk", frame);
    layout->addWidget(GpiIntChk);
    layout->addStretch(1);
    return frame;
}

QWidget* InterruptFrm::BuildPowControlGroup() {
    auto* frame = RegisterGroup(this);
    auto* layout = new QVBoxLayout(frame);
    powControl_ =
        MakePowControlDisplay("Lab4", "HighEndLbl_4", "LowEndLbl_4", {{"INT_POL", 11, 11}}, frame);
    layout->addWidget(powControl_);
    IntPolChk = MakeCheckBox("INT_POL", "IntPolChk", frame);
    layout->addWidget(IntPolChk);
    layout->addStretch(1);
    return frame;
}

void InterruptFrm::ConnectHandlers() {
    for (int k = 0; k < STAGE_COUNT; ++k) {
        connect(LowLimIntChk[k], &QCheckBox::toggled, this, [this, k] { LowLimIntChk_Click(k); });
        connect(HighLimIntChk[k], &QCheckBox::toggled, this, [this, k] { HighLimIntChk_Click(k); });
        connect(CompIntChk[k], &QCheckBox::toggled, this, [this, k] { CompIntChk_Click(k); });
    }
    ConnectBoundLists(*this, kLists, this);
    connect(GpiIntChk, &QCheckBox::toggled, this, [this] { GpiIntChk_Click(); });
    connect(IntPolChk, &QCheckBox::toggled, this, [this] { IntPolChk_Click(); });
    connect(cmdClose, &platform::LcButton::Click, this, [this] { cmdClose_Click(); });
}

void InterruptFrm::Form_Load() {
    ready_.BeginLoad();
    // The item order is the field value, because EditList writes the current index: Disabled
    // stands for 0 and GPIO HIGH Output for 3 of GPIO_SETUP. The lists are filled before the loads
    // so that the read values have items to select.
    GpioSetupCmb->Fill({"Disabled", "GPIO Input", "GPIO LOW Output", "GPIO HIGH Output"});
    GpiSetupCmb->Fill({"Negative Level", "Positive Edge", "Negative Edge", "Positive Level"});
    // Each load reads its register once and sets the controls. The toggles this causes arrive
    // while the guard is loading, so the handlers return without writing.
    LoadStageLowIntEn();
    LoadStageHighIntEn();
    LoadStageCompleteIntEn();
    LoadPowControl();
    // The displays are refreshed after the loads, each reading its register again on its own.
    ShowStageLowIntEnReg();
    ShowStageHighIntEnReg();
    ShowStageCompleteIntEnReg();
    ShowPowControlReg();
    ready_.EndLoad();
}

// A register that delivers no value leaves its controls as they are.
void InterruptFrm::LoadStageLowIntEn() {
    const auto value = ReadChipRegister(STAGE_LOW_INT_EN);
    if (!value) return;
    // The lists and the stage boxes take their states from the same read value.
    ShowBoundLists(*this, kLists, STAGE_LOW_INT_EN, *value);
    TickStageBoxes(LowLimIntChk, *value);
}

void InterruptFrm::LoadStageHighIntEn() {
    if (const auto value = ReadChipRegister(STAGE_HIGH_INT_EN)) {
        TickStageBoxes(HighLimIntChk, *value);
    }
}

void InterruptFrm::LoadStageCompleteIntEn() {
    const auto value = ReadChipRegister(STAGE_COMPLETE_INT_EN);
    if (!value) return;
    TickStageBoxes(CompIntChk, *value);
    // GPIO_INT_EN shares this register with the stage bits and is set from the same value.
    GpiIntChk->setChecked(GetField(*value, GPIO_INT_EN) != 0);
}

void InterruptFrm::LoadPowControl() {
    if (const auto value = ReadChipRegister(PWR_CONTROL)) {
        IntPolChk->setChecked(GetField(*value, INT_POL) != 0);
    }
}

void InterruptFrm::WriteStageBoxes(const StageBoxes& boxes, int address, RegisterDisplay* display) {
    // While the guard is not ready, a click changes only the box and writes nothing.
    if (!FormReady()) return;
    // Every box's state is written, not only the clicked one, so the written bits match all the
    // boxes as they stand after the click.
    WriteChipLowBits(address, States(boxes));
    display->Refresh();
}

void InterruptFrm::LowLimIntChk_Click(int) {
    WriteStageBoxes(LowLimIntChk, STAGE_LOW_INT_EN, lowIntEn_);
}

void InterruptFrm::HighLimIntChk_Click(int) {
    WriteStageBoxes(HighLimIntChk, STAGE_HIGH_INT_EN, highIntEn_);
}

void InterruptFrm::CompIntChk_Click(int) {
    WriteStageBoxes(CompIntChk, STAGE_COMPLETE_INT_EN, completeIntEn_);
}

void InterruptFrm::EditField(int address, Field field, std::int32_t value,
                             RegisterDisplay* display) {
    if (!FormReady()) return;
    WriteChipField(address, field, value);
    display->Refresh();
}

void InterruptFrm::EditList(FieldList* InterruptFrm::* list) {
    const ListField& edited = BoundField<InterruptFrm>(kLists, list);
    // Both lists lie in STAGE_LOW_INT_EN, so lowIntEn_ is the display refreshed. The field value
    // is the list's index; for example, Positive Edge of GpiSetupCmb writes 1.
    EditField(edited.address, edited.field, (this->*list)->currentIndex(), lowIntEn_);
}

void InterruptFrm::GpioSetupCmb_Click() {
    EditList(&InterruptFrm::GpioSetupCmb);
}

void InterruptFrm::GpiSetupCmb_Click() {
    EditList(&InterruptFrm::GpiSetupCmb);
}

void InterruptFrm::GpiIntChk_Click() {
    // Writes 1 or 0 to the single-bit field, then the refresh shows the changed complete-interrupt
    // register.
    EditField(STAGE_COMPLETE_INT_EN, GPIO_INT_EN, GpiIntChk->isChecked() ? 1 : 0, completeIntEn_);
}

void InterruptFrm::IntPolChk_Click() {
    // INT_POL lies in PWR_CONTROL, so the power control display is the one refreshed.
    EditField(PWR_CONTROL, INT_POL, IntPolChk->isChecked() ? 1 : 0, powControl_);
}

void InterruptFrm::cmdClose_Click() {
    close();
}

void InterruptFrm::Form_Unload() {
    ready_.Stop();
}

}  // namespace tessel
