/*
 * Main window of the block diagram. It draws the chip on a fixed-size canvas and places the pin
 * labels, twelve input-mux buttons, twelve calibration-stage buttons and the converter button at
 * absolute positions over it. Below the canvas sit the serial interface frames and a grid of
 * buttons. Form_Load reads SERIAL_INTERFACE into SerialInterfaceCopy, which decides which
 * interface frame and which pin captions are shown; the I2C address list writes its choice back
 * and reads it again. Every button opens a modal window or runs a step on the chip. "Get all
 * offsets" yields to events between stages, so it tracks nested runs and stops once closed_ is set
 * by Form_Unload.
 */
#include "DiagramFrm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "AdcFrm.h"
#include "AmbCompFrm.h"
#include "BoardRegisters.h"
#include "ChipRegisters.h"
#include "ConfigHeader.h"
#include "ExcitSourceFrm.h"
#include "FieldControls.h"
#include "FieldEdit.h"
#include "InputMuxFrm.h"
#include "IntStatFrm.h"
#include "InterruptFrm.h"
#include "OffsetCalibration.h"
#include "Platform.h"
#include "PowControlFrm.h"
#include "RRTabStageFrm.h"
#include "RegCtrlFrm.h"
#include "RegMap.h"
#include "StageButtons.h"
#include "StageSetup.h"
#include "USB_Utils.h"

namespace tessel {

namespace {

// Pin captions of the serial interface pins, elements 17 to 22.
constexpr std::array<const char*, 6> kDesignPins{"GPIO - 18", "INTB - 17", "CSB - 16",
                                                 "SCLK- 15",  "SDI - 14",  "SDO - 13"};
// ShowInterface puts these captions on CinLbl[17] to CinLbl[22] when SERIAL_INTERFACE reads 0.
constexpr std::array<const char*, 6> kSpiPins{"GPIO - 18", "INTB - 17", "CSB - 16",
                                              "SCLK - 15", "SDI - 14",  "SD0 - 13"};
// These captions are shown when SERIAL_INTERFACE is neither 0 nor kNoSerialInterface.
constexpr std::array<const char*, 6> kI2cPins{"GPIO - 18", "INTB - 17", "ADD1 - 16",
                                              "SCL - 15",  "ADD0 - 14", "SDA - 13"};
// Elements 0 to 12 are the CIN pins; element 13 is bias, and element 14's caption is rewritten by
// ShowPin8.
constexpr std::array<const char*, 15> kInputPins{
    "CIN0- 19",  "CIN1 - 20", "CIN2- 21",  "CIN3 - 22", "CIN4 - 23",
    "CIN5 - 24", "CIN6 - 1",  "CIN7 - 2",  "CIN8 - 3",  "CIN9 - 4",
    "CIN10 - 5", "CIN11 - 6", "CIN12 - 7", "BIAS - 9 ", "ACSHIELD - 8"};
// Index in CinLbl of the first interface pin label; the six interface labels fill 17 to 22.
constexpr int kFirstInterfacePin = 17;

// Geometry of the drawing, in pixels.
constexpr int kWidth = 1000;
constexpr int kHeight = 500;
constexpr QRect kChip{140, 10, 720, 480};
constexpr QRect kCinBlock{180, 40, 140, 440};
constexpr QRect kCalBlock{600, 40, 140, 440};
constexpr QRect kConverter{390, 200, 150, 100};
constexpr QRect kInterfaceBlock{765, 110, 75, 270};
constexpr int kStageButtonTop = 76;
constexpr int kStageButtonPitch = 33;
constexpr int kPinLabelWidth = 110;

// Elements 0 to 12 are spaced 30 px apart from y 44, and the last two 28 px apart. Element 12 sits
// at 404, element 13 at 434 and element 14 at 462.
int InputPinY(int element) {
    return element < 13 ? 44 + element * 30 : 44 + 13 * 30 + (element - 13) * 28;
}

// The six interface pins are 45 px apart, so k 0 to 5 gives y 130 to 355.
int InterfacePinY(int k) {
    return 130 + k * 45;
}

// The chip outline, its blocks and the wires between them; the controls lie on top.
class DiagramCanvas : public QWidget {
public:
    // The fixed size keeps the absolute geometry of the child controls in line with the painted
    // shapes.
    explicit DiagramCanvas(QWidget* parent) : QWidget(parent) { setFixedSize(kWidth, kHeight); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor ink = palette().color(QPalette::WindowText);
        p.setPen(QPen(ink, 2));
        p.setBrush(palette().color(QPalette::AlternateBase));
        // The painting order matters: the outline with its fill goes first, so the blocks, pins
        // and arrows drawn later lie on top of it.
        p.drawRoundedRect(kChip, 6, 6);
        QFont title = font();
        title.setBold(true);
        title.setPointSizeF(title.pointSizeF() * 1.3);
        p.setFont(title);
        p.drawText(QRect(kChip.left(), kChip.top() + 4, kChip.width(), 24), Qt::AlignCenter,
                   "QM4730");

        p.setPen(QPen(ink, 1));
        p.setBrush(palette().color(QPalette::Base));
        for (const QRect& block : {kCinBlock, kCalBlock, kInterfaceBlock}) p.drawRect(block);
        QFont bold = font();
        bold.setBold(true);
        p.setFont(bold);
        p.drawText(kInterfaceBlock, Qt::AlignCenter | Qt::TextWordWrap, "Serial\nInterface");

        DrawPins(p);
        // All three arrows run at the converter's vertical centre and lead from the CIN block to
        // the converter, then to the calibration block, then to the interface block.
        DrawArrow(p, QPoint(kCinBlock.right(), kConverter.center().y()),
                  QPoint(kConverter.left(), kConverter.center().y()));
        DrawArrow(p, QPoint(kConverter.right(), kConverter.center().y()),
                  QPoint(kCalBlock.left(), kConverter.center().y()));
        DrawArrow(p, QPoint(kCalBlock.right(), kConverter.center().y()),
                  QPoint(kInterfaceBlock.left(), kConverter.center().y()));
    }

private:
    // The barbs point back toward from: with a left-to-right arrow dir is -1, so both barbs end 8
    // px to the left of the tip.
    static void DrawArrow(QPainter& p, QPoint from, QPoint to) {
        p.drawLine(from, to);
        const int dir = to.x() > from.x() ? -1 : 1;
        p.drawLine(to, to + QPoint(dir * 8, -4));
        p.drawLine(to, to + QPoint(dir * 8, 4));
    }

    // A pin line whose outer end lies right of the chip's left edge gets its square on the right
    // edge; all others get it on the left edge.
    static void DrawPin(QPainter& p, int y, int outerX, int innerX) {
        p.drawLine(outerX, y, innerX, y);
        const int edge = kChip.left() < outerX ? kChip.right() : kChip.left();
        p.drawRect(edge - 3, y - 3, 6, 6);
    }

    static void DrawPins(QPainter& p) {
        const int labelsEnd = kChip.left() - 22;
        for (int element = 0; element < 15; ++element) {
            // The extra 9 px puts the line at the middle of the 18 px label that starts at
            // InputPinY.
            const int y = InputPinY(element) + 9;
            // The bias and shield pins, elements 13 and 14, end 12 px inside the chip rather than
            // at the CIN block.
            const int inner = element < 13 ? kCinBlock.left() : kChip.left() + 12;
            DrawPin(p, y, labelsEnd, inner);
        }
        for (int k = 0; k < 6; ++k) {
            const int y = InterfacePinY(k) + 9;
            DrawPin(p, y, kChip.right() + 22, kInterfaceBlock.right());
        }
    }
};

// Every pin label is named CinLbl_<element>, so element 14 becomes CinLbl_14.
QLabel* PinLabel(const QString& text, int element, Qt::Alignment align, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString("CinLbl_%1").arg(element));
    label->setAlignment(align | Qt::AlignVCenter);
    label->setFixedSize(kPinLabelWidth, 18);
    return label;
}

// The caption spans the block's width less 1 px on each side, in a 20 px strip 6 px below the
// block's top.
QLabel* BlockCaption(const QString& text, const QRect& block, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(block.left() + 1, block.top() + 6, block.width() - 2, 20);
    return label;
}

// Opens a stage window the way every stage button does: the stage is selected and handed
// over before the caption, and setting the caption runs the window's load step.
template <typename Window, typename Record>
void OpenStageWindow(QWidget* parent, int stage, int selectWord, const Record& record,
                     void (*setRecord)(const Record&), const QString& caption) {
    // The window lives on this stack frame: exec blocks until it is closed, and it is destroyed
    // when the call returns. CurrentStage, MODE_SELECT and the record are all set before
    // Form_Load, which reads them.
    Window window(parent);
    CurrentStage = static_cast<std::int16_t>(stage);
    WriteRegister(board::MODE_SELECT, selectWord, BoardSpace);
    setRecord(record);
    window.setWindowTitle(caption);
    window.Form_Load();
    window.exec();
}

}  // namespace

DiagramFrm::DiagramFrm(QWidget* parent) : RegisterDialog(parent) {
    setObjectName("DiagramFrm");
    setWindowTitle("Tessel");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildDiagram(), 0, Qt::AlignHCenter);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(BuildInterfaceFrames());
    bottom->addWidget(BuildButtonRow(), 1);
    layout->addLayout(bottom);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The dialog is parented to this window and is handed to CreateConfigFile each time a config
    // file is made.
    RegisterFileDialog = new platform::CommonDialog(this);
    RegisterFileDialog->setObjectName("RegisterFileDialog");
    ConnectHandlers();
}

QWidget* DiagramFrm::BuildDiagram() {
    auto* canvas = new DiagramCanvas(this);
    for (int element = 0; element < 15; ++element) {
        CinLbl[element] = PinLabel(kInputPins[element], element, Qt::AlignRight, canvas);
        // The right-aligned labels end 24 px left of the chip, 2 px short of where the pin line
        // starts at kChip.left() - 22.
        CinLbl[element]->move(kChip.left() - 24 - kPinLabelWidth, InputPinY(element));
    }
    for (int k = 0; k < 6; ++k) {
        const int element = kFirstInterfacePin + k;
        CinLbl[element] = PinLabel(kDesignPins[k], element, Qt::AlignLeft, canvas);
        // Interface labels start 26 px right of the chip, 4 px past the outer end of the pin line
        // at kChip.right() + 22.
        CinLbl[element]->move(kChip.right() + 26, InterfacePinY(k));
    }

    BlockCaption("CIN Configuration", kCinBlock, canvas);
    BlockCaption("Calibration Engine", kCalBlock, canvas);
    for (int stage = 0; stage < 12; ++stage) {
        // Only the calibration-stage buttons of stages 0, 1, 3 and 8 carry a trailing blank in
        // their caption; the mux buttons never do.
        const bool trailingBlank = stage == 0 || stage == 1 || stage == 3 || stage == 8;
        const QString caption = QString("Stage %1").arg(stage);
        // Stage 11 gives y = 76 + 11 x 33 = 439; with the button's height of 27 it ends at 466,
        // inside both blocks, which end at 480.
        const int y = kStageButtonTop + stage * kStageButtonPitch;
        MuxStage[stage] = MakeDialogButton(caption, QString("MuxStage%1").arg(stage), canvas);
        MuxStage[stage]->setGeometry(kCinBlock.left() + 20, y, kCinBlock.width() - 40, 27);
        RRStage[stage] = MakeDialogButton(trailingBlank ? caption + " " : caption,
                                          QString("RRStage%1").arg(stage), canvas);
        RRStage[stage]->setGeometry(kCalBlock.left() + 20, y, kCalBlock.width() - 40, 27);
    }

    AdcCmd = MakeDialogButton("CDC &Converter", "AdcCmd", canvas);
    QFont large = AdcCmd->font();
    large.setBold(true);
    large.setPointSizeF(large.pointSizeF() * 1.2);
    AdcCmd->setFont(large);
    // The button takes exactly the converter rectangle, so the painted arrows meet its edges.
    AdcCmd->setGeometry(kConverter);
    return canvas;
}

QWidget* DiagramFrm::BuildInterfaceFrames() {
    auto* holder = new QWidget(this);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);

    SpiFrm = new QGroupBox("QM4730 Configuration", holder);
    SpiFrm->setObjectName("SpiFrm");
    auto* spiLayout = new QVBoxLayout(SpiFrm);
    spiLayout->addWidget(new QLabel(" SPI Communication", SpiFrm));
    spiLayout->addStretch(1);

    I2cFrm = new QGroupBox("QM4730 Configuration", holder);
    I2cFrm->setObjectName("I2cFrm");
    auto* i2c = new QGridLayout(I2cFrm);
    i2c->addWidget(new QLabel(" I2C Communication", I2cFrm), 0, 0, 1, 4);
    AddressCmb = new QComboBox(I2cFrm);
    AddressCmb->setObjectName("AddressCmb");
    Add1Txt = new QLineEdit(I2cFrm);
    Add1Txt->setObjectName("Add1Txt");
    Add0Txt = new QLineEdit(I2cFrm);
    Add0Txt->setObjectName("Add0Txt");
    // These two boxes only show levels, HI or LO, which ShowAddressPins sets from
    // SerialInterfaceCopy.
    for (QLineEdit* pin : {Add1Txt, Add0Txt}) {
        pin->setReadOnly(true);
        pin->setFixedWidth(36);
        pin->setAlignment(Qt::AlignCenter);
    }
    i2c->addWidget(new QLabel("I2C Address", I2cFrm), 1, 0);
    i2c->addWidget(AddressCmb, 1, 1, 1, 3);
    i2c->addWidget(new QLabel("ADD1", I2cFrm), 2, 0);
    i2c->addWidget(Add1Txt, 2, 1);
    i2c->addWidget(new QLabel("ADD0", I2cFrm), 2, 2);
    i2c->addWidget(Add0Txt, 2, 3);

    layout->addWidget(SpiFrm);
    layout->addWidget(I2cFrm);
    holder->setFixedWidth(230);
    return holder;
}

QWidget* DiagramFrm::BuildButtonRow() {
    auto* row = new QFrame(this);
    row->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(row);
    CmdPowerControl = MakeDialogButton("&Power  Control", "CmdPowerControl", row);
    CmdAmbComp = MakeDialogButton("Ambient Compensation", "CmdAmbComp", row);
    CmdInt = MakeDialogButton("Interrupt Confi&guration", "CmdInt", row);
    ExciteSourceCmd = MakeDialogButton("Exci&tation Source", "ExciteSourceCmd", row);
    CmdIntStat = MakeDialogButton("CDC &Status", "CmdIntStat", row);
    RegValCmd = MakeDialogButton("Setup &Registers", "RegValCmd", row);
    CmdInitReg = MakeDialogButton("Initialise CIN Inputs", "CmdInitReg", row);
    CmdEasySetup = MakeDialogButton("Easy Set&Up", "CmdEasySetup", row);
    CmdEasySetup->setToolTip("Resets All Registers To Initial Values");
    CmdCreateConfig = MakeDialogButton("Create Config File", "CmdCreateConfig", row);
    GetAllOffsetsCmd = MakeDialogButton("Get all offsets", "GetAllOffsetsCmd", row);
    GetOffsetsLed = new platform::Led(row);
    GetOffsetsLed->setObjectName("GetOffsetsLed");
    CmdExit = MakeDialogButton("Close", "CmdExit", row);

    const std::array<platform::LcButton*, 6> dialogs{CmdPowerControl, CmdAmbComp, CmdInt,
                                                     ExciteSourceCmd, CmdIntStat, RegValCmd};
    // The six dialog buttons fill two rows of three: index 4, CmdIntStat, goes to row 1, column 1.
    for (int i = 0; i < 6; ++i) grid->addWidget(dialogs[i], i / 3, i % 3);
    grid->addWidget(CmdInitReg, 2, 0);
    grid->addWidget(CmdEasySetup, 2, 1);
    grid->addWidget(CmdCreateConfig, 2, 2);
    auto* offsets = new QHBoxLayout;
    offsets->addWidget(GetAllOffsetsCmd, 1);
    offsets->addWidget(GetOffsetsLed);
    grid->addLayout(offsets, 0, 4);
    grid->addWidget(CmdExit, 2, 4);
    // Column 3 stays empty as a 30 px gap before the offsets and Close column.
    grid->setColumnMinimumWidth(3, 30);
    for (int column : {0, 1, 2, 4}) grid->setColumnStretch(column, 1);
    return row;
}

void DiagramFrm::ConnectHandlers() {
    using platform::LcButton;
    connect(AddressCmb, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index -1, which comes when the list is emptied or cleared, is skipped, so only a real
        // entry writes SERIAL_INTERFACE.
        if (index >= 0) AddressCmb_Click();
    });
    const std::pair<LcButton*, void (DiagramFrm::*)()> buttons[] = {
        {CmdInitReg, &DiagramFrm::CmdInitReg_Click},
        {CmdEasySetup, &DiagramFrm::CmdEasySetup_Click},
        {AdcCmd, &DiagramFrm::AdcCmd_Click},
        {CmdAmbComp, &DiagramFrm::CmdAmbComp_Click},
        {CmdInt, &DiagramFrm::CmdInt_Click},
        {CmdPowerControl, &DiagramFrm::CmdPowerControl_Click},
        {ExciteSourceCmd, &DiagramFrm::ExciteSourceCmd_Click},
        {CmdIntStat, &DiagramFrm::CmdIntStat_Click},
        {RegValCmd, &DiagramFrm::RegValCmd_Click},
        {CmdCreateConfig, &DiagramFrm::CmdCreateConfig_Click},
        {GetAllOffsetsCmd, &DiagramFrm::GetAllOffsetsCmd_Click},
        {CmdExit, &DiagramFrm::CmdExit_Click},
    };
    for (const auto& [button, handler] : buttons) {
        // The member pointer is captured by value, so each connection calls its own handler.
        connect(button, &LcButton::Click, this, [this, handler] { (this->*handler)(); });
    }
    for (int stage = 0; stage < 12; ++stage) {
        connect(MuxStage[stage], &LcButton::Click, this, [this, stage] { MuxStage_Click(stage); });
        connect(RRStage[stage], &LcButton::Click, this, [this, stage] { RRStage_Click(stage); });
    }
}

void DiagramFrm::Form_Load() {
    CurrentStage = 0;
    // When the read fails, the previous copy is kept.
    SerialInterfaceCopy =
        ReadRegister(board::SERIAL_INTERFACE, BoardSpace).value_or(SerialInterfaceCopy);
    ShowInterface();

    // No ready guard here: choosing the entry writes SERIAL_INTERFACE back as it was read.
    {
        const QSignalBlocker quiet(AddressCmb);
        AddressCmb->clear();
        AddressCmb->addItems({"2C", "2D", "2E", "2F"});
        // With -1 set under the blocker, the next setCurrentIndex is always a change, so its
        // signal fires even for entry 0 and runs AddressCmb_Click.
        AddressCmb->setCurrentIndex(-1);
    }
    // Field values 0 to 3 select the entries in the order they were added.
    AddressCmb->setCurrentIndex(GetField(SerialInterfaceCopy, board::I2C_ADDRESS_PINS));
    ShowAddressPins();
    ShowPin8();
}

void DiagramFrm::ShowInterface() {
    // kNoSerialInterface hides both frames and leaves the pin captions as they were; 0 means SPI,
    // and any other value means I2C.
    const bool none = SerialInterfaceCopy == board::kNoSerialInterface;
    const bool spi = SerialInterfaceCopy == 0;
    SpiFrm->setVisible(spi);
    I2cFrm->setVisible(!none && !spi);
    if (none) return;
    const auto& captions = spi ? kSpiPins : kI2cPins;
    for (int k = 0; k < 6; ++k) CinLbl[kFirstInterfacePin + k]->setText(captions[k]);
}

void DiagramFrm::ShowAddressPins() {
    // Bit 0 of the copy gives ADD0 and bit 1 gives ADD1: with bits 1 and 0 at 1 and 0, ADD1 shows
    // HI and ADD0 shows LO.
    auto level = [this](int bit) { return (SerialInterfaceCopy >> bit) & 1 ? "HI" : "LO"; };
    Add0Txt->setText(level(0));
    Add1Txt->setText(level(1));
}

void DiagramFrm::ShowPin8() {
    // When the read fails, the pin 8 caption stays as it was.
    if (const auto pwrControl = ReadChipRegister(chip::PWR_CONTROL)) {
        const bool floating = GetField(*pwrControl, chip::FLOATING_MODE_ENABLE) != 0;
        CinLbl[14]->setText(floating ? "SRC - 8" : "ACSHIELD - 8");
    }
}

void DiagramFrm::AddressCmb_Click() {
    // PutField starts from the copy, so only the address field changes and every other bit is
    // written back as last read.
    const std::int32_t written =
        PutField(SerialInterfaceCopy, board::I2C_ADDRESS_PINS, AddressCmb->currentIndex());
    WriteRegister(board::SERIAL_INTERFACE, written, BoardSpace);
    // A read-back that brings nothing leaves the copy at what was just written, so the pins
    // shown and the next edit start from the board's value, not from a placeholder.
    SerialInterfaceCopy = ReadBoardRegister(board::SERIAL_INTERFACE).value_or(written);
    ShowAddressPins();
}

void DiagramFrm::CmdInitReg_Click() {
    WriteStandardStageSetup();
}

void DiagramFrm::CmdEasySetup_Click() {
    // Only sets RESET_REGISTERS; the window shows nothing new here until its values are read
    // again.
    WriteBoardField(board::BOARD_CONTROL, board::RESET_REGISTERS, 1);
}

template <typename Window, typename... Args>
void DiagramFrm::OpenDialog(Args... args) {
    Window window(args..., this);
    window.Form_Load();
    window.exec();
}

// The handshake yields to the window's events: a second click meanwhile would open a second
// dialog after the first, and a window closed meanwhile has nothing to open a dialog above.
void DiagramFrm::AdcCmd_Click() {
    if (converterHandshake_) return;
    converterHandshake_ = true;
    // Any returned value counts as the mode being taken.
    const bool taken = ModeHandshake(board::MODE_CDC_CONVERTER).has_value();
    converterHandshake_ = false;
    if (taken && !closed_) OpenDialog<AdcFrm>();
}

void DiagramFrm::CmdAmbComp_Click() {
    OpenDialog<AmbCompFrm>();
}

void DiagramFrm::CmdInt_Click() {
    OpenDialog<InterruptFrm>();
}

void DiagramFrm::CmdPowerControl_Click() {
    OpenDialog<PowControlFrm>();
}

void DiagramFrm::ExciteSourceCmd_Click() {
    // The pin 8 label is handed to the excitation dialog.
    OpenDialog<ExcitSourceFrm>(CinLbl[14]);
}

void DiagramFrm::CmdIntStat_Click() {
    OpenDialog<IntStatFrm>();
}

void DiagramFrm::RegValCmd_Click() {
    OpenDialog<RegCtrlFrm>();
}

void DiagramFrm::CmdCreateConfig_Click() {
    CreateConfigFile(*RegisterFileDialog);
}

void DiagramFrm::GetAllOffsetsCmd_Click() {
    // The lamp stays lit until a second after the last run's FORCE_CAL, also when a run starts
    // while an earlier one waits between stages or its lamp timer is still pending.
    timer1_.SetEnabled(false);
    GetOffsetsLed->setValue(1);
    // The run yields only after its first stage: the lamp is painted now, not then.
    GetOffsetsLed->repaint();
    // offsetRuns_ counts runs that are still going, including one started during another's
    // DoEvents. Only the run that brings it back to 0 enables the lamp timer: when B starts inside
    // A, the count goes 1, 2, then 1 when B ends and 0 when A ends.
    ++offsetRuns_;
    const bool calibrated = CalibrateAllStages();
    --offsetRuns_;
    // A run cut short by closing writes no FORCE_CAL and leaves the timer off; Form_Unload has
    // already put the lamp out.
    if (!calibrated) return;
    WriteChipField(chip::AMB_COMP_CTRL0, chip::FORCE_CAL, 1);
    if (offsetRuns_ == 0) timer1_.SetEnabled(true);
}

bool DiagramFrm::CalibrateAllStages() {
    for (int stage = 0; stage < chip::STAGE_COUNT; ++stage) {
        // Each stage sets CurrentStage and its mux addresses before the offset is taken, since
        // GetStageOffset works on the current stage.
        CurrentStage = static_cast<std::int16_t>(stage);
        SetStageMuxAddresses(StageMuxInfo, stage);
        GetStageOffset();
        // Between stages the block diagram answers its controls; once it is closed, nothing
        // more is written for it.
        platform::DoEvents();
        if (closed_) return false;
    }
    return true;
}

void DiagramFrm::GetStageOffset() {
    // Calibrates the current stage with the window set kGetAllOffsetsWindows.
    CalibrateStageOffset(kGetAllOffsetsWindows);
}

void DiagramFrm::Timer1_Timer() {
    // The timer is disabled first, so the lamp goes out once per run.
    timer1_.SetEnabled(false);
    GetOffsetsLed->setValue(0);
}

void DiagramFrm::MuxStage_Click(int stage) {
    // Mux buttons open InputMuxFrm with the stage's mux record; RRStage_Click opens RRTabStageFrm
    // with its sequence record.
    OpenStageWindow<InputMuxFrm>(this, stage, MuxStageSelectWord(stage), MuxStageRecord(stage),
                                 &SetStageMuxInfo, MuxStageCaption(stage));
}

void DiagramFrm::RRStage_Click(int stage) {
    OpenStageWindow<RRTabStageFrm>(this, stage, SeqStageSelectWord(stage), SeqStageRecord(stage),
                                   &SetStageSeqInfo, SeqStageCaption(stage));
}

void DiagramFrm::CmdExit_Click() {
    close();
}

// The lamp goes out at once, as its timer would have put it out.
void DiagramFrm::Form_Unload() {
    // closed_ is set first; AdcCmd_Click and CalibrateAllStages check it after they yield, so they
    // open and write nothing more once the window is gone.
    closed_ = true;
    Timer1_Timer();
}

}  // namespace tessel
