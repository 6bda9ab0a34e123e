/*
 * Builds the "Controls" group box with two number boxes and two check boxes, and sends every user
 * edit to board registers through the USB helpers. Text edits are read as a leading integer,
 * checked against a range, written, and then read back after a short pause; the read-back appears
 * in the box's tool tip. Check boxes write one field of BOARD_CONTROL. Every handler returns at
 * once while flags_.FormReady is false, so the load steps ShowBoardControl and ReadSettings can
 * fill the widgets without writing to the board. The autoscroll check box also enables or disables
 * the autoscroll time frame.
 */
#include "FirmwareOptions.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "BoardRegisters.h"
#include "FieldEdit.h"
#include "NumberText.h"
#include "Platform.h"
#include "USB_Utils.h"

namespace tessel {

using namespace board;

namespace {

// Pause in milliseconds between writing a register and reading it back, so the tool tip shows the
// value the board settled on.
constexpr int kOptionSettleMs = 20;
// Inclusive range for the autoscroll time; values outside it are skipped silently, with no
// message.
constexpr int kAutoscrollMinMs = 11;
constexpr int kAutoscrollMaxMs = 64999;
// 0xFFFF is 65535, the largest value 16 bits can hold.
constexpr std::int32_t kItemResolutionMax = 0xFFFF;
constexpr const char* kItemResolutionMessage =
    "The item resolution must be a decimal number from 1 to 65535.";

// Converts PlainForm's text into the QString that the boxes and tool tips take.
QString Plain(std::int32_t v) {
    return QString::fromStdString(PlainForm(v));
}

}  // namespace

// flags_ is kept as a reference, so the DemoFlags object must outlive this widget.
FirmwareOptions::FirmwareOptions(const DemoFlags& flags, QWidget* parent)
    : QGroupBox("Controls", parent), flags_(flags) {
    setObjectName("ControlsFrm");
    ItemResolutionFrm = new QGroupBox("Item Resolution", this);
    ItemResolutionTxt = new QLineEdit(ItemResolutionFrm);
    ItemResolutionTxt->setObjectName("ItemResolutionTxt");
    (new QHBoxLayout(ItemResolutionFrm))->addWidget(ItemResolutionTxt);

    FastScrollChk = new QCheckBox("Enable Acceleration", this);
    FastScrollChk->setObjectName("FastScrollChk");

    AutoscrollFrm = new QGroupBox("Autoscroll Enable Time", this);
    AutoscrollFrm->setObjectName("AutoscrollFrm");
    AutoscrollTxt = new QLineEdit(AutoscrollFrm);
    AutoscrollTxt->setObjectName("AutoscrollTxt");
    AutoscrollUnitLbl = new QLabel("ms", AutoscrollFrm);
    auto* time = new QHBoxLayout(AutoscrollFrm);
    time->addWidget(AutoscrollTxt);
    time->addWidget(AutoscrollUnitLbl);

    AutoscrollEnableChk = new QCheckBox("Enable Autoscroll", this);
    AutoscrollEnableChk->setObjectName("AutoscrollEnableChk");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ItemResolutionFrm);
    layout->addWidget(FastScrollChk);
    layout->addWidget(AutoscrollFrm);
    layout->addWidget(AutoscrollEnableChk);

    // textChanged also fires on setText, so the FormReady guard in each handler is the only thing
    // that stops ReadSettings' setText calls from being written back to the board.
    connect(AutoscrollTxt, &QLineEdit::textChanged, this, [this] { AutoscrollTxt_Change(); });
    connect(ItemResolutionTxt, &QLineEdit::textChanged, this,
            [this] { ItemResolutionTxt_Change(); });
    connect(FastScrollChk, &QCheckBox::toggled, this, [this] { FastScrollChk_Click(); });
    connect(AutoscrollEnableChk, &QCheckBox::toggled, this,
            [this] { AutoscrollEnableChk_Click(); });
}

void FirmwareOptions::ShowBoardControl(std::int32_t boardControl) {
    FastScrollChk->setChecked(GetField(boardControl, ACCELERATION_ENABLE) != 0);
    const bool autoscroll = GetField(boardControl, AUTOSCROLL_ENABLE) != 0;
    AutoscrollEnableChk->setChecked(autoscroll);
    // Sets the time frame's enabled state directly, because the toggled handler that would
    // otherwise do it returns early while FormReady is false.
    EnableAutoscrollTime(autoscroll);
}

void FirmwareOptions::ReadSettings() {
    // ReadBoardRegister gives an empty optional when the read fails, and the box then keeps its
    // current text.
    if (const auto time = ReadBoardRegister(SCROLL_SETTING)) AutoscrollTxt->setText(Plain(*time));
    if (const auto items = ReadBoardRegister(ITEM_RESOLUTION))
        ItemResolutionTxt->setText(Plain(*items));
}

void FirmwareOptions::EnableAutoscrollTime(bool enabled) {
    AutoscrollTxt->setEnabled(enabled);
    AutoscrollUnitLbl->setEnabled(enabled);
    AutoscrollFrm->setEnabled(enabled);
}

// Writes into BoardSpace, waits kOptionSettleMs, then reads the same address again. A failed
// read-back leaves the previous tool tip in place.
void FirmwareOptions::WriteAndShowReadBack(QLineEdit* box, int address, std::int32_t value) {
    WriteRegister(address, value, BoardSpace);
    platform::Sleep(kOptionSettleMs);
    if (const auto readBack = ReadBoardRegister(address))
        box->setToolTip("Read back value: " + Plain(*readBack));
}

void FirmwareOptions::AutoscrollTxt_Change() {
    if (!flags_.FormReady) return;
    const auto v = LeadingInteger(AutoscrollTxt->text().toStdString());
    // Each keystroke that gives an in-range value writes it. Typing 1500, for example, skips "1"
    // (below 11) and writes 15, 150 and then 1500.
    if (!v || *v < kAutoscrollMinMs || *v > kAutoscrollMaxMs) return;
    WriteAndShowReadBack(AutoscrollTxt, SCROLL_SETTING, *v);
}

// The register holds 16 bits: a larger number would reach the board as its low bits, a
// resolution the user never asked for, so it is refused with a message.
void FirmwareOptions::ItemResolutionTxt_Change() {
    if (!flags_.FormReady) return;
    const auto v = LeadingInteger(ItemResolutionTxt->text().toStdString());
    // A box with no number, or a value such as 70000, shows the message and writes nothing.
    if (!v || *v > kItemResolutionMax) {
        platform::MsgBox(kItemResolutionMessage, platform::kExclamation);
        return;
    }
    // Zero and negative values return without a message or a write.
    if (*v < 1) return;
    WriteAndShowReadBack(ItemResolutionTxt, ITEM_RESOLUTION, *v);
}

void FirmwareOptions::FastScrollChk_Click() {
    if (!flags_.FormReady) return;
    // Writes only the acceleration field of BOARD_CONTROL, as 1 or 0.
    WriteBoardField(BOARD_CONTROL, ACCELERATION_ENABLE, FastScrollChk->isChecked() ? 1 : 0);
}

void FirmwareOptions::AutoscrollEnableChk_Click() {
    if (!flags_.FormReady) return;
    const bool enabled = AutoscrollEnableChk->isChecked();
    // Enables or disables the time frame before the write, so the widgets follow the click even if
    // the board write fails.
    EnableAutoscrollTime(enabled);
    WriteBoardField(BOARD_CONTROL, AUTOSCROLL_ENABLE, enabled ? 1 : 0);
}

}  // namespace tessel
