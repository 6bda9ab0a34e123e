/*
 * Builds the demonstration dialog for one board firmware and drives its pages through a
 * PageEngine. The constructor assembles the Demo, Control, Slider and JoyPad tabs, and the
 * firmware type decides which option frames exist. Form_Load reads the board's settings into the
 * boxes while FormReady is false. A resize or window-state change arms timer1_, whose expiry sets
 * FormReady and hands control to the engine through a tab click. The engine calls back through the
 * hooks from EngineHooks to learn the current tab, start pages, show records and colour lamps.
 * Form_Unload, reached through done, stops polling and the timers once.
 */
#include "EvalBoardFrm.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "BoardRegisters.h"
#include "FieldEdit.h"
#include "NumberText.h"
#include "Platform.h"
#include "USB_Utils.h"

namespace tessel {

using namespace board;

namespace {

// Passed as the previous tab to EvalBoardDemoTab_Click, which ignores it.
constexpr int kControlTab = 1;
// The pause between reading BOARD_CONTROL and writing it back.
constexpr int kCaptureModeSettleMs = 50;
// The relative movement is one byte, so 255 is its largest value.
constexpr int kRelMovementMax = 255;

}  // namespace

EvalBoardFrm::EvalBoardFrm(int boardType, const char* objectName, QWidget* parent)
    : QDialog(parent), boardType_(boardType), engine_(boardType, flags_, EngineHooks()) {
    setObjectName(objectName);
    setWindowTitle(" Evaluation Demo");
    setModal(true);

    EvalBoardDemoTab = new platform::SSTab(this);
    EvalBoardDemoTab->setObjectName("EvalBoardDemoTab");
    Control = new ControlTab(flags_);
    // Tabs must stay in DemoPage order, because the currentPage hook casts the tab index straight
    // to DemoPage.
    EvalBoardDemoTab->addTab(BuildDemoTab(), "Demo");
    EvalBoardDemoTab->addTab(Control, "Control");
    EvalBoardDemoTab->addTab(BuildSliderTab(), "Slider");
    EvalBoardDemoTab->addTab(BuildJoyPadTab(), "JoyPad");

    cmdClose = MakeDialogButton("&Close", "cmdClose", this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(EvalBoardDemoTab);
    layout->addWidget(cmdClose, 0, Qt::AlignRight);

    connect(EvalBoardDemoTab, &platform::SSTab::Click, this,
            [this](int previousTab) { EvalBoardDemoTab_Click(previousTab); });
    connect(cmdClose, &platform::LcButton::Click, this, [this] { cmdClose_Click(); });
}

QWidget* EvalBoardFrm::BuildDemoTab() {
    auto* page = new QWidget;
    auto* options = new QVBoxLayout;
    // Built before DemoView, which is handed PlaySoundEnableChk; BuildJoyPadTab later relies on it
    // too.
    options->addWidget(BuildAudibleFeedbackFrame());
    options->addWidget(BuildInterruptModeFrame());
    // Firmware 1 gets the Relative Movement frame; the other firmware types get FirmwareOptions
    // instead.
    if (boardType_ == kBoardType1) {
        options->addWidget(BuildRelativeMovementFrame());
    } else {
        Options = new FirmwareOptions(flags_, page);
        options->addWidget(Options);
    }
    options->addStretch(1);
    auto* layout = new QHBoxLayout(page);
    DemoView = new DemoPageView(boardType_, PlaySoundEnableChk, page);
    layout->addWidget(DemoView, 1);
    layout->addLayout(options);
    return page;
}

QWidget* EvalBoardFrm::BuildAudibleFeedbackFrame() {
    auto* frame = new QGroupBox("Audible Feedback");
    PlaySoundEnableChk = new QCheckBox(frame);
    PlaySoundEnableChk->setObjectName("PlaySoundEnableChk");
    PlaySoundEnableLbl = new QLabel("OFF", frame);
    PlaySoundEnableLbl->setObjectName("PlaySoundEnableLbl");
    auto* row = new QHBoxLayout(frame);
    row->addWidget(PlaySoundEnableChk);
    row->addWidget(PlaySoundEnableLbl, 1);
    connect(PlaySoundEnableChk, &QCheckBox::toggled, this, [this] { PlaySoundEnableChk_Click(); });
    return frame;
}

QWidget* EvalBoardFrm::BuildInterruptModeFrame() {
    auto* frame = new QGroupBox("Interrupt Mode");
    BtnIntEnModeChk = new QCheckBox(frame);
    BtnIntEnModeChk->setObjectName("BtnIntEnModeChk");
    BtnIntEnModeLbl = new QLabel(frame);
    BtnIntEnModeLbl->setObjectName("BtnIntEnModeLbl");
    InterrruptModeStatusShp = new ShapeLamp("InterrruptModeStatusShp", frame);
    auto* row = new QHBoxLayout(frame);
    row->addWidget(BtnIntEnModeChk);
    row->addWidget(BtnIntEnModeLbl, 1);
    row->addWidget(new QLabel("Interface Active", frame));
    row->addWidget(InterrruptModeStatusShp);
    connect(BtnIntEnModeChk, &QCheckBox::toggled, this, [this] { BtnIntEnModeChk_Click(); });
    return frame;
}

QWidget* EvalBoardFrm::BuildRelativeMovementFrame() {
    auto* frame = new QGroupBox("Relative Movement");
    RelMovementTxt = new QLineEdit(frame);
    RelMovementTxt->setObjectName("RelMovementTxt");
    (new QHBoxLayout(frame))->addWidget(RelMovementTxt);
    connect(RelMovementTxt, &QLineEdit::textChanged, this, [this] { RelMovementTxt_Change(); });
    return frame;
}

QWidget* EvalBoardFrm::BuildSliderTab() {
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    SliderView = new SliderPageView(boardType_, page);
    layout->addWidget(SliderView, 1);
    // Only firmware 58 has slider parameters. Its Rescaled callback forwards new scales to the
    // Slider view.
    if (boardType_ == kBoardType58) {
        Parameters = new SliderParameters(flags_, page);
        Parameters->Rescaled = [this](const SliderScales& scales) {
            SliderView->ApplyScales(scales);
        };
        Parameters->HoldAbsolutePosition(SliderView->AbsolutePosTxt);
        layout->addWidget(Parameters, 0, Qt::AlignTop);
    }
    return page;
}

QWidget* EvalBoardFrm::BuildJoyPadTab() {
    JoyPadView = new JoyPadPageView(boardType_, PlaySoundEnableChk);
    return JoyPadView;
}

void EvalBoardFrm::Form_Load() {
    EvalBoardDemoTab->setCurrentTab(0);
    // Cleared first so that filling the boxes below, for example setting RelMovementTxt's text,
    // does not write values back to the board.
    flags_.FormReady = false;
    timer1_.SetEnabled(false);
    Control->Load();
    LoadCaptureMode();
    if (boardType_ == kBoardType1) LoadRelativeMovement();
    flags_.PollRunning = false;
    JoyPadView->ResetCursor();
    if (Options != nullptr) Options->ReadSettings();
    if (Parameters != nullptr) Parameters->ReadParameters();
}

// The board captures on thresholds while this window is open.
void EvalBoardFrm::LoadCaptureMode() {
    // If BOARD_CONTROL cannot be read, nothing is written, yet the box still shows Threshold.
    const auto boardControl = ReadBoardRegister(BOARD_CONTROL);
    if (boardControl && GetField(*boardControl, THRESHOLD_MODE) == 0)
        WriteRegister(BOARD_CONTROL, PutField(*boardControl, THRESHOLD_MODE, 1), BoardSpace);
    ShowCaptureMode(true);
    if (Options != nullptr && boardControl) Options->ShowBoardControl(*boardControl);
}

void EvalBoardFrm::LoadRelativeMovement() {
    if (const auto movement = ReadBoardRegister(SCROLL_SETTING))
        RelMovementTxt->setText(QString::fromStdString(PlainForm(*movement)));
    // After reading the scroll setting, the two RESULT_WINDOW words are zeroed.
    WriteRegister(RESULT_WINDOW, 0, BoardSpace);
    WriteRegister(RESULT_WINDOW + 1, 0, BoardSpace);
}

void EvalBoardFrm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    Form_Resize();
}

// Minimising and restoring are resizes of the window as well.
void EvalBoardFrm::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) Form_Resize();
}

void EvalBoardFrm::Form_Resize() {
    // Once the window is unloaded, a late resize must not re-arm the timer.
    if (unloaded_) return;
    Control->ClearEditSelections();
    timer1_.SetEnabled(true);
}

void EvalBoardFrm::Timer1_Timer() {
    // Disarmed first so the ready step runs once per arming. FormReady then lets the change
    // procedures write to the board.
    timer1_.SetEnabled(false);
    flags_.FormReady = true;
    EvalBoardDemoTab_Click(kControlTab);
}

PageEngine::Hooks EvalBoardFrm::EngineHooks() {
    PageEngine::Hooks hooks;
    // A lambda reads widget pointers only when the engine calls it.
    hooks.currentPage = [this] { return static_cast<DemoPage>(EvalBoardDemoTab->CurrentTab()); };
    hooks.enterControl = [this] { Control->Enter(); };
    hooks.resetShapeColors = [this] { ResetShapeColors(); };
    hooks.setLamp = [this](DemoPage page, std::uint32_t bgr) { SetPageLamp(page, bgr); };
    // Only the Demo and JoyPad pages have a start step.
    hooks.startPage = [this](DemoPage page) {
        if (page == DemoPage::Demo) DemoView->Start();
        if (page == DemoPage::JoyPad) JoyPadView->Start();
    };
    hooks.showRecord = [this](DemoPage page, std::span<const std::int32_t> record) {
        if (page == DemoPage::Demo) DemoView->ShowRecord(record);
        if (page == DemoPage::Slider) SliderView->ShowRecord(record);
        if (page == DemoPage::JoyPad) JoyPadView->ShowRecord(record);
    };
    hooks.unloaded = [this] { return unloaded_; };
    return hooks;
}

// The engine reads the page itself through the currentPage hook, so the previous tab is not
// needed.
void EvalBoardFrm::EvalBoardDemoTab_Click(int) {
    engine_.TabClick();
}

void EvalBoardFrm::ResetShapeColors() {
    InterrruptModeStatusShp->setFillColor(kLampWhite);
    DemoView->ResetShapeColors();
    SliderView->ResetShapeColors();
    JoyPadView->ResetShapeColors();
}

// The Slider page has a lamp with firmware 1 only.
void EvalBoardFrm::SetPageLamp(DemoPage page, std::uint32_t bgr) {
    // The Control page has no lamp, so a call for it changes nothing.
    if (page == DemoPage::Demo) InterrruptModeStatusShp->setFillColor(bgr);
    if (page == DemoPage::Slider && SliderView->Shape2 != nullptr)
        SliderView->Shape2->setBackColor(bgr);
    if (page == DemoPage::JoyPad) JoyPadView->Shape1->setBackColor(bgr);
}

void EvalBoardFrm::cmdClose_Click() {
    flags_.PollRunning = false;
    StreamBreak();
    close();
}

void EvalBoardFrm::done(int result) {
    // Runs before QDialog::done, so polling stops and the stream breaks while the pages still
    // exist.
    Form_Unload();
    QDialog::done(result);
}

void EvalBoardFrm::Form_Unload() {
    // The guard makes a second call, such as from done after an explicit unload, do nothing.
    if (unloaded_) return;
    unloaded_ = true;
    flags_.PollRunning = false;
    StreamBreak();
    timer1_.SetEnabled(false);
    Control->StopTimer();
}

void EvalBoardFrm::PlaySoundEnableChk_Click() {
    PlaySoundEnableLbl->setText(PlaySoundEnableChk->isChecked() ? "ON" : "OFF");
}

void EvalBoardFrm::BtnIntEnModeChk_Click() {
    // Toggles made while loading or before the ready timer fires are ignored.
    if (!flags_.FormReady) return;
    const auto boardControl = ReadBoardRegister(BOARD_CONTROL);
    platform::Sleep(kCaptureModeSettleMs);
    // Nothing is written: the board keeps the mode the box showed before the click.
    if (!boardControl) {
        ShowCaptureMode(!BtnIntEnModeChk->isChecked());
        return;
    }
    const bool threshold = BtnIntEnModeChk->isChecked();
    // Only the THRESHOLD_MODE field changes; the other bits of BOARD_CONTROL are written back as
    // read.
    WriteRegister(BOARD_CONTROL, PutField(*boardControl, THRESHOLD_MODE, threshold ? 1 : 0),
                  BoardSpace);
    ShowCaptureMode(threshold);
    // A true handshake means demo mode was accepted and the box already shows the new mode.
    if (ModeHandshake(MODE_DEMO)) return;
    // The firmware refused demo mode: show the capture mode it holds now.
    if (const auto now = ReadBoardRegister(BOARD_CONTROL))
        ShowCaptureMode(GetField(*now, THRESHOLD_MODE) == 1);
}

// Box and label together; setting the box from here is not a click on it.
void EvalBoardFrm::ShowCaptureMode(bool threshold) {
    // Without the blocker, setChecked would emit toggled and re-enter BtnIntEnModeChk_Click.
    const QSignalBlocker quiet(BtnIntEnModeChk);
    BtnIntEnModeChk->setChecked(threshold);
    BtnIntEnModeLbl->setText(threshold ? "Threshold" : "Continuous");
}

// The relative movement is one byte: values outside 1 to 255 are not written.
void EvalBoardFrm::RelMovementTxt_Change() {
    if (!flags_.FormReady) return;
    const auto v = LeadingDecimalInteger(RelMovementTxt->text().toStdString());
    // A value of 0 or 256 is not written.
    if (v && *v >= 1 && *v <= kRelMovementMax) WriteRegister(SCROLL_SETTING, *v, BoardSpace);
}

}  // namespace tessel
