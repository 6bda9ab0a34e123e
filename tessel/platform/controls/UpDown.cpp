/*
 * Lays out two auto-repeating arrow buttons whose clicks run Step. Step starts from the buddy's
 * parsed number or Value, clamps the sum to the Min..Max span, and writes the result back through
 * Show. setValue and Step raise Change only when the number moves. In this file the buddy is
 * written only in Show, so Value and the box text agree after each change.
 */
#include "UpDown.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace tessel::platform {
namespace {

QToolButton* MakeArrow(Qt::ArrowType type, const char* name, QWidget* parent) {
    auto* arrow = new QToolButton(parent);
    arrow->setObjectName(name);
    arrow->setArrowType(type);
    arrow->setAutoRepeat(true);
    arrow->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    return arrow;
}

}  // namespace

UpDown::UpDown(QWidget* parent)
    : QWidget(parent),
      up_(MakeArrow(Qt::UpArrow, "UpArrow", this)),
      down_(MakeArrow(Qt::DownArrow, "DownArrow", this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(up_);
    layout->addWidget(down_);
    connect(up_, &QToolButton::clicked, this, &UpDown::StepUp);
    connect(down_, &QToolButton::clicked, this, &UpDown::StepDown);
}

void UpDown::setValue(int value) {
    const int next = Clamped(value);
    if (next == value_) return;
    Show(next);
    emit Change();
}

// Summing in long long lets 2147483000 + 1000 pass the int limit before Clamped brings it to
// 2147483647.
void UpDown::Step(long long delta) {
    const long long start = StartingNumber();
    const int next = Clamped(start + delta);
    // A typed number outside the range counts as a change even when it clamps to Value. For
    // example, with Value 100 and 70000 typed, a step down gives 69950, which clamps to 65535;
    // that differs from 70000, so the box is rewritten.
    const bool changed = next != start || next != value_;
    if (!changed) return;
    Show(next);
    emit Change();
}

// The buddy's number when it holds one, so a typed value is stepped from; otherwise Value.
long long UpDown::StartingNumber() const {
    if (!buddy_) return value_;
    bool ok = false;
    const long long typed = buddy_->text().trimmed().toLongLong(&ok);
    return ok ? typed : value_;
}

// Min may lie above Max; the range is the span between them either way.
int UpDown::Clamped(long long value) const {
    const long long low = std::min(min_, max_);
    const long long high = std::max(min_, max_);
    return static_cast<int>(std::clamp(value, low, high));
}

void UpDown::Show(int value) {
    value_ = value;
    if (buddy_) buddy_->setText(QString::number(value));
}

}  // namespace tessel::platform
