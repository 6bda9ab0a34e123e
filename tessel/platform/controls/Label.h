#pragma once
// A caption made the way every window makes one: its text and the object name its tests and
// event procedures know it by.

#include <QLabel>

namespace tessel::platform {

QLabel* MakeLabel(const QString& text, const QString& name, QWidget* parent);

}  // namespace tessel::platform
