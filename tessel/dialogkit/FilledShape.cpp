/*
 * Paints the lamp as a black-outlined rectangle filled with the colour converted from its stored
 * BGR value; setFillColor repaints only when the colour changes.
 */
#include "FilledShape.h"

#include <QPainter>

#include "Bgr.h"

namespace tessel {

FilledShape::FilledShape(const QString& objectName, QWidget* parent) : QWidget(parent) {
    setObjectName(objectName);
}

void FilledShape::setFillColor(std::uint32_t bgr) {
    if (bgr == fillColor_) return;
    fillColor_ = bgr;
    update();
}

void FilledShape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(Qt::black);
    painter.setBrush(platform::FromBgr(fillColor_));
    // Shrunk by one pixel so the outline's right and bottom edges stay inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace tessel
