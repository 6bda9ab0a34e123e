/*
 * Draws a vertical bar gauge that repaints only when its value or full scale changes, and fills
 * from the bottom.
 */
#include "Gauge.h"

#include <QPainter>
#include <algorithm>

namespace tessel {

Gauge::Gauge(const QString& objectName, int fullScale, QWidget* parent)
    : QWidget(parent), fullScale_(fullScale) {
    setObjectName(objectName);
    setMinimumSize(sizeHint());
    setMaximumWidth(24);
}

void Gauge::setValue(double value) {
    // An exact comparison: setting the same value again causes no repaint.
    if (value == value_) return;
    value_ = value;
    update();
}

void Gauge::setFullScale(int fullScale) {
    if (fullScale == fullScale_) return;
    fullScale_ = fullScale;
    update();
}

void Gauge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    painter.setPen(Qt::darkGray);
    painter.setBrush(Qt::white);
    painter.drawRect(frame);
    // A full scale of zero or less shows an empty gauge, which also avoids dividing by zero.
    const double share = fullScale_ > 0 ? std::clamp(value_ / fullScale_, 0.0, 1.0) : 0.0;
    // Worked example: a 120-pixel-high widget gives a frame 119 high. Value 50 of 100 then fills
    // int(0.5 × 118) = 59 pixels upward from the frame's bottom.
    const int filled = static_cast<int>(share * (frame.height() - 1));
    painter.fillRect(QRect(frame.left() + 1, frame.bottom() - filled, frame.width() - 1, filled),
                     QColor(0, 0, 255));
}

}  // namespace tessel
