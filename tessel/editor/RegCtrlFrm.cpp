/*
 * Builds and drives the register setup window. It shows eleven control registers from 0x000 plus
 * the part ID, and ninety-six stage registers in twelve frames of eight. A panel reads or writes
 * one typed address in hex or decimal, and save and load buttons share a lamp. RefreshRegisters
 * fills the shown boxes from the chip at the load step, after a write and after a file load. The
 * shown boxes are display only: the chip changes only through the Write button or a loaded file.
 * Every file action ends in StartTimer1, whose timer turns the lamp off 200 ms later.
 */
#include "RegCtrlFrm.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <span>

#include "FileSave.h"
#include "NumberText.h"
#include "Platform.h"
#include "RegisterFile.h"
#include "USB_Utils.h"

namespace tessel {
namespace {

constexpr int kPartIdRegister = 0x017;
// Stage registers run eight per stage from here, so StgTxt[box] shows register 0x080 + box.
constexpr int kFirstStageRegister = 0x080;
constexpr int kStageBoxCount = 96;
constexpr int kHighestAddress = 0x3FF;
constexpr int kLampMs = 200;
constexpr int kHideReadOnlyBox = 4;  // file dialog flag

constexpr const char* kFileFilter = "QM4720 Register Files(*.txt)|*.txt|All Files (*.*)|*.*";
constexpr const char* kFileError = "Error in writing to file";
constexpr const char* kAddressRefused =
    "The register address must be a hexadecimal number from 0 to 3FF.";
constexpr const char* kHexValueRefused =
    "The value must be a hexadecimal number from 0 to FFFFFFFF.";
constexpr const char* kDecimalValueRefused =
    "The value must be a decimal number from -2147483648 to 2147483647.";

// Indexed like RegValTxt: the first eleven are registers 0x000-0x00A, read as one block, and the
// last is the part ID.
constexpr std::array<const char*, 12> kRegisterNames{
    "Power Control  0x00",           "Stage Calibration Enable 0x01",
    "Amb Compensation Ctrl 0 0x02",  "Amb Compensation Ctrl 1 0x03",
    "Amb Compensation Ctrl 2 0x04",  "Stage Low Int Enable 0x05",
    "Stage High Int Enable 0x06",    "Stage Complete Int Enable 0x07",
    "Stage Low Limit Int 0x08",      "Stage High Limit Int 0x09",
    "Stage Complete Limit Int 0x0A", "Part ID Register 0x17",
};

// Indexed by a register's offset k within its stage; offsets 4 to 7 show in decimal.
constexpr std::array<const char*, 8> kStageRegisterNames{
    "Conn Mem 0",     "Conn Mem 1",      "AFE Offset Ctrl", "Sens Ctrl",
    "Low Offset Val", "High Offset Val", "High Clamp Val",  "Low Clamp Val",
};

QString Hex(std::int32_t value) {
    return QString::fromStdString(HexForm(value));
}

QString Decimal(std::int32_t value) {
    return QString::fromStdString(SignedForm(value));
}

QString StageFrameCaption(int stage) {
    // Stage 3 alone is captioned without a space.
    return stage == 3 ? QStringLiteral("Stage3") : QStringLiteral("Stage %1").arg(stage);
}

QString StageLabelCaption(int stage, int k) {
    // Stage 2, k 3 names register 0x080 + 16 + 3 = 0x093; stage 3's AFE line alone takes the wider
    // gap.
    const QString address = Hex(kFirstStageRegister + 8 * stage + k);
    const QString gap = stage == 3 && k == 2 ? "  0x" : " 0x";
    return kStageRegisterNames[k] + gap + address;
}

// The offset and clamp registers of each stage (k = 4 to 7) show in decimal.
QString StageBoxText(int box, std::int32_t value) {
    // box % 8 is the offset k within a stage.
    return box % 8 >= 4 ? Decimal(value) : Hex(value);
}

QLineEdit* NumberBox(const QString& name, QWidget* parent) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setFixedWidth(64);
    return box;
}

platform::LcButton* Button(const QString& caption, const QString& name, QWidget* parent) {
    auto* button = new platform::LcButton(caption, parent);
    button->setObjectName(name);
    // Enter in a box commits nothing: only a click writes.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

RegCtrlFrm::RegCtrlFrm(QWidget* parent) : QDialog(parent) {
    setObjectName("RegCtrlFrm");
    setWindowTitle("Setup Registers");
    // One file dialog serves both save and load; ChooseRegisterFile resets its settings each time.
    RegisterFileDialog = new platform::CommonDialog(this);
    RegisterFileDialog->setObjectName("RegisterFileDialog");

    auto* left = new QVBoxLayout;
    left->addWidget(BuildMainSetupFrame());
    left->addWidget(BuildWriteFrame());
    left->addWidget(BuildFileButtons());
    left->addStretch();

    auto* stages = new QGridLayout;
    for (int stage = 0; stage < 12; ++stage) {
        // Three rows of four: stage 5 sits in row 1, column 1.
        stages->addWidget(BuildStageFrame(stage), stage / 4, stage % 4);
    }

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(stages);

    // Only the buttons get handlers; the number boxes have none of their own.
    connect(CmdWriteReg, &platform::LcButton::Click, this, &RegCtrlFrm::CmdWriteReg_Click);
    connect(cmdReadReg, &platform::LcButton::Click, this, &RegCtrlFrm::cmdReadReg_Click);
    connect(cmdSave, &platform::LcButton::Click, this, &RegCtrlFrm::cmdSave_Click);
    connect(cmdLoad, &platform::LcButton::Click, this, &RegCtrlFrm::cmdLoad_Click);
    connect(cmdClose, &platform::LcButton::Click, this, &RegCtrlFrm::cmdClose_Click);
}

// A lamp timer still pending must not fire into a window that is gone.
RegCtrlFrm::~RegCtrlFrm() {
    // Zero marks no pending lamp timer; Timer1_Timer resets it when the timer fires.
    if (timer1Id_ != 0) platform::CancelTimer(timer1Id_);
}

QWidget* RegCtrlFrm::BuildMainSetupFrame() {
    auto* frame = new QGroupBox("Main Initial Setup", this);
    auto* grid = new QGridLayout(frame);
    // Index i ties RegLbl[i], RegValTxt[i] and kRegisterNames[i] together.
    for (int i = 0; i < 12; ++i) {
        RegLbl[i] = new QLabel(kRegisterNames[i], frame);
        RegLbl[i]->setObjectName(QStringLiteral("RegLbl_%1").arg(i));
        RegValTxt[i] = NumberBox(QStringLiteral("RegValTxt_%1").arg(i), frame);
        grid->addWidget(RegLbl[i], i, 0);
        grid->addWidget(RegValTxt[i], i, 1);
    }
    return frame;
}

QWidget* RegCtrlFrm::BuildStageFrame(int stage) {
    auto* frame = new QGroupBox(StageFrameCaption(stage), this);
    frame->setObjectName(QStringLiteral("StageFrame_%1").arg(stage));
    auto* grid = new QGridLayout(frame);
    for (int k = 0; k < 8; ++k) {
        // Boxes are numbered stage by stage, which matches the register offset from 0x080 that
        // RefreshRegisters uses.
        const int box = 8 * stage + k;
        QLabel*& label = StgLbl[stage][k];
        label = new QLabel(StageLabelCaption(stage, k), frame);
        label->setObjectName(QStringLiteral("Stg%1Lbl_%2").arg(stage).arg(k));
        StgTxt[box] = NumberBox(QStringLiteral("StgTxt_%1").arg(box), frame);
        grid->addWidget(label, k, 0);
        grid->addWidget(StgTxt[box], k, 1);
    }
    return frame;
}

QWidget* RegCtrlFrm::BuildWriteFrame() {
    auto* frame = new QGroupBox("Write To Register", this);
    auto* grid = new QGridLayout(frame);
    // Both radio buttons share a parent, so checking one unchecks the other; Option1 picks hex and
    // Option2 decimal for RegValueTxt.
    Option1 = new QRadioButton("Hex", frame);
    Option1->setObjectName("Option1");
    Option2 = new QRadioButton("Decimal", frame);
    Option2->setObjectName("Option2");
    RegValueTxt = NumberBox("RegValueTxt", frame);
    RegAddressTxt = NumberBox("RegAddressTxt", frame);
    CmdWriteReg = Button("Write", "CmdWriteReg", frame);
    cmdReadReg = Button("Read", "cmdReadReg", frame);

    grid->addWidget(Option1, 0, 0);
    grid->addWidget(Option2, 0, 1);
    grid->addWidget(new QLabel("Value ", frame), 1, 0);
    grid->addWidget(RegValueTxt, 1, 1);
    grid->addWidget(new QLabel("Register Address ( Hex )", frame), 2, 0);
    grid->addWidget(RegAddressTxt, 2, 1);
    grid->addWidget(CmdWriteReg, 3, 0);
    grid->addWidget(cmdReadReg, 3, 1);
    return frame;
}

QWidget* RegCtrlFrm::BuildFileButtons() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    cmdSave = Button("Save", "cmdSave", row);
    cmdSave->setToolTip("Save Current Setup of Registers to File.");
    cmdLoad = Button("Load ", "cmdLoad", row);
    cmdLoad->setToolTip("Reload a Register Setup that was previously used");
    cmdClose = Button("Close", "cmdClose", row);
    // Lit once a file is chosen; the lamp timer turns it off.
    LoadLed = new platform::Led(row);
    LoadLed->setObjectName("LoadLed");
    layout->addWidget(cmdSave);
    layout->addWidget(cmdLoad);
    layout->addWidget(LoadLed);
    layout->addStretch();
    layout->addWidget(cmdClose);
    return row;
}

void RegCtrlFrm::Form_Load() {
    RefreshRegisters();
    // Hex is the panel's starting mode; the stage boxes do not depend on it.
    Option1->setChecked(true);
}

// A read that delivers no values leaves its boxes as they were, so that no box shows a 0 the
// chip never gave.
void RegCtrlFrm::RefreshRegisters() {
    std::array<std::int32_t, 11> control{};
    if (ReadRegisters(0x000, ChipSpace, control)) {
        for (int i = 0; i < 11; ++i) RegValTxt[i]->setText(Hex(control[i]));
    }
    // The part ID sits apart at 0x017, so it takes a read of its own.
    if (const std::optional<std::int32_t> partId = ReadRegister(kPartIdRegister, ChipSpace)) {
        RegValTxt[11]->setText(Hex(*partId));
    }

    // Four passes of 25 registers in two reads; the last pass also reads 0x0E0-0x0E3, which
    // are not shown.
    for (int pass = 0; pass < 4; ++pass) {
        std::array<std::int32_t, 25> block{};
        const int first = kFirstStageRegister + 25 * pass;
        // Each read's success governs only its own boxes: if the second read fails, the first
        // eighteen boxes still update.
        const bool firstRead = ReadRegisters(first, ChipSpace, std::span(block).first(18));
        platform::Sleep(40);
        const bool secondRead = ReadRegisters(first + 18, ChipSpace, std::span(block).subspan(18));
        for (int j = 0; j < 25; ++j) {
            const int box = 25 * pass + j;
            // Box 96 is reached at j 21 of the last pass; returning there ends the refresh, since
            // nothing follows the loop.
            if (box >= kStageBoxCount) return;
            if (j < 18 ? firstRead : secondRead) StgTxt[box]->setText(StageBoxText(box, block[j]));
        }
    }
}

std::optional<int> RegCtrlFrm::TypedAddress() {
    const std::optional<std::uint32_t> address = LeadingHex(RegAddressTxt->text().toStdString());
    // The parsed address is unsigned, so only the upper bound needs checking.
    if (!address || *address > kHighestAddress) {
        platform::MsgBox(kAddressRefused, platform::kExclamation);
        // The message has already been shown, so callers just return on nullopt.
        return std::nullopt;
    }
    return static_cast<int>(*address);
}

std::optional<std::int32_t> RegCtrlFrm::TypedValue() {
    const std::string text = RegValueTxt->text().toStdString();
    if (Option1->isChecked()) {
        const std::optional<std::uint32_t> value = LeadingHex(text);
        // Hex keeps the 32 bits as they are, so FFFFFFFF is written as -1.
        if (value) return static_cast<std::int32_t>(*value);
        platform::MsgBox(kHexValueRefused, platform::kExclamation);
        return std::nullopt;
    }
    const std::optional<std::int32_t> value = LeadingDecimalInteger(text);
    if (!value) platform::MsgBox(kDecimalValueRefused, platform::kExclamation);
    return value;
}

// A read that delivers no value empties the box: what it showed may belong to another address.
void RegCtrlFrm::cmdReadReg_Click() {
    const std::optional<int> address = TypedAddress();
    if (!address) return;
    const std::optional<std::int32_t> value = ReadRegister(*address, ChipSpace);
    if (!value) return RegValueTxt->clear();
    // The value read shows in whichever mode the radio buttons select.
    RegValueTxt->setText(Option1->isChecked() ? Hex(*value) : Decimal(*value));
}

void RegCtrlFrm::CmdWriteReg_Click() {
    const std::optional<std::int32_t> value = TypedValue();
    // The value is checked before the address, so when both are bad only the value's message
    // appears.
    if (!value) return;
    const std::optional<int> address = TypedAddress();
    if (!address) return;
    WriteRegister(*address, *value, ChipSpace);
    // Rereading brings the written register's box, if shown, up to date.
    RefreshRegisters();
}

bool RegCtrlFrm::ChooseRegisterFile(bool save) {
    RegisterFileDialog->setCancelError(true);
    RegisterFileDialog->setFlags(kHideReadOnlyBox);
    RegisterFileDialog->setFilter(kFileFilter);
    RegisterFileDialog->setFilterIndex(1);
    // Cleared so each choice starts without the previous file name.
    RegisterFileDialog->setFileName({});
    // Its result is what ShowSave or ShowOpen returns; a false result makes the caller report a
    // failure.
    return save ? RegisterFileDialog->ShowSave() : RegisterFileDialog->ShowOpen();
}

// Reads the whole setup before the file is touched, then saves it at once, so a failed read
// never leaves a half-written file in place of the old one. A read that delivered no
// values fails the save: the file would hold values the chip never gave.
bool RegCtrlFrm::SaveRegisterFile(const std::string& path) {
    std::array<std::int32_t, kRegisterFileLineCount> read{};
    bool complete = true;
    for (int k = 0; k < 4; ++k) {
        const std::span<std::int32_t> lines = std::span(read).subspan(24 * k, 24);
        // &= keeps reading after a failed read; any one failure fails the save.
        complete &= ReadRegisters(kFirstStageRegister + 24 * k, ChipSpace, lines.first(18));
        complete &= ReadRegisters(kFirstStageRegister + 24 * k + 18, ChipSpace, lines.subspan(18));
    }
    complete &= ReadRegisters(0x000, ChipSpace, std::span(read).subspan(kStageBoxCount));
    if (!complete) return false;

    std::array<std::uint16_t, kRegisterFileLineCount> values{};
    for (int line = 0; line < kRegisterFileLineCount; ++line) {
        // Only the low 16 bits of each value reach the file, so 0x12345 is saved as 0x2345.
        values[line] = static_cast<std::uint16_t>(read[line]);
    }
    return platform::SaveFile(path, RegisterFileText(values));
}

// Writes each value as it is read; a file too short to fill every register leaves the
// registers written so far with their new values.
bool RegCtrlFrm::LoadRegisterFileIntoChip(const std::string& path) {
    const std::optional<std::vector<std::int32_t>> values = LoadRegisterFile(path);
    if (!values) return false;
    // Each line's address comes from RegisterFileAddress, so the line order in the file decides
    // which register gets which value.
    for (std::size_t line = 0; line < values->size(); ++line) {
        WriteRegister(RegisterFileAddress(static_cast<int>(line)), (*values)[line], ChipSpace);
    }
    // Success needs exactly kRegisterFileLineCount values; fewer or more report failure after all
    // of them have been written.
    return values->size() == kRegisterFileLineCount;
}

void RegCtrlFrm::cmdSave_Click() {
    if (!ChooseRegisterFile(true)) return FileOperationFailed();
    // The lamp lights only once a file is chosen; a cancelled choice goes straight to the failure
    // path.
    LoadLed->setValue(1);
    if (!SaveRegisterFile(RegisterFileDialog->FileName().toStdString())) {
        return FileOperationFailed();
    }
    StartTimer1();
}

void RegCtrlFrm::cmdLoad_Click() {
    if (!ChooseRegisterFile(false)) return FileOperationFailed();
    LoadLed->setValue(1);
    StreamBreak();
    if (!LoadRegisterFileIntoChip(RegisterFileDialog->FileName().toStdString())) {
        return FileOperationFailed();
    }
    platform::Sleep(50);
    // Rereading shows in the boxes what the chip holds after the load.
    RefreshRegisters();
    StartTimer1();
}

// The same message serves a failed load.
void RegCtrlFrm::FileOperationFailed() {
    // Also arms the lamp timer, so a lamp lit before the failure goes out.
    platform::MsgBox(kFileError, platform::kOkOnly);
    StartTimer1();
}

void RegCtrlFrm::cmdClose_Click() {
    close();
}

void RegCtrlFrm::StartTimer1() {
    // A pending timer is cancelled first, so a second action within 200 ms restarts the interval
    // instead of the earlier timer ending it early.
    if (timer1Id_ != 0) platform::CancelTimer(timer1Id_);
    timer1Id_ = platform::SingleShot(kLampMs, [this] { Timer1_Timer(); });
}

void RegCtrlFrm::Timer1_Timer() {
    // Reset first, so the destructor and StartTimer1 never cancel a timer that has already fired.
    timer1Id_ = 0;
    LoadLed->setValue(0);
}

}  // namespace tessel
