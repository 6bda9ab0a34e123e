/*
 * Draws a lamp either through the inherited filled shape or, for back-coloured lamps, as a
 * rectangle in its own back colour with a black outline.
 */
#include "ShapeLamp.h"

#include <QPainter>

#include "Bgr.h"

namespace tessel {

ShapeLamp::ShapeLamp(const QString& objectName, QWidget* parent, Colouring colouring)
    : FilledShape(objectName, parent), colouring_(colouring) {
    setFixedSize(sizeHint());
}

void ShapeLamp::setBackColor(std::uint32_t bgr) {
    // Setting the colour a lamp already has schedules no repaint, so records that leave a lamp
    // unchanged cost nothing.
    if (bgr == backColor_) return;
    backColor_ = bgr;
    update();
}

void ShapeLamp::paintEvent(QPaintEvent* event) {
    if (colouring_ == Colouring::Fill) {
        FilledShape::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setPen(Qt::black);
    painter.setBrush(platform::FromBgr(backColor_));
    // The rectangle is shrunk by one pixel on the right and bottom so the outline stays inside the
    // widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace tessel
