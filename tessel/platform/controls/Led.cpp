/*
 * Paints a round lamp in its BGR colour: full colour while Value is nonzero, four times darker
 * otherwise.
 */
#include "Led.h"

#include <QPainter>

#include "Bgr.h"

namespace tessel::platform {

Led::Led(QWidget* parent) : QWidget(parent) {}

void Led::setValue(int value) {
    // An unchanged value schedules no repaint.
    if (value == value_) return;
    value_ = value;
    update();
}

void Led::setLampColor(std::uint32_t bgr) {
    lampColor_ = bgr & 0x00FFFFFF;
    update();
}

void Led::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor lit = FromBgr(lampColor_);
    painter.setPen(QPen(Qt::darkGray, 1));
    painter.setBrush(value_ != 0 ? lit : lit.darker(400));
    // The circle is centred on the shorter side, two pixels smaller so that its pen stays inside
    // the widget.
    const int side = qMin(width(), height()) - 2;
    painter.drawEllipse(QRect((width() - side) / 2, (height() - side) / 2, side, side));
}

}  // namespace tessel::platform
