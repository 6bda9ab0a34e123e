#include "QM4730TopLevelFrm.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QWindow>
#include <QWindowStateChangeEvent>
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
#include "Label.h"
#include "LcButton.h"
#include "NumberText.h"
#include "Platform.h"
#include "USB_Utils.h"

namespace tessel {
namespace {

using platform::MakeLabel;

constexpr const char* kFirmwareFilter = "Intel HEX Files(*.hex)|*.hex|All Files (*.*)|*.*";
constexpr int kHideReadOnlyFlag = 4;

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

bool IsKnownBoardType(std::int32_t type) {
    return type == board::kBoardType1 || type == board::kBoardType58 || type == board::kBoardType70;
}

// The window keeps its design's fixed places.
QLabel* Placed(QLabel* label, QRect place) {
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

const QColor kArtworkInk(0x20, 0x50, 0x90);
const QColor kArtworkPad(0xB8, 0xD0, 0xF0);

// A picture of the given size, drawn in the artwork's ink and pad colours by draw.
template <typename Draw>
QPixmap Artwork(int width, int height, Draw draw) {
    QPixmap picture(width, height);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kArtworkInk, 2));
    painter.setBrush(kArtworkPad);
    draw(painter);
    return picture;
}

// Twelve sensor pads, one for each conversion stage.
QPixmap StagePadsPicture() {
    return Artwork(96, 72, [](QPainter& painter) {
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column)
                painter.drawRoundedRect(4 + column * 23, 4 + row * 23, 18, 18, 5, 5);
    });
}

// A slider strip with a finger resting on it.
QPixmap SliderPicture() {
    return Artwork(96, 40, [](QPainter& painter) {
        painter.drawRoundedRect(4, 12, 88, 16, 8, 8);
        painter.setBrush(kArtworkInk);
        painter.drawEllipse(QPoint(60, 20), 6, 6);
    });
}

QLabel* MakePicture(QWidget* parent, const char* name, const QPixmap& picture, QRect place) {
    auto* image = new QLabel(parent);
    image->setObjectName(name);
    image->setPixmap(picture);
    image->setAlignment(Qt::AlignCenter);
    image->setGeometry(place);
    return image;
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
    Label1 = Placed(MakeLabel("Tessel", "Label1", this), {24, 16, 320, 40});
    QFont title = Label1->font();
    title.setPointSize(title.pointSize() * 2);
    title.setBold(true);
    Label1->setFont(title);
    Label2 = Placed(MakeLabel("Software Revision:4.0", "Label2", this), {24, 64, 320, 20});
    Label3 = Placed(MakeLabel("", "Label3", this), {24, 84, 320, 8});
    ManIDLbl = Placed(MakeLabel("Device ID:", "ManIDLbl", this), {24, 100, 320, 20});
    SilRevLbl = Placed(MakeLabel("Silicon Revision:", "SilRevLbl", this), {24, 124, 320, 20});
    FwRevLbl = Placed(MakeLabel("Firmware Revision:", "FwRevLbl", this), {24, 148, 320, 20});
    Image1 = MakePicture(this, "Image1", StagePadsPicture(), {356, 16, 100, 76});
    Image2 = MakePicture(this, "Image2", SliderPicture(), {356, 112, 100, 44});
    DwnStatusLbl = Placed(MakeLabel("", "DwnStatusLbl", this), {24, 186, 432, 20});

    progressRectShp = new QFrame(this);
    progressRectShp->setObjectName("progressRectShp");
    progressRectShp->setFrameShape(QFrame::Box);
    progressRectShp->setAutoFillBackground(true);
    progressRectShp->setBackgroundRole(QPalette::Highlight);
    progressRectShp->setGeometry(kProgressLeft, kProgressTop, 0, kProgressHeight);

    FirmWareFileDialog = new QFrame(this);
    FirmWareFileDialog->setObjectName("FirmWareFileDialog");
    FirmWareFileDialog->setFrameShape(QFrame::HLine);
    FirmWareFileDialog->setFrameShadow(QFrame::Sunken);
    FirmWareFileDialog->setGeometry(24, 240, 432, 4);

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

    BoardBringUp bringUp(programFolder_,
                         {[this] { return ChooseFirmware(); },
                          [this](const BringUpReport& report) { ShowBringUp(report); }});
    bringUp.Run(fileCount, firstFile);
}

// A failed bring-up or a rewritten ID EEPROM leaves a board that cannot be used: the program
// ends after the message.
void QM4730TopLevelFrm::ShowBringUp(const BringUpReport& report) {
    switch (report.step) {
        case BringUpStep::FirmwareChosen:
            FirmwareFileName = report.text;
            break;
        case BringUpStep::Failed:
            if (!report.text.empty()) std::fprintf(stderr, "Tessel: %s\n", report.text.c_str());
            platform::MsgBox(kBringUpFailedText, platform::kCritical);
            platform::EndProgram(kFailureStatus);
            break;
        case BringUpStep::IdEepromRewritten:
            platform::MsgBox(kEepromRewrittenText, platform::kExclamation);
            platform::EndProgram(kFailureStatus);
            break;
        default:
            break;
    }
}

std::optional<FirmwareChoice> QM4730TopLevelFrm::ChooseFirmware() {
    FirmWareFileDialog1->setCancelError(true);
    FirmWareFileDialog1->setFlags(kHideReadOnlyFlag);
    FirmWareFileDialog1->setFilter(kFirmwareFilter);
    FirmWareFileDialog1->setFilterIndex(1);
    if (!FirmWareFileDialog1->ShowOpen()) return std::nullopt;
    return FirmwareChoice{FirmWareFileDialog1->FileName().toStdString(),
                          FirmWareFileDialog1->FileTitle().toStdString()};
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
    // A read that delivers nothing checks and shows nothing: the board type and the labels
    // keep what the last resize found. Before the first board type there is nothing to keep:
    // the window could open no demo, so the bring-up ends as it does without a PART_ID.
    const std::optional<std::int32_t> type = ReadRegister(board::BOARD_TYPE, BoardSpace);
    if (!type && !IsKnownBoardType(BoardType)) {
        ShowBringUp({BringUpStep::Failed, "the board's BOARD_TYPE read delivered no value"});
        return;
    }
    if (type) {
        if (!IsKnownBoardType(*type)) {
            platform::MsgBox(
                "Error: " + SignedForm(*type) + " Cannot Load Correct Version of Firmware",
                platform::kCritical);
            platform::EndProgram(kFailureStatus);
        }
        CmdDemo->setCaption("Evaluation Demo");
        BoardType = *type;
    }
    ShowDownloadProgress(FirmwareFileName);
    EnableButtons(true);

    if (const std::optional<std::int32_t> partId = ReadRegister(chip::PART_ID, ChipSpace)) {
        ManIDLbl->setText(
            QString::fromStdString("Device ID: " + HexForm(GetField(*partId, chip::DEVICE_ID))));
        SilRevLbl->setText(QString::fromStdString(
            "Silicon Revision: " + HexForm(GetField(*partId, chip::SILICON_REVISION))));
    }
    if (const std::optional<std::int32_t> revision =
            ReadRegister(board::FIRMWARE_REVISION, BoardSpace)) {
        FwRevLbl->setText(QString::fromStdString(
            "Firmware Revision: " + PlainForm(GetField(*revision, board::FIRMWARE_MAJOR)) + "." +
            PlainForm(GetField(*revision, board::FIRMWARE_MINOR))));
    }
}

// The bar follows no transfer (the download is over); it only shows that the board is ready.
// The whole window repaints at each step without yielding to the event loop: a window system
// may drop what was drawn at its first expose of a restored window and expose it again only
// later, which the blocked event loop would not see until the animation is over.
void QM4730TopLevelFrm::ShowDownloadProgress(const std::string& name) {
    DwnStatusLbl->setText(QString::fromStdString("Downloading " + name + " ..."));
    DwnStatusLbl->show();
    progressRectShp->resize(0, kProgressHeight);
    progressRectShp->show();
    for (int width = 0; width <= kProgressLimitTwips; width += kProgressStepTwips) {
        progressRectShp->resize(width / kTwipsPerPixel, kProgressHeight);
        repaint();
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

bool QM4730TopLevelFrm::IsOnScreen() const {
    return windowHandle() != nullptr && windowHandle()->isExposed();
}

// Qt delivers the first resize inside show(), before the window is on screen: the step waits
// for the window system's expose so that its progress animation is seen.
void QM4730TopLevelFrm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    IdentifyOnScreen();
}

void QM4730TopLevelFrm::IdentifyOnScreen() {
    if (IsOnScreen()) {
        Form_Resize();
        return;
    }
    resizeAwaitsExposure_ = true;
    if (windowHandle() != nullptr) windowHandle()->installEventFilter(this);
}

// The step runs after the expose has painted the window, not inside its handling.
bool QM4730TopLevelFrm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Expose && resizeAwaitsExposure_ && IsOnScreen()) {
        resizeAwaitsExposure_ = false;
        QMetaObject::invokeMethod(this, &QM4730TopLevelFrm::Form_Resize, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

// Minimising and restoring change no size here, but they are resizes of the window all the
// same. A restored window comes back on screen only after the state has changed: like the
// first showing, its step waits for the expose.
void QM4730TopLevelFrm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    const bool wasMinimized = change->oldState().testFlag(Qt::WindowMinimized);
    if (wasMinimized == isMinimized()) return;
    if (isMinimized()) {
        Form_Resize();
    } else {
        IdentifyOnScreen();
    }
}

void QM4730TopLevelFrm::closeEvent(QCloseEvent* event) {
    event->accept();
    Form_Unload();
}

}  // namespace tessel
