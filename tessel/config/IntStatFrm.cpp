/*
 * Implements the periodic timer and the status dialog built on it. The dialog wraps each of the
 * three interrupt status registers in its own framed RegisterDisplay and refreshes all three when
 * it loads. Its timer, enabled in the constructor, calls the same refresh on every tick until
 * Form_Unload disables it. The timer keeps at most one platform single shot armed at a time and
 * arms the next one from the tick that fired.
 */
#include "IntStatFrm.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "ChipRegisters.h"
#include "FieldControls.h"
#include "Platform.h"

namespace tessel {

using namespace chip;

PeriodicTimer::PeriodicTimer(int intervalMs, std::function<void()> onTimer)
    : intervalMs_(intervalMs), onTimer_(std::move(onTimer)) {}

// Disabling cancels any armed shot, whose callback captures this.
PeriodicTimer::~PeriodicTimer() {
    SetEnabled(false);
}

void PeriodicTimer::SetEnabled(bool enabled) {
    // Enabling twice arms only one shot, and disabling twice cancels nothing.
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (enabled) {
        Arm(intervalMs_);
    } else if (timerId_ >= 0) {
        platform::CancelTimer(timerId_);
        timerId_ = -1;
    }
}

void PeriodicTimer::Arm(int delayMs) {
    timerId_ = platform::SingleShot(delayMs, [this] { Tick(); });
}

void PeriodicTimer::Tick() {
    // This is cleared before the handler runs. A handler that disables and re-enables the timer
    // then arms its own shot, and the check below does not arm a second one.
    timerId_ = -1;
    const std::int64_t began = platform::NowMs();
    onTimer_();
    // The handler may have disabled the timer, or ended the program before coming back here.
    if (enabled_ && timerId_ < 0) {
        const auto late = platform::NowMs() - began;
        // The wait is the interval less the handler's run time, never below 0. With 40 ms and a 15
        // ms handler, the next shot falls due 25 ms later; a 50 ms handler makes it 0.
        Arm(static_cast<int>(std::max<std::int64_t>(0, intervalMs_ - late)));
    }
}

namespace {

RegisterDisplay* StatusDisplay(int address, const QString& title, int element,
                               std::vector<FieldName> fields, QWidget* parent) {
    // The first two names count from 1 and the rest from 0: element 0 gives IntStat1Lbl, Lab1 and
    // IntStatTitleLbl_0.
    const RegisterDisplayNames names{
        QString("IntStat%1Lbl").arg(element + 1), QString("Lab%1").arg(element + 1),
        QString("IntStatTitleLbl_%1").arg(element), QString("Label2_%1").arg(element),
        QString("Label3_%1").arg(element)};
    return new RegisterDisplay(address, title, names, std::move(fields), parent);
}

QFrame* RegisterGroup(QWidget* display, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(frame);
    display->setParent(frame);
    layout->addWidget(display);
    return frame;
}

}  // namespace

IntStatFrm::IntStatFrm(QWidget* parent) : RegisterDialog(parent) {
    setObjectName("IntStatFrm");
    setWindowTitle(" CDC Status");

    lowStatus_ =
        StatusDisplay(STAGE_LOW_INT_STATUS, "Stage Low Limit Interrupt 0x08 ", 0, {}, this);
    highStatus_ =
        StatusDisplay(STAGE_HIGH_INT_STATUS, "Stage High Limit Interrupt 0x09", 1, {}, this);
    // Only this register names a field: the GPIO status bit, a single bit with GPIO_STATUS.shift
    // as both of its ends.
    completeStatus_ =
        StatusDisplay(STAGE_COMPLETE_INT_STATUS, "Stage Complete Limit Interrupt 0x0A", 2,
                      {{"GPIO Status Bit", GPIO_STATUS.shift, GPIO_STATUS.shift}}, this);

    cmdClose = MakeDialogButton("&Close", "cmdClose", this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdClose);

    auto* top = new QVBoxLayout(this);
    for (auto* display : {lowStatus_, highStatus_, completeStatus_}) {
        top->addWidget(RegisterGroup(display, this));
    }
    top->addLayout(buttons);
    top->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdClose, &platform::LcButton::Click, this, [this] { cmdClose_Click(); });
    // The first timed refresh comes one interval after construction, whether or not Form_Load has
    // run.
    Timer1.SetEnabled(true);
}

void IntStatFrm::Form_Load() {
    ShowIntStatusRegs();
}

// Each register is read on its own, so one refresh is not one snapshot of the three.
void IntStatFrm::ShowIntStatusRegs() {
    lowStatus_->Refresh();
    highStatus_->Refresh();
    completeStatus_->Refresh();
}

void IntStatFrm::Timer1_Timer() {
    ShowIntStatusRegs();
}

void IntStatFrm::cmdClose_Click() {
    close();
}

void IntStatFrm::Form_Unload() {
    Timer1.SetEnabled(false);
}

}  // namespace tessel
