#include "QM4730TopLevelFrm.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QWindowStateChangeEvent>
#include <algorithm>
#include <cstdio>
#include <optional>

#include "BoardRegisters.h"
#include "ChipRegisters.h"
#include "CommonDialog.h"
#include "DiagramFrm.h"
#include "EvalBoard2Frm.h"
#include "EvalBoard3Frm.h"
#include "EvalBoard4Frm.h"
#include "FileUtils.h"
#include "LcButton.h"
#include "NumberText.h"
#include "Platform.h"
#include "USB_Utils.h"
#include "UsbLibrary.h"

namespace tessel {
namespace {

// The board's USB identity: the vendor ID is the program's one setting, and every board is
// searched and connected as product 0xB032 whatever chip it carries.
constexpr std::int32_t kVendorId = 0x0456;
constexpr std::int32_t kProductId = 0xB032;

// The image downloaded when the search finds exactly one, whatever that one is called.
constexpr const char* kFirmwareName = "QM4730 Protocol FX2 - Version 4.hex";
constexpr const char* kFirmwareFilter = "Intel HEX Files(*.hex)|*.hex|All Files (*.*)|*.*";
constexpr int kHideReadOnlyFlag = 4;
constexpr std::size_t kMaxPathLength = 512;

constexpr const char* kBringUpFailedText =
    "ERROR: Can Not Download the Firmware onto Evaluation Board";
constexpr const char* kEepromRewrittenText =
    "Device ID EEPROM has been initialised. Please disconnect and reconnect the board, and "
    "re-launch application.";

// The progress bar grows in 43 steps of 100 twips, 25 ms apart; 15 twips make a pixel.
constexpr int kProgressStepTwips = 100;
constexpr int kProgressLimitTwips = 4215;
constexpr int kProgressStepMs = 25;
constexpr int kTwipsPerPixel = 15;
constexpr int kProgressLeft = 24;
constexpr int kProgressTop = 212;
constexpr int kProgressHeight = 14;

constexpr int kFailureStatus = 1;

std::int32_t ReadRegister(int address, RegisterSpace space) {
    std::array<std::int32_t, 1> value{0};
    std::int16_t replyStatus = 0;
    ReadRegisters(address, 1, space, 0, replyStatus, value);
    return value[0];
}

// The record the board must carry for this chip; none for chips below 0x1470, whose boards
// keep their EEPROM untouched.
std::optional<int> RecordForPartId(std::int32_t partId) {
    if (partId == 0xE622) return 0;
    if (partId == 0xE630) return 1;
    if (partId >= 0x1470) return 2;
    return std::nullopt;
}

bool IsKnownBoardType(std::int32_t type) {
    return type == board::kBoardType1 || type == board::kBoardType58 || type == board::kBoardType70;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QRect place) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(place);
    return label;
}

platform::LcButton* MakeButton(QWidget* parent, const char* name, const QString& caption,
                               QRect place) {
    auto* button = new platform::LcButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(place);
    return button;
}

template <typename Window>
void OpenModally(QWidget* parent) {
    Window window(parent);
    window.Form_Load();
    window.exec();
}

}  // namespace

QM4730TopLevelFrm::QM4730TopLevelFrm(std::string programFolder, QWidget* parent)
    : QWidget(parent), programFolder_(std::move(programFolder)) {
    setObjectName("QM4730TopLevelFrm");
    setWindowTitle("Tessel");
    BuildControls();
}

void QM4730TopLevelFrm::BuildControls() {
    resize(480, 320);
    setMinimumSize(480, 320);
    Label1 = MakeLabel(this, "Label1", "Tessel", {24, 16, 432, 40});
    QFont title = Label1->font();
    title.setPointSize(title.pointSize() * 2);
    title.setBold(true);
    Label1->setFont(title);
    Label2 = MakeLabel(this, "Label2", "Software Revision:4.0", {24, 64, 432, 20});
    Label3 = MakeLabel(this, "Label3", "", {24, 84, 432, 8});
    ManIDLbl = MakeLabel(this, "ManIDLbl", "Device ID:", {24, 100, 432, 20});
    SilRevLbl = MakeLabel(this, "SilRevLbl", "Silicon Revision:", {24, 124, 432, 20});
    FwRevLbl = MakeLabel(this, "FwRevLbl", "Firmware Revision:", {24, 148, 432, 20});
    DwnStatusLbl = MakeLabel(this, "DwnStatusLbl", "", {24, 186, 432, 20});

    progressRectShp = new QFrame(this);
    progressRectShp->setObjectName("progressRectShp");
    progressRectShp->setFrameShape(QFrame::Box);
    progressRectShp->setAutoFillBackground(true);
    progressRectShp->setBackgroundRole(QPalette::Highlight);
    progressRectShp->setGeometry(kProgressLeft, kProgressTop, 0, kProgressHeight);

    FirmWareFileDialog1 = new platform::CommonDialog(this);
    FirmWareFileDialog1->setObjectName("FirmWareFileDialog1");

    CmdBlockDiagram =
        MakeButton(this, "CmdBlockDiagram", "Register Configuration", {24, 260, 170, 36});
    CmdDemo = MakeButton(this, "CmdDemo", "Eval Demo", {206, 260, 140, 36});
    CmdExit = MakeButton(this, "CmdExit", "E&xit", {358, 260, 98, 36});
    connect(CmdBlockDiagram, &platform::LcButton::Click, this,
            &QM4730TopLevelFrm::CmdBlockDiagram_Click);
    connect(CmdDemo, &platform::LcButton::Click, this, &QM4730TopLevelFrm::CmdDemo_Click);
    connect(CmdExit, &platform::LcButton::Click, this, &QM4730TopLevelFrm::CmdExit_Click);
}

void QM4730TopLevelFrm::EnableButtons(bool enabled) {
    CmdDemo->setEnabled(enabled);
    CmdBlockDiagram->setEnabled(enabled);
    CmdExit->setEnabled(enabled);
}

void QM4730TopLevelFrm::Form_Load() {
    progressRectShp->hide();
    DwnStatusLbl->clear();
    DwnStatusLbl->hide();
    EnableButtons(false);

    std::string searchFolder = programFolder_;
    int fileCount = 0;
    int folderCount = 0;
    std::string firstFile;
    FindFiles(searchFolder, "*.hex", fileCount, folderCount, firstFile);

    ConnectBoard();
    if (!StringToBytes(ChooseFirmware(fileCount, firstFile))) BringUpFailed();
    DownloadFirmware();
    CheckIdEeprom();
}

void QM4730TopLevelFrm::BringUpFailed() {
    platform::MsgBox(kBringUpFailedText, platform::kCritical);
    platform::EndProgram(kFailureStatus);
}

void QM4730TopLevelFrm::ConnectBoard() {
    const platform::UsbFunctions* usb = platform::UsbLibrary::Functions();
    if (usb == nullptr) {
        std::fprintf(stderr, "Tessel: %s\n", platform::UsbLibrary::LoadError().c_str());
        BringUpFailed();
    }
    std::int32_t boardCount = 0;
    std::array<std::uint8_t, 128> boardList{};
    if (usb->Search_For_Boards(kVendorId, kProductId, &boardCount, boardList.data()) > 0) {
        BringUpFailed();
    }
    if (usb->Connect(kVendorId, kProductId, boardList[0], &BoardHandle) > 0) BringUpFailed();
}

std::string QM4730TopLevelFrm::ChooseFirmware(int fileCount, const std::string& firstFile) {
    if (fileCount == 0) BringUpFailed();
    if (fileCount == 1) {
        FirmwareFileName = firstFile;
        const bool separated = !programFolder_.empty() && programFolder_.back() == '/';
        return programFolder_ + (separated ? "" : "/") + kFirmwareName;
    }
    FirmWareFileDialog1->setCancelError(true);
    FirmWareFileDialog1->setFlags(kHideReadOnlyFlag);
    FirmWareFileDialog1->setFilter(kFirmwareFilter);
    FirmWareFileDialog1->setFilterIndex(1);
    if (!FirmWareFileDialog1->ShowOpen()) BringUpFailed();
    FirmwareFileName = FirmWareFileDialog1->FileTitle().toStdString();
    return FirmWareFileDialog1->FileName().toStdString();
}

// The path goes to the library as the file system's own bytes, NUL-terminated.
bool QM4730TopLevelFrm::StringToBytes(const std::string& path) {
    if (path.size() > kMaxPathLength) return false;
    std::copy(path.begin(), path.end(), FirmwarePathBytes.begin());
    FirmwarePathBytes[path.size()] = 0;
    return true;
}

void QM4730TopLevelFrm::DownloadFirmware() {
    const platform::UsbFunctions* usb = platform::UsbLibrary::Functions();
    if (usb->Download_Firmware(BoardHandle, FirmwarePathBytes.data()) < 0) BringUpFailed();
}

void QM4730TopLevelFrm::CheckIdEeprom() {
    for (int r = 0; r < 3; ++r) {
        IdEepromRecords[r] = {0xC0, kVendorId & 0xFF, (kVendorId >> 8) & 0xFF, 0x30 + r, 0xB0, 0, 0,
                              0};
    }
    const std::optional<int> record = RecordForPartId(ReadRegister(chip::PART_ID, ChipSpace));
    if (!record) return;
    const IdEepromRecord& expected = IdEepromRecords[*record];
    std::array<std::int32_t, 9> rewrite{};
    std::copy(expected.begin(), expected.end(), rewrite.begin());

    std::array<std::int32_t, 3> stored{};
    ReadIdEeprom(3, 2, stored);
    if (stored[0] == expected[3] && stored[1] == expected[4]) return;

    WriteIdEeprom(0, 8, rewrite);
    platform::MsgBox(kEepromRewrittenText, platform::kExclamation);
    platform::EndProgram(kFailureStatus);
}

void QM4730TopLevelFrm::ReadIdEeprom(int address, std::uint8_t lastIndex,
                                     std::span<std::int32_t> bytes) {
    VendorRequest(REQUEST_EEPROM_READ, address, lastIndex, kDeviceToHost);
    for (int i = 0; i <= lastIndex; ++i) bytes[i] = UsbBuffer[i];
}

void QM4730TopLevelFrm::WriteIdEeprom(int address, std::uint8_t lastIndex,
                                      std::span<const std::int32_t> bytes) {
    for (int i = 0; i <= lastIndex; ++i) UsbBuffer[i] = static_cast<std::uint8_t>(bytes[i]);
    VendorRequest(REQUEST_EEPROM_WRITE, address, lastIndex, kHostToDevice);
}

void QM4730TopLevelFrm::Form_Resize() {
    // A message box's own event loop may deliver a further resize; one identification at a
    // time is enough.
    if (resizing_) return;
    resizing_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{resizing_};
    const std::int32_t type = ReadRegister(board::BOARD_TYPE, BoardSpace);
    if (!IsKnownBoardType(type)) {
        platform::MsgBox("Error: " + SignedForm(type) + " Cannot Load Correct Version of Firmware",
                         platform::kCritical);
        platform::EndProgram(kFailureStatus);
    }
    CmdDemo->setCaption("Evaluation Demo");
    BoardType = type;
    ShowDownloadProgress(FirmwareFileName);
    EnableButtons(true);

    const std::int32_t partId = ReadRegister(chip::PART_ID, ChipSpace);
    ManIDLbl->setText(
        QString::fromStdString("Device ID: " + HexForm(GetField(partId, chip::DEVICE_ID))));
    SilRevLbl->setText(QString::fromStdString("Silicon Revision: " +
                                              HexForm(GetField(partId, chip::SILICON_REVISION))));
    const std::int32_t revision = ReadRegister(board::FIRMWARE_REVISION, BoardSpace);
    FwRevLbl->setText(QString::fromStdString(
        "Firmware Revision: " + PlainForm(GetField(revision, board::FIRMWARE_MAJOR)) + "." +
        PlainForm(GetField(revision, board::FIRMWARE_MINOR))));
}

// The bar follows no transfer (the download is over); it only shows that the board is ready.
// It repaints at each step without yielding to the event loop.
void QM4730TopLevelFrm::ShowDownloadProgress(const std::string& name) {
    DwnStatusLbl->setText(QString::fromStdString("Downloading " + name + " ..."));
    DwnStatusLbl->show();
    progressRectShp->resize(0, kProgressHeight);
    progressRectShp->show();
    for (int width = 0; width <= kProgressLimitTwips; width += kProgressStepTwips) {
        progressRectShp->resize(width / kTwipsPerPixel, kProgressHeight);
        progressRectShp->repaint();
        platform::Sleep(kProgressStepMs);
    }
    DwnStatusLbl->hide();
    progressRectShp->hide();
}

void QM4730TopLevelFrm::CmdBlockDiagram_Click() {
    OpenModally<DiagramFrm>(this);
}

void QM4730TopLevelFrm::CmdDemo_Click() {
    switch (BoardType) {
        case board::kBoardType1:
            OpenModally<EvalBoard2Frm>(this);
            break;
        case board::kBoardType58:
            OpenModally<EvalBoard3Frm>(this);
            break;
        case board::kBoardType70:
            OpenModally<EvalBoard4Frm>(this);
            break;
        default:
            break;
    }
}

void QM4730TopLevelFrm::CmdExit_Click() {
    platform::EndProgram(0);
}

void QM4730TopLevelFrm::Form_Unload() {
    platform::EndProgram(0);
}

void QM4730TopLevelFrm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}

// Minimising and restoring change no size here, but they are resizes of the window all the
// same.
void QM4730TopLevelFrm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    const bool wasMinimized = change->oldState().testFlag(Qt::WindowMinimized);
    if (wasMinimized != isMinimized()) Form_Resize();
}

void QM4730TopLevelFrm::closeEvent(QCloseEvent* event) {
    event->accept();
    Form_Unload();
}

}  // namespace tessel
