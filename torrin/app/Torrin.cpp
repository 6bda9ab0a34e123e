/*
 * Hosts two frames in one grid cell, the main frame (status log, progress bar and four buttons)
 * and ConfigurationWindow, and shows one at a time by switching visibility and the window title.
 * The Reset, Download and Run buttons, and Form_Load, hand the work to actions_ through RunAction,
 * which marks an action as running so that closing the window mid-action ends the process. The
 * Configuration button shows the configuration frame, and its Closed signal brings the main frame
 * back. The window also serves actions_ with the status log, the dialogs and the configuration
 * values. ProgressBarControl limits how often the bar is redrawn.
 */
#include "Torrin.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QPainter>
#include <QScrollBar>
#include <cstdlib>

namespace torrin {

namespace {

const char* const kSerialSafeQuestion =
    "Serial safe mode will be programmed: the part's boot loader will then refuse further "
    "downloads over the serial port.\n\nProgram serial safe mode?";

// A chip on a board: the window's decoration.
QPixmap Decoration() {
    QPixmap picture(64, 64);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 3));
    // Four lines each way at 16, 26, 36 and 46 cross the picture. The chip body drawn afterwards,
    // from 12 to 52, covers their middle, leaving pins showing from 4 to 12 and from 52 to 60.
    for (int pin = 0; pin < 4; ++pin) {
        const int at = 16 + pin * 10;
        painter.drawLine(at, 4, at, 60);
        painter.drawLine(4, at, 60, at);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x30, 0x30, 0x40));
    painter.drawRoundedRect(12, 12, 40, 40, 4, 4);
    return picture;
}

}  // namespace

void ProgressBarControl::SetVisible(bool visible) {
    // Hiding first writes the latest value, which may have been held back by the spacing rule in
    // SetValue.
    if (!visible) ShowValue(Clock::now());
    bar_->setVisible(visible);
}

void ProgressBarControl::SetMin(float min) {
    min_ = min;
    ApplyRange();
}

void ProgressBarControl::SetMax(float max) {
    max_ = max;
    ApplyRange();
}

void ProgressBarControl::SetValue(float value) {
    value_ = static_cast<int>(value);
    const auto now = Clock::now();
    // A value at or beyond either end is always drawn; values in between are drawn only when
    // kProgressSpacing has passed since the last draw. The stored value_ is kept in either case,
    // so a later draw catches up.
    if (value <= min_ || value >= max_ || now - shownAt_ >= kProgressSpacing) ShowValue(now);
}

void ProgressBarControl::ShowValue(Clock::time_point now) {
    bar_->setValue(value_);
    shownAt_ = now;
}

// A range of nothing (nothing to send) shows as an empty bar, not as a busy indicator.
void ProgressBarControl::ApplyRange() {
    const int min = static_cast<int>(min_);
    // A range from 0 to 0 becomes 0 to 1, and QProgressBar shows a busy indicator only when its
    // minimum equals its maximum.
    bar_->setRange(min, std::max(static_cast<int>(max_), min + 1));
}

Torrin::Torrin(SerialPort& port, Dialogs& dialogs, std::filesystem::path programFolder,
               QWidget* parent)
    : QWidget(parent),
      dialogs_(dialogs),
      progress_(nullptr),
      actions_(g_, port, *this, std::move(programFolder)) {
    setObjectName("Torrin");
    Torrinwindow = MakeMainFrame();
    progress_ = ProgressBarControl(ProgressBarWidget);
    Configuration = new ConfigurationWindow(g_, dialogs_, this);
    // Both frames in one cell, each keeping its room while hidden: they share one place and
    // one size, so the window keeps its size whichever is shown.
    auto* layout = new QGridLayout(this);
    for (QWidget* frame :
         {static_cast<QWidget*>(Torrinwindow), static_cast<QWidget*>(Configuration)}) {
        auto policy = frame->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        frame->setSizePolicy(policy);
        layout->addWidget(frame, 0, 0);
    }
    connect(Configuration, &ConfigurationWindow::Closed, this, &Torrin::ShowMainFrame);
}

QPushButton* Torrin::MakeButton(const char* name, const char* caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

QFrame* Torrin::MakeMainFrame() {
    auto* frame = new QFrame(this);
    frame->setObjectName("Torrinwindow");
    Label8 = new QLabel("Torrin", frame);
    Label8->setObjectName("Label8");
    Label8->setStyleSheet("font-size: 20pt; font-weight: bold;");
    Picture1 = new QLabel(frame);
    Picture1->setObjectName("Picture1");
    Picture1->setPixmap(Decoration());
    Status = new QPlainTextEdit(frame);
    Status->setObjectName("Status");
    Status->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Status->setMinimumSize(520, 260);
    ResetButton = MakeButton("ResetButton", "&Reset", frame);
    ConfButton = MakeButton("ConfButton", "&Configuration", frame);
    RunButton = MakeButton("RunButton", "R&un", frame);
    DownloadButton = MakeButton("DownloadButton", "&Download", frame);
    ProgressBarWidget = new QProgressBar(frame);
    ProgressBarWidget->setObjectName("ProgressBar");
    ProgressBarWidget->setVisible(false);

    auto* layout = new QGridLayout(frame);
    layout->addWidget(Picture1, 0, 0);
    layout->addWidget(Label8, 0, 1, 1, 3);
    layout->addWidget(Status, 1, 0, 1, 4);
    layout->addWidget(ProgressBarWidget, 2, 0, 1, 4);
    layout->addWidget(ResetButton, 3, 0);
    layout->addWidget(ConfButton, 3, 1);
    layout->addWidget(RunButton, 3, 2);
    layout->addWidget(DownloadButton, 3, 3);

    connect(ResetButton, &QPushButton::clicked, this, &Torrin::ResetButton_Click);
    connect(ConfButton, &QPushButton::clicked, this, &Torrin::ConfButton_click);
    connect(RunButton, &QPushButton::clicked, this, &Torrin::RunButton_Click);
    connect(DownloadButton, &QPushButton::clicked, this, &Torrin::DownloadButton_Click);
    return frame;
}

void Torrin::LoadDefaultData() {
    Torrinwindow->setVisible(true);
    Configuration->setVisible(false);
    setWindowTitle("Torrin");
}

void Torrin::Form_Load() {
    LoadDefaultData();
    RunAction([this] { actions_.Form_Load(); });
}

void Torrin::ResetButton_Click() {
    RunAction([this] { actions_.ResetButton_Click(); });
}

void Torrin::DownloadButton_Click() {
    RunAction([this] { actions_.DownloadButton_Click(); });
}

void Torrin::RunButton_Click() {
    RunAction([this] { actions_.RunButton_Click(); });
}

template <class Action>
void Torrin::RunAction(Action action) {
    actionRunning_ = true;
    action();
    actionRunning_ = false;
}

void Torrin::ConfButton_click() {
    DisableButtons();
    Torrinwindow->setVisible(false);
    Configuration->setVisible(true);
    setWindowTitle("Configuration");
    EnableButtons();
}

void Torrin::ShowMainFrame() {
    Torrinwindow->setVisible(true);
    Configuration->setVisible(false);
    setWindowTitle("Torrin");
    EnableButtons();
}

void Torrin::closeEvent(QCloseEvent* event) {
    event->accept();
    Form_QueryUnload();
}

void Torrin::Form_QueryUnload() {
    // Closing during an action ends the process at once with status 0 instead of returning to the
    // running action. Otherwise the close goes ahead normally.
    if (actionRunning_) std::exit(0);
}

void Torrin::MsgBox(const std::string& text, const std::string& title) {
    dialogs_.MsgBox(text, title);
}

// The log keeps CR LF line ends as written; the box shows each as one line break.
void Torrin::AppendStatus(const std::string& piece) {
    QString text = QString::fromStdString(piece);
    text.replace("\r\n", "\n");
    // The cursor is moved to the end so the text is appended wherever the user last clicked.
    // Setting the cursor and scrolling to the maximum keep the newest text in view.
    auto cursor = Status->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    Status->setTextCursor(cursor);
    Status->verticalScrollBar()->setValue(Status->verticalScrollBar()->maximum());
}

void Torrin::DisableButtons() {
    for (auto* button : {ResetButton, RunButton, ConfButton, DownloadButton}) {
        button->setEnabled(false);
    }
}

void Torrin::EnableButtons() {
    for (auto* button : {ResetButton, RunButton, ConfButton, DownloadButton}) {
        button->setEnabled(true);
    }
}

std::string Torrin::PCBaudrateText() const {
    return Configuration->PCBaudrateTextbox->text().toStdString();
}

std::string Torrin::FrequencyText() const {
    return Configuration->FrequencyTextbox->text().toStdString();
}

std::string Torrin::ChooseFile(const std::string& filter) {
    return dialogs_.OpenFile(filter);
}

bool Torrin::ConfirmSerialSafeMode() {
    if (dialogs_.Confirm(kSerialSafeQuestion, "Torrin")) return true;
    // Declining also clears the serial safe box, so the configuration shown no longer asks for
    // that mode.
    Configuration->SerialSafeModeButton->setChecked(false);
    return false;
}

void Torrin::UpdateConfigurationWindow() {
    Configuration->UpdateConfigurationWindow();
}

bool Torrin::UpdateConfigurationData() {
    return Configuration->UpdateConfigurationData();
}

}  // namespace torrin
