/*
 * Ambient compensation dialog, built as four register groups (STAGE_CAL_EN and AMB_COMP_CTRL0 to
 * AMB_COMP_CTRL2, each a RegisterDisplay over its field controls) beside a panel of timing figure
 * boxes. Form_Load fills the lists, reads the four registers from STAGE_CAL_EN in one
 * ReadRegisters call and spreads them over lists, stage checkboxes and number boxes, all between
 * ready_'s BeginLoad and EndLoad. After that, each edit writes the chip at once, refreshes the
 * register's display and recomputes the timing figures through Update_Values. The two command
 * buttons set a bit of AMB_COMP_CTRL0 and arm timer2_, and Timer2_Timer shows that register once
 * more and disarms it.
 */
#include "AmbCompFrm.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ChipRegisters.h"
#include "FieldEdit.h"
#include "NumberText.h"
#include "Platform.h"
#include "USB_Utils.h"

namespace tessel {

using namespace chip;

namespace {

constexpr const char* kBoxTip = "Type Number. Then Press \"Enter\" ";

// The element number tells the four displays' label names apart; element 2, for example, gives
// "AmbCompContrLbl_2", "Label2_2" and "Label3_2".
RegisterDisplayNames DisplayNames(const QString& cells, const QString& value, int element) {
    return {cells, value, QString("AmbCompContrLbl_%1").arg(element),
            QString("Label2_%1").arg(element), QString("Label3_%1").arg(element)};
}

// Made without a parent; the layout that takes it in the constructor gives it one.
QFrame* RegisterGroup() {
    auto* frame = new QFrame;
    frame->setFrameShape(QFrame::StyledPanel);
    return frame;
}

NumberBox* MakeNumberBox(const QString& name, QWidget* parent) {
    auto* box = new NumberBox(name, parent);
    box->setToolTip(kBoxTip);
    box->setMaximumWidth(70);
    return box;
}

// A timing box that takes no focus; AmbCompFields gives it the figure box style.
QLineEdit* MakeFigureBox(const QString& name, QWidget* parent) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

// Field controls in rows of label and control pairs beside one another.
QGridLayout* FieldRows() {
    // The label and control pairs take grid columns 0 to 3, so the stretch on column 4 takes all
    // spare width and keeps the pairs packed to the left.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setColumnStretch(4, 1);
    return grid;
}

// Pair column c takes grid columns 2c and 2c+1; column 1, for example, puts its label in grid
// column 2 and its control in grid column 3.
void AddFieldRow(QGridLayout* grid, int row, int column, const QString& caption, QWidget* control) {
    grid->addWidget(new QLabel(caption), row, 2 * column);
    grid->addWidget(control, row, 2 * column + 1);
}

}  // namespace

// The register groups sit in a two-by-two grid, with the timing panel and Close on the right.
// ConnectHandlers runs last because it needs every control the build steps create.
AmbCompFrm::AmbCompFrm(QWidget* parent) : RegisterDialog(parent) {
    setObjectName("AmbCompFrm");
    setWindowTitle("Ambient Compensation");

    auto* registers = new QGridLayout;
    registers->addWidget(BuildStageCalEnGroup(), 0, 0);
    registers->addWidget(BuildCtrl0Group(), 0, 1);
    registers->addWidget(BuildCtrl1Group(), 1, 0);
    registers->addWidget(BuildCtrl2Group(), 1, 1);

    cmdClose = MakeDialogButton("&Close", "cmdClose", this);
    auto* side = new QVBoxLayout;
    side->addWidget(BuildTimingPanel());
    side->addStretch(1);
    side->addWidget(cmdClose);

    auto* top = new QHBoxLayout(this);
    top->addLayout(registers, 1);
    top->addLayout(side);
    ConnectHandlers();
}

QWidget* AmbCompFrm::BuildStageCalEnGroup() {
    auto* frame = RegisterGroup();
    auto* layout = new QVBoxLayout(frame);
    stageCalEn_ = new RegisterDisplay(STAGE_CAL_EN, "Stage Calibration Enable 0x01",
                                      DisplayNames("ContReg0Lbl", "Lab1", 0),
                                      {{"AVG_FP_SKIP", 13, 12}, {" AVG_LP_SKIP", 15, 14}}, frame);
    layout->addWidget(stageCalEn_);

    auto* checks = new QGridLayout;
    for (int k = 0; k < STAGE_COUNT; ++k) {
        auto* box = new QCheckBox(QString("STAGE%1_CAL_EN").arg(k), frame);
        box->setObjectName(QString("RRDataPathChk_%1").arg(k));
        RRDataPathChk[k] = box;
        // Six boxes to a column: stage 7, for example, goes to row 1 of column 1.
        checks->addWidget(box, k % 6, k / 6);
    }
    layout->addLayout(checks);

    // The lists must exist before AddFieldRow places FullPowSkipCmb and LowPowSkipCmb.
    CreateLists(STAGE_CAL_EN, frame);
    auto* fields = FieldRows();
    AddFieldRow(fields, 0, 0, "AVG_FP_SKIP", FullPowSkipCmb);
    AddFieldRow(fields, 0, 1, "AVG_LP_SKIP", LowPowSkipCmb);
    layout->addLayout(fields);
    layout->addStretch(1);
    return frame;
}

QWidget* AmbCompFrm::BuildCtrl0Group() {
    auto* frame = RegisterGroup();
    auto* layout = new QVBoxLayout(frame);
    ctrl0_ = new RegisterDisplay(AMB_COMP_CTRL0, "Ambient Compensation Control 0 0x02",
                                 DisplayNames("ContrReg1Lbl", "Lab2", 1),
                                 {{"FF_SKIP_CNT", 3, 0},
                                  {"FP_PROXIMITY_CNT", 7, 4},
                                  {"LP_PROXIMITY_CNT", 11, 8},
                                  {"PWR_DOWN_TIMEOUT", 13, 12}},
                                 frame);
    layout->addWidget(ctrl0_);

    CreateLists(AMB_COMP_CTRL0, frame);
    auto* fields = FieldRows();
    AddFieldRow(fields, 0, 0, "FF_SKIP_CNT", SkipCtrlCmb);
    AddFieldRow(fields, 0, 1, "PWR_DOWN_TIMEOUT", PowDownCmb);
    AddFieldRow(fields, 1, 0, "FP_PROXIMITY_CNT", FullProxTimeCmb);
    AddFieldRow(fields, 1, 1, "LP_PROXIMITY_CNT", LowProxTimeCmb);
    layout->addLayout(fields);

    layout->addLayout(CreateCommandButtons(frame));
    layout->addStretch(1);
    return frame;
}

QWidget* AmbCompFrm::BuildCtrl1Group() {
    auto* frame = RegisterGroup();
    auto* layout = new QVBoxLayout(frame);
    ctrl1_ = new RegisterDisplay(AMB_COMP_CTRL1, "Ambient Compensation Control 1 0x03",
                                 DisplayNames("ContReg2Lbl", "Lab3", 2),
                                 {{"PROXIMITY_RECAL_LVL", 7, 0},
                                  {"PROXIMITY DETECTION RATE", 13, 8},
                                  {"SLOW_FIFO_LVL", 15, 14}},
                                 frame);
    layout->addWidget(ctrl1_);

    // Created before the field rows that place them and before ConnectHandlers sets their
    // KeyPress.
    FastRateTxt = MakeNumberBox("FastRateTxt", frame);
    FiltCompTxt = MakeNumberBox("FiltCompTxt", frame);
    CreateLists(AMB_COMP_CTRL1, frame);
    auto* fields = FieldRows();
    AddFieldRow(fields, 0, 0, "PROXIMITY_RECAL_LVL", FastRateTxt);
    AddFieldRow(fields, 0, 1, "SLOW_FIFO_LVL", SlowFifoCmb);
    AddFieldRow(fields, 1, 0, "PROXIMITY DETECTION RATE", FiltCompTxt);
    layout->addLayout(fields);
    layout->addStretch(1);
    return frame;
}

QWidget* AmbCompFrm::BuildCtrl2Group() {
    auto* frame = RegisterGroup();
    auto* layout = new QVBoxLayout(frame);
    ctrl2_ =
        new RegisterDisplay(AMB_COMP_CTRL2, "Ambient Compensation Control 2 0x04",
                            DisplayNames("ContReg3Lbl", "Lab4", 3),
                            {{"FP_PROXIMITY_RECAL", 9, 0}, {"LP_PROXIMITY_RECAL", 15, 10}}, frame);
    layout->addWidget(ctrl2_);

    // AMB_COMP_CTRL2 has no lists; its two fields are edited only through these number boxes.
    FullPowCtrlTxt = MakeNumberBox("FullPowCtrlTxt", frame);
    LowPowCtrlTxt = MakeNumberBox("LowPowCtrlTxt", frame);
    auto* fields = FieldRows();
    AddFieldRow(fields, 0, 0, "FP_PROXIMITY_RECAL", FullPowCtrlTxt);
    AddFieldRow(fields, 0, 1, "LP_PROXIMITY_RECAL", LowPowCtrlTxt);
    layout->addLayout(fields);
    layout->addStretch(1);
    return frame;
}

QWidget* AmbCompFrm::BuildTimingPanel() {
    auto* panel = new QWidget(this);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* full = new QGroupBox(TimingFrameTitle(TimingFrame::FullPower), panel);
    auto* fullRows = new QFormLayout(full);
    // CreateTimingBoxes makes each box with MakeFigureBox and hands it, with its caption, to the
    // lambda, which adds it as one form row.
    CreateTimingBoxes(
        TimingFrame::FullPower, full, MakeFigureBox,
        [fullRows](QLineEdit* box, const QString& caption) { fullRows->addRow(caption, box); });

    auto* low = new QGroupBox(TimingFrameTitle(TimingFrame::LowPower), panel);
    auto* lowRows = new QFormLayout(low);
    CreateTimingBoxes(
        TimingFrame::LowPower, low, MakeFigureBox,
        [lowRows](QLineEdit* box, const QString& caption) { lowRows->addRow(caption, box); });

    layout->addWidget(full);
    layout->addWidget(low);
    return panel;
}

void AmbCompFrm::ConnectHandlers() {
    for (int k = 0; k < STAGE_COUNT; ++k) {
        connect(RRDataPathChk[k], &QCheckBox::toggled, this, [this, k] { RRDataPathChk_Click(k); });
    }
    ConnectLists(this);
    // The key is passed by reference, so the handler can set it to 0 once it has acted on Enter.
    FastRateTxt->KeyPress = [this](int& key) { FastRateTxt_KeyPress(key); };
    FiltCompTxt->KeyPress = [this](int& key) { FiltCompTxt_KeyPress(key); };
    FullPowCtrlTxt->KeyPress = [this](int& key) { FullPowCtrlTxt_KeyPress(key); };
    LowPowCtrlTxt->KeyPress = [this](int& key) { LowPowCtrlTxt_KeyPress(key); };
    connect(CmdForceCal, &platform::LcButton::Click, this, [this] { CmdForceCal_Click(); });
    connect(CmdResetConv, &platform::LcButton::Click, this, [this] { CmdResetConv_Click(); });
    connect(cmdClose, &platform::LcButton::Click, this, [this] { cmdClose_Click(); });
}

void AmbCompFrm::Form_Load() {
    // Between BeginLoad and EndLoad, FormReady is false, so the toggles and selections that
    // showing the loaded values sets off return early instead of writing back to the chip.
    ready_.BeginLoad();
    // Filled before any value is shown, so each selection finds its entry.
    FillLists(SignedNumberEntries(15));
    std::array<std::int32_t, 4> registers{};
    ReadRegisters(STAGE_CAL_EN, ChipSpace, registers);
    ShowLoadedValues(registers);
    ShowStageCalEnReg();
    ShowAmbCompCtrl0Reg();
    ShowAmbCompCtrl1Reg();
    ShowAmbCompCtrl2Reg();
    Update_Values();
    ready_.EndLoad();
}

void AmbCompFrm::ShowLoadedValues(const std::array<std::int32_t, 4>& registers) {
    // The order follows the one read from STAGE_CAL_EN: calibration enable, then control registers
    // 0, 1 and 2.
    const auto [calEn, ctrl0, ctrl1, ctrl2] = registers;
    ShowLists(STAGE_CAL_EN, calEn);
    ShowLists(AMB_COMP_CTRL0, ctrl0);
    ShowLists(AMB_COMP_CTRL1, ctrl1);
    for (int k = 0; k < STAGE_COUNT; ++k) {
        RRDataPathChk[k]->setChecked(GetField(calEn, StageBit(k)) != 0);
    }
    auto plain = [](std::int32_t v) { return QString::fromStdString(PlainForm(v)); };
    // Each number box shows its own field of the register, not the whole register word.
    FastRateTxt->setText(plain(GetField(ctrl1, PROXIMITY_RECAL_LVL)));
    FiltCompTxt->setText(plain(GetField(ctrl1, PROXIMITY_DETECTION_RATE)));
    FullPowCtrlTxt->setText(plain(GetField(ctrl2, FP_PROXIMITY_RECAL)));
    LowPowCtrlTxt->setText(plain(GetField(ctrl2, LP_PROXIMITY_RECAL)));
}

void AmbCompFrm::Update_Values() {
    std::array<std::int32_t, 5> registers{};
    // Figures from registers the chip did not deliver would be figures of nothing.
    if (!ReadRegisters(PWR_CONTROL, ChipSpace, registers)) return;
    ShowTimingFigures(registers);
}

void AmbCompFrm::RRDataPathChk_Click(int) {
    if (!FormReady()) return;
    std::array<bool, STAGE_COUNT> states{};
    // The clicked index is unused: all the boxes are read and written in one call, so the one
    // write carries every stage bit at once.
    for (int k = 0; k < STAGE_COUNT; ++k) states[k] = RRDataPathChk[k]->isChecked();
    WriteChipLowBits(STAGE_CAL_EN, states);
    ShowStageCalEnReg();
}

void AmbCompFrm::ListChosen(const FieldList* list, const ListField& field) {
    if (!FormReady()) return;
    WriteChipField(field.address, field.field, list->currentIndex());
    // The lists edit STAGE_CAL_EN, AMB_COMP_CTRL0 and AMB_COMP_CTRL1, whose displays these are.
    RegisterDisplay* const displays[] = {stageCalEn_, ctrl0_, ctrl1_};
    // This relies on the three registers having consecutive addresses. A list of AMB_COMP_CTRL1,
    // for example, gives index 2, which is ctrl1_.
    displays[field.address - STAGE_CAL_EN]->Refresh();
    // The timing figures are recomputed after every edit, since they are worked out from the
    // registers just written.
    Update_Values();
}

void AmbCompFrm::CommitBox(int& keyAscii, NumberBox* box, const NumberBoxRule& rule,
                           RegisterDisplay* display) {
    // Keys other than Enter, and Enter while loading, pass through unchanged; setting the key to 0
    // swallows the Enter that was acted on.
    if (keyAscii != kEnterKey || !FormReady()) return;
    keyAscii = 0;
    CommitNumberBox(*box, rule);
    display->Refresh();
    Update_Values();
}

void AmbCompFrm::FastRateTxt_KeyPress(int& keyAscii) {
    CommitBox(keyAscii, FastRateTxt, kFastRateRule, ctrl1_);
}

void AmbCompFrm::FiltCompTxt_KeyPress(int& keyAscii) {
    CommitBox(keyAscii, FiltCompTxt, kFiltCompRule, ctrl1_);
}

void AmbCompFrm::FullPowCtrlTxt_KeyPress(int& keyAscii) {
    CommitBox(keyAscii, FullPowCtrlTxt, kFullPowCtrlRule, ctrl2_);
}

void AmbCompFrm::LowPowCtrlTxt_KeyPress(int& keyAscii) {
    CommitBox(keyAscii, LowPowCtrlTxt, kLowPowCtrlRule, ctrl2_);
}

void AmbCompFrm::SetCommandBit(Field bit) {
    // The bit's cell shows 1 as soon as the button is pressed, before the chip is written.
    ctrl0_->Cell(bit.shift)->setText("1");
    WriteChipField(AMB_COMP_CTRL0, bit, 1);
    // The timer is armed only once loading is done; its tick reads AMB_COMP_CTRL0 again, so the
    // display then shows what the chip has left in the bit.
    if (FormReady()) timer2_.SetEnabled(true);
}

void AmbCompFrm::CmdForceCal_Click() {
    SetCommandBit(FORCE_CAL);
}

void AmbCompFrm::CmdResetConv_Click() {
    SetCommandBit(CONV_RESET);
}

void AmbCompFrm::Timer2_Timer() {
    ShowAmbCompCtrl0Reg();
    // Disarmed after one refresh, so each command gives one read-back.
    timer2_.SetEnabled(false);
}

void AmbCompFrm::cmdClose_Click() {
    close();
}

void AmbCompFrm::Form_Unload() {
    // Stopping the guard blocks writes from any events that come late, and the timer is disarmed
    // so no refresh runs after the dialog closes.
    ready_.Stop();
    timer2_.SetEnabled(false);
}

}  // namespace tessel
