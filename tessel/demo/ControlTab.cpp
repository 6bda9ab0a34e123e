/*
 * Builds the Control page and moves values between its controls and chip registers 0x000 to 0x004.
 * The page has five register frames of lists and number boxes, plus two timing frames. A display
 * reads the chip into an eight-entry array and sets each control from its field; setting a control
 * raises its change handler. Each handler therefore checks FormReady, then does one
 * read-modify-write and a fresh RefreshControlTab. Power lists commit through CommitList, the
 * other lists reach it through ListChosen, and the four boxes go through CommitBox with a rule of
 * address, field, limit and message. Force calibration refreshes when the 500 ms one-shot timer
 * fires; conversion reset refreshes at once.
 */
#include "ControlTab.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "ChipRegisters.h"
#include "Control_Utils.h"
#include "FieldEdit.h"
#include "NumberText.h"
#include "Platform.h"
#include "USB_Utils.h"

namespace tessel {

using namespace chip;

namespace {

constexpr int kSkipItems = 12;

QString Signed(std::int32_t v) {
    return QString::fromStdString(SignedForm(v));
}

// Frame caption: the prefix, the register in HexForm, then "h".
QString Caption(const char* prefix, std::int32_t value) {
    return QString(prefix) + QString::fromStdString(HexForm(value)) + "h";
}

// Hands the keys typed into a list to the program's type-ahead. Keys reach the list itself,
// which passes them on to its edit field without a filter of the field seeing them. Keys held
// with Ctrl, Alt or Meta are commands, not typed characters.
class TypeAhead : public QObject {
public:
    explicit TypeAhead(QComboBox* list) : QObject(list), list_(list) {
        list->installEventFilter(this);
    }

protected:
    // Only key presses reach ComboAutoComplete. The key is swallowed only when keyAscii is 0 after
    // the call; any other value lets the list handle it as usual.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers commands =
            Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
        if (key->text().isEmpty() || (key->modifiers() & commands)) return false;
        // Only the first character of the key's text is passed on.
        int keyAscii = key->text().at(0).unicode();
        ComboAutoComplete(list_, keyAscii, Qt::CaseInsensitive);
        return keyAscii == 0;
    }

private:
    QComboBox* list_;
};

// Number boxes share one width cap, so the captions beside them line up.
QLineEdit* MakeBox(const QString& name, QWidget* parent) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setMaximumWidth(80);
    return box;
}

// A control with its label to the right, one per row.
void AddRow(QGridLayout* grid, QWidget* control, const QString& caption) {
    // Rows append below the grid's current ones, so call order is row order.
    const int row = grid->rowCount();
    grid->addWidget(control, row, 0);
    grid->addWidget(new QLabel(caption), row, 1);
}

// rows is an output: the caller's pointer moves to this frame's grid, so AddRow fills this frame
// until the next MakeFrame. Column 1, the captions, takes the spare width.
QGroupBox* MakeFrame(const QString& name, QGridLayout*& rows, QWidget* parent) {
    auto* frame = new QGroupBox(parent);
    frame->setObjectName(name);
    rows = new QGridLayout(frame);
    rows->setColumnStretch(1, 1);
    return frame;
}

}  // namespace

ControlTab::ControlTab(DemoFlags& flags, QWidget* parent) : QWidget(parent), flags_(flags) {
    setObjectName("ControlTab");
    BuildRegisterFrames();
    ConnectHandlers();
}

void ControlTab::BuildRegisterFrames() {
    QGridLayout* rows = nullptr;
    ControlRegFrm = MakeFrame("ControlRegFrm", rows, this);
    PowModeCmb = new FieldList("PowModeCmb", ControlRegFrm);
    ConvStartCmb = new FieldList("ConvStartCmb", ControlRegFrm);
    AddRow(rows, PowModeCmb, "Power Mode");
    AddRow(rows, ConvStartCmb, "Low Power Conversion Delay");

    ConversionCtrl0Frm = MakeFrame("ConversionCtrl0Frm", rows, this);
    // CreateLists must run before AddRow, which places the lists it creates for this register.
    CreateLists(STAGE_CAL_EN, ConversionCtrl0Frm);
    AddRow(rows, FullPowSkipCmb, "Slow Avg Skip Full Power Mode");
    AddRow(rows, LowPowSkipCmb, "Slow Avg Skip Low Power Mode");

    ConversionCtrl1Frm = MakeFrame("ConversionCtrl1Frm", rows, this);
    CreateLists(AMB_COMP_CTRL0, ConversionCtrl1Frm);
    AddRow(rows, SkipCtrlCmb, "Fast Filter Skip Control");
    AddRow(rows, FullProxTimeCmb, "Full Power Proximity Time");
    AddRow(rows, LowProxTimeCmb, "Low Power Proximity Time");
    AddRow(rows, PowDownCmb, "Power Down");
    // The command buttons span both columns under the last row.
    rows->addLayout(CreateCommandButtons(ConversionCtrl1Frm), rows->rowCount(), 0, 1, 2);

    ConversionCtrl2Frm = MakeFrame("ConversionCtrl2Frm", rows, this);
    CreateLists(AMB_COMP_CTRL1, ConversionCtrl2Frm);
    FastRateTxt = MakeBox("FastRateTxt", ConversionCtrl2Frm);
    FiltCompTxt = MakeBox("FiltCompTxt", ConversionCtrl2Frm);
    AddRow(rows, SlowFifoCmb, "Slow FIFO Update Level");
    AddRow(rows, FastRateTxt, "Proximity Recalibration Level");
    AddRow(rows, FiltCompTxt, "Proximity Detection Rate");

    ConversionCtrl3Frm = MakeFrame("ConversionCtrl3Frm", rows, this);
    LowPowCtrlTxt = MakeBox("LowPowCtrlTxt", ConversionCtrl3Frm);
    FullPowCtrlTxt = MakeBox("FullPowCtrlTxt", ConversionCtrl3Frm);
    AddRow(rows, LowPowCtrlTxt, "Low Power Mode Timer Control");
    AddRow(rows, FullPowCtrlTxt, "Full Power Mode Timer Control");

    auto* registers = new QVBoxLayout;
    // Frames stack top to bottom in register order, 0x00 to 0x04; the stretch keeps them at the
    // top.
    for (QGroupBox* frame : {ControlRegFrm, ConversionCtrl0Frm, ConversionCtrl1Frm,
                             ConversionCtrl2Frm, ConversionCtrl3Frm})
        registers->addWidget(frame);
    registers->addStretch(1);
    auto* top = new QHBoxLayout(this);
    top->addLayout(registers, 1);
    top->addWidget(BuildTimingFrames(), 0, Qt::AlignTop);
}

QWidget* ControlTab::BuildTimingFrames() {
    auto* panel = new QWidget(this);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    QGridLayout* rows = nullptr;
    // rows is captured by reference, so addRow always uses the grid of the frame made last.
    auto addRow = [&rows](QLineEdit* box, const QString& caption) { AddRow(rows, box, caption); };
    auto* full = MakeFrame("Frame16", rows, panel);
    full->setTitle(TimingFrameTitle(TimingFrame::FullPower));
    CreateTimingBoxes(TimingFrame::FullPower, full, MakeBox, addRow);

    auto* low = MakeFrame("Frame15", rows, panel);
    low->setTitle(TimingFrameTitle(TimingFrame::LowPower));
    CreateTimingBoxes(TimingFrame::LowPower, low, MakeBox, addRow);

    layout->addWidget(full);
    layout->addWidget(low);
    layout->addStretch(1);
    return panel;
}

std::array<FieldList*, 9> ControlTab::Lists() const {
    return {PowModeCmb,  ConvStartCmb,   FullPowSkipCmb,  LowPowSkipCmb, PowDownCmb,
            SkipCtrlCmb, LowProxTimeCmb, FullProxTimeCmb, SlowFifoCmb};
}

void ControlTab::ConnectHandlers() {
    // Each TypeAhead is parented to its list, which then owns and deletes it.
    for (FieldList* list : Lists()) new TypeAhead(list);
    const std::pair<FieldList*, void (ControlTab::*)()> powerLists[] = {
        {PowModeCmb, &ControlTab::PowModeCmb_Click},
        {ConvStartCmb, &ControlTab::ConvStartCmb_Click},
    };
    for (const auto& [list, handler] : powerLists) {
        // A list left with no entry reports -1, and that commits nothing.
        connect(list, &QComboBox::currentIndexChanged, this, [this, handler](int index) {
            if (index >= 0) (this->*handler)();
        });
    }
    // Handlers for the lists created by CreateLists.
    ConnectLists(this);
    const std::pair<QLineEdit*, void (ControlTab::*)()> boxes[] = {
        {FastRateTxt, &ControlTab::FastRateTxt_Change},
        {FiltCompTxt, &ControlTab::FiltCompTxt_Change},
        {FullPowCtrlTxt, &ControlTab::FullPowCtrlTxt_Change},
        {LowPowCtrlTxt, &ControlTab::LowPowCtrlTxt_Change},
    };
    // textChanged also fires on setText in ShowRegisters, so a display commits each box once
    // FormReady is set.
    for (const auto& [box, handler] : boxes)
        connect(box, &QLineEdit::textChanged, this, [this, handler] { (this->*handler)(); });
    connect(CmdForceCal, &platform::LcButton::Click, this, [this] { CmdForceCal_Click(); });
    connect(CmdResetConv, &platform::LcButton::Click, this, [this] { CmdResetConv_Click(); });
}

void ControlTab::FillLists() {
    // Entries 1 and 3 share a caption, so every value of the two-bit field has its own entry and
    // the index equals the field value.
    PowModeCmb->Fill({"Full Power", "Shutdown Mode", "Low Power", "Shutdown Mode"});
    ConvStartCmb->Fill({"200ms", "400ms", "600ms", "800ms"});
    // FF_SKIP_CNT's list has twelve entries, showing 1 to 12; a count above 11 shows the last.
    QStringList skips;
    for (int i = 1; i <= kSkipItems; ++i) skips << Signed(i);
    AmbCompFields::FillLists(skips);
}

// Unlike Enter and RefreshControlTab, this shows r whatever the read returns, and it is the only
// display that sets ChipPowered.
void ControlTab::Load() {
    FillLists();
    std::array<std::int32_t, 8> r{};
    ReadRegisters(PWR_CONTROL, ChipSpace, r);
    ShowRegisters(r, true);
}

void ControlTab::Enter() {
    NMFastUpTxt->setFocus();
    // A running page loop is stopped before the page reads the chip.
    if (flags_.PollRunning) {
        flags_.PollRunning = false;
        StreamBreak();
    }
    ClearEditSelections();
    std::array<std::int32_t, 8> r{};
    // Showing values the chip did not deliver would commit them back through the change events.
    if (!ReadRegisters(PWR_CONTROL, ChipSpace, r)) return;
    ShowRegisters(r, false);
}

void ControlTab::ClearEditSelections() {
    for (FieldList* list : Lists()) list->lineEdit()->deselect();
}

void ControlTab::RefreshControlTab() {
    std::array<std::int32_t, 8> r{};
    // Only the first five entries are read, registers 0x000 to 0x004; r[5] to r[7] stay 0, and
    // ShowRegisters uses none of them.
    if (!ReadRegisters(PWR_CONTROL, ChipSpace, std::span(r).first(5))) return;
    ShowRegisters(r, false);
}

void ControlTab::ShowRegisters(const std::array<std::int32_t, 8>& r, bool setChipPowered) {
    ControlRegFrm->setTitle(Caption("Power Control Register 0x00: ", r[0]));
    // If the index changes while FormReady is set, this raises ConvStartCmb_Click. That writes the
    // field and refreshes the page again before the next line runs.
    ConvStartCmb->setCurrentIndex(GetField(r[0], LP_CONV_DELAY));
    PowModeCmb->setCurrentIndex(GetField(r[0], POWER_MODE));
    // Powered unless POWER_MODE is a shutdown value.
    if (setChipPowered) flags_.ChipPowered = !IsShutdown(r[0]);
    ConversionCtrl0Frm->setTitle(Caption("Stage Calibration Enable 0x01: ", r[1]));
    ShowLists(STAGE_CAL_EN, r[1]);
    ConversionCtrl1Frm->setTitle(Caption("Ambient Compensation Control 0 - 0x02: ", r[2]));
    ShowLists(AMB_COMP_CTRL0, r[2]);
    ConversionCtrl2Frm->setTitle(Caption("Ambient Compensation Control 1 - 0x03: ", r[3]));
    // This setText can raise FastRateTxt_Change, which writes the shown value back through
    // CommitBox.
    FastRateTxt->setText(Signed(GetField(r[3], PROXIMITY_RECAL_LVL)));
    FiltCompTxt->setText(Signed(GetField(r[3], PROXIMITY_DETECTION_RATE)));
    ShowLists(AMB_COMP_CTRL1, r[3]);
    ConversionCtrl3Frm->setTitle(Caption("Ambient Compensation Control 2 - 0x04: ", r[4]));
    FullPowCtrlTxt->setText(Signed(GetField(r[4], FP_PROXIMITY_RECAL)));
    LowPowCtrlTxt->setText(QString::fromStdString(PlainForm(GetField(r[4], LP_PROXIMITY_RECAL))));
    Update_Values(r[0], r[1], r[2], r[3], r[4]);
}

void ControlTab::Update_Values(std::int32_t r0, std::int32_t r1, std::int32_t r2, std::int32_t r3,
                               std::int32_t r4) {
    ShowTimingFigures({r0, r1, r2, r3, r4});
}

// The list index is written as the field value. Only a successful write updates ChipPowered and
// refreshes. Even power-mode indexes count as powered: 0 is full power and 2 is low power, while 1
// and 3 are shutdown.
void ControlTab::CommitList(const FieldList* list, int address, Field field) {
    if (!flags_.FormReady) return;
    const int index = list->currentIndex();
    if (!WriteChipField(address, field, index)) return;
    if (list == PowModeCmb) flags_.ChipPowered = (index & 1) == 0;
    RefreshControlTab();
}

void ControlTab::PowModeCmb_Click() {
    CommitList(PowModeCmb, PWR_CONTROL, POWER_MODE);
}
void ControlTab::ConvStartCmb_Click() {
    CommitList(ConvStartCmb, PWR_CONTROL, LP_CONV_DELAY);
}
void ControlTab::ListChosen(const FieldList* list, const ListField& field) {
    CommitList(list, field.address, field.field);
}

// Reads the register first and changes only the rule's field, so the register's other fields keep
// the chip's values.
void ControlTab::CommitBox(const QLineEdit* box, const NumberBoxRule& rule) {
    if (!flags_.FormReady) return;
    const auto read = ReadChipRegister(rule.address);
    if (!read) return;
    std::int32_t r = *read;
    // A number beyond 32 bits counts as out of range like any other.
    const auto v = LeadingInteger(box->text().toStdString());
    // Valid input lies in 0 to rule.maximum; anything else, or text with no leading integer, shows
    // the rule's message instead.
    if (v && *v >= 0 && *v <= rule.maximum) {
        r = PutField(r, rule.field, *v);
    } else {
        platform::MsgBox(rule.message, rule.flags, rule.title);
    }
    // The register is written even after a rejected entry, unchanged. The refresh then puts the
    // chip's value back into the box.
    WriteRegister(rule.address, r, ChipSpace);
    RefreshControlTab();
}

void ControlTab::FastRateTxt_Change() {
    CommitBox(FastRateTxt, kFastRateRule);
}
void ControlTab::FiltCompTxt_Change() {
    CommitBox(FiltCompTxt, kFiltCompRule);
}
void ControlTab::FullPowCtrlTxt_Change() {
    CommitBox(FullPowCtrlTxt, kFullPowCtrlRule);
}
void ControlTab::LowPowCtrlTxt_Change() {
    CommitBox(LowPowCtrlTxt, kLowPowCtrlRule);
}

// Sets a command bit of AMB_COMP_CTRL0 and shows the value written in the frame caption.
void ControlTab::SetCommandBit(std::int32_t bit) {
    const auto read = ReadChipRegister(AMB_COMP_CTRL0);
    if (!read) return;
    // OR keeps every other field as read; the caption shows the value written, not a read-back.
    const std::int32_t r = *read | bit;
    ConversionCtrl1Frm->setTitle(Caption("Ambient Compensation Control 0 - 0x02: ", r));
    WriteRegister(AMB_COMP_CTRL0, r, ChipSpace);
}

void ControlTab::CmdForceCal_Click() {
    if (!flags_.FormReady) return;
    SetCommandBit(FORCE_CAL.Mask());
    // The page refreshes only when timer2_ fires, 500 ms later.
    timer2_.SetEnabled(true);
}

void ControlTab::Timer2_Timer() {
    // Disabled first, so it fires once per click.
    timer2_.SetEnabled(false);
    RefreshControlTab();
}

void ControlTab::CmdResetConv_Click() {
    if (!flags_.FormReady) return;
    SetCommandBit(CONV_RESET.Mask());
    // Unlike force calibration, the refresh follows at once.
    RefreshControlTab();
}

}  // namespace tessel
